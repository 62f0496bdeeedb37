// The drawn quest screens: the offer popup, the quest list with its boxes and opacities, and
// the completion popup with its ways out of the level.

#include "../campaign_fixture.h"

#include "engine/ui/ui_service.h"
#include "game/campaign/screens/complete_popup.h"
#include "game/campaign/screens/objective_item.h"
#include "game/campaign/screens/quest_panel.h"
#include "game/campaign/screens/quest_popup.h"
#include "game/campaign/screens/quest_screen_look.h"
#include "game/campaign/screens/quest_ui.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/interstitial_ad.h"

namespace CampaignTest {
namespace {

using engine::LogLevel;

// How one objective line looks.
struct LineLook {
    // The two flags are each box's own switch, whatever its parents' state. Opacities are kept for
    // hidden boxes as well, so a change to the wrong box shows up.
    bool normalShown;
    bool completeShown;
    float normalAlpha;
    float completeAlpha;
    float frameAlpha;
    // Exact float comparison works here because the opacities are assigned values, not results of
    // arithmetic.
    bool operator==(const LineLook&) const = default;
};
// Lets a failed comparison print the look in words, with "ticked" for the completed box.
std::ostream& operator<<(std::ostream& os, const LineLook& l) {
    return os << "{normal " << l.normalShown << " a" << l.normalAlpha << ", ticked " << l.completeShown << " a"
              << l.completeAlpha << ", frame a" << l.frameAlpha << "}";
}
LineLook lookOf(const ObjectiveItem& item) {
    return {item.togleNormal->object().activeSelf(), item.togleComplete->object().activeSelf(),
            item.togleNormal->color.a, item.togleComplete->color.a, item.frame->color.a};
}

// The template's boxes start at full opacity; only the state's own box is dimmed.
constexpr LineLook kInactive{true, false, 0.5f, 1.0f, 0.5f};
// The current objective is the only one of the three whose frame stays at full opacity.
constexpr LineLook kActive{true, false, 1.0f, 1.0f, 1.0f};
// The ticked box replaces the normal one and is dimmed along with the frame; the hidden normal box
// keeps its 1.0.
constexpr LineLook kCompleted{false, true, 1.0f, 0.5f, 0.5f};

class QuestScreensTest : public CampaignFixture {
protected:
    void SetUp() override {
        CampaignFixture::SetUp();
        world.addService<engine::UiService>();
    }

    // Leaves out the scene's own quest screens so that the drawn ones built here become the
    // current ones. Creation is flushed before returning, so a test can use the screens without
    // stepping the world first.
    CampaignScene build(std::vector<LevelSetup> levels) {
        SceneOptions options;
        options.screens = false;
        CampaignScene scene = BuildCampaignScene(world, levels, options);
        ui = &BuildQuestScreens(world);
        world.flushCreated();
        return scene;
    }

    // The live panels of the list, in order (panels on their way out are skipped).
    std::vector<QuestPanel*> panels() const {
        std::vector<QuestPanel*> out;
        // A destroyed object can remain among the children until the world steps, so without the
        // check below a replaced panel would be counted beside its successor.
        for (engine::SceneObject* child : ui->questListPanel->children()) {
            if (child->isDestroyed()) continue;
            if (auto* p = child->getComponent<QuestPanel>()) out.push_back(p);
        }
        return out;
    }
    // Gives the looks in child order, which the tests compare with objective order. Children
    // without an ObjectiveItem are passed over.
    std::vector<LineLook> linesOf(const QuestPanel& panel) const {
        std::vector<LineLook> out;
        for (engine::SceneObject* child : panel.Content()->children()) {
            if (auto* item = child->getComponent<ObjectiveItem>()) out.push_back(lookOf(*item));
        }
        return out;
    }
    // Returns the first live popup of the asked type directly under the root, or null when there
    // is none. A popup already destroyed but not yet removed counts as gone.
    template <class T>
    T* popup() const {
        for (engine::SceneObject* child : ui->rootUi->children()) {
            if (child->isDestroyed()) continue;
            if (auto* p = child->getComponent<T>()) return p;
        }
        return nullptr;
    }
    // Calls the enter handler directly with a newly made car, so no physics or driving is needed.
    // The step afterwards lets the replaced panel be removed.
    void reach(QuestItem& item) {
        engine::SceneObject& car = MakeObjectTagged(world, "Car");
        item.HandleEnter(car);
        world.step(0.02f);
    }

