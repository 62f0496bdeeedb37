// The car reaches quest items through real trigger volumes.

#include "campaign_fixture.h"

#include "engine/physics/physics.h"

namespace CampaignTest {
namespace {

class CampaignTriggers : public CampaignFixture {};

TEST_F(CampaignTriggers, DrivingThroughTheItemsCompletesTheQuest) {
    world.addService<engine::PhysicsService>();
    auto quest = MakeQuest("Trigger Run", {"a", "b"}, 70);
    CampaignScene scene = BuildCampaignScene(world, {{quest}});
    for (auto* item : scene.items[0]) {
        auto& box = item->object().addComponent<engine::BoxCollider>(engine::Vec3{4, 4, 4});
        box.setTrigger(true);
    }
    engine::SceneObject& car = MakeObjectTagged(world, "Car");
    car.addComponent<engine::BoxCollider>(engine::Vec3{2, 1, 4});
    auto& body = car.addComponent<engine::Rigidbody>();
    body.setKinematic(true);
    car.setPosition({-20, 0, 0});
    world.flushCreated();
    switchOnCurrentLevel();
    scene.quests->StartQuest(quest);

    // Drive along the row of items: each becomes live only once the previous one is reached.
    for (int frame = 0; frame < 200 && !scene.quests->activeQuests.front()->IsCompleted(); ++frame) {
        car.setPosition(car.position() + engine::Vec3{0.5f, 0, 0});
        world.step(0.02f);
    }
    EXPECT_TRUE(scene.quests->activeQuests.front()->IsCompleted());
    EXPECT_EQ(world.settings().getInt("Money"), 70);
}

}  // namespace
}  // namespace CampaignTest
