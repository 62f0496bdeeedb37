// The campaign scene put together: the town's levels wired to the campaign's managers, and the
// whole scene with every service and the real cast, run headless.

#include "engine/core/settings_store.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_service.h"
#include "engine/ui/selectable.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/common/services.h"
#include "game/ironrunner/radar_system.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

namespace towntest {
namespace {

// ------------------------------------------------------------------ wiring, with stand-ins

class TownWiring : public ::testing::TestWithParam<int> {};

TEST_P(TownWiring, TheStoredLevelStartsTheCarAndComesOnAlone) {
    const int stored = GetParam();
    // The log history outlives a single world, so it is emptied first; otherwise errors from an
    // earlier test in the same process would count in the check at the end.
    engine::Log::clearHistory();
    engine::World world(WithQuestFiles());
    // Stored before the town is built, because the start level and the car's position are checked
    // before the world has run a step.
    world.settings().setInt("Level", stored);
    const TownLayout& town = CampaignTown();
    TownScene scene = BuildTown(world, town, StandInBuilders(), {false});
    world.flushCreated();

    // Clamped to the three levels: 7 becomes 2, -1 becomes 0, and 0 to 2 stay as they are.
    const int expected = std::clamp(stored, 0, 2);
    ASSERT_EQ(scene.levelRoots.size(), 3u);
    ASSERT_NE(scene.car, nullptr);
    EXPECT_EQ(scene.startLevel, expected);
    EXPECT_LT(FlatDistance(scene.car->position(), Ground(town.levels[size_t(expected)].carStart)), 0.01f);
    for (size_t l = 0; l < 3; ++l) {
        ASSERT_EQ(scene.questItems[l].size(), town.levels[l].questItems.size());
        // Fatal on null, since the next check reads the title through this pointer.
        ASSERT_NE(scene.levelRoots[l]->levelData.QuestData, nullptr) << "level " << l << " has no quest";
        EXPECT_EQ(scene.levelRoots[l]->levelData.QuestData->questTitle, town.levels[l].questTitle);
        for (auto* item : scene.questItems[l]) EXPECT_FALSE(item->object().activeSelf());
    }

    // Sixty steps of 1/30 s make 2 s of game time.
    world.run(60, 1.0f / 30);  // past the level manager's 1.5 s start
    for (size_t l = 0; l < 3; ++l) {
        EXPECT_EQ(scene.levelRoots[l]->object().activeInHierarchy(), int(l) == expected) << "level " << l;
    }
    // Objective 0 of the offered quest switches on exactly item 0.
    scene.quests->StartQuest(scene.levelRoots[size_t(expected)]->levelData.QuestData);
    const auto& items = scene.questItems[size_t(expected)];
    // An item counts as active only if its own switch and its level root are both on, so this also
    // depends on the level having come on above.
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->object().activeInHierarchy(), i == 0) << "item " << i;
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
}

// A stored level past the last one (from a release with more levels) plays the last level; a
// negative one plays the first.
INSTANTIATE_TEST_SUITE_P(StoredLevels, TownWiring, ::testing::Values(0, 1, 2, 7, -1));

// The world gets no options here, so none of the three quests can be loaded. The count of three
// errors is exact: a level that fails silently breaks the test, and so does one that complains
// twice.
TEST(TownWiringProblems, AMissingQuestFileLeavesTheLevelWithoutAnOfferAndSaysSo) {
    engine::Log::clearHistory();
    engine::World world;  // no quest files at all
    TownScene scene = BuildTown(world, CampaignTown(), StandInBuilders(), {false});
    world.flushCreated();
    ASSERT_EQ(scene.levelRoots.size(), 3u);
    EXPECT_EQ(scene.levelRoots[0]->levelData.QuestData, nullptr);
    EXPECT_EQ(LoggedErrors(), 3);
    world.run(60, 1.0f / 30);  // the level comes on and has nothing to offer, without a crash
    EXPECT_TRUE(scene.levelRoots[0]->object().activeInHierarchy());
}

// ------------------------------------------------------------------ the real scene

class CampaignScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        game::installServices(world, {});
    }

    // The builder keeps its own copy of the options, as it stays registered after this call
    // returns and the caller's are gone.
    void load(const CampaignSceneOptions& options) {
        world.scenes().registerScene("Campaign", [options](engine::World& w) { buildCampaignScene(w, options); });
        ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    }

    // Returns the first button whose object has this name, or null if there is none. Tests use the
    // null to show that an offer is not up.
    engine::Button* button(std::string_view name) {
        for (auto* b : world.findComponentsOfType<engine::Button>()) {
            if (b->object().name == name) return b;
        }
        return nullptr;
    }

    // GoogleTest builds a new fixture for each test, so each starts with its own world.
    engine::World world{WithQuestFiles()};
};

