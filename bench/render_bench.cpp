// Frame cost of a town-sized scene drawn offscreen at 1280x720, against an empty frame.
// Counters: draw calls (all passes), shadow-pass draw calls, triangles.

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "engine/render/window.h"
#include "game/common/surface_textures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace engine;

namespace {

// Creates the window on the first call and keeps it for the whole process, so it outlives the
// World that each benchmark builds on it. A failed creation is remembered as well: later calls
// return null without trying again, and callers must check for it.
Window* sharedWindow() {
    static std::unique_ptr<Window> window = [] {
        // Has to come before the window is created. The final 0 leaves a driver already chosen in
        // the environment alone.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return Window::create({.title = "render bench", .width = 1280, .height = 720, .vsync = false, .hidden = true});
    }();
    return window.get();
}

Camera& addCamera(World& world) {
    auto& o = world.createObject("Main Camera");
    o.setTag("MainCamera");
    o.setPosition({0, 25, -70});
    o.setEulerAngles({20, 0, 0});
    auto& cam = o.addComponent<Camera>();
    // Far enough for the whole town: the most distant house, at x -100 and z 80, is about 180 away
    // from the camera.
    cam.farClipPlane = 400;
    return cam;
}

// 500 objects: houses with roofs, road tiles, trees, lamps (static), and cars (moving).
int buildTown(World& world) {
    auto wall = std::make_shared<Material>("brick", Color::white());
    wall->setMainTexture(game::surfaces::brick(128));
    auto plaster = std::make_shared<Material>("plaster", Color(0.85f, 0.82f, 0.75f));
    plaster->setMainTexture(game::surfaces::concrete(128));
    auto roof = std::make_shared<Material>("roof", Color(0.55f, 0.2f, 0.12f));
    auto road = std::make_shared<Material>("road", Color::white());
    road->setMainTexture(game::surfaces::road(128));
    auto grass = std::make_shared<Material>("grass", Color::white());
    grass->setMainTexture(game::surfaces::grass(128));
    grass->setTextureScale("_MainTex", {20, 20});
    auto bark = std::make_shared<Material>("bark", Color(0.4f, 0.28f, 0.15f));
    auto leaves = std::make_shared<Material>("leaves", Color(0.2f, 0.5f, 0.2f));
    auto metal = std::make_shared<Material>("lamp", Color::gray(0.3f));
    auto paint = std::make_shared<Material>("car", Color::blue());

    // Each mesh is made once and shared by every object that uses it, with size differences left
    // to the object's scale.
    auto box = meshes::box();
    auto cone = meshes::cone(0.75f, 1, 4);
    auto tile = meshes::plane({10, 10});
    auto trunk = meshes::cylinder(0.2f, 2, 8);
    auto crown = meshes::sphere(1.2f, 12, 8);
    auto pole = meshes::cylinder(0.1f, 4, 6);
    // Both boxes become one mesh, so a car needs a single renderer. The lower box spans heights
    // 0.2 to 0.8 and the upper one 0.8 to 1.3, so they meet without a gap.
    auto car = meshes::merge({{meshes::box({1.8f, 0.6f, 4}), Mat4::translation({0, 0.5f, 0})},
                              {meshes::box({1.6f, 0.5f, 2}), Mat4::translation({0, 1.05f, -0.3f})}});

    int count = 0;
    // Everything with a mesh goes through here so that it is counted. The returned object lets the
    // caller change it afterwards, as the car loop does.
    auto add = [&](const char* name, Vec3 pos, Vec3 scale, MeshRef mesh, MaterialRef mat, bool isStatic) {
        auto& o = world.createObject(name);
        o.setPosition(pos);
        o.setLocalScale(scale);
        auto& r = o.addComponent<MeshRenderer>(std::move(mesh), std::move(mat));
        r.isStatic = isStatic;
        ++count;
        return &o;
    };
    add("Ground", {0, -0.01f, 0}, {1, 1, 1}, meshes::plane({300, 300}), grass, true);
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j) {
            float x = static_cast<float>(i) * 20 - 100, z = static_cast<float>(j) * 20 - 100;
            // Varies the height from 4 to 12 in steps of 2 without random numbers, so every run
            // draws the same town. For i = 1 and j = 2, 13 % 5 is 3 and h is 10; the house is then
            // centred at 5 to stand on the ground.
            float h = 4 + static_cast<float>((i * 7 + j * 3) % 5) * 2;
            add("House", {x, h / 2, z}, {8, h, 8}, box, (i + j) % 2 ? wall : plaster, true);
            add("Roof", {x, h, z}, {11, 3, 11}, cone, roof, true);
            // The 10 x 10 tile becomes 4 wide and 20 long. That length equals the spacing along z,
            // so the tiles join into unbroken roads halfway between the columns of houses.
            add("Road", {x + 10, 0, z}, {0.4f, 1, 2}, tile, road, true);
        }
    }
    for (int i = 0; i < 50; ++i) {
        float x = static_cast<float>(i % 10) * 20 - 90, z = static_cast<float>(i / 10) * 40 - 90;
        add("Trunk", {x, 1, z}, {1, 1, 1}, trunk, bark, true);
        add("Crown", {x, 3, z}, {1, 1, 1}, crown, leaves, true);
    }
    for (int i = 0; i < 49; ++i) {
        float x = static_cast<float>(i % 7) * 28 - 90, z = static_cast<float>(i / 7) * 28 - 95;
        add("Lamp", {x, 2, z}, {1, 1, 1}, pole, metal, true);
    }
    for (int i = 0; i < 100; ++i) {
        float x = static_cast<float>(i % 10) * 20 - 90, z = static_cast<float>(i / 10) * 20 - 95;
        auto* o = add("Car", {x, 0, z}, {1, 1, 1}, car, paint, false);
        // Cars 0, 3, 6 and so on up to 99, 34 of the 100, get their colour through their own
        // renderer's material() and not through paint directly.
        if (i % 3 == 0) o->getComponent<MeshRenderer>()->material()->setColor(Color::red());
    }
    auto& sun = world.createObject("Sun");
    sun.setEulerAngles({50, 30, 0});
    auto& light = sun.addComponent<Light>();
    light.type = LightType::Directional;
    light.shadows = true;
    // These share x and z with the first six poles of the front row and sit at their tops, at
    // height 4. The seventh pole of that row has no light.
    for (int i = 0; i < 6; ++i) {
        auto& lamp = world.createObject("Lamp light");
        lamp.setPosition({static_cast<float>(i) * 28 - 90, 4, -95});
        lamp.addComponent<Light>().range = 12;
    }
    // Comes to 550: the ground, 300 house, roof and road pieces, 100 tree parts, 49 lamps and 100
    // cars. The camera, the sun and the lamp lights are not made through add and are not included.
    return count;
}

