// The heads-up display of the real town-life screen: bars, the spend/get pop-up, the look-at
// prompt, hints, the warning panel's two seconds and the message texts.

#include "engine/anim/animation_player.h"
#include "engine/ui/graphic.h"
#include "screen_fixture.h"

namespace ScreenTest {

// The fractions rest on the totals the scene gives the hero: 25 reads as 0.25 because total health
// is 100, 500 as 0.5 because total stamina is 1000, and 10 as 0.1 because total fullness is 100.
// Changing a total in the scene means changing these numbers too.
TEST_F(TownScreenFixture, BarsShowEachValueOverItsTotalAndAnEmptyTotalAsEmpty) {
    load();
    hero->Health = 25;
    hero->Stamina = 500;
    hero->Fullness = 10;
    hero->Hydration = 0;
    canvas->UpdateHealth();
    canvas->UpdateStamina();
    canvas->UpdateHungerUI();
    canvas->UpdateThirstUI();
    EXPECT_FLOAT_EQ(canvas->Image_Health->fillAmount(), 0.25f);
    EXPECT_FLOAT_EQ(canvas->Image_Stamina->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(canvas->Image_Hungriness->fillAmount(), 0.1f);
    EXPECT_FLOAT_EQ(canvas->Image_Thirst->fillAmount(), 0.0f);
    // With no total the fraction would be 25 over 0, so the bar must be exactly 0, not infinite or
    // full.
    hero->TotalHealth = 0;
    canvas->UpdateHealth();
    EXPECT_EQ(canvas->Image_Health->fillAmount(), 0);
    // Eating past the starting value fills the bar and no more.
    hero->Fullness = 100;
    // 100 over 50 is 2 before the limit, and the bar has to stop at 1.
    hero->TotalFullness = 50;
    canvas->UpdateHungerUI();
    EXPECT_EQ(canvas->Image_Hungriness->fillAmount(), 1);
}

TEST_F(TownScreenFixture, TheSpendGetPopUpShowsTheSignAndColour) {
    load();
    auto& pop = canvas->Panel_SpendGetNotification;
    auto* player = pop->getComponent<engine::AnimationPlayer>();
    canvas->Show_SpendGet(150);
    EXPECT_EQ(text(canvas->Text_SpendGetNotification), "+150");
    EXPECT_EQ(canvas->Text_SpendGetNotification->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_TRUE(shown(pop));
    canvas->Show_SpendGet(-30);
    EXPECT_EQ(text(canvas->Text_SpendGetNotification), "-30");
    EXPECT_EQ(canvas->Text_SpendGetNotification->color, (engine::Color{1, 0, 0, 1}));
    frames(30);
    // Hiding the panel and stopping its player by hand makes the effect of the next call visible
    // on each: the panel has to stay hidden while the player runs again.
    pop->setActive(false);
    player->stop();
    canvas->Show_SpendGet(0);
    EXPECT_EQ(text(canvas->Text_SpendGetNotification), "-30") << "0 changes neither text nor colour";
    EXPECT_FALSE(shown(pop)) << "nor visibility";
    EXPECT_TRUE(player->isPlaying()) << "it only replays the pop-up";
}

TEST_F(TownScreenFixture, TheWarningPanelClosesTwoSecondsAfterTheLatestWarning) {
    load();
    auto& panel = canvas->Panel_WarningPanel;
    auto* words = panel->getComponentInChildren<engine::Text>(true);
    auto* back = panel->getComponent<engine::UiImage>();
    canvas->ShowWarningPanel(messages::kInsufficentMoney, false);
    EXPECT_TRUE(shown(panel));
    EXPECT_EQ(words->text, "Insufficent Money!");
    EXPECT_EQ(back->color, canvas->color_negative);
    // The second warning comes 1.5 s into the first. The check 1.9 s later is 3.4 s after the
    // first warning, long past its own two seconds, so the panel can only still be open if the
    // wait was restarted. Another 0.2 s makes 2.1 s after the second, and it closes.
    runner.advance(1.5f);
    // Both calls write to the same panel and share its closing time. The flag picks the
    // background: false gives color_negative, true gives color_positive.
    canvas->Show_Warning_Not(messages::kAddedToInventory, true);
    EXPECT_EQ(words->text, "Added to Inventory!");
    EXPECT_EQ(back->color, canvas->color_positive);
    runner.advance(1.9f);
    EXPECT_TRUE(shown(panel)) << "the second warning restarted the two seconds";
    runner.advance(0.2f);
    EXPECT_FALSE(shown(panel));
    EXPECT_EQ(words->text, "");
}

TEST_F(TownScreenFixture, TheWarningPanelWaitsOnGameTime) {
    load();
    canvas->ShowWarningPanel("x", true);
    world.time().timeScale = 0;
    // 300 frames of 1/60 s are five seconds of stepping, more than twice the panel's wait, yet
    // none of it counts while timeScale is 0. Afterwards the full two seconds are still to run.
    frames(300);
    EXPECT_TRUE(shown(canvas->Panel_WarningPanel));
    world.time().timeScale = 1;
    runner.advance(2.05f);
    EXPECT_FALSE(shown(canvas->Panel_WarningPanel));
}

TEST_F(TownScreenFixture, TheLookAtPromptOnADesktop) {
    load();
    struct Case {
        LookAtItem item;
        std::string message, expected;
    };
    // Health is added only when the item carries a value. An interaction of None keeps the line
    // break but leaves the second line empty, and a message replaces the whole prompt, name and
    // action included.
    const Case cases[] = {
        {{"Lamp", InteractionType::Repair, 40}, "", "Lamp | Health: 40\n(E) Repair"},
        {{"Door", InteractionType::Open, std::nullopt}, "", "Door\n(E) Open"},
        {{"Picture", InteractionType::None, std::nullopt}, "", "Picture\n"},
        {{"Drawer", InteractionType::Open, std::nullopt}, "Locked! Find the key.", "Locked! Find the key."},
    };
    for (const Case& c : cases) {
        canvas->Show_Warning(c.item, c.message);
        EXPECT_EQ(text(canvas->Text_Info), c.expected);
    }
    EXPECT_FALSE(shown(canvas->Button_Interact)) << "the interact button is the phone's";
    canvas->Hide_Warning();
    EXPECT_EQ(text(canvas->Text_Info), "");
    canvas->Show_GrabbingHint();
    canvas->Show_RepareHint();
    EXPECT_EQ(text(canvas->Text_GrabHint), "G TO GRAB");
    EXPECT_EQ(text(canvas->Text_RepairHint), "R TO REPAIR");
    EXPECT_TRUE(canvas->Text_GrabHint->object().activeSelf());
    canvas->Hide_GrabbingHint();
    canvas->Hide_RepareHint();
    EXPECT_FALSE(canvas->Text_GrabHint->object().activeSelf());
    EXPECT_FALSE(canvas->Text_RepairHint->object().activeSelf());
}

TEST_F(TownScreenFixture, TheLookAtPromptOnAPhoneAndTheInteractButton) {
    // With touch controls the prompt drops the "(E)" key name, and the hints below lose their "G
    // TO" and "R TO" in the same way.
    load(game::ControlsChoice::Touch);
    canvas->Show_Warning({"Door", InteractionType::Open, std::nullopt}, "");
    EXPECT_EQ(text(canvas->Text_Info), "Door\nOpen");
    EXPECT_TRUE(shown(canvas->Button_Interact));
    // The held flag is set up front so that the last Hide_Warning can be seen to clear it along
    // with the button.
    hero->isButtonInteractHeld = true;
    hero->isHoldingBox = true;
    canvas->Hide_Warning();
    EXPECT_TRUE(shown(canvas->Button_Interact)) << "a carried box is put down with it";
    hero->isHoldingBox = false;
    canvas->Hide_Warning();
    EXPECT_FALSE(shown(canvas->Button_Interact));
    EXPECT_FALSE(hero->isButtonInteractHeld);
    canvas->Show_GrabbingHint();
    canvas->Show_RepareHint();
    EXPECT_EQ(text(canvas->Text_GrabHint), "GRAB");
    EXPECT_EQ(text(canvas->Text_RepairHint), "REPAIR");
}

TEST_F(TownScreenFixture, AHintAppearsAfterAQuarterSecondAndClearsThreeSecondsLater) {
    load();
    canvas->ShowHint("Find the key in the kitchen");
    // The checks at 0.2 s and 0.3 s lie on either side of the quarter second.
    runner.advance(0.2f);
    EXPECT_EQ(text(canvas->Text_Info), "");
    runner.advance(0.1f);
    EXPECT_EQ(text(canvas->Text_Info), "Find the key in the kitchen");
    // This overwrites the same Text_Info the hint uses. The hint is due to end at about 3.25 s,
    // and the next step reaches 3.3 s.
    canvas->Show_WarningShort("something else");
    runner.advance(3.0f);
    EXPECT_EQ(text(canvas->Text_Info), "") << "the hint's end clears whatever the prompt holds";
}

TEST_F(TownScreenFixture, HitsFlashBloodForASecond) {
    load();
    hero->GetDamage(5);
    EXPECT_TRUE(canvas->Image_Sprite_Blood->object().activeSelf());
    // 0.9 s and then 1.1 s in total bracket the one second the blood image stays on.
    runner.advance(0.9f);
    EXPECT_TRUE(canvas->Image_Sprite_Blood->object().activeSelf());
    runner.advance(0.2f);
    EXPECT_FALSE(canvas->Image_Sprite_Blood->object().activeSelf());
}

}  // namespace ScreenTest
