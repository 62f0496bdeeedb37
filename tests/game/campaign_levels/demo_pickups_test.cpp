// The demo keeps itself supplied as a player would: short of rounds it fetches the ammunition
// box nearby before driving on to the objective.

#include "engine/physics/rigidbody.h"
#include "engine/ui/selectable.h"
#include "game/campaign/quest_manager.h"
#include "game/common/services.h"
#include "game/demo/demo_driver.h"
#include "game/ironrunner/gun_controller.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

namespace towntest {
namespace {

TEST(DemoSupplies, ShortOfRoundsItFetchesTheAmmunitionNearby) {
    engine::Log::clearHistory();
    engine::World world(WithQuestFiles());
    game::installServices(world, {});
    RegisterPeacefulCampaign(world, [](engine::World& w) { w.createObject("Demo Driver").addComponent<game::DemoDriver>(); });
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    world.run(200, 1.0f / 60);  // the demo accepts the quest
    ASSERT_EQ(Campaign::QuestManager::Instance->activeQuests.size(), 1u);
    auto* demo = world.findComponentOfType<game::DemoDriver>();
    auto& gun = *Ironrunner::GunController::Instance;

    // Level 1's belts lie behind the post office at (88, 0); put the car on the avenue near them.
    engine::SceneObject* car = world.findWithTag("Car");
    const Vec3 near{120, 0.6f, -20};
    car->getComponent<engine::Rigidbody>()->setVelocity({});
    car->getComponent<engine::Rigidbody>()->movePosition(near);
    car->setPosition(near);
    gun.Ammo_Machinegun = 10;
    world.run(150, 1.0f / 60);  // a re-plan falls due every two seconds
    ASSERT_FALSE(demo->path().empty());
    EXPECT_LT(FlatDistance(demo->path().back(), {88, 0, 0}), 1.0f) << "heading for the ammunition";
    for (int i = 0; i < 60 * 30 && gun.Ammo_Machinegun < 100; ++i) world.run(1, 1.0f / 60);
    EXPECT_GE(gun.Ammo_Machinegun, 100) << "picked up";
    world.run(150, 1.0f / 60);
    ASSERT_FALSE(demo->path().empty());
    EXPECT_GT(FlatDistance(demo->path().back(), {88, 0, 0}), 5.0f) << "and on to the objective";
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
}

}  // namespace
}  // namespace towntest