void frame(World& world, RenderService& render) {
    world.step(1.0f / 60.0f);
    // Reading a pixel waits for the GPU, so the time is the whole frame, not just its submission.
    benchmark::DoNotOptimize(render.readPixel(0, 0));
}

void BM_EmptyFrame(benchmark::State& state) {
    Window* window = sharedWindow();
    if (!window) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    World world;
    auto& render = world.addService<RenderService>(window);
    // Nothing but a plain colour behind an empty world, which makes this the baseline to set the
    // town frame against.
    addCamera(world).clearFlags = CameraClear::SolidColor;
    // An untimed first frame keeps one-off start-up work out of the measurement.
    world.step(1.0f / 60.0f);
    for (auto _ : state) frame(world, render);
    state.counters["drawCalls"] = render.stats().drawCalls;
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_TownFrame(benchmark::State& state) {
    Window* window = sharedWindow();
    if (!window) {
        state.SkipWithError("no GL ES 3 context");
        return;
    }
    World world;
    auto& render = world.addService<RenderService>(window);
    // Set before the town is built and before the first step, so the untimed frame already runs at
    // the level being measured.
    render.setQualityLevel(static_cast<int>(state.range(0)));
    addCamera(world);
    int objects = buildTown(world);
    world.flushCreated();
    world.step(1.0f / 60.0f);  // uploads and static merging happen here, outside the timing
    float t = 0;
    for (auto _ : state) {
        // The cars move every frame, as they would in play.
        t += 0.016f;
        // Only the 100 cars pass the test. The sine makes them drift forward and back: the small
        // steps add up to about 3.1 * (1 - cos t), so a car strays at most some 6.3 units and
        // returns after about 393 frames, however many iterations are run. The walk over all
        // renderers is part of the measured time.
        for (auto* r : render.renderers()) {
            if (!r->isStatic) r->object().translate({0, 0, std::sin(t) * 0.05f}, true);
        }
        frame(world, render);
    }
    // KR_RENDER_BENCH_SHOT=folder keeps a picture of what was measured.
    if (const char* dir = std::getenv("KR_RENDER_BENCH_SHOT")) {
        // The quality name is part of the file name, so the runs at different levels do not
        // overwrite each other's picture.
        render.saveScreenshot(std::filesystem::path(dir) / ("town-" + render.quality().name + ".png"));
    }
    // Read once after the loop, so the counters describe the last frame and are not averages over
    // the run.
    const RenderStats& s = render.stats();
    state.counters["objects"] = objects;
    state.counters["drawCalls"] = s.drawCalls;
    state.counters["shadowDraws"] = s.shadowDrawCalls;
    state.counters["sceneDraws"] = s.sceneDrawCalls;
    state.counters["triangles"] = s.triangles;
    state.SetLabel(render.quality().name);
}
// The argument is the quality level. Each one starts the function afresh with a new World and
// town; only the window is carried over.
BENCHMARK(BM_TownFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
