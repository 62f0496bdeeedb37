/*
 * Covers the quest manager's list of running quests, the items that report to it, and the rule of
 * one live manager per kind. Most tests build a scene, start quests, and then either report ids
 * directly or call HandleEnter on an item with a tagged visitor. Screen calls are recorded with
 * the money and level stored at that moment, so their order against payment can be checked.
 * Destroying an object takes effect in two stages: it is marked at once, and references to it
 * empty after a world step, which is why many tests step before their final checks.
 */
#include "campaign_fixture.h"

namespace CampaignTest {
namespace {

using engine::Log;
using engine::LogLevel;

TEST_F(CampaignFixture, StartingAQuestLogsItAndRefreshesTheListAfterAddingIt) {
    auto quest = MakeQuest("Patrol", {"a", "b"});
    CampaignScene scene = BuildCampaignScene(world, {{quest}});
    scene.quests->StartQuest(quest);

    EXPECT_TRUE(logged("Квест начат: Patrol", LogLevel::Info));
    ASSERT_EQ(scene.screens->count(ScreenCall::Refresh), 1);
    // A count of 1 inside the recorded call shows that the quest was already listed when the
    // screens were told to refresh.
    EXPECT_EQ(scene.screens->last(ScreenCall::Refresh)->questCount, 1u);
    ASSERT_EQ(scene.quests->GetActiveQuests().size(), 1u);
    // Equal addresses mean the getter returns the list itself and not a copy.
    EXPECT_EQ(&scene.quests->GetActiveQuests(), &scene.quests->activeQuests);
    EXPECT_EQ(scene.quests->activeQuests[0]->data, quest);  // shared, not copied
    EXPECT_EQ(scene.quests->activeQuests[0]->GetObjectiveState("a"), ObjectiveState::Active);
    EXPECT_EQ(scene.itemsOn(0), (std::vector<int>{1, 0}));
}

TEST_F(CampaignFixture, EveryRunningQuestHearsEachReportAndFinishedOnesAreSkipped) {
    auto shared = MakeQuest("Shared", {"a", "b"}, 10);
    auto other = MakeQuest("Other", {"b", "a"}, 20);
    CampaignScene scene = BuildCampaignScene(world, {{shared}, {other}, {shared}});
    scene.quests->StartQuest(shared);
    scene.quests->StartQuest(shared);  // the same definition twice: two independent quests
    scene.quests->StartQuest(other);

    // "a" advances both Shared quests but not Other, whose active objective is b. "b" then
    // finishes both Shared quests, paying 10 twice, and opens a in Other.
    scene.quests->UpdateQuest("a");
    scene.quests->UpdateQuest("b");
    auto& list = scene.quests->activeQuests;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0]->IsCompleted());
    EXPECT_TRUE(list[1]->IsCompleted());
    EXPECT_EQ(list[2]->objectiveStates,
              (std::vector<ObjectiveState>{ObjectiveState::Completed, ObjectiveState::Active}));
    EXPECT_EQ(world.settings().getInt("Money"), 20);
    ASSERT_EQ(scene.screens->count(ScreenCall::CompletePopup), 2);
    // The first quest's reward moved the level on before the second was visited.
    EXPECT_EQ(scene.screens->calls.back().level, 1);

    // Finished quests stay listed; the last running one completes on the last level.
    scene.quests->UpdateQuest("a");
    EXPECT_TRUE(list[2]->IsCompleted());
    ASSERT_EQ(scene.screens->count(ScreenCall::CompletePopup), 3);
    // The two earlier completions moved the stored level to 2, the last of three, so this one has
    // nowhere to go and leaves it there. Other's 20 brings the money to 40.
    EXPECT_FALSE(scene.screens->calls.back().hasNextLevel);
    EXPECT_EQ(world.settings().getInt("Money"), 40);
    EXPECT_EQ(world.settings().getInt("Level"), 2);
}

// A null definition leaves one warning and adds no entry, so later reports never meet a quest
// without data.
TEST_F(CampaignFixture, StartQuestWithoutADefinitionIsRefused) {
    CampaignScene scene = BuildCampaignScene(world, {{MakeQuest("Q", {"a"})}});
    scene.quests->StartQuest(nullptr);
    EXPECT_TRUE(scene.quests->activeQuests.empty());
    EXPECT_EQ(warnings(), 1);
}

