/*
 * Sets up and takes down one world per test and offers helpers that add ready-made objects to it.
 * The helpers that build components fill in the fields first and then flush, so a component joins
 * the world complete. The world owns what they return, so references and pointers are good until
 * the object or the world is destroyed. Tests then move time with frames() or seconds() and read
 * the results from the components, the settings, the log or a HookProbe.
 */
#pragma once
// A headless world for the town's components: every engine service in its headless form, a
// seeded random source, a 1920x1080 view, and small builders for the pieces a test needs
// (a clock, flat walkable ground, points, townsfolk, a stand-in hero).

#include "engine/anim/animator.h"
#include "game/common/clip_factory.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/common/services.h"
#include "game/kestrelway/town/city_points_manager.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/kestrelway/town/npc_manager.h"
#include "game/kestrelway/town/speech_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace towntest {

using namespace Kestrelway;
using engine::SceneObject;
using engine::Vec3;

// Hooks that count their calls and answer what the test sets.
struct HookProbe {
    int cleared = 0;
    int shopShown = 0;
    int shopHidden = 0;
    bool carrying = false;
    bool shopOpen = false;
    bool keyReleased = false;
    SceneObject* aimed = nullptr;

    // The callbacks hold a pointer to this probe, so it has to stay in place and outlive any call
    // made through them. They read its fields at the moment of the call, which lets a test change
    // an answer after the hooks were handed over.
    TownHooksRef hooks() {
        auto h = std::make_shared<TownHooks>();
        h->clearHeroInteractable = [this] {
            ++cleared;
            aimed = nullptr;
        };
        h->heroInteractable = [this] { return aimed; };
        h->heroCarriesBox = [this] { return carrying; };
        h->showSellerShop = [this] {
            ++shopShown;
            // Showing and hiding keep this flag in step, so sellerShopIsOpen answers like a real
            // panel without the test having to set it.
            shopOpen = true;
        };
        h->sellerShopIsOpen = [this] { return shopOpen; };
        h->hideSellerShop = [this] {
            ++shopHidden;
            shopOpen = false;
        };
        h->interactKeyReleased = [this] { return keyReleased; };
        return h;
    }
};

class TownWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // The log history is shared by the whole process. Clearing it keeps a test from finding
        // messages that an earlier one wrote.
        engine::Log::clearHistory();
        // A fixed seed gives each test the same random choices, whichever tests ran before it.
        engine::Random::seed(1234);
        world = std::make_unique<engine::World>();
        game::installServices(*world, {});
        world->display().width = 1920;
        world->display().height = 1080;
    }
    // The world goes here, not in the destructor, so its components are gone before the members of
    // a derived fixture, such as a probe their hooks point to.
    void TearDown() override { world.reset(); }

    void frames(int n, float dt = 1.0f / 60.0f) { world->run(n, dt); }
    // Runs whole steps until at least s seconds have passed, so the time may overshoot by part of
    // a step: 0.11 s at 1/60 takes 7 steps, about 0.117 s. The tiny margin in the loop stops
    // rounding from adding a step. The loop waits for world time, so it needs time that advances.
    void seconds(float s, float dt = 1.0f / 60.0f) {
        const double until = world->time().time + s;
        while (world->time().time + 1e-9 < until) world->step(dt);
    }
    float now() const { return static_cast<float>(world->time().time); }

    // The object is not flushed here; the caller does that or lets a later helper do it.
    SceneObject& point(const std::string& name, Vec3 at) {
        SceneObject& o = world->createObject(name);
        o.setPosition(at);
        return o;
    }

    // A stand-in hero: an object tagged "Player" with a small kinematic body.
    SceneObject& hero(Vec3 at) {
        SceneObject& o = world->createObject("Hero");
        o.setTag("Player");
        o.setPosition(at);
        o.addComponent<engine::SphereCollider>(0.4f);
        // A kinematic body is not pushed by forces or gravity, so the hero stays where a test puts
        // it.
        o.addComponent<engine::Rigidbody>(70.0f).setKinematic(true);
        world->flushCreated();
        return o;
    }

    DayNightManager& clock(TownHooksRef hooks = {}) {
        SceneObject& o = world->createObject("DayNight");
        auto& c = o.addComponent<DayNightManager>();
        c.hooks = std::move(hooks);
        world->flushCreated();
        return c;
    }

    // Flat walkable ground, 80 m square, centred on the origin.
    void ground() {
        SceneObject& g = world->createObject("Ground");
        // The box is 0.2 thick and centred at -0.1, which puts its top exactly at height 0.
        g.addComponent<engine::NavSurface>().setBox({80, 0.2f, 80}, {0, -0.1f, 0});
        world->flushCreated();
        // A failed ASSERT leaves only this helper, not the test that called it. It also requires
        // the helper to return void.
        ASSERT_TRUE(world->service<engine::NavigationService>()->build(*world));
    }

    CityPointsManager& points(std::vector<Vec3> spawns, std::vector<Vec3> targets, std::vector<Vec3> doors) {
        SceneObject& o = world->createObject("CityPoints");
        auto& m = o.addComponent<CityPointsManager>();
        // One counter runs through all three lists, so no number repeats: one spawn, two targets
        // and a door become Spawn 0, Target 1, Target 2 and Door 3.
        int i = 0;
        for (Vec3 p : spawns) m.SpawnPoints.push_back(point("Spawn " + std::to_string(i++), p).ref());
        for (Vec3 p : targets) m.TargetPoints.push_back(point("Target " + std::to_string(i++), p).ref());
        for (Vec3 p : doors) m.Doors.push_back(point("Door " + std::to_string(i++), p).ref());
        world->flushCreated();
        return m;
    }

    CivilianController& townsperson(const std::string& name, std::vector<std::string> lines, Vec3 at = {},
                                    TownHooksRef hooks = {}) {
        SceneObject& o = world->createObject(name);
        o.setPosition(at);
        // The agent and animator are added before the controller, so it finds both on its object
        // when it starts.
        auto& agent = o.addComponent<engine::NavAgent>();
        agent.radius = 0.35f;
        // Walkers may halt up to one unit from their goal, so tests should not expect them to
        // stand exactly on a point.
        agent.stoppingDistance = 1.0f;
        o.addComponent<engine::Animator>(game::ClipFactory::townsperson());
        auto& c = o.addComponent<CivilianController>();
        c.Name = name;
        c.Conversations = std::move(lines);
        c.hooks = std::move(hooks);
        world->flushCreated();
        return c;
    }

    struct Bubble {
        SpeechManager* speech = nullptr;
        SceneObject* panel = nullptr;
        engine::Text* speaker = nullptr;
        engine::Text* line = nullptr;
    };
    // Builds the whole panel and connects it to the speech manager. The texts start empty, so
    // whatever a test reads from them was put there by a spoken line.
    Bubble bubble(TownHooksRef hooks = {}) {
        Bubble b;
        engine::Canvas& canvas = engine::ui::createCanvas(*world, "Canvas");
        engine::UiImage& panel = engine::ui::createPanel(canvas.object(), "Panel_Speech", {600, 200});
        b.panel = &panel.object();
        b.speaker = &engine::ui::createText(*b.panel, "Speaker", "", {500, 40});
        b.line = &engine::ui::createText(*b.panel, "Line", "", {500, 120});
        // The panel starts hidden, so finding it active later proves that a line was shown.
        b.panel->setActive(false);
        SceneObject& o = world->createObject("Speech");
        b.speech = &o.addComponent<SpeechManager>();
        b.speech->Panel_Speech = b.panel->ref();
        b.speech->Text_Speaker = engine::Ref<engine::Text>(b.speaker);
        b.speech->Text_SpeechText = engine::Ref<engine::Text>(b.line);
        b.speech->hooks = std::move(hooks);
        world->flushCreated();
        return b;
    }

    // The service is dereferenced unchecked, which relies on SetUp having installed the services.
    engine::RenderService& render() { return *world->service<engine::RenderService>(); }

    std::unique_ptr<engine::World> world;
};

// Height is ignored: (0, 5, 0) and (3, 1, 4) are 5 apart. This suits comparing walked paths with
// markers at another height.
inline float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Counts the warnings of the current test that contain the text, since SetUp clears the history. A
// message counts once however often the text occurs in it.
inline int Warnings(std::string_view containing) {
    int n = 0;
    for (const auto& l : engine::Log::history()) {
        n += l.level == engine::LogLevel::Warning && l.text.find(containing) != std::string::npos ? 1 : 0;
    }
    return n;
}

}  // namespace towntest
