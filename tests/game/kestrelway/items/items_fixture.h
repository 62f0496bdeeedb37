#pragma once
// The real "TownLife" scene, headless, with the house's things as the scene builds them, and
// helpers to stand the hero somewhere, look somewhere and press the use key.

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/ui/text.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/items/box_and_note.h"
#include "game/kestrelway/items/doors.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ItemsTest {

using namespace Kestrelway;
using engine::SceneObject;
using engine::Vec3;

class TownLifeItems : public ::testing::Test {
protected:
    void TearDown() override { game::launchOptions() = {}; }
    void load(game::ControlsChoice controls = game::ControlsChoice::Keyboard) {
        game::launchOptions() = {};
        game::launchOptions().controls = controls;
        game::installServices(world, {});
        game::registerScenes(world);
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
        input = world.service<engine::InputService>();
        runner.advance(1.2f);  // past the first second, so the first door try is in time
        hero = HeroPlayerScript::Instance.get();
        look = CameraScript::Instance.get();
        canvas = GameCanvas::Instance.get();
        hands = FPSHandRotator::Instance.get();
        ASSERT_TRUE(hero && look && canvas && hands);
        // A task list of the test's own, so the scene's chain counts nothing here.
        if (TaskManager* scene = TaskManager::Instance.get()) scene->object().setActive(false);
        TaskManager::Instance = {};
    }
    void SetUp() override { load(); }

    SceneObject* named(const std::string& name) const {
        for (SceneObject* o : world.objects())
            if (o->name == name) return o;
        return nullptr;
    }
    std::vector<SceneObject*> allNamed(const std::string& name) const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : world.objects())
            if (o->name == name) out.push_back(o);
        return out;
    }
    // The boxes of that name lying about (crates have parts called "Box" too).
    std::vector<SceneObject*> carriables(const std::string& name) const {
        std::vector<SceneObject*> out;
        for (SceneObject* o : world.objects()) {
            auto* it = o->getComponent<ItemScript>();
            if (it && it->Name == name && o->getComponent<BoxScript>()) out.push_back(o);
        }
        return out;
    }
    template <class T>
    T* on(const std::string& name) const {
        SceneObject* o = named(name);
        return o ? o->getComponent<T>() : nullptr;
    }
    ItemScript* item(const std::string& name) const { return on<ItemScript>(name); }

    // Stands the hero at (x, z) on the ground or the house floor and turns the view to look at
    // `target` (through the crosshair, the centre of the screen).
    void standAndLookAt(float x, float z, Vec3 target) {
        const bool indoors = std::abs(x) < 6.5f && z > -6.0f && z < 3.0f;
        hero->object().setPosition({x, indoors ? kHouseFloorHeight + 0.01f : 0.01f, z});
        runner.step(2);
        const Vec3 eye = look->object().position();
        const Vec3 d = target - eye;
        look->h = std::atan2(d.x, d.z) * engine::kRadToDeg;
        look->v = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::kRadToDeg;
        runner.step(45);  // the view turns there smoothly
    }
    void press(engine::KeyCode key) {
        input->injectKey(key, true);
        runner.step(1);
        input->injectKey(key, false);
        runner.step(1);
    }
    void use() { press(engine::KeyCode::E); }
    std::string prompt() const { return canvas->Text_Info ? canvas->Text_Info->text : ""; }
    std::string warning() const {
        SceneObject* panel = canvas->Panel_WarningPanel.get();
        if (!panel || !panel->activeSelf()) return "";
        auto* t = panel->getComponentInChildren<engine::Text>(true);
        return t ? t->text : "";
    }
    bool gone(const std::string& name) const { return named(name) == nullptr; }

    // A task list with the given objectives (IDs 1..n), every task assigned at once.
    TaskManager& tasks(const std::vector<std::string>& objectives) {
        SceneObject& o = world.createObject("Test Tasks");
        auto& m = o.addComponent<TaskManager>();
        m.AssignTheTaskOnStart = false;
        m.ResetOnStart = true;
        int id = 1;
        for (const std::string& objective : objectives) {
            TaskItem t;
            t.ID = id++;
            t.ObjectiveName = objective;
            m.Tasks.push_back(t);
        }
        world.flushCreated();
        runner.step(1);
        for (const TaskItem& t : m.Tasks) m.AssignTask(t.ID);
        runner.advance(TaskManager::kAssignDelay + 0.1f);
        return m;
    }

    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    engine::InputService* input = nullptr;
    HeroPlayerScript* hero = nullptr;
    CameraScript* look = nullptr;
    GameCanvas* canvas = nullptr;
    FPSHandRotator* hands = nullptr;
};

}  // namespace ItemsTest