class CampaignItemVisitor : public CampaignFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(CampaignItemVisitor, OnlyTheCarTriggersAQuestItem) {
    auto quest = MakeQuest("Tags", {"a", "b"});
    CampaignScene scene = BuildCampaignScene(world, {{quest}});
    switchOnCurrentLevel();
    scene.quests->StartQuest(quest);
    QuestItem& item = *scene.items[0][0];
    ASSERT_TRUE(item.object().activeInHierarchy());
    engine::SceneObject& visitor = MakeObjectTagged(world, GetParam());
    // Starting the quest has already recorded a refresh, so the check is against this count and
    // not against zero.
    size_t refreshes = scene.screens->calls.size();

    item.HandleEnter(visitor);
    world.step(0.02f);

    EXPECT_FALSE(item.object().isDestroyed());
    EXPECT_EQ(scene.screens->calls.size(), refreshes);
    EXPECT_EQ(scene.quests->activeQuests[0]->GetObjectiveState("a"), ObjectiveState::Active);
}

// The tag must match exactly: a lower-case "car" and a trailing space are both refused.
INSTANTIATE_TEST_SUITE_P(Campaign, CampaignItemVisitor,
                         ::testing::Values("Enemy", "Untagged", "Ground", "car", "Car "));

// The popup comes first and still sees 100 and no stored level; the refresh comes after payment
// and sees 350 and level 1.
TEST_F(CampaignFixture, ReachingTheLastItemRunsTheCompletionStepsInOrderThenRefreshesAndRemovesTheItem) {
    world.settings().setInt("Money", 100);
    auto quest = MakeQuest("One", {"only"}, 250);
    CampaignScene scene = BuildCampaignScene(world, {{quest}, {MakeQuest("Two", {"x"})}});
    switchOnCurrentLevel();
    scene.quests->StartQuest(quest);
    // Drops the refresh made by StartQuest, so that index 0 below is the popup.
    scene.screens->calls.clear();
    // Taken before the contact because the item is removed by it; the reference can be tested
    // after the object is gone, where a plain pointer could not.
    engine::Ref<engine::SceneObject> itemObject = scene.items[0][0]->object().ref();
    engine::SceneObject& car = MakeObjectTagged(world, "Car");

    scene.items[0][0]->HandleEnter(car);

    ASSERT_EQ(scene.screens->calls.size(), 2u);
    const ScreenCall& popup = scene.screens->calls[0];
    EXPECT_EQ(popup.kind, ScreenCall::CompletePopup);
    EXPECT_TRUE(popup.hasNextLevel);
    EXPECT_EQ(popup.money, 100);
    EXPECT_EQ(popup.level, std::nullopt);
    const ScreenCall& refresh = scene.screens->calls[1];
    EXPECT_EQ(refresh.kind, ScreenCall::Refresh);
    EXPECT_EQ(refresh.money, 350);
    EXPECT_EQ(refresh.level, 1);
    EXPECT_TRUE(itemObject->isDestroyed());
    world.step(0.02f);
    EXPECT_FALSE(itemObject);
}

// options selects which services the scene has; its first flag controls the screens and its second
// the quest manager, and the test tolerates either being null.
struct ConsumedCase {
    const char* name;
    bool startQuest;
    const char* itemId;
    SceneOptions options;
};
void PrintTo(const ConsumedCase& c, std::ostream* os) { *os << c.name; }

class CampaignItemConsumed : public CampaignFixture, public ::testing::WithParamInterface<ConsumedCase> {};

