// The task list: strict order, ignored events, its pauses on game time, stored progress that a
// restart picks up, counting down and back, the reward paid with the done flag, and the chain
// read from the assets with a bad file skipped.

#include "engine/core/assets.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/tasks/task_list_screen.h"
#include "game/kestrelway/tasks/task_manager.h"
#include "game/kestrelway/town/target_pointer.h"
#include "game/scenes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Kestrelway;
using engine::SceneObject;

// Builds a task with Amount, the count still to do, equal to its total, so by default a single
// event completes it. A next ID of 0 means that no task follows.
TaskItem task(int32_t id, std::string objective, int32_t total = 1, int32_t next = 0, int32_t coins = 0) {
    TaskItem t;
    t.ID = id;
    t.ObjectiveName = std::move(objective);
    t.TotalAmount = t.Amount = total;
    t.NextTaskIDToAssign = next;
    t.CoinAmount = coins;
    return t;
}

// Runs the task manager in a hand-made world without the town scene, with just a wallet to receive
// rewards and an empty HUD object to hold the entries. A test that needs stored progress must
// write it to the settings before calling manager().
class TaskList : public ::testing::Test {
protected:
    void SetUp() override {
        wallet = &world.createObject("Game Manager").addComponent<AdvancedGameManager>();
        hud = &world.createObject("HUD");
    }
    // A manager like the scene's: its entries under the HUD, progress kept.
    TaskManager& manager(std::vector<TaskItem> tasks, bool assignOnStart = true) {
        SceneObject& o = world.createObject("Task Manager");
        auto& m = o.addComponent<TaskManager>();
        m.Tasks = std::move(tasks);
        m.Panel_Task = hud->ref();
        m.TaskTemplate = TaskEntryTemplate();
        m.ResetOnStart = false;
        m.AssignTheTaskOnStart = assignOnStart;
        // The fields above have to be in place before this flush and the step after it, since the
        // manager reads them, and the stored progress, as it starts.
        world.flushCreated();
        runner.step(1);
        return m;
    }
    // The default of -99 stands for a key that was never written, which keeps it apart from a
    // stored 0 or 1.
    int stored(const std::string& key, int missing = -99) { return world.settings().getInt(key, missing); }
    TaskItemUI* entry(TaskManager& m, int32_t id) { return m.FindEntry(id); }
    std::string counter(TaskManager& m, int32_t id) {
        TaskItemUI* e = entry(m, id);
        return e && e->Counter_Text ? e->Counter_Text->text : "<none>";
    }
    // Refreshes the wallet's values before reading, because playerValues is a copy of what the
    // store holds.
    int32_t money() {
        wallet->UpdatePlayerValues();
        return wallet->playerValues.Money;
    }

    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    AdvancedGameManager* wallet = nullptr;
    SceneObject* hud = nullptr;
};

TEST_F(TaskList, TheLowestTaskIsShownThreeSecondsAfterTheStartOnGameTime) {
    // Listed with 2 before 1, so the test tells the lowest ID from the first place in the list.
    TaskManager& m = manager({task(2, "Open"), task(1, "Grab")});
    runner.advance(2.9f);
    EXPECT_TRUE(m.TaskUIs.empty());
    world.time().timeScale = 0;
    runner.advance(1.0f);
    EXPECT_TRUE(m.TaskUIs.empty()) << "a stopped clock stops the wait";
    world.time().timeScale = 1;
    // 2.9 s and 0.15 s make 3.05 s of game time, just past the wait. The second spent at timeScale
    // 0 adds nothing.
    runner.advance(0.15f);
    ASSERT_EQ(m.TaskUIs.size(), 1u);
    EXPECT_EQ(m.TaskUIs[0]->ID, 1);
    EXPECT_EQ(stored("TaskAssigned1"), 1);
    EXPECT_EQ(stored("TaskAssigned2"), -99);
}

TEST_F(TaskList, EventsCountOnlyForTheAssignedTaskInIdOrder) {
    TaskManager& m = manager({task(1, "Grab"), task(2, "Open"), task(4, "Read")}, false);
    // Tasks 2 and 4 are assigned while 1 is left open below them, which is what blocks both. The
    // 3.1 s step gets past the wait before entries are shown.
    m.AssignTask(2);
    m.AssignTask(4);
    runner.advance(3.1f);
    struct Case {
        const char* event;
        int32_t id;
    };
    // Task 1 was never assigned: nothing above it counts; nor does what no task asks for.
    for (const Case c : {Case{"Open", 2}, Case{"Read", 4}, Case{"open", 2}, Case{"Sleep", 2}}) {
        m.CheckTask(c.event);
        EXPECT_FALSE(m.FindTask(c.id)->isDone) << c.event;
        EXPECT_EQ(stored("Task" + std::to_string(c.id)), -99) << c.event;
    }
    // Task 1 is first in ID order, yet its own event does nothing either: a task has to be both
    // assigned and next in order.
    m.CheckTask("Grab");
    EXPECT_FALSE(m.FindTask(1)->isDone) << "unassigned tasks count nothing";
}

