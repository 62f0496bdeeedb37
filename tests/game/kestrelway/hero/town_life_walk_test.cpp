// The real "TownLife" scene: the hero walks up the path, steps up into the house through the
// front door and on into the kitchen, and pushes a crate in the yard.

#include "engine/physics/physics.h"
#include "game/scenes.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/items/doors.h"
#include "hero_fixture.h"

namespace HeroTest {

class TownLifeWalk : public ::testing::Test {
protected:
    void SetUp() override {
        game::launchOptions() = {};
        game::installServices(world, {});
        game::registerScenes(world);
        ASSERT_TRUE(world.scenes().loadSceneNow("TownLife"));
        input = world.service<engine::InputService>();
        hero = HeroPlayerScript::Instance.get();
        camera = CameraScript::Instance.get();
        ASSERT_TRUE(hero && camera);
        runner.advance(1.1f);
        // The house's doors stand open for the walk (the front pair and the bedroom are locked).
        for (DoorScript* door : world.findComponentsOfType<DoorScript>()) door->UnlockAndOpen();
        runner.advance(1.2f);
    }
    // Turns the view towards a point on the ground and walks until there (or out of time).
    bool walkTo(Vec3 target, float seconds) {
        input->setAxisOverride("Vertical", 1);
        bool arrived = runner.stepUntil(
            [&] {
                const Vec3 p = hero->object().position();
                const Vec3 d{target.x - p.x, 0, target.z - p.z};
                camera->h = std::atan2(d.x, d.z) * engine::kRadToDeg;
                return d.length() < 0.4f;
            },
            int(seconds * 60));
        input->clearAxisOverride("Vertical");
        runner.advance(0.3f);
        return arrived;
    }

    engine::HeadlessRunner runner;
    engine::World& world = runner.world();
    engine::InputService* input = nullptr;
    HeroPlayerScript* hero = nullptr;
    CameraScript* camera = nullptr;
};

TEST_F(TownLifeWalk, UpThePathThroughTheFrontDoorAndIntoTheKitchen) {
    EXPECT_EQ(hero->object().tag(), "Player");
    ASSERT_TRUE(walkTo({-2.0f, 0, 4.2f}, 4)) << "up the path to the porch";
    ASSERT_TRUE(walkTo({-2.0f, 0, 1.5f}, 4)) << "over the step and through the door";
    EXPECT_NEAR(hero->object().position().y, kHouseFloorHeight, 0.1f) << "standing on the floor";
    ASSERT_TRUE(walkTo({0.5f, 0, 0.9f}, 4));
    ASSERT_TRUE(walkTo({2.4f, 0, 0.9f}, 4)) << "through the kitchen doorway";
    ASSERT_TRUE(walkTo({0.5f, 0, 0.9f}, 4));
    ASSERT_TRUE(walkTo({-3.0f, 0, -0.8f}, 6)) << "back to the hall doorway";
    ASSERT_TRUE(walkTo({-3.0f, 0, -3.0f}, 4)) << "into the bedroom";
}

TEST_F(TownLifeWalk, TheWallsHoldTheHeroIn) {
    ASSERT_TRUE(walkTo({-2.0f, 0, 1.5f}, 8));
    // Straight at the front wall beside the door: the hero stops at it.
    input->setAxisOverride("Vertical", 1);
    camera->h = 0;
    hero->object().setPosition({-4.6f, kHouseFloorHeight, 1.5f});
    runner.advance(2.0f);
    EXPECT_LT(hero->object().position().z, 3.0f - 0.1f - 0.3f);
}

}  // namespace HeroTest