TEST_P(CampaignItemConsumed, TheCarUsesUpTheItemWhateverHappens) {
    const ConsumedCase& c = GetParam();
    auto quest = MakeQuest("Consumed", {"a", "b"});
    CampaignScene scene = BuildCampaignScene(world, {{quest}}, c.options);
    switchOnCurrentLevel();
    if (c.startQuest && scene.quests) scene.quests->StartQuest(quest);
    QuestItem& item = *scene.items[0][1];
    // Item 1 is off while a is the active objective, so it is given the case's id and switched on
    // by hand to let the car touch it.
    item.objectiveId = c.itemId;
    item.object().setActive(true);
    engine::Ref<engine::SceneObject> itemObject = item.object().ref();
    size_t callsBefore = scene.screens ? scene.screens->calls.size() : 0;

    item.HandleEnter(MakeObjectTagged(world, "Car"));
    item.HandleEnter(MakeObjectTagged(world, "Car"));  // a second contact before the item is gone
    world.step(0.02f);

    EXPECT_FALSE(itemObject);
    if (scene.screens) {
        // Exactly one more call for two contacts: the second must find the item already used up.
        ASSERT_EQ(scene.screens->calls.size(), callsBefore + 1);
        EXPECT_EQ(scene.screens->calls.back().kind, ScreenCall::Refresh);
    }
    if (scene.quests && c.startQuest) {
        EXPECT_EQ(scene.quests->activeQuests[0]->objectiveStates,
                  (std::vector<ObjectiveState>{ObjectiveState::Active, ObjectiveState::Inactive}));
    }
    EXPECT_FALSE(world.settings().hasKey("Money"));
}

// No row reports the active objective to a manager that could act on it, so the states must stay
// as they were at the start, yet the item is spent each time.
INSTANTIATE_TEST_SUITE_P(
    Campaign, CampaignItemConsumed,
    ::testing::Values(ConsumedCase{"no_quest_running", false, "a", {}},
                      ConsumedCase{"objective_not_active", true, "b", {}},
                      ConsumedCase{"id_no_quest_has", true, "elsewhere", {}},
                      ConsumedCase{"no_quest_manager", true, "a", {true, false, true, true}},
                      ConsumedCase{"no_screens", true, "zzz", {false, true, true, true}}),
    [](const auto& p) { return std::string(p.param.name); });

// HandleEnter is called directly, so the item itself must refuse the contact while it is switched
// off.
TEST_F(CampaignFixture, AnInactiveItemIgnoresTheCar) {
    auto quest = MakeQuest("Asleep", {"a", "b"});
    CampaignScene scene = BuildCampaignScene(world, {{quest}});
    switchOnCurrentLevel();
    scene.quests->StartQuest(quest);
    QuestItem& sleeping = *scene.items[0][1];
    sleeping.HandleEnter(MakeObjectTagged(world, "Car"));
    world.step(0.02f);
    EXPECT_FALSE(sleeping.object().isDestroyed());
}

// Pattern (a): the first live manager keeps the slot, later ones remove their own objects, and
// a manager whose object has been destroyed no longer counts.
TEST_F(CampaignFixture, SecondManagersRemoveThemselvesUntilTheFirstIsGone) {
    CampaignScene first = BuildCampaignScene(world, {{MakeQuest("Q", {"a"})}});
    engine::SceneObject& extra = world.createObject("Duplicate managers");
    extra.addComponent<QuestManager>();
    extra.addComponent<SaveManager>();
    extra.addComponent<LevelManager>();
    auto& screens = world.createObject("Duplicate screens").addComponent<RecordingQuestScreens>();
    // The duplicates have registered only once this returns, so the checks on who holds each slot
    // must come after it.
    world.flushCreated();

    EXPECT_EQ(QuestManager::Instance.get(), first.quests);
    EXPECT_EQ(SaveManager::Instance.get(), first.save);
    EXPECT_EQ(LevelManager::Instance.get(), first.levels);
    EXPECT_EQ(QuestScreens::Current(), first.screens);
    EXPECT_TRUE(extra.isDestroyed());
    EXPECT_TRUE(screens.object().isDestroyed());
    world.step(0.02f);

    world.destroy(first.quests->object());
    world.destroy(first.screens->object());
    EXPECT_EQ(QuestScreens::Current(), nullptr);  // going counts as gone
    // Created before the next step, while the old manager is marked but not yet cleared away, to
    // show that the slot is free already at that point.
    auto& replacement = world.createObject("Replacement").addComponent<QuestManager>();
    world.flushCreated();
    EXPECT_EQ(QuestManager::Instance.get(), &replacement);
    world.step(0.02f);
    // Nothing replaced the save manager, which went with the objects destroyed above, so its slot
    // reads empty.
    EXPECT_FALSE(SaveManager::Instance);
}

}  // namespace
}  // namespace CampaignTest