TEST_F(TaskList, ThreeTimesCountsDownOnTheBadgeAndCanBeCountedBack) {
    TaskManager& m = manager({task(1, "Bin", 3)});
    runner.advance(3.1f);
    TaskItemUI* e = entry(m, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Counter_Image->object().activeSelf());
    EXPECT_EQ(counter(m, 1), "3");
    m.CheckTask("Bin");
    EXPECT_EQ(counter(m, 1), "2");
    EXPECT_EQ(stored("Task_Amount1"), 2);
    // There is no upper limit when counting back: 2 becomes 3 and then 4, although the total is 3.
    m.ReverseCheckTask("Bin");
    m.ReverseCheckTask("Bin");
    EXPECT_EQ(counter(m, 1), "4") << "back above the total";
    EXPECT_EQ(stored("Task_Amount1"), 4);
    // Three events take the count from 4 to 1. One remains, so the task is still open.
    for (int i = 0; i < 3; ++i) m.CheckTask("Bin");
    EXPECT_FALSE(m.FindTask(1)->isDone);
    EXPECT_EQ(counter(m, 1), "1");
    // The event that arrives with 1 left sets the done flag and does not store a 0, which is why
    // Task_Amount1 still reads 1 at the end.
    m.CheckTask("Bin");
    EXPECT_TRUE(m.FindTask(1)->isDone);
    EXPECT_EQ(stored("Task1"), 1);
    m.CheckTask("Bin");
    m.ReverseCheckTask("Bin");
    EXPECT_EQ(stored("Task_Amount1"), 1) << "a done task counts neither way";
}

TEST_F(TaskList, TheRewardIsPaidWithTheDoneFlagAndTheNextTaskFollowsSixSecondsLater) {
    TaskManager& m = manager({task(1, "Grab", 1, 2, 75), task(2, "Open")});
    runner.advance(3.1f);
    const int32_t before = money();
    m.CheckTask("Grab");
    EXPECT_EQ(stored("Task1"), 1);
    EXPECT_EQ(money(), before + 75);
    EXPECT_EQ(world.settings().dirtyCount(), 0u) << "both went to the store in one commit";
    // Measured from the completing event, the checks fall at 1.9 s and 2.1 s, around the moment
    // the ticked entry is hidden, and then at 5.9 s and 6.1 s, around the arrival of the next
    // task.
    runner.advance(1.9f);
    EXPECT_TRUE(entry(m, 1)->object().activeSelf()) << "ticked, still shown";
    runner.advance(0.2f);
    // The finished entry is switched off but not removed, so FindEntry still returns it.
    EXPECT_FALSE(entry(m, 1)->object().activeSelf());
    runner.advance(3.8f);
    EXPECT_EQ(entry(m, 2), nullptr);
    runner.advance(0.2f);
    ASSERT_NE(entry(m, 2), nullptr) << "6 s after the completing event";
    m.AssignTask(2);
    // Waits out the three seconds again, so a second entry for task 2 would have had time to
    // appear before the count.
    runner.advance(3.1f);
    int entries = 0;
    for (auto& r : m.TaskUIs) entries += r && r->ID == 2;
    EXPECT_EQ(entries, 1) << "assigned twice, shown once";
}

TEST_F(TaskList, ARestartGoesOnFromTheStoredProgress) {
    // Progress uses three keys per task, each ending in its ID: Task for done, TaskAssigned for
    // assigned and Task_Amount for what is left. Here task 1 is done and task 2 has 2 of its 3
    // still to go.
    world.settings().setInt("Task1", 1);
    world.settings().setInt("TaskAssigned2", 1);
    world.settings().setInt("Task_Amount2", 2);
    TaskManager& m = manager({task(1, "Grab"), task(2, "Bin", 3), task(3, "Open")});
    // The assigned task is shown at once with its count; the lowest open one is not added twice.
    ASSERT_NE(entry(m, 2), nullptr);
    EXPECT_EQ(m.FindTask(2)->Amount, 2);
    EXPECT_EQ(counter(m, 2), "2");
    EXPECT_TRUE(m.FindTask(1)->isDone);
    // Runs past the three-second point at which the lowest open task is added. That is task 2,
    // already on the list, so the list stays at one entry and task 3 does not join it.
    runner.advance(3.2f);
    EXPECT_EQ(m.TaskUIs.size(), 1u);
    m.CheckTask("Bin");
    EXPECT_EQ(stored("Task_Amount2"), 1);
}

TEST_F(TaskList, AFinishedChainStartsAtItsLowestOpenTask) {
    // Only done flags are stored and nothing is marked as assigned, so task 3 comes through the
    // normal three-second start, not at once as a stored assignment does.
    world.settings().setInt("Task1", 1);
    world.settings().setInt("Task2", 1);
    TaskManager& m = manager({task(1, "Grab"), task(2, "Open"), task(3, "Read")});
    runner.advance(3.1f);
    ASSERT_EQ(m.TaskUIs.size(), 1u);
    EXPECT_EQ(m.TaskUIs[0]->ID, 3);
}

