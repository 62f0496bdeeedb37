// Plays the campaign scene headless with the real quest screens: the offer is accepted with its
// start button, a test car is moved into each live quest item in turn through the physics
// triggers, the list ticks its lines, and the completion popup pays and leads to the next level.

#include "../placeholder_scenes.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/physics/physics.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/screens/complete_popup.h"
#include "game/campaign/screens/objective_item.h"
#include "game/campaign/screens/quest_panel.h"
#include "game/campaign/screens/quest_popup.h"
#include "game/campaign/screens/quest_ui.h"
#include "game/common/services.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/front_scenes.h"
#include "game/frontend/interstitial_ad.h"
#include "quest_assets.h"

#include <gtest/gtest.h>

namespace CampaignTest {
namespace {

using namespace Campaign;

// Points the world at the source tree's assets, so the run uses the authored quests that
// CampaignQuestTitles lists.
engine::WorldOptions withAssets() {
    engine::WorldOptions options;
    options.assetsDir = std::filesystem::path(KR_SOURCE_DIR) / "assets";
    return options;
}

// Runs a headless world with services and scenes installed, and holds the helpers that wait for a
// screen, make the car and read the quest list.
class CampaignScreensRun : public ::testing::Test {
protected:
    CampaignScreensRun() : runner(withAssets()), world(runner.world()) {}

    // Services and scene registrations must be in place before the test loads "Campaign" by name.
    void SetUp() override {
        engine::Log::clearHistory();
        game::installServices(world, {});
        registerScenesWithCampaignPlaceholder(world);
    }

    // Waits in simulated time, not real time: each miss steps the world by 0.05 s, so 3 seconds is
    // about 60 steps. The last lookup catches something created by the final step; null means it
    // never appeared.
    template <class T>
    T* waitFor(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) {
            if (T* found = world.findComponentOfType<T>()) return found;
            runner.step(1, 0.05f);
        }
        return world.findComponentOfType<T>();
    }

    engine::SceneObject& makeCar() {
        engine::SceneObject& car = world.createObject("Test car");
        // Quest items react only to this exact tag.
        car.setTag("Car");
        car.addComponent<engine::BoxCollider>(engine::Vec3{2, 1, 4});
        // Kinematic, so the physics does not push the car and it stays where the test puts it.
        car.addComponent<engine::Rigidbody>().setKinematic(true);
        car.setPosition({0, 0.5f, -80});
        world.flushCreated();
        return car;
    }

    // Line states of the one quest panel: 0 empty dimmed, 1 empty bright, 2 ticked.
    std::vector<int> listed() {
        std::vector<int> out;
        auto panels = world.findComponentsOfType<QuestPanel>();
        EXPECT_EQ(panels.size(), 1u);
        // ASSERT macros can't be used in a function that returns a value, so the count is checked
        // again here to avoid indexing an empty list.
        if (panels.size() != 1) return out;
        for (engine::SceneObject* child : panels[0]->Content()->children()) {
            auto* line = child->getComponent<ObjectiveItem>();
            if (!line) continue;
            if (line->togleComplete->object().activeSelf()) {
                out.push_back(2);
            } else {
                // The frame's alpha tells the two unticked looks apart: above 0.75 is the bright,
                // current line.
                out.push_back(line->frame->color.a > 0.75f ? 1 : 0);
            }
        }
        return out;
    }

    // expectedList(1, 3) gives 2, 1, 0. When reached equals count, every line is ticked and none
    // is bright.
    static std::vector<int> expectedList(size_t reached, size_t count) {
        std::vector<int> out;
        for (size_t i = 0; i < count; ++i) out.push_back(i < reached ? 2 : (i == reached ? 1 : 0));
        return out;
    }

    // Must stay declared before world: members are initialised in declaration order, and world is
    // bound to runner.world().
    engine::HeadlessRunner runner;
    engine::World& world;
};

// Each round accepts the offer, reaches every item in order, checks the payment and leaves through
// the popup, and the next round begins by waiting for a new offer. Money and level carry over
// between rounds through the settings.
TEST_F(CampaignScreensRun, EveryLevelIsAcceptedDrivenPaidAndLeadsOn) {
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    int money = 0;
    const std::vector<size_t> levels{0, 1, 2, 2};  // the last level replays once done
    for (size_t round = 0; round < levels.size(); ++round) {
        const size_t level = levels[round];
        SCOPED_TRACE("round " + std::to_string(round));
        QuestPopup* offer = waitFor<QuestPopup>(3.0f);
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->title1->text, CampaignQuestTitles()[level]);
        offer->startButton->press();

        ASSERT_NE(QuestManager::Instance.get(), nullptr);
        ASSERT_EQ(QuestManager::Instance->activeQuests.size(), 1u);
        QuestInstance& quest = *QuestManager::Instance->activeQuests[0];
        const size_t count = quest.data->objectives.size();
        engine::SceneObject& car = makeCar();
        runner.step();
        EXPECT_EQ(listed(), expectedList(0, count));

        for (size_t reached = 0; reached < count; ++reached) {
            std::vector<QuestItem*> live = world.findComponentsOfType<QuestItem>();
            ASSERT_EQ(live.size(), 1u) << "one quest item at a time";
            EXPECT_EQ(live[0]->objectiveId, quest.data->objectives[reached].id);
            // Empties when the item is destroyed, which ends the loop below early. The limit is 30
            // frames of 0.02 s, or 0.6 s.
            engine::Ref<engine::SceneObject> item = live[0]->object().ref();
            car.setPosition(item->position() + engine::Vec3{0, 1, 0});
            for (int frame = 0; frame < 30 && item; ++frame) runner.step(1, 0.02f);
            ASSERT_FALSE(item) << "the car reached objective " << reached;
            EXPECT_EQ(listed(), expectedList(reached + 1, count));
        }
        EXPECT_TRUE(quest.IsCompleted());

        money += quest.data->reward.gold;
        CompletePopup* done = world.findComponentOfType<CompletePopup>();
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->reward->text, std::to_string(quest.data->reward.gold));
        EXPECT_EQ(world.settings().getInt("Money"), money);
        // The stored level is capped at the last index, so the four rounds expect 1, 2, 2 and 2.
        EXPECT_EQ(world.settings().getInt("Level"), int(std::min<size_t>(level + 1, 2)));
        const bool lastLevel = level == 2;
        // The last level offers no way forward, so the run leaves it with the restart button
        // instead.
        EXPECT_EQ(done->next->object().activeInHierarchy(), !lastLevel);

        (lastLevel ? done->restart : done->next)->press();
        runner.step(2);
        ASSERT_NE(AdManager::Registered(), nullptr);
        InterstitialAd* ad = AdManager::Registered()->_interstitial.get();
        EXPECT_TRUE(ad->isShowing()) << "leaving the level shows an advertisement";
        runner.advance(2.2f);
        ad->Close();
    }
    // The running total was added up from the same data the game reads and can't notice an edited
    // reward; these literals fix the authored amounts, 1650 in all.
    EXPECT_EQ(money, 150 + 300 + 600 + 600);
}

}  // namespace
}  // namespace CampaignTest
