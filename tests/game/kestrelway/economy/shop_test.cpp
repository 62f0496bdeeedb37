// The seller's shop and the player's inventory: buying with its refusals, owned counts under the
// bare name, the two ways an entry shows, the tabs, and a catalogue that could overwrite the store.

#include "economy_fixture.h"

namespace EconomyTest {

// The last row fails both conditions and still expects the experience warning, which is what fixes
// the order of the two tests. The rows with 260 and 259 money mark the price boundary: exactly the
// price is enough.
TEST_F(Household, BuyingTestsExperienceBeforeMoney) {
    struct Case {
        int32_t money, experience;
        const char* warning;
        int32_t owned;
    };
    // "Armchair" costs 260 and needs 3 experience.
    const Case cases[] = {
        {260, 3, "Added to Inventory!", 1},
        {259, 3, "Insufficent Money!", 0},
        {260, 2, "Insufficent Experience!", 0},
        {0, 2, "Insufficent Experience!", 0},
    };
    load();
    for (const Case& c : cases) {
        // The first row leaves an owned count of 1 behind. Without this delete the refused rows
        // after it would read that 1 instead of 0.
        store().deleteKey("Armchair");
        setWallet(c.money, c.experience);
        canvas->Show_Panel_SellerShop();
        frame();
        entry("Armchair").Interact();
        EXPECT_EQ(warning(), c.warning) << c.money << " money, " << c.experience << " experience";
        EXPECT_EQ(store().getInt("Armchair", 0), c.owned);
        // The first row spends the wallet down to 260 - 260 = 0, so the fallback of -1 keeps a
        // missing key from passing as an empty wallet.
        EXPECT_EQ(store().getInt("Money", -1), c.owned ? c.money - 260 : c.money);
        canvas->Hide_Panel_SellerShop();
    }
}

TEST_F(Household, APurchaseIsOwnedUnderTheBareNameAndShownInTheInventory) {
    load();
    setWallet(500, 10);
    canvas->Show_Panel_SellerShop();
    frame();
    // The reference is kept through both panels, because the same entry object serves the shop and
    // the inventory and only changes what it shows.
    EquipmentScript& lamp = entry("Floor Lamp");
    lamp.Interact();
    frame();
    EXPECT_EQ(store().getInt("Floor Lamp", 0), 1);
    EXPECT_EQ(store().dirtyCount(), 0u) << "the count and the payment are on disk together";
    EXPECT_EQ(text(lamp.Text_Money), "180") << "the shop keeps showing the price";
    EXPECT_EQ(text(lamp.Text_Experience), "1");
    EXPECT_TRUE(lamp.object().activeSelf());
    EXPECT_TRUE(entry("Bookshelf").object().activeSelf()) << "the shop shows what was never bought";
    canvas->Hide_Panel_SellerShop();

    canvas->Show_Inventory();
    frame();
    EXPECT_EQ(inventory->inventoryMode, InventoryMode::PlayerInventoryIsOpen);
    // The field that held the price in the shop now holds the owned count, while the experience
    // text is emptied and its icon hidden.
    EXPECT_EQ(text(lamp.Text_Money), "You have 1");
    EXPECT_EQ(text(lamp.Text_Experience), "");
    EXPECT_FALSE(lamp.Image_Experience->object().activeSelf());
    EXPECT_TRUE(lamp.object().activeSelf());
    EXPECT_FALSE(entry("Bookshelf").object().activeSelf()) << "the inventory hides what is not owned";
}

TEST_F(Household, EntriesSitInTheirTypesTab) {
    load();
    canvas->Show_Panel_SellerShop();
    frame();
    int decorations = 0, posters = 0;
    for (const auto& e : inventory->Inventories) {
        ASSERT_TRUE(e);
        const bool poster = e->EquipmentDetail->equipmentType == EquipmentType::Poster;
        // Every type other than Poster is expected in the decoration container.
        EXPECT_EQ(e->object().parent(), poster ? inventory->Container_Poster.get() : inventory->Container_Decoration.get());
        (poster ? posters : decorations)++;
    }
    // These are lower bounds, so pieces can be added to the catalogue without touching the test.
    EXPECT_GE(decorations, 6);
    EXPECT_GE(posters, 4);
    auto* tabs = inventory->Container_Decoration->parent()->getComponent<PanelInventoryTabsSelector>();
    ASSERT_NE(tabs, nullptr);
    // Tab 0 is the decorations and tab 1 the posters. One call has to switch both the visible
    // container and the outlined tab.
    tabs->Select(1);
    EXPECT_FALSE(inventory->Container_Decoration->activeSelf());
    EXPECT_TRUE(inventory->Container_Poster->activeSelf());
    EXPECT_TRUE(tabs->Tabs[1]->getComponent<engine::Outline>()->enabled());
    EXPECT_FALSE(tabs->Tabs[0]->getComponent<engine::Outline>()->enabled());
    tabs->Select(5);  // no such tab: nothing changes
    EXPECT_TRUE(inventory->Container_Poster->activeSelf());
}

TEST_F(Household, TakingBackAddsOneToTheOwnedCount) {
    load();
    store().setInt("Round Rug", 2);
    inventory->Recover("Round Rug");
    EXPECT_EQ(store().getInt("Round Rug", 0), 3);
    EXPECT_EQ(warning(), "Added to Inventory!");
    inventory->Recover("No Such Thing");  // not in the catalogue: nothing written
    // The key itself is tested, since reading it with a fallback of 0 could not tell a written
    // zero from nothing written.
    EXPECT_FALSE(store().hasKey("No Such Thing"));
}

TEST_F(Household, ABrokenStoredCountReadsAsNothingOwned) {
    load();
    // The count is set after load(), so the inventory has to pick it up from the store when it is
    // opened.
    store().setInt("Side Table", -4);
    canvas->Show_Inventory();
    frame();
    EXPECT_EQ(entry("Side Table").CurrentInStorage, 0);
    EXPECT_FALSE(entry("Side Table").object().activeSelf());
    EXPECT_EQ(store().getInt("Side Table", 0), -4) << "reading rewrites nothing";
}

// A name is refused when its keys could land on others. A piece in a slot is stored as name plus
// slot number, as in "Potted Fern0_PosX", so slot 0 of "Lamp1" and slot 10 of "Lamp" would both be
// "Lamp10_PosX". Likewise the owned count of "Lamp_Count" would be the key that "Lamp" uses for
// its slots. "Lamp" survives whichever of the pair comes first.
TEST(CatalogueNames, NamesThatWouldShareAStoredKeyAreRefused) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{"Lamp", "Rug"}, {"Lamp", "Rug"}},
        {{"Money", "Rug"}, {"Rug"}},
        {{"Level", "Day", "Experience"}, {}},
        {{"Storage_Apple", "Task3", "TaskAssigned0", "Task_Amount12", "Taskbar"}, {"Taskbar"}},
        {{"Lamp", "Lamp1"}, {"Lamp"}},
        {{"Lamp1", "Lamp"}, {"Lamp"}},
        {{"Lamp", "Lamp_Count"}, {"Lamp"}},
        {{"Lamp", "Lamp Shade"}, {"Lamp", "Lamp Shade"}},
        {{"Rug", "Rug"}, {"Rug"}},
        {{""}, {}},
    };
    // The vectors are compared in order, so the kept names must come back in catalogue order.
    // front() labels a failure, which means every row needs at least one entry in names.
    for (const Case& c : cases) EXPECT_EQ(InventoryManager::CheckCatalogueNames(c.names), c.kept) << c.names.front();
}

}  // namespace EconomyTest