TEST_F(TaskList, AMissingOrBrokenTaskFileIsSkippedByName) {
    engine::AssetRegistry& assets = world.assets();
    assets.addText("Tasks/one", R"({"ID": 1, "ObjectiveName": "Grab", "NextTaskIDToAssign": 2})");
    // Each bad file fails in its own way: this one has a text where the ID number belongs, the
    // next lacks its closing brace, and "missing" is never added. Good files stand before and
    // after them, so the loader is seen to carry on past a failure.
    assets.addText("Tasks/two", R"({"ID": "two", "ObjectiveName": "Open"})");
    assets.addText("Tasks/three", R"({"ID": 3, "ObjectiveName": "Read")");
    assets.addText("Tasks/four", R"({"ID": 4, "ObjectiveName": "Sleep", "TotalAmount": 2})");
    // The log history may already hold messages, so its length is noted here and only later ones
    // are searched.
    const size_t logged = engine::Log::history().size();
    std::vector<TaskItem> tasks = LoadTaskItems(world, {"one", "two", "three", "missing", "four"});
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].ID, 1);
    EXPECT_EQ(tasks[1].ID, 4);
    // The file gives no Amount, so the loader has to fill it from TotalAmount.
    EXPECT_EQ(tasks[1].Amount, 2);
    std::string errors;
    for (size_t i = logged; i < engine::Log::history().size(); ++i) errors += engine::Log::history()[i].text + "\n";
    for (const char* name : {"Tasks/two", "Tasks/three", "Tasks/missing"}) EXPECT_NE(errors.find(name), std::string::npos) << name;
}

TEST(TownLifeTasks, TheSceneReadsItsChainAndLeadsToTheKeyFirst) {
    engine::WorldOptions options;
    options.assetsDir = std::filesystem::path(KR_SOURCE_DIR) / "assets";
    engine::HeadlessRunner runner(options);
    engine::World& world = runner.world();
    game::launchOptions() = {};
    game::installServices(world, {});
    game::registerScenes(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
    TaskManager* m = TaskManager::Instance.get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Tasks.size(), TownLifeTaskChain().size());
    EXPECT_FALSE(m->ResetOnStart);
    // IDs run from 1 without gaps and each task names the one after it: index 0 holds ID 1 and
    // leads to 2, while the last leads to 0. A task added to the assets has to keep this chain
    // unbroken.
    for (size_t i = 0; i < m->Tasks.size(); ++i) {
        EXPECT_EQ(m->Tasks[i].ID, int32_t(i + 1));
        EXPECT_EQ(m->Tasks[i].NextTaskIDToAssign, i + 1 < m->Tasks.size() ? int32_t(i + 2) : 0);
        EXPECT_GT(m->Tasks[i].CoinAmount, 0);
        // Markers are found by object name, so renaming an object in the scene without its task
        // file fails here.
        if (m->Tasks[i].ShowMarker) {
            EXPECT_NE(world.find(m->Tasks[i].MarkerName), nullptr) << m->Tasks[i].MarkerName;
        }
    }
    // Once the first task is shown, the pointer should aim at that task's marker.
    runner.advance(3.2f);
    ASSERT_EQ(m->TaskUIs.size(), 1u);
    ASSERT_NE(TargetPointer::Instance.get(), nullptr);
    ASSERT_TRUE(TargetPointer::Instance->PointedTarget);
    EXPECT_EQ(TargetPointer::Instance->PointedTarget->name, "Front Door Key");
}

TEST(TownLifeTasks, WhatWasDoneBeforeItsTaskCameStillCounts) {
    engine::WorldOptions options;
    options.assetsDir = std::filesystem::path(KR_SOURCE_DIR) / "assets";
    engine::HeadlessRunner runner(options);
    engine::World& world = runner.world();
    game::launchOptions() = {};
    game::installServices(world, {});
    game::registerScenes(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
    // Only 1.1 s in, the first task is still waiting out its three seconds and is not yet
    // assigned.
    runner.advance(1.1f);
    TaskManager* m = TaskManager::Instance.get();
    ASSERT_NE(m, nullptr);
    // The key is picked up before its task is on the list; the chain still moves on.
    SceneObject* key = world.find("Front Door Key");
    ASSERT_NE(key, nullptr);
    key->getComponent<ItemScript>()->Interact();
    // Brings the clock to 3.4 s, past the moment the first task is assigned, and by then it must
    // already count as done.
    runner.advance(2.3f);
    ASSERT_NE(m->FindTask(1), nullptr);
    EXPECT_TRUE(m->FindTask(1)->isDone);
    // Covers the six seconds between a completed task and the next one.
    runner.advance(6.2f);
    EXPECT_NE(m->FindEntry(2), nullptr) << "the next task is up";
}

}  // namespace
