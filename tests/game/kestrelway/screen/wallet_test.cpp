// The wallet: starting amounts while the store has none, Spend and Get with their sounds and
// pop-up, the 32-bit limits, the needs' speeds and the profile name.

#include "screen_fixture.h"

#include <limits>

namespace ScreenTest {

TEST_F(TownScreenFixture, AnEmptyStoreShowsTheStartingAmountsAndWritesNothing) {
    load();
    EXPECT_EQ(text(canvas->Text_Money), "1000");
    EXPECT_EQ(text(canvas->Text_Experience), "1");
    EXPECT_FALSE(world.settings().hasKey("Money")) << "reading never writes the key";
    EXPECT_EQ(world.settings().getInt("Money", 0), 0) << "so the campaign still reads 0";
    // An amount of 0 still goes through the write, so what reaches the store is the starting 1000
    // plus nothing.
    manager->Get(CollactableType::Money, 0);
    EXPECT_EQ(world.settings().getInt("Money", 0), 1000) << "the first change writes it, and both then agree";
}

TEST_F(TownScreenFixture, MoneyEarnedInTheCampaignShowsHere) {
    // Written before load() so that the scene finds it when it first reads the wallet.
    world.settings().setInt("Money", 2500);
    load();
    EXPECT_EQ(text(canvas->Text_Money), "2500");
}

TEST_F(TownScreenFixture, SpendAndGetChangeTheStoreAndTellThePlayer) {
    load();
    // The amounts run on from the starting values: 1000 - 300 = 700, then 700 + 150 = 850, and
    // experience goes from 1 to 1 + 5 = 6.
    manager->Spend(300);
    EXPECT_EQ(world.settings().getInt("Money", 0), 700);
    EXPECT_EQ(text(canvas->Text_Money), "700");
    EXPECT_EQ(text(canvas->Text_SpendGetNotification), "-300");
    manager->Get(CollactableType::Money, 150);
    EXPECT_EQ(world.settings().getInt("Money", 0), 850);
    EXPECT_EQ(text(canvas->Text_SpendGetNotification), "+150");
    EXPECT_EQ(manager->playerValues.Money, 850);
    manager->Get(CollactableType::Experience, 5);
    EXPECT_EQ(world.settings().getInt("Experience", 0), 6);
    EXPECT_EQ(text(canvas->Text_Experience), "6");
    EXPECT_EQ(text(canvas->Text_SpendGetNotification), "+150") << "experience shows no pop-up";
    EXPECT_EQ(world.settings().dirtyCount(), 0u) << "every change is flushed at once";
}

TEST_F(TownScreenFixture, TheWalletStaysWithin32Bits) {
    constexpr int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    world.settings().setInt("Money", top - 10);
    world.settings().setInt("Experience", top);
    load();
    // The sum would pass the top by 90, so it has to stop there instead of wrapping to a negative
    // amount.
    manager->Get(CollactableType::Money, 100);
    EXPECT_EQ(world.settings().getInt("Money", 0), top);
    manager->Get(CollactableType::Experience, top);
    EXPECT_EQ(world.settings().getInt("Experience", 0), top);
    // Changed in the store behind the manager's back. Spend must start from this stored value, not
    // from an amount it remembers: bottom + 5 - 100 is below the range and stops at bottom.
    world.settings().setInt("Money", bottom + 5);
    manager->Spend(100);
    EXPECT_EQ(world.settings().getInt("Money", 0), bottom);
    // bottom - bottom is 0, but -bottom does not fit in 32 bits, so a Spend that first flipped the
    // sign in int32_t would fail here.
    manager->Spend(bottom);  // a negative price pays out
    EXPECT_EQ(world.settings().getInt("Money", 0), 0);
}

TEST_F(TownScreenFixture, SwitchedOffNeedsDrainNothing) {
    game::installServices(world, {});
    // Builds a bare manager instead of loading the scene, which switches both needs on.
    // HungrinessActive is left alone here, so only thirst is active.
    auto& m = world.createObject("Manager").addComponent<AdvancedGameManager>();
    m.HungerSpeed = 5;
    m.ThirstSpeed = 7;
    m.ThirstActive = true;
    // The speeds and the flag must be set before this flush, because it starts the manager, which
    // then zeroes the speed of an inactive need.
    world.flushCreated();
    EXPECT_EQ(m.HungerSpeed, 0);
    EXPECT_EQ(m.ThirstSpeed, 7);
}

TEST_F(TownScreenFixture, TheProfileNameTakesTwentyFourPrintableCharacters) {
    load();
    struct Case {
        std::string name;
        bool taken;
    };
    // The limit counts characters, not bytes: the accented name has 24 characters, but five of
    // them take two bytes each in UTF-8, making 29. Control characters are refused, 0x7f among
    // them, while an empty name is accepted.
    const Case cases[] = {{"Ada", true},
                          {std::string(24, 'x'), true},
                          {std::string(25, 'x'), false},
                          {"Zoë Łukasz Ångström Jørn", true},  // 24 characters in more bytes
                          {"tab\there", false},
                          {"new\nline", false},
                          {"\x7f", false},
                          {"", true}};
    for (const Case& c : cases) {
        // Put back each round, so a refused name can be seen to leave the stored one alone.
        world.settings().setString("ProfileName", "before");
        EXPECT_EQ(manager->Set_ProfileName(c.name), c.taken) << c.name;
        EXPECT_EQ(world.settings().getString("ProfileName", ""), c.taken ? c.name : "before") << c.name;
        if (c.taken) {
            EXPECT_EQ(manager->playerValues.Name, c.name);
        }
    }
}

}  // namespace ScreenTest
