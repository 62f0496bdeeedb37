// Per-frame cost of a full heads-up display: laying out and filling the draw lists, and
// routing a press through the hit test.

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_service.h"
#include "engine/ui/widgets.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace engine;

namespace {

// About the size of the simulation screen: bars, counters, buttons, a settings panel.
struct Hud {
    // Must stay the first member: the two references below are initialised from it, in declaration
    // order.
    World world;
    InputService& input = world.addService<InputService>();
    UiService& ui = world.addService<UiService>();
    std::vector<Text*> counters;

    Hud() {
        world.display().width = 2400;
        world.display().height = 1080;
        Canvas& c = ui::createCanvas(world);
        SceneObject& root = c.object();
        for (int i = 0; i < 8; ++i) {
            UiImage& bar = ui::createBar(root, "Bar" + std::to_string(i), {300, 28}, ui::skin().fill);
            // The parent of the returned image is what gets placed. Rows are 40 units apart, so
            // bar 7 sits at y = -310.
            ui::place(*bar.object().parent()->getComponent<UiElement>(), {0, 1}, {30, -30.0f - 40.0f * i});
            bar.setFillAmount(0.1f * static_cast<float>(i));
        }
        for (int i = 0; i < 40; ++i) {
            Button& b = ui::createButton(root, "Button" + std::to_string(i), "Action " + std::to_string(i), {220, 70});
            // Eight buttons to a row: button 39 is in column 7, row 4, at x = -1640 and y = 350.
            ui::place(*b.object().getComponent<UiElement>(), {1, 0},
                      {-30.0f - 230.0f * (i % 8), 30.0f + 80.0f * (i / 8)});
        }
        for (int i = 0; i < 30; ++i) {
            Text& t = ui::createText(root, "Counter" + std::to_string(i), "0", {200, 40}, 28);
            ui::place(*t.object().getComponent<UiElement>(), {0.5f, 1}, {-600.0f + 40.0f * i, -40});
            // Keeps the texts at hand so a benchmark can change them without searching the scene.
            counters.push_back(&t);
        }
        UiImage& panel = ui::createPanel(root, "Settings", {700, 600});
        ui::createSlider(panel.object(), "Slider", {400, 44}, 0, 2, 1);
        ui::createToggle(panel.object(), "Toggle", "Sound", {360, 52}, true);
        ui::createDropdown(panel.object(), "Dropdown", {"Low", "Medium", "High"});
        // Runs one frame during set-up, so work done only in a first frame stays out of the timed
        // loops.
        world.step(1.0f / 60.0f);
    }
};

void BM_UiRenderStaticHud(benchmark::State& state) {
    Hud hud;
    for (auto _ : state) {
        // Starting from empty overlays gives every iteration the same work.
        hud.world.overlays().clear();
        hud.ui.render(hud.world);
        benchmark::DoNotOptimize(hud.world.overlays().lists().data());
    }
}
BENCHMARK(BM_UiRenderStaticHud);

// Every counter changes every frame, so each text is laid out again.
void BM_UiRenderChangingTexts(benchmark::State& state) {
    Hud hud;
    int n = 0;
    for (auto _ : state) {
        ++n;
        // n differs on each pass, so no text keeps its previous string.
        for (Text* t : hud.counters) t->text = std::to_string(n);
        hud.world.overlays().clear();
        hud.ui.render(hud.world);
    }
}
BENCHMARK(BM_UiRenderChangingTexts);

void BM_UiHitTest(benchmark::State& state) {
    Hud hud;
    // DoNotOptimize keeps the compiler from discarding a result nothing else reads.
    for (auto _ : state) benchmark::DoNotOptimize(hud.ui.raycast({2000, 100}));
}
BENCHMARK(BM_UiHitTest);

void BM_UiWholeFrameWithTwoFingers(benchmark::State& state) {
    Hud hud;
    float x = 0;
    // Both fingers go down before the loop and are never lifted, so each timed frame handles two
    // held pointers.
    hud.input.injectPointerDown(0, {300, 300});
    hud.input.injectPointerDown(1, {1500, 500});
    for (auto _ : state) {
        x += 1;
        hud.input.injectPointerMove(0, {300 + x, 300});
        hud.input.injectPointerMove(1, {1500, 500 + x});
        hud.world.step(1.0f / 60.0f);
        // x runs from 1 to 201 and then restarts, so the first finger moves between 301 and 501
        // across and the second between 501 and 701 along y, both within the 2400 by 1080 display.
        if (x > 200) x = 0;
    }
}
BENCHMARK(BM_UiWholeFrameWithTwoFingers);

}  // namespace

BENCHMARK_MAIN();
