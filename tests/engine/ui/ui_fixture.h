/*
 * Gives the user interface tests a world they can drive by hand: pointer and key events are
 * injected into the input service, and nothing reacts to them until a frame is stepped. Widgets
 * hang from a canvas, and hit positions are given in screen units with the origin at the bottom
 * left. To see which pointer hooks an element gets, a test places a target and reads the log
 * component on it afterwards.
 */
#pragma once

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/ui_service.h"
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr_test {

// A world with input and the user interface on a screen of the reference size.
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        input = &world.addService<engine::InputService>();
        ui = &world.addService<engine::UiService>();
        setScreen(1920, 1080);
    }
    void setScreen(int w, int h) {
        world.display().width = w;
        world.display().height = h;
    }
    // A fixed step of 1/60 s keeps every run the same; sixty calls make one second of real time.
    void frame() { world.step(1.0f / 60.0f); }
    engine::Canvas& canvas(int sortOrder = 0, const char* name = "Canvas") {
        auto& c = engine::ui::createCanvas(world, name, sortOrder);
        // Flushed here so that callers can build on the canvas without stepping a frame first.
        world.flushCreated();
        return c;
    }
    // Down and up are both injected before a single frame, so no frame passes with the pointer
    // held. A test that looks at the held state has to inject the two halves itself, with a frame
    // between them.
    void tap(engine::Vec2 p, int id = 0) {
        input->injectPointerDown(id, p);
        input->injectPointerUp(id, p);
        frame();
    }

    engine::World world;
    engine::InputService* input = nullptr;
    engine::UiService* ui = nullptr;
};

// Writes down every pointer hook it receives.
class PointerLog : public engine::Component {
public:
    struct Entry {
        std::string kind;
        engine::PointerEvent event;
    };
    std::vector<Entry> entries;
    bool noThreshold = false;

    void onPointerDown(const engine::PointerEvent& e) override {
        // Cleared on the sender's own event, through the const reference, and before the copy is
        // stored, so the logged entry shows it cleared too.
        if (noThreshold) e.useDragThreshold = false;
        entries.push_back({"down", e});
    }
    void onPointerUp(const engine::PointerEvent& e) override { entries.push_back({"up", e}); }
    void onPointerClick(const engine::PointerEvent& e) override { entries.push_back({"click", e}); }
    void onBeginDrag(const engine::PointerEvent& e) override { entries.push_back({"begin", e}); }
    void onDrag(const engine::PointerEvent& e) override { entries.push_back({"drag", e}); }
    void onEndDrag(const engine::PointerEvent& e) override { entries.push_back({"end", e}); }

    int count(const std::string& kind) const {
        int n = 0;
        for (const auto& e : entries) n += e.kind == kind ? 1 : 0;
        return n;
    }
    // The kinds in order of arrival with single spaces between them, for example "down up click";
    // an empty log gives an empty string.
    std::string kinds() const {
        std::string s;
        for (const auto& e : entries) s += (s.empty() ? "" : " ") + e.kind;
        return s;
    }
};

// An element pinned by its centre at a canvas point, with a touch catcher and a log.
inline PointerLog& target(engine::SceneObject& parent, const char* name, engine::Vec2 centre, engine::Vec2 size) {
    auto& catcher = engine::ui::createTouchCatcher(parent, name, size);
    engine::ui::place(*catcher.object().getComponent<engine::UiElement>(), {0, 0}, {0, 0});
    auto* e = catcher.object().getComponent<engine::UiElement>();
    // The pivot moves to the middle after placing at the bottom left corner, so the position below
    // is the element's centre in canvas units. A centre of {960, 400} with size {600, 200} covers
    // x 660 to 1260 and y 300 to 500.
    e->setPivot({0.5f, 0.5f});
    e->setAnchoredPosition(centre);
    return catcher.object().addComponent<PointerLog>();
}

}  // namespace kr_test
