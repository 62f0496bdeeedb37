// Town life as kestrelrun --scene TownLife --demo plays it: the game's own scene list, every
// service, the whole town and the task chain read from its assets. The demo plays through the
// hero's controls; these check what a player would find afterwards in the stored progress, and
// that a restart from the pause menu comes back to exactly what was stored.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/demo/town_demo_driver.h"
#include "game/kestrelway/economy/inventory_manager.h"
#include "game/kestrelway/economy/physical_equipment_details.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Kestrelway;

constexpr int kChainLength = 12;
// Two frames in one: the demo plays the same at 1/30 s, in half the frames.
constexpr float kStep = 1.0f / 30.0f;

struct DemoOn {
    DemoOn() { game::launchOptions() = {true, game::ControlsChoice::Auto}; }
    ~DemoOn() { game::launchOptions() = {}; }
};

class TownDemo : public ::testing::Test {
protected:
    TownDemo() : world(options()) {}
    static engine::WorldOptions options() {
        engine::WorldOptions o;
        o.assetsDir = KR_ASSETS_DIR;
        return o;
    }
    void SetUp() override {
        engine::Log::clearHistory();
        game::installServices(world, {});
        game::registerScenes(world);
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
    }
    // Plays until `done` holds or `limit` seconds of game time have passed, looking every
    // `frames` frames; the seconds played.
    double playUntil(const std::function<bool()>& done, double limit, int frames = 30) {
        double seconds = 0;
        while (seconds < limit && !done()) {
            world.run(frames, kStep);
            seconds += frames * kStep;
        }
        return seconds;
    }
    bool taskDone(int id) { return world.settings().getInt(TaskDoneKey(id), 0) == 1; }
    int coinsFor(int upTo) const {
        int sum = 0;
        if (const TaskManager* m = TaskManager::Instance.get())
            for (const TaskItem& t : m->Tasks)
                if (t.ID <= upTo) sum += t.CoinAmount;
        return sum;
    }

    DemoOn demo;
    engine::World world;
};

TEST_F(TownDemo, PlaysTheWholeChainWithinTwentyMinutesAndIsPaidForEveryTask) {
    ASSERT_NE(TaskManager::Instance.get(), nullptr);
    const int startMoney = world.settings().getInt(kMoneyKey, AdvancedGameManager::Instance->StartingMoneyAmount);
    const double seconds = playUntil([&] { return taskDone(kChainLength); }, 20 * 60);
    SCOPED_TRACE("after " + std::to_string(int(seconds)) + " s of game time");
    ASSERT_TRUE(taskDone(kChainLength)) << "the demo was at task " << world.findComponentOfType<TownDemoDriver>()->currentTask()
                                        << ", doing \"" << world.findComponentOfType<TownDemoDriver>()->doing() << "\"";
    world.run(60, kStep);  // the last task's tick and payment
    for (const TaskItem& t : TaskManager::Instance->Tasks) {
        SCOPED_TRACE("task " + std::to_string(t.ID));
        EXPECT_EQ(world.settings().getInt(TaskDoneKey(t.ID)), 1);
        EXPECT_EQ(world.settings().getInt(TaskAssignedKey(t.ID)), 1);
        EXPECT_EQ(engine::Log::count("Task " + std::to_string(t.ID) + " assigned: " + t.Description), 1);
        EXPECT_EQ(engine::Log::count("Task " + std::to_string(t.ID) + " done: " + t.Description), 1);
    }
    // Paid for every task; what it spent went on the rug, the poster and the rug's repair, at
    // the shop's prices, from the same wallet.
    int spent = 0;
    for (const char* piece : {"Round Rug", "Mountain Poster"}) {
        const EquipmentScript* entry = InventoryManager::Instance->EntryNamed(piece);
        ASSERT_NE(entry, nullptr) << piece;
        spent += entry->EquipmentDetail->Price;
    }
    spent += InventoryManager::Instance->EntryNamed("Round Rug")->EquipmentDetail->RepairingPrice;
    EXPECT_EQ(world.settings().getInt(kMoneyKey), startMoney + coinsFor(kChainLength) - spent);
    EXPECT_EQ(world.settings().getInt(kDayKey), 1) << "one night slept";
    // One of each placed, in the first slot of each.
    EXPECT_EQ(world.settings().getInt("Round Rug_Count", -1), 0);
    EXPECT_EQ(world.settings().getInt("Mountain Poster_Count", -1), 0);
    EXPECT_TRUE(world.settings().hasKey("Round Rug0_PosX"));
    EXPECT_TRUE(world.settings().hasKey("Mountain Poster0_PosX"));
    EXPECT_FALSE(AdvancedGameManager::Instance.get() == nullptr);
    EXPECT_FALSE(GameCanvas::Instance->Panel_GameOver->activeInHierarchy()) << "the hero ate and drank in time";
    EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error));
}

