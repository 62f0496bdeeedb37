// What the household tells the task list: a purchase, a placement (its type, then "Build"), a
// repair, a meal from the list, and a piece taken back counted back.

#include "economy_fixture.h"

#include "game/kestrelway/tasks/task_manager.h"

namespace EconomyTest {

namespace {

// Amount is what is still to be done and counts down from TotalAmount, so a fresh task starts with
// the two equal.
TaskItem task(int32_t id, const char* objective, int32_t amount) {
    TaskItem t;
    t.ID = id;
    t.ObjectiveName = objective;
    t.TotalAmount = amount;
    t.Amount = amount;
    t.Description = objective;
    return t;
}

}  // namespace

// Each test swaps in a task list of its own through listAsking() and then reads how far one action
// moves it.
class HouseholdTasks : public Household {
protected:
    // A list with one task open, asking for `objective` `amount` times.
    TaskManager& listAsking(const char* objective, int32_t amount) {
        // The previous manager is destroyed and given a frame to go before its successor is added.
        // A reference returned by an earlier call is therefore dead after the next one.
        TaskManager* old = TaskManager::Instance.get();
        if (old) world.destroy(old->object());
        frame();
        engine::SceneObject& o = world.createObject("Test Tasks");
        auto& tasks = o.addComponent<TaskManager>();
        // The first call uses 91, the next 92, so no list in a test reuses the ID of an earlier
        // one.
        id_ += 1;
        tasks.Tasks = {task(id_, objective, amount)};
        world.flushCreated();
        // The task is only assigned after the delay. The extra 0.2 seconds put the clock clearly
        // past it.
        runner.advance(TaskManager::kAssignDelay + 0.2f);
        // This has to be an EXPECT, because ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(tasks.FindEntry(id_));
        return tasks;
    }
    int32_t left(TaskManager& tasks) { return tasks.Tasks.front().Amount; }
    int32_t id_ = 90;
};

TEST_F(HouseholdTasks, PlacingCountsItsTypeAndTakingItBackCountsItBack) {
    load();
    TaskManager& tasks = listAsking("Poster", 3);
    engine::SceneObject& copy = startPlacing("Kestrel Poster");
    holdAt(copy, kHallWall);
    // Checked before the click, so that a count that fails to move cannot be put down to a spot
    // where the piece may not stand.
    ASSERT_TRUE(copy.getComponent<ObjectPlacing>()->CanLocate);
    // The baseline is taken just before the click, which leaves the placement and the frame after
    // it as the only sources of new commits.
    const int commits = store().commitCount();
    inventory->Click_Button_Locate();
    EXPECT_EQ(left(tasks), 2);
    frame();
    EXPECT_EQ(store().dirtyCount(), 0u);
    EXPECT_LE(store().commitCount(), commits + 1) << "slot, owned count and task progress in one commit";
    // The copy that was carried is the placed piece itself, so the same object is handed back. The
    // count returns from 2 to 3.
    equipment_aim::GrabTheItemBackToInventory(*copy.getComponent<PhysicalEquipmentDetails>());
    EXPECT_EQ(left(tasks), 3);
}

TEST_F(HouseholdTasks, BuyingRepairingAndEatingEachCountOnce) {
    // The piece is written before load(), which builds it from these keys. A _Count of 0 goes with
    // one piece, the one in slot 0. Its health of 0 gives the repair below something to mend.
    store().setFloat("Potted Fern0_PosX", kFreeFloor.x);
    store().setFloat("Potted Fern0_PosY", kFreeFloor.y);
    store().setFloat("Potted Fern0_PosZ", kFreeFloor.z);
    store().setInt("Potted Fern_Count", 0);
    store().setInt("Potted Fern0_Health", 0);
    load();
    store().setInt("Storage_Apple", 2);
    setWallet(1000, 10);
    TaskManager& tasks = listAsking("Buy", 5);
    canvas->Show_Panel_SellerShop();
    frame();
    entry("Round Rug").Interact();
    EXPECT_EQ(left(tasks), 4);
    canvas->Hide_Panel_SellerShop();

    // A new list replaces the buying one, so "tasks" must not be used from here on.
    TaskManager& eat = listAsking("Consume", 5);
    auto* tools = MechanicSelectionManager::Instance.get();
    tools->Update_FoodDrinkList();
    frame();
    auto entries = canvas->Container_FoodDrink->getComponentsInChildren<FoodDrinkConsume>();
    ASSERT_EQ(entries.size(), 1u);
    entries[0]->Consume();
    EXPECT_EQ(left(eat), 4);

    TaskManager& repair = listAsking("Repair", 5);
    engine::Ref<PhysicalEquipmentDetails> fern = placedPieces().at(0);
    // A repair is refused unless the repair tool is in hand, and a refusal would leave the count
    // at 5.
    FPSHandRotator::Instance->Switch_Hand(Hand_Type::Repair);
    equipment_aim::Repair(fern);
    EXPECT_EQ(left(repair), 4);
    equipment_aim::Repair(fern);  // the hint is gone with the damage, but a second press pays again
    EXPECT_EQ(left(repair), 3);
}

}  // namespace EconomyTest
