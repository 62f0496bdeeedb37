// Plays the campaign headless through the quest spine: the level comes on, its quest is
// accepted, a car drives into each live quest item in turn, and the completed quest pays and
// moves the stored level on for the next load of the scene.

#include "campaign_fixture.h"
#include "quest_assets.h"

namespace CampaignTest {
namespace {

void BuildAuthoredCampaign(engine::World& world) {
    std::vector<LevelSetup> setups;
    for (const auto& title : CampaignQuestTitles()) setups.push_back({LoadQuestData(world, QuestDataPath(title))});
    BuildCampaignScene(world, setups);
    engine::SceneObject& car = world.createObject("Armoured hatchback");
    car.setTag("Car");
    car.setPosition({0, 0, -20});
}

class CampaignRun : public CampaignFixture {
protected:
    void SetUp() override {
        CampaignFixture::SetUp();
        AddAuthoredQuests(world.addService<QuestCatalog>());
        world.scenes().registerScene("Campaign", BuildAuthoredCampaign);
    }

    RecordingQuestScreens* screens() { return dynamic_cast<RecordingQuestScreens*>(QuestScreens::Current()); }

    // Steps until the level's quest popup is up; false after `seconds` of game time without it.
    bool waitForOffer(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) {
            world.step(0.1f);
            if (screens() && screens()->count(ScreenCall::ShowQuest) > 0) return true;
        }
        return false;
    }

    std::vector<QuestItem*> liveItems() { return world.findComponentsOfType<QuestItem>(); }

    // Drives into whichever quest item is live until the quest is done; answers how many
    // items were reached.
    int driveThroughItems(QuestInstance& quest) {
        engine::SceneObject* car = world.findWithTag("Car");
        int reached = 0;
        while (!quest.IsCompleted() && reached < 20) {
            std::vector<QuestItem*> live = liveItems();
            EXPECT_EQ(live.size(), 1u) << "one quest item at a time";
            if (live.size() != 1) break;
            car->setPosition(live[0]->object().position());
            live[0]->HandleEnter(*car);
            ++reached;
            world.step(0.1f);
        }
        return reached;
    }
};

TEST_F(CampaignRun, EachLevelIsPlayedPaidAndLeadsToTheNext) {
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    int expectedMoney = 0;
    const std::vector<size_t> levelOrder{0, 1, 2, 2};  // the last level replays once done
    for (size_t round = 0; round < levelOrder.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        size_t level = levelOrder[round];
        ASSERT_TRUE(waitForOffer(3.0f));
        const std::shared_ptr<const QuestData> offered = screens()->last(ScreenCall::ShowQuest)->data;
        ASSERT_NE(offered, nullptr);
        EXPECT_EQ(offered->questTitle, CampaignQuestTitles()[level]);
        EXPECT_EQ(LevelManager::Instance->currentLevel, int(level));

        QuestManager::Instance->StartQuest(offered);  // the popup's start button
        QuestInstance& quest = *QuestManager::Instance->activeQuests.at(0);
        EXPECT_EQ(driveThroughItems(quest), int(offered->objectives.size()));
        EXPECT_TRUE(quest.IsCompleted());
        EXPECT_TRUE(liveItems().empty());

        expectedMoney += offered->reward.gold;
        const ScreenCall* popup = screens()->last(ScreenCall::CompletePopup);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->hasNextLevel, level < 2);
        EXPECT_EQ(world.settings().getInt("Money"), expectedMoney);
        EXPECT_EQ(SaveManager::Instance->GetMoney(), expectedMoney);
        EXPECT_EQ(world.settings().getInt("Level"), int(std::min<size_t>(level + 1, 2)));

        world.scenes().reloadActiveScene();  // the popup's restart or next button
        world.step(0.1f);
    }
    EXPECT_EQ(expectedMoney, 150 + 300 + 600 + 600);
}

}  // namespace
}  // namespace CampaignTest
