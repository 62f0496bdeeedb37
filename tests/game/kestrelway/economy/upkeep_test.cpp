// Upkeep: wear per use with the fault effect, repair paid from the wallet or refused, the tool
// panel, and food and drink eaten from the list.

#include "economy_fixture.h"

#include "game/kestrelway/town/day_night_manager.h"

namespace EconomyTest {

namespace {

// A piece placed in the living room, as the hero finds it after a restart.
void storePiece(engine::SettingsStore& store, const std::string& name, int health) {
    // Everything goes into slot 0, the same layout a placement leaves behind. It has to be called
    // before load(), since that is when pieces are built from the store.
    store.setFloat(name + "0_PosX", kFreeFloor.x);
    store.setFloat(name + "0_PosY", kFreeFloor.y);
    store.setFloat(name + "0_PosZ", kFreeFloor.z);
    store.setInt(name + "_Count", 0);
    // A negative health writes no key at all, which is how a caller asks for a piece whose
    // condition was never stored.
    if (health >= 0) store.setInt(name + "0_Health", health);
}

}  // namespace

// The numbers run 8, 4, 0, -4. Reaching exactly 0 already counts as broken, and the fault effect
// starts in that same call, with no frame in between.
TEST_F(Household, EachUseWearsThePieceAndTheUseThatBreaksItStartsTheFault) {
    storePiece(store(), "Potted Fern", 8);  // wears 4 a use
    load();
    auto pieces = placedPieces();
    ASSERT_EQ(pieces.size(), 1u);
    // The reference belongs to this load only. The second load() below builds new pieces, so they
    // are fetched again there.
    PhysicalEquipmentDetails& fern = *pieces[0];
    ASSERT_TRUE(fern.FaultParticle);
    EXPECT_EQ(fern.Health, 8);
    EXPECT_FALSE(fern.FaultParticle->isPlaying());
    fern.UseTheEquipment();
    EXPECT_EQ(fern.Health, 4);
    EXPECT_FALSE(fern.FaultParticle->isPlaying());
    fern.UseTheEquipment();
    EXPECT_EQ(fern.Health, 0);
    EXPECT_TRUE(fern.FaultParticle->isPlaying());
    // The new condition is in the store as soon as the use returns. The fallback of -1 tells a
    // stored 0 from a missing key.
    EXPECT_EQ(store().getInt("Potted Fern0_Health", -1), 0);
    fern.UseTheEquipment();
    EXPECT_EQ(fern.Health, -4) << "worn on below nothing";

    // The store is kept across this load, so the -4 comes back as it was written. Unlike a
    // negative owned count, it is not read as zero, and the effect has to start from the loaded
    // value alone.
    load();  // still broken after a restart
    pieces = placedPieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->Health, -4);
    EXPECT_TRUE(pieces[0]->FaultParticle->isPlaying());
}

// With no health key the piece takes its TotalHealth.
TEST_F(Household, APieceNeverStoredStartsAtFullCondition) {
    storePiece(store(), "Bookshelf", -1);
    load();
    ASSERT_EQ(placedPieces().size(), 1u);
    EXPECT_EQ(placedPieces()[0]->Health, placedPieces()[0]->TotalHealth);
    EXPECT_FALSE(store().hasKey("Bookshelf0_Health")) << "reading writes nothing";
}

// Money of 30 and 29 sits on either side of the price, and the last row has plenty of money but
// the wrong tool in hand.
TEST_F(Household, ARepairIsPaidWhenTheWalletHoldsThePrice) {
    struct Case {
        int32_t money;
        Hand_Type hand;
        const char* warning;
        bool repaired;
    };
    // The fern's repair costs 30.
    const Case cases[] = {
        {30, Hand_Type::Repair, "", true},
        {29, Hand_Type::Repair, "Insufficent Money!", false},
        {500, Hand_Type::Build, "Repair Needed!", false},
    };
    for (const Case& c : cases) {
        // Clears what the row before left, its payment and repaired condition included, so each
        // row starts from a broken piece and its own wallet.
        store().deleteAll();
        storePiece(store(), "Potted Fern", 0);
        store().setInt("Money", c.money);
        load();
        engine::Ref<PhysicalEquipmentDetails> aimed = placedPieces().at(0);
        FPSHandRotator::Instance->Switch_Hand(c.hand);
        const bool wentOn = equipment_aim::Repair(aimed);
        EXPECT_EQ(warning(), c.warning) << c.money;
        EXPECT_EQ(aimed->Health == aimed->TotalHealth, c.repaired) << c.money;
        // A paid repair takes 30 to 0 and a refused one leaves the amount as it was, so the
        // fallback of -1 must differ from both.
        EXPECT_EQ(store().getInt("Money", -1), c.repaired ? c.money - 30 : c.money);
        // The effect stops within the repair call itself, as no frame has run since.
        EXPECT_EQ(aimed->FaultParticle->isPlaying(), !c.repaired);
        // The result does not say whether the repair happened. It is true for the paid repair and
        // also for the wrong tool with 500 money, and false only for the row with 29.
        EXPECT_EQ(wentOn, c.money >= 30) << "too little money ends the frame's interaction";
        if (c.repaired) {
            EXPECT_EQ(store().getInt("Potted Fern0_Health", -1), aimed->TotalHealth);
            // The condition is readable at once, but the commit to disk is only expected once a
            // frame has passed.
            frame();
            EXPECT_EQ(store().dirtyCount(), 0u);
        }
    }
}