TEST_F(CampaignScene, RegisteredUnderItsNameItLoadsAndRunsCleanly) {
    registerCampaignScene(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    // Five seconds of game time, well past the level's delayed start, so the offer is up and the
    // counts below include the running level.
    world.run(300, 1.0f / 60);
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
    EXPECT_NE(world.findWithTag("Car"), nullptr);
    EXPECT_NE(button("StartButton"), nullptr) << "the level's quest is on offer";

    auto* render = world.service<engine::RenderService>();
    ASSERT_NE(render, nullptr);
    std::printf("campaign scene: %zu mesh renderers, %zu lights, %zu particle effects enabled\n",
                render->renderers().size(), render->lights().size(), render->effects().size());
    EXPECT_LE(render->renderers().size(), 450u) << "too many renderers for a phone";
    EXPECT_LE(render->lights().size(), 4u) << "too many lights for a phone";
}

// With no screen there is no start button to find, yet the level must still come on by itself. No
// level is stored, so that is the first one.
TEST_F(CampaignScene, WithoutScreensItStillRunsCleanly) {
    CampaignSceneOptions options;
    options.withSound = false;
    options.withScreen = false;
    load(options);
    world.run(300, 1.0f / 60);
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
    EXPECT_EQ(button("StartButton"), nullptr);
    EXPECT_TRUE(Campaign::LevelManager::Instance->Levels[0]->object().activeInHierarchy());
}

TEST_F(CampaignScene, TheCarReachingTheLiveItemCompletesItsObjective) {
    CampaignSceneOptions options;
    options.withSound = false;
    options.controllerType = Ironrunner::ControllerType::KeyboardMouse;
    load(options);
    // Two seconds, enough for the offer to appear before its button is looked up.
    world.run(120, 1.0f / 60);
    engine::Button* start = button("StartButton");
    ASSERT_NE(start, nullptr);
    start->press();
    world.run(2, 1.0f / 60);

    auto* quests = Campaign::QuestManager::Instance.get();
    ASSERT_NE(quests, nullptr);
    ASSERT_EQ(quests->activeQuests.size(), 1u);
    auto items = world.findComponentsOfType<Campaign::QuestItem>();
    // Just one is expected although the quest has at least two objectives: items waiting their
    // turn are switched off and must not be found.
    ASSERT_EQ(items.size(), 1u);
    auto* radar = Ironrunner::RadarSystem::Instance.get();
    ASSERT_NE(radar, nullptr);
    bool tracked = false;
    for (const auto& [target, icon] : radar->TargetList) tracked = tracked || target.get() == &items[0]->object();
    EXPECT_TRUE(tracked) << "the live quest item shows on the radar";
    engine::SceneObject* car = world.findWithTag("Car");
    ASSERT_NE(car, nullptr);
    // A copy of the position, kept because the distance check at the end compares the next item
    // with this place.
    Vec3 target = items[0]->object().position();
    // The body and the object are both put at the same spot, half a metre above the item, and the
    // speed is cleared so the car does not carry on past it.
    if (auto* body = car->getComponent<engine::Rigidbody>()) {
        body->setVelocity({});
        body->movePosition(target + Vec3{0, 0.5f, 0});
    }
    car->setPosition(target + Vec3{0, 0.5f, 0});
    world.run(30, 1.0f / 60);

    const auto& quest = *quests->activeQuests[0];
    EXPECT_EQ(quest.objectiveStates[0], Campaign::ObjectiveState::Completed);
    EXPECT_EQ(quest.objectiveStates[1], Campaign::ObjectiveState::Active);
    auto live = world.findComponentsOfType<Campaign::QuestItem>();
    ASSERT_EQ(live.size(), 1u);
    // More than 10 m from the first item, which shows that the one live item is a different one
    // and not the first still switched on.
    EXPECT_GT(FlatDistance(live[0]->object().position(), target), 10.0f) << "the next objective's item is live";
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
}

}  // namespace
}  // namespace towntest