    // Borrowed from the scene; a test that loads a new scene has to have this set again.
    QuestUI* ui = nullptr;
};

TEST_F(QuestScreensTest, TheListShowsEachQuestWithItsObjectivesTickedAsTheyAreReached) {
    auto quest = MakeQuest("Convoy", {"a", "b", "c"}, 40);
    CampaignScene scene = build({{quest}});
    switchOnCurrentLevel();
    scene.quests->StartQuest(quest);

    ASSERT_EQ(panels().size(), 1u);
    // Both title texts carry the same line: the title, a dash and the description.
    EXPECT_EQ(panels()[0]->title1->text, "Convoy \u2014 Description of Convoy");
    EXPECT_EQ(panels()[0]->title2->text, panels()[0]->title1->text);
    EXPECT_EQ(linesOf(*panels()[0]), (std::vector<LineLook>{kActive, kInactive, kInactive}));

    // Each item reached ticks its own line and makes the next one active, so the looks move from
    // {active, inactive, inactive} to {completed, active, inactive}.
    reach(*scene.items[0][0]);
    ASSERT_EQ(panels().size(), 1u) << "the old panel is replaced, not kept beside the new one";
    EXPECT_EQ(linesOf(*panels()[0]), (std::vector<LineLook>{kCompleted, kActive, kInactive}));

    reach(*scene.items[0][1]);
    reach(*scene.items[0][2]);
    ASSERT_EQ(panels().size(), 1u);
    EXPECT_EQ(linesOf(*panels()[0]), (std::vector<LineLook>{kCompleted, kCompleted, kCompleted}));

    // A second quest gets its own panel after the first, which stays listed though finished.
    scene.quests->StartQuest(MakeQuest("Second", {"x"}));
    world.step(0.02f);
    ASSERT_EQ(panels().size(), 2u);
    EXPECT_EQ(panels()[1]->title1->text, "Second \u2014 Description of Second");
    EXPECT_EQ(linesOf(*panels()[1]), (std::vector<LineLook>{kActive}));
    // Counts the raw children, including any that panels() would skip, so it proves the replaced
    // panels are really gone after the step.
    EXPECT_EQ(ui->questListPanel->childCount(), 2u);
}

TEST_F(QuestScreensTest, AnObjectiveLineFollowsItsStateAndLeavesUnknownStatesAsMade) {
    build({});
    struct Case {
        ObjectiveState state;
        LineLook look;
    };
    // Every opacity starts at 0.8, which no state assigns, so 0.8 in a row means "left alone".
    // Inactive, for example, sets the normal box and the frame to 0.5 and leaves the hidden ticked
    // box at 0.8. State 7 is outside the enum: neither box is on and no opacity changes.
    const Case cases[] = {{ObjectiveState::Inactive, {true, false, 0.5f, 0.8f, 0.5f}},
                          {ObjectiveState::Active, {true, false, 1.0f, 0.8f, 1.0f}},
                          {ObjectiveState::Completed, {false, true, 0.8f, 0.5f, 0.5f}},
                          {static_cast<ObjectiveState>(7), {false, false, 0.8f, 0.8f, 0.8f}}};
    for (const Case& c : cases) {
        // A new line for every state, so nothing set by the previous case carries over.
        engine::SceneObject& line = world.instantiate(ui->objectiveTemplate, ui->rootUi.get());
        auto* item = line.getComponent<ObjectiveItem>();
        ASSERT_NE(item, nullptr);
        for (engine::UiImage* image : {item->togleNormal.get(), item->togleComplete.get(), item->frame.get()}) {
            image->color.a = 0.8f;
        }
        engine::Color normalColour = item->togleNormal->color;
        item->Setup("Reach the gate", c.state);
        EXPECT_EQ(item->info->text, "Reach the gate");
        EXPECT_EQ(lookOf(*item), c.look) << "state " << static_cast<int>(c.state);
        // Putting 0.8 back into the result must give the starting colour, which shows red, green
        // and blue were untouched.
        EXPECT_EQ(item->togleNormal->color.withAlpha(0.8f), normalColour) << "only the opacity changes";
    }
}

TEST_F(QuestScreensTest, TheOfferStartsItsQuestOnceAndGoes) {
    auto quest = MakeQuest("Offer", {"a", "b"});
    CampaignScene scene = build({{quest}});
    switchOnCurrentLevel();  // the level comes on and offers its quest

    QuestPopup* offer = popup<QuestPopup>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->title1->text, "Offer");
    EXPECT_EQ(offer->title2->text, "Offer");
    EXPECT_EQ(offer->description->text, "Description of Offer");
    // Showing the offer does not start the quest; that waits for the button.
    EXPECT_TRUE(scene.quests->activeQuests.empty());