TEST_F(Household, TheToolPanelOpensTheInventoryForBuilding) {
    load();
    auto* tools = MechanicSelectionManager::Instance.get();
    ASSERT_NE(tools, nullptr);
    tools->Toogle_Panel_MechanicSelection();
    EXPECT_EQ(manager->CurrentMode, Mode::InMechanicSelecting);
    EXPECT_TRUE(tools->Panel_MechanicSelection->activeSelf());
    // Index 2 is the building tool. Choosing it swaps the tool panel for the player's inventory,
    // and the mode stays as it was because a panel is still open.
    tools->Click_Select_Mechanic(2);
    EXPECT_EQ(FPSHandRotator::Instance->Current_HandType, Hand_Type::Build);
    EXPECT_FALSE(tools->Panel_MechanicSelection->activeSelf());
    EXPECT_TRUE(canvas->Panel_Inventory->activeSelf());
    EXPECT_EQ(inventory->inventoryMode, InventoryMode::PlayerInventoryIsOpen);
    EXPECT_EQ(manager->CurrentMode, Mode::InMechanicSelecting);

    // The tool panel is already hidden here, yet the toggle closes rather than opens. It goes by
    // the current mode and takes the inventory down with it.
    tools->Toogle_Panel_MechanicSelection();  // closes, and play goes on
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    EXPECT_FALSE(canvas->Panel_Inventory->activeSelf());

    tools->Toogle_Panel_MechanicSelection();
    // This call hides the panel without touching the mode, which leaves a hidden panel with the
    // mode still set. The next toggle spends itself on leaving that mode, so opening the panel
    // again would take a second one.
    tools->Toogle_Panel_MechanicSelectionForSure();
    EXPECT_FALSE(tools->Panel_MechanicSelection->activeSelf());
    EXPECT_EQ(manager->CurrentMode, Mode::InMechanicSelecting) << "the close button leaves the mode";
    tools->Toogle_Panel_MechanicSelection();
    EXPECT_FALSE(tools->Panel_MechanicSelection->activeSelf()) << "so the next toggle closes again";
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
}

TEST_F(Household, FoodAndDrinkFromTheListFeedTheHero) {
    store().setInt("Storage_Bread", 3);
    // A stored zero is treated like an item that was never carried, so only the bread gets an
    // entry.
    store().setInt("Storage_Water", 0);
    load();
    auto* tools = MechanicSelectionManager::Instance.get();
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    tools->Update_FoodDrinkList();
    frame();
    auto entries = canvas->Container_FoodDrink->getComponentsInChildren<FoodDrinkConsume>();
    ASSERT_EQ(entries.size(), 1u) << "nothing carried, no entry";
    EXPECT_EQ(entries[0]->ItemName(), "Bread");
    EXPECT_EQ(text(entries[0]->text_amount), "3");
    // Fullness is set right before the meal so that earlier frames cannot blur the sum: 50 plus 30
    // for the bread makes 80.
    hero->Fullness = 50;
    entries[0]->Consume();
    frame();
    EXPECT_EQ(store().getInt("Storage_Bread", 0), 2);
    EXPECT_FLOAT_EQ(hero->Fullness, 80);
    // The entries are fetched again after the frame, since the pointers from before the meal may
    // no longer be in the list.
    entries = canvas->Container_FoodDrink->getComponentsInChildren<FoodDrinkConsume>();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(text(entries[0]->text_amount), "2");

    // The entry on screen still says 2 while the store says 0. Consume() has to go by the store,
    // or the hero would be fed for nothing and the count would fall below zero.
    store().setInt("Storage_Bread", 0);  // eaten elsewhere meanwhile
    entries[0]->Consume();
    EXPECT_EQ(store().getInt("Storage_Bread", -1), 0);
    EXPECT_FLOAT_EQ(hero->Fullness, 80);
}

}  // namespace EconomyTest

