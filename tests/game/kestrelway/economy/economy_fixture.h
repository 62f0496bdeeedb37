/*
 * Loads the TownLife scene into a headless world and gives the tests short ways to fill the stored
 * progress, hold a piece's hologram in a chosen spot and read the outcome. load() comes before
 * anything that uses the scene, while store() works earlier too, so a test can write progress
 * first and have the scene built from it. Calling load() again acts as a restart: the world and
 * its store stay, the scene is new. Pieces and pointers taken from the old scene must then be
 * fetched again.
 */
#pragma once
// The real "TownLife" scene, headless, with the household economy in it.

#include "engine/core/headless.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/equipment_aim.h"
#include "game/kestrelway/economy/inventory_manager.h"
#include "game/kestrelway/economy/mechanic_selection_manager.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/economy/physical_equipment_details.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <string>

namespace EconomyTest {

using namespace Kestrelway;

class Household : public ::testing::Test {
protected:
    // The launch options are global and outlive the fixture, so without this the next test in the
    // process would inherit the control choice.
    void TearDown() override { game::launchOptions() = {}; }
    // A failed ASSERT in here leaves load() only, and the calling test carries on.
    void load(game::ControlsChoice controls = game::ControlsChoice::Keyboard) {
        game::launchOptions() = {};
        game::launchOptions().controls = controls;
        // Services and scenes belong to the world, not to the scene, so a second load() must not
        // install them again.
        if (!installed_) {
            game::installServices(world, {});
            game::registerScenes(world);
            installed_ = true;
        }
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
        input = world.service<engine::InputService>();
        frame();
        inventory = InventoryManager::Instance.get();
        canvas = GameCanvas::Instance.get();
        manager = AdvancedGameManager::Instance.get();
        ASSERT_TRUE(inventory && canvas && manager);
        ASSERT_FALSE(inventory->Inventories.empty());
    }
    void frame(float dt = 1.0f / 60.0f) { world.step(dt); }
    void frames(int n) {
        for (int k = 0; k < n; ++k) frame();
    }
    engine::SettingsStore& store() { return world.settings(); }
    // The name has to be one the inventory lists, because the result is dereferenced.
    EquipmentScript& entry(const std::string& name) {
        EquipmentScript* e = inventory->EntryNamed(name);
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }
    // Empty means that no warning is showing, or that the panel has no text.
    std::string warning() const {
        if (!canvas->Panel_WarningPanel || !canvas->Panel_WarningPanel->activeSelf()) return "";
        auto* t = canvas->Panel_WarningPanel->getComponentInChildren<engine::Text>(true);
        return t ? t->text : "";
    }
    std::string text(const engine::Ref<engine::Text>& t) const { return t ? t->text : std::string("<none>"); }
    void setWallet(int32_t money, int32_t experience) {
        store().setInt("Money", money);
        store().setInt("Experience", experience);
    }
    // Starts placing one owned piece of `name`; returns the hologram.
    engine::SceneObject& startPlacing(const std::string& name) {
        // Raises the owned count to at least one and leaves a larger one alone: 0 becomes 1, 2
        // stays 2.
        store().setInt(name, std::max(1, store().getInt(name, 0)));
        canvas->Show_Inventory();
        inventory->Use(entry(name));
        frame();
        EXPECT_TRUE(inventory->CreatedObject);
        return *inventory->CreatedObject;
    }
    // Puts the hologram somewhere and lets the contacts and the 0.2 s validity sample catch up.
    void holdAt(engine::SceneObject& copy, engine::Vec3 at, float yaw = 0) {
        manager->CurrentMode = Mode::Free;  // no aiming: the test moves it
        copy.setPosition(at);
        copy.setEulerAngles({0, yaw, 0});
        copy.setActive(true);
        // Twenty frames are a third of a second, longer than the 0.2 s between samples. The
        // locating mode comes back afterwards so that the test can go on to click.
        frames(20);
        manager->CurrentMode = Mode::InInventoryLocating;
    }
    // Keeps the list's order and skips destroyed pieces that are still listed.
    std::vector<PhysicalEquipmentDetails*> placedPieces() const {
        std::vector<PhysicalEquipmentDetails*> out;
        for (const auto& o : inventory->CurrentEquipmentList)
            if (o && !o->isDestroyed())
                if (auto* d = o->getComponent<PhysicalEquipmentDetails>()) out.push_back(d);
        return out;
    }

    // Must stay above world, which is a reference into it and is initialised from it.
    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    engine::InputService* input = nullptr;
    InventoryManager* inventory = nullptr;
    GameCanvas* canvas = nullptr;
    AdvancedGameManager* manager = nullptr;
    bool installed_ = false;
};

// In the living room, clear of the sofa, table, rug and crate.
inline constexpr engine::Vec3 kFreeFloor{0.0f, 0.32f, 0.6f};
// In the bedroom, clear of the bed and the night table.
inline constexpr engine::Vec3 kBedroomFloor{-1.0f, 0.32f, -3.5f};
// Against the living room's side of the hall wall (z = -1.5), between its doorways.
inline constexpr engine::Vec3 kHallWall{-1.0f, 1.6f, -1.398f};

}  // namespace EconomyTest