    // The button is fetched once and pressed twice before the world steps, while the popup object
    // still exists. The second press must not add another quest.
    engine::Button* start = offer->startButton.get();
    start->press();
    start->press();  // a second tap in the same frame
    EXPECT_EQ(scene.quests->activeQuests.size(), 1u);
    // Starting the quest switches on the first item of the level and leaves the second off.
    EXPECT_EQ(scene.itemsOn(0), (std::vector<int>{1, 0}));
    world.step(0.02f);
    EXPECT_EQ(popup<QuestPopup>(), nullptr);
    EXPECT_EQ(panels().size(), 1u);
}

TEST_F(QuestScreensTest, APopupThatIsSwitchedOffForgetsItsStartAction) {
    auto quest = MakeQuest("Shy", {"a"});
    CampaignScene scene = build({{quest}});
    // Shown directly, without switching the level on, so this is the only offer on screen.
    ui->ShowQuest(quest);
    QuestPopup* offer = popup<QuestPopup>();
    ASSERT_NE(offer, nullptr);
    engine::Button* start = offer->startButton.get();
    // Makes sure an action was attached at all; otherwise the final check would pass for the wrong
    // reason.
    EXPECT_GT(start->onClick.listenerCount(), 0u);
    // Switching off drops the action, and switching on again does not bring it back, so the press
    // below starts nothing.
    offer->object().setActive(false);
    offer->object().setActive(true);
    start->press();
    EXPECT_TRUE(scene.quests->activeQuests.empty());
}

struct PopupCase {
    const char* name;
    int gold;
    bool hasNextLevel;
    const char* rewardText;
};
void PrintTo(const PopupCase& c, std::ostream* os) { *os << c.name; }

class QuestCompletePopup : public QuestScreensTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(QuestCompletePopup, ShowsTheRewardAndOffersTheNextLevelOnlyWhenThereIsOne) {
    const PopupCase& c = GetParam();
    build({});
    // The flag is passed in directly, so the popup is tested without any levels in the scene.
    ui->ShowCompletePopup(MakeQuest("Done", {"a"}, c.gold), c.hasNextLevel);
    auto* shown = popup<CompletePopup>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->reward->text, c.rewardText);
    EXPECT_TRUE(shown->home->object().activeInHierarchy());
    EXPECT_TRUE(shown->restart->object().activeInHierarchy());
    // Looks at the whole chain of parents, so the button counts as offered only if it would really
    // be on screen.
    EXPECT_EQ(shown->next->object().activeInHierarchy(), c.hasNextLevel);
}