namespace EconomyTest {

// The inventory's own close button has to do the same as toggling the tools. If it only hid the
// panel, the mode would stay InMechanicSelecting and the next toggle would close instead of open.
TEST_F(Household, ClosingTheInventoryOpenedForBuildingGivesPlayBack) {
    load();
    auto* tools = MechanicSelectionManager::Instance.get();
    tools->Toogle_Panel_MechanicSelection();
    tools->Click_Select_Mechanic(2);
    engine::SceneObject* close = canvas->Panel_Inventory->findChild("Card/Button_CloseInventory");
    ASSERT_NE(close, nullptr);
    // press() stands in for a real click, so the test runs through whatever the button is wired to
    // rather than calling the canvas directly.
    close->getComponent<engine::Button>()->press();
    EXPECT_FALSE(canvas->Panel_Inventory->activeSelf());
    EXPECT_FALSE(tools->Panel_MechanicSelection->activeSelf());
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    // The controller is checked besides the mode, because the hero can only walk again once it is
    // enabled.
    EXPECT_TRUE(HeroPlayerScript::Instance->characterController->enabled());
    EXPECT_EQ(FPSHandRotator::Instance->Current_HandType, Hand_Type::Build) << "the hammer stays in hand";
}

}  // namespace EconomyTest


namespace EconomyTest {

// No health is stored, so the chair starts at its full condition and the test works with the
// difference rather than fixed numbers.
TEST_F(Household, EveryMorningWearsEachPlacedPieceOnce) {
    store().setFloat("Armchair0_PosX", kFreeFloor.x);
    store().setFloat("Armchair0_PosY", kFreeFloor.y);
    store().setFloat("Armchair0_PosZ", kFreeFloor.z);
    store().setInt("Armchair_Count", 0);
    load();
    DayNightManager* clock = DayNightManager::Instance.get();
    ASSERT_NE(clock, nullptr);
    PhysicalEquipmentDetails* chair = placedPieces().at(0);
    const int32_t before = chair->Health;
    // The event is fired directly, which spares running the clock through a night.
    clock->EventToInvokeWhenSunRise.invoke();
    // The exact difference is what proves "once": a piece listening twice would lose two times its
    // Consumption.
    EXPECT_EQ(chair->Health, before - chair->Consumption);
    EXPECT_EQ(store().getInt("Armchair0_Health", -1), before - chair->Consumption);
}

}  // namespace EconomyTest

namespace EconomyTest {

TEST_F(Household, PhonesTakeBackAndRepairWithButtonsThatComeWithTheHints) {
    store().setFloat("Side Table0_PosX", kFreeFloor.x);
    store().setFloat("Side Table0_PosY", kFreeFloor.y);
    store().setFloat("Side Table0_PosZ", kFreeFloor.z);
    store().setInt("Side Table_Count", 0);
    // A condition of 10 is damaged but not broken, which is enough for a repair to be accepted.
    store().setInt("Side Table0_Health", 10);
    store().setInt("Money", 100);
    load(game::ControlsChoice::Touch);
    engine::Ref<PhysicalEquipmentDetails> aimed = placedPieces().at(0);
    engine::SceneObject* grab = canvas->Panel_GameUI->findChild("Button_GrabBack");
    engine::SceneObject* repair = canvas->Panel_GameUI->findChild("Button_Repair");
    ASSERT_TRUE(grab && repair);
    // With no hint showing, a frame has to leave both buttons hidden. They follow the hints when a
    // frame runs, not at the moment a hint is shown.
    frame();
    EXPECT_FALSE(grab->activeSelf());
    canvas->Show_GrabbingHint();
    canvas->Show_RepareHint();
    frame();
    EXPECT_TRUE(grab->activeSelf());
    EXPECT_TRUE(repair->activeSelf());

    // The hero's look would forget the piece in the next frame (it sees nothing from the gate),
    // so it is put in view right before each press.
    HeroPlayerScript::Instance->GrableObject = aimed;
    FPSHandRotator::Instance->Switch_Hand(Hand_Type::Repair);
    repair->getComponent<engine::Button>()->press();
    EXPECT_EQ(aimed->Health, aimed->TotalHealth);
    // The side table's repair costs 35, so 100 becomes 65.
    EXPECT_EQ(store().getInt("Money", 0), 65);

    // This reference turns false once the object is destroyed, so it can be tested after the piece
    // itself is gone.
    const engine::Ref<engine::SceneObject> piece = aimed->object().ref();
    HeroPlayerScript::Instance->GrableObject = aimed;
    grab->getComponent<engine::Button>()->press();
    frame();
    EXPECT_FALSE(piece) << "taken back";
    // No owned count was stored before, so taking the piece back counts from 0 to 1.
    EXPECT_EQ(store().getInt("Side Table", 0), 1);
    // The slot's position has to go as well, or the next load would find the piece still placed
    // while it is also owned.
    EXPECT_FALSE(store().hasKey("Side Table0_PosX"));
    EXPECT_FALSE(grab->activeSelf()) << "the hint went with the piece";
}

}  // namespace EconomyTest
