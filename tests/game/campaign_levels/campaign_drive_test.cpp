// Drives every level for real: the demo driver steers the armed car along the navigation paths
// through the built town (its breakables, pickups, ramps and barriers in place) from the start
// to each objective in turn. Enemies are left out, so what is tested is that the town lets a
// car through, not how a fight goes.

#include "engine/core/settings_store.h"
#include "game/campaign/quest_manager.h"
#include "game/common/services.h"
#include "game/demo/demo_driver.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

namespace towntest {
namespace {

class LevelDrive : public ::testing::TestWithParam<int> {};

TEST_P(LevelDrive, TheCarReachesEveryObjectiveInOrder) {
    const int level = GetParam();
    engine::Log::clearHistory();
    engine::World world(WithQuestFiles());
    game::installServices(world, {});
    world.settings().setInt("Level", level);
    RegisterPeacefulCampaign(world, [](engine::World& w) { w.createObject("Demo Driver").addComponent<game::DemoDriver>(); });
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));

    const size_t objectives = CampaignTown().levels[size_t(level)].questItems.size();
    auto completed = [] {
        auto* quests = Campaign::QuestManager::Instance.get();
        return quests && !quests->activeQuests.empty() && quests->activeQuests[0]->IsCompleted();
    };
    // Generous: the drives take well under a minute and a half of game time.
    for (int second = 0; second < 240 && !completed(); ++second) world.run(60, 1.0f / 60);

    auto* quests = Campaign::QuestManager::Instance.get();
    ASSERT_NE(quests, nullptr);
    ASSERT_EQ(quests->activeQuests.size(), 1u) << "the demo pressed the quest popup's start button";
    const auto& states = quests->activeQuests[0]->objectiveStates;
    ASSERT_EQ(states.size(), objectives);
    int reached = 0;
    for (auto s : states) reached += s == Campaign::ObjectiveState::Completed ? 1 : 0;
    EXPECT_EQ(reached, int(objectives));
    EXPECT_EQ(world.settings().getInt("Level"), std::min(level + 1, 2));
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
}

INSTANTIATE_TEST_SUITE_P(EachLevel, LevelDrive, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace towntest
