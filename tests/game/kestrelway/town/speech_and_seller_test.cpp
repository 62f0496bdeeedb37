/*
 * Checks the speech bubble and the seller that speaks through it, using simulated seconds to look
 * at the text while it is still being typed. A line appears letter by letter at 50 a second and
 * goes when its eight seconds are over, when another line replaces it, or when the hero walks off.
 * The seller says one introduction line per talk and stores a flag with the last one; from then on
 * a talk opens the shop through the hooks. A HookProbe counts those openings and closings.
 */
#include "game/kestrelway/town/seller_script.h"
#include "town_fixture.h"

namespace towntest {
namespace {

class Speech : public TownWorld {};

TEST_F(Speech, TypesFiftyLettersASecondAndHidesAfterEightSeconds) {
    Bubble b = bubble();
    frames(1);
    b.speech->Show_Speach("0123456789", "Mara", nullptr);
    EXPECT_TRUE(b.panel->activeSelf());
    EXPECT_EQ(b.speaker->text, "Mara");
    EXPECT_EQ(b.line->text, "");
    seconds(0.1f);
    // A tenth of a second at 50 letters a second gives 5 letters. One more or less is allowed,
    // because the frames need not fall exactly on the letters.
    EXPECT_GE(b.line->text.size(), 4u);
    EXPECT_LE(b.line->text.size(), 6u);
    EXPECT_EQ(b.line->text, std::string("0123456789").substr(0, b.line->text.size()));
    seconds(0.11f);
    EXPECT_EQ(b.line->text, "0123456789");
    // About 7.8 s have now passed since the line was shown, and the next 0.4 s cross the
    // eight-second limit.
    seconds(7.6f);
    EXPECT_TRUE(b.panel->activeSelf());
    seconds(0.4f);
    EXPECT_FALSE(b.panel->activeSelf());
}

TEST_F(Speech, ASecondLineReplacesTheFirstAndRestartsTheEightSeconds) {
    Bubble b = bubble();
    frames(1);
    b.speech->Show_Speach("A long first line that is still being typed", "Mara", nullptr);
    seconds(5);
    b.speech->Show_Speach("Second", "Tom", nullptr);
    EXPECT_EQ(b.line->text, "");
    EXPECT_EQ(b.speaker->text, "Tom");
    seconds(0.5f);
    EXPECT_EQ(b.line->text, "Second");
    seconds(6);
    EXPECT_TRUE(b.panel->activeSelf()) << "11 s after the first line, 6.5 s after the second";
    // Now 8.5 s have passed since the second line. A timer left over from the first would have
    // hidden the bubble 3 s after the second line began.
    seconds(2);
    EXPECT_FALSE(b.panel->activeSelf());
}

TEST_F(Speech, LettersBeyondAsciiAreNeverCutInHalf) {
    Bubble b = bubble();
    frames(1);
    // Each accented letter takes two bytes in UTF-8 and the first of them is 0xc3, so a text that
    // ends in 0xc3 was cut inside a letter. The line has 15 letters in 18 bytes: counted by
    // letters it needs 0.3 s and is complete within the 20 frames.
    b.speech->Show_Speach("Caf\xc3\xa9 \xc3\xa0 la cr\xc3\xa8me", "Ana", nullptr);
    for (int i = 0; i < 20; ++i) {
        frames(1);
        const std::string& t = b.line->text;
        if (!t.empty()) {
            EXPECT_NE(static_cast<unsigned char>(t.back()), 0xc3u) << t;
        }
    }
    EXPECT_EQ(b.line->text, "Caf\xc3\xa9 \xc3\xa0 la cr\xc3\xa8me");
}

TEST_F(Speech, WalkingAwayHidesTheBubbleAndSendsTheTownspersonOff) {
    // Ground and points come before the townsperson, who needs a mesh to walk on and targets to
    // choose from.
    ground();
    points({{0, 0, 0}}, {{15, 0, 15}, {-15, 0, 15}}, {{20, 0, -20}});
    Bubble b = bubble();
    SceneObject& h = hero({0, 0, 2});
    CivilianController& p = townsperson("Mara", {"Nice weather for ducks."});
    frames(2);
    // The townsperson may have walked during the first frames, so the hero is placed from the
    // position read now and not from the starting point.
    const Vec3 at = p.object().position();
    h.setPosition(at + Vec3{0, 0, 2});
    p.SpeakwithHero();
    seconds(1);
    EXPECT_TRUE(b.panel->activeSelf());
    EXPECT_FALSE(p.hasPath);
    // At 6.5 units the hero is out of hearing; the next test shows that 5.5 is still close enough.
    // Only about 1.5 s have passed since the line began, so the time limit cannot be what hides
    // it.
    h.setPosition(at + Vec3{0, 0, 6.5f});
    seconds(0.55f);
    EXPECT_FALSE(b.panel->activeSelf());
    EXPECT_EQ(b.speech->LastSpeaker(), nullptr);
    EXPECT_TRUE(p.hasPath) << "sent to a new target at once";
    EXPECT_NE(p.target.get(), nullptr);
}

TEST_F(Speech, StandingCloseKeepsTheBubbleUntilItsTime) {
    Bubble b = bubble();
    SceneObject& h = hero({0, 0, 0});
    SceneObject& speaker = point("Speaker", {0, 0, 5.5f});
    frames(1);
    b.speech->Show_Speach("Hello", "Bea", &speaker);
    seconds(7);
    EXPECT_TRUE(b.panel->activeSelf());
    EXPECT_EQ(b.speech->LastSpeaker(), &speaker);
    (void)h;
}

class Seller : public TownWorld {
protected:
    // The fields are filled in before the flush, so the seller joins the world with its lines and
    // hooks in place. An empty list means a seller with no introduction.
    SellerScript& seller(TownHooksRef hooks, std::vector<std::string> lines) {
        SceneObject& o = world->createObject("Seller");
        o.setPosition({0, 0, 0});
        auto& s = o.addComponent<SellerScript>();
        s.Name = "Olga";
        s.MeetingConversations = std::move(lines);
        s.hooks = std::move(hooks);
        world->flushCreated();
        return s;
    }
};

TEST_F(Seller, IntroducesItselfOneLinePerTalkThenOpensTheShop) {
    HookProbe probe;
    Bubble b = bubble();
    hero({3, 0, 0});
    SellerScript& s = seller(probe.hooks(), {"Welcome!", "I sell everything.", "Come back any time."});
    frames(1);
    const char* expected[] = {"Welcome!", "I sell everything.", "Come back any time."};
    for (int talk = 0; talk < 3; ++talk) {
        s.Talk();
        seconds(1);
        EXPECT_EQ(b.line->text, expected[talk]);
        EXPECT_EQ(b.speaker->text, "Olga");
        EXPECT_EQ(probe.shopShown, 0);
        // The flag is written with the third and last line, not with the first: a player who
        // leaves halfway has not yet met the seller.
        EXPECT_EQ(world->settings().getInt("Meet_Before_Seller", 0), talk == 2 ? 1 : 0) << talk;
    }
    EXPECT_EQ(world->settings().dirtyCount(), 0u);
    s.Talk();
    s.Talk();
    EXPECT_EQ(probe.shopShown, 2);

    // A new scene: the stored flag opens the shop at the first talk, while the seller turns.
    world->destroyImmediate(s.object());
    // A second probe counts from 0, so the one opening below can come only from the new seller.
    HookProbe again;
    SellerScript& next = seller(again.hooks(), {"Welcome!", "I sell everything.", "Come back any time."});
    // No frame has run since this seller was created, so Talk() has to work straight away and has
    // to read the stored flag.
    next.Talk();
    EXPECT_EQ(again.shopShown, 1);
    EXPECT_TRUE(next.IsRotating());
}

TEST_F(Seller, TurnsToFaceTheHeroInOneSecond) {
    HookProbe probe;
    bubble();
    hero({4, 0, 0});
    SellerScript& s = seller(probe.hooks(), {"Hi."});
    frames(1);
    s.Talk();
    seconds(0.5f);
    EXPECT_TRUE(s.IsRotating());
    seconds(0.6f);
    EXPECT_FALSE(s.IsRotating());
    // A dot product above 0.99 means the seller looks within about 8 degrees of the hero, who
    // stands along positive x.
    EXPECT_GT(Vec3::dot(s.object().forward(), {1, 0, 0}), 0.99f);
}

// There is no hero in this world either, so opening the shop must not depend on finding one to
// turn to.
TEST_F(Seller, WithoutIntroductionTheFirstTalkOpensTheShop) {
    HookProbe probe;
    Bubble b = bubble();
    SellerScript& s = seller(probe.hooks(), {});
    frames(1);
    s.Talk();
    EXPECT_EQ(probe.shopShown, 1);
    EXPECT_EQ(world->settings().getInt("Meet_Before_Seller", 0), 1);
    EXPECT_FALSE(b.panel->activeSelf());
}

TEST_F(Seller, LeavingClosesOnlyTheSellersShop) {
    HookProbe probe;
    SellerScript& s = seller(probe.hooks(), {});
    SceneObject& h = hero({0, 0, 0});
    frames(1);
    // The shop has not been opened, so sellerShopIsOpen answers false and the hide hook must not
    // be called.
    s.Leave();
    EXPECT_EQ(probe.shopHidden, 0) << "another panel, or none, stays as it is";
    s.Talk();
    ASSERT_TRUE(probe.shopOpen);
    // The trigger callback is called directly with the hero's collider, which tests its reaction
    // without waiting for physics.
    s.onTriggerExit(*h.getComponent<engine::Collider>());
    EXPECT_EQ(probe.shopHidden, 1);
    EXPECT_FALSE(probe.shopOpen);
}

}  // namespace
}  // namespace towntest