// The reward is printed as the plain number, including zero and negative amounts.
INSTANTIATE_TEST_SUITE_P(Campaign, QuestCompletePopup,
                         ::testing::Values(PopupCase{"next_level", 150, true, "150"},
                                           PopupCase{"last_level", 600, false, "600"},
                                           PopupCase{"no_gold", 0, true, "0"},
                                           PopupCase{"negative", -25, false, "-25"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The popup's buttons leave the level; with no vehicle screen in the scene they do the same
// things themselves.
class QuestCompleteButtons : public QuestScreensTest {
protected:
    void SetUp() override {
        QuestScreensTest::SetUp();
        // An empty scene is enough, since only its name is checked after leaving the level.
        world.scenes().registerScene("MainMenu", [](engine::World&) {});
        // Runs again on every load of "Campaign", including the reloads the buttons cause, and
        // points ui at the new screens each time. It reads withHook at that moment, so a test must
        // set the flag before loading.
        world.scenes().registerScene("Campaign", [this](engine::World& w) {
            if (withHook) game::frontend::addAdvertisingHook(w);
            SceneOptions options;
            options.screens = false;
            BuildCampaignScene(w, {{MakeQuest("Level", {"a"})}}, options);
            ui = &BuildQuestScreens(w);
        });
    }
    // Loads the level first because that is what sets ui. The popup returned belongs to that
    // scene, so the reference must not be used after the next load.
    CompletePopup& reachCompletion(bool hasNextLevel) {
        world.scenes().loadSceneNow("Campaign");
        ui->ShowCompletePopup(MakeQuest("Level", {"a"}), hasNextLevel);
        world.step(0.02f);
        return *popup<CompletePopup>();
    }
    std::string activeScene() { return world.scenes().activeScene().name; }
    // Counts scene builds, so a reload shows even when the name stays the same.
    int loadsOf(const std::string& name) const { return engine::Log::count("Loading scene " + name); }
    // Looks the hook up afresh on every call, since a reload rebuilds the scene; null when no hook
    // is registered.
    Campaign::InterstitialAd* ad() const {
        Campaign::AdManager* hook = Campaign::AdManager::Registered();
        return hook ? hook->_interstitial.get() : nullptr;
    }

    bool withHook = true;
};

TEST_F(QuestCompleteButtons, HomeGoesBackToTheMenu) {
    reachCompletion(true).home->press();
    // The press alone is not relied on to change the scene; the check comes after a step.
    world.step(0.02f);
    EXPECT_EQ(activeScene(), "MainMenu");
}

TEST_F(QuestCompleteButtons, RestartShowsOneAdvertisementAndReloadsTheLevel) {
    CompletePopup& shown = reachCompletion(true);
    world.time().timeScale = 0;  // as under a paused screen
    shown.restart->press();
    world.step(0.02f);
    // One load from reachCompletion and one from the restart.
    EXPECT_EQ(loadsOf("Campaign"), 2);
    // Restarting must restore normal speed, or the reloaded level would begin frozen.
    EXPECT_EQ(world.time().timeScale, 1);
    ASSERT_NE(ad(), nullptr);
    EXPECT_EQ(ad()->shownCount(), 1);
    EXPECT_TRUE(ad()->isShowing()) << "the card stays up across the reload";
}

// Next makes its own request and then goes through the restart, which makes another. The second is
// turned down with a log line because the card is already up, so two requests count as one
// showing.
TEST_F(QuestCompleteButtons, NextAsksForAnAdvertisementBeforeTheRestartAsksForItsOwn) {
    reachCompletion(true).next->press();
    world.step(0.02f);
    EXPECT_EQ(loadsOf("Campaign"), 2);
    ASSERT_NE(ad(), nullptr);
    EXPECT_EQ(ad()->shownCount(), 1) << "the restart's request finds the card already up";
    EXPECT_TRUE(engine::Log::contains("An interstitial is already on screen", LogLevel::Info));
}

TEST_F(QuestCompleteButtons, WithoutAnAdvertisingHookNextAndRestartStillReload) {
    withHook = false;
    for (const char* button : {"next", "restart"}) {
        SCOPED_TRACE(button);
        // Loads are counted from the log, so clearing it lets each button start from zero and
        // expect exactly 2.
        engine::Log::clearHistory();
        CompletePopup& shown = reachCompletion(true);
        (std::string(button) == "next" ? shown.next : shown.restart)->press();
        world.step(0.02f);
        EXPECT_EQ(loadsOf("Campaign"), 2);
        // A missing hook is logged as an error but does not stop the reload.
        EXPECT_TRUE(logged("Cant Find AdManager instance", LogLevel::Error));
    }
}

TEST_F(QuestScreensTest, ASecondQuestScreenRemovesItselfAndTheFirstKeepsWorking) {
    auto quest = MakeQuest("Only", {"a"});
    CampaignScene scene = build({{quest}});
    // ui still points at the first screens, because the second set is built without assigning it;
    // panels() below therefore reads the survivor.
    QuestUI* first = ui;
    QuestUI& second = BuildQuestScreens(world);
    world.flushCreated();
    EXPECT_EQ(QuestUI::Instance.get(), first);
    EXPECT_EQ(QuestScreens::Current(), first);
    // Read before the world steps, while the destroyed object can still be asked.
    EXPECT_TRUE(second.object().isDestroyed());
    scene.quests->StartQuest(quest);
    EXPECT_EQ(panels().size(), 1u);
}

TEST_F(QuestScreensTest, MissingPartsAreReportedAndNothingBreaks) {
    auto quest = MakeQuest("Broken", {"a", "b"});
    CampaignScene scene = build({{quest}});
    // Clears the templates after the screens are built, as if they had never been assigned.
    ui->objectiveTemplate = {};
    ui->completePopupTemplate = {};
    scene.quests->StartQuest(quest);
    // Only the lines inside the panel are missing; the quest itself is still listed.
    EXPECT_EQ(panels().size(), 1u);
    EXPECT_TRUE(engine::Log::contains("QuestUI has no objective line template", LogLevel::Warning));
    ui->ShowCompletePopup(quest, true);
    EXPECT_EQ(popup<CompletePopup>(), nullptr);
    ui->questListPanel = nullptr;
    ui->Refresh();
    EXPECT_TRUE(engine::Log::contains("QuestUI has no quest list panel", LogLevel::Warning));
    // A null quest must open no popup.
    ui->ShowQuest(nullptr);
    EXPECT_EQ(popup<QuestPopup>(), nullptr);
}

}  // namespace
}  // namespace CampaignTest