// Every stored entry a restart must bring back, read from the store.
std::map<std::string, std::string> StoredProgress(engine::World& world) {
    std::map<std::string, std::string> out;
    const engine::SettingsStore& s = world.settings();
    auto i = [&](const std::string& key) {
        if (s.hasKey(key)) out[key] = std::to_string(s.getInt(key));
    };
    auto f = [&](const std::string& key) {
        if (s.hasKey(key)) out[key] = std::to_string(s.getFloat(key));
    };
    for (const char* key : {kMoneyKey, kExperienceKey, kDayKey}) i(key);
    for (int id = 1; id <= kChainLength; ++id) {
        i(TaskDoneKey(id));
        i(TaskAmountKey(id));
        i(TaskAssignedKey(id));
    }
    for (const char* food : {"Apple", "Bread", "Water", "Juice"}) i(StorageKey(food));
    for (const char* piece : {"Round Rug", "Mountain Poster"}) {
        i(piece);
        i(std::string(piece) + "_Count");
        for (int slot = 0; slot < 2; ++slot) {
            const std::string at = std::string(piece) + std::to_string(slot);
            for (const char* axis : {"_PosX", "_PosY", "_PosZ", "_RotX", "_RotY", "_RotZ", "_ScaleX", "_ScaleY", "_ScaleZ"})
                f(at + axis);
            i(at + "_Health");
        }
    }
    return out;
}

// A piece standing in the house (the shop's list entries carry the same details).
PhysicalEquipmentDetails* Placed(const std::string& name) {
    const InventoryManager* inv = InventoryManager::Instance.get();
    if (!inv) return nullptr;
    for (const auto& o : inv->CurrentEquipmentList)
        if (auto* d = o ? o->getComponent<PhysicalEquipmentDetails>() : nullptr; d && d->Name == name) return d;
    return nullptr;
}
PhysicalEquipmentDetails* PlacedRug(engine::World&) { return Placed("Round Rug"); }

TEST_F(TownDemo, ARestartFromThePauseMenuComesBackToTheStoredProgress) {
    // Part-way: the rug and the poster are placed and the rug has worn with use, not yet repaired.
    double seconds = playUntil([&] { return taskDone(9); }, 20 * 60);
    // The wear and the repair come a moment apart: look every frame from here.
    seconds += playUntil([&] {
        const PhysicalEquipmentDetails* rug = PlacedRug(world);
        return taskDone(10) || (rug && rug->Health < rug->TotalHealth);
    }, 120, 1);
    SCOPED_TRACE("stopped after " + std::to_string(int(seconds)) + " s of game time");
    ASSERT_TRUE(taskDone(9));
    ASSERT_FALSE(taskDone(10));
    PhysicalEquipmentDetails* rug = PlacedRug(world);
    ASSERT_NE(rug, nullptr);
    const engine::Vec3 rugAt = rug->object().position();
    const float rugYaw = rug->object().eulerAngles().y;
    const int32_t rugHealth = rug->Health;
    ASSERT_LT(rugHealth, rug->TotalHealth);

    // The player stops here: the demo lets go, and the pause menu's restart reloads the scene.
    game::launchOptions().demo = false;
    world.findComponentOfType<TownDemoDriver>()->setEnabled(false);
    world.run(5, kStep);
    const std::map<std::string, std::string> before = StoredProgress(world);
    ASSERT_GT(before.count("Round Rug0_PosX"), 0u);
    ASSERT_GT(before.count("Mountain Poster0_PosX"), 0u);
    GameCanvas::Instance->Click_Pause();
    GameCanvas::Instance->Click_Restart();
    world.run(2, kStep);
    ASSERT_EQ(world.scenes().activeScene().name, "TownLife");
    EXPECT_EQ(world.findComponentOfType<TownDemoDriver>(), nullptr);
    world.run(30, kStep);

    EXPECT_EQ(StoredProgress(world), before) << "nothing stored changed in the restart";
    EXPECT_EQ(world.time().timeScale, 1.0f) << "the restarted scene plays";
    // What the scene shows is what was stored.
    ASSERT_NE(DayNightManager::Instance.get(), nullptr);
    EXPECT_EQ(DayNightManager::Instance->day, world.settings().getInt(kDayKey));
    AdvancedGameManager* wallet = AdvancedGameManager::Instance.get();
    ASSERT_NE(wallet, nullptr);
    wallet->UpdatePlayerValues();
    EXPECT_EQ(wallet->playerValues.Money, world.settings().getInt(kMoneyKey, wallet->StartingMoneyAmount));
    EXPECT_EQ(wallet->playerValues.Experience, world.settings().getInt(kExperienceKey, wallet->StartingExpAmount));
    for (const TaskItem& t : TaskManager::Instance->Tasks) EXPECT_EQ(t.isDone, t.ID <= 9) << "task " << t.ID;
    PhysicalEquipmentDetails* again = PlacedRug(world);
    ASSERT_NE(again, nullptr) << "the rug stands where it was placed";
    EXPECT_NEAR(engine::Vec3::distance(again->object().position(), rugAt), 0.0f, 1e-3f);
    EXPECT_NEAR(again->object().eulerAngles().y, rugYaw, 0.05f);
    EXPECT_EQ(again->Health, rugHealth) << "and as worn as it was";
    EXPECT_NE(Placed("Mountain Poster"), nullptr) << "and the poster on its wall";
    // The chain goes on at the task that was open.
    world.run(int(4.0f / kStep), kStep);  // the first open task is put up 3 s after the start
    EXPECT_NE(TaskManager::Instance->FindEntry(10), nullptr);
    EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error));
}

}  // namespace
