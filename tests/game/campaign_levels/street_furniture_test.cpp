// Parked cars and fences are solid where they are drawn: the player's car bumps into them
// instead of passing through, and every civilian body fits the room the layout keeps for it.

#include "engine/physics/physics_service.h"
#include "game/campaign_levels/town_geometry.h"
#include "game/common/car_model.h"
#include "town_fixture.h"

namespace towntest {
namespace {

TEST(StreetFurniture, EveryCivilianBodyFitsTheRoomOfAParkedCarAndStaysCheap) {
    for (int style = 0; style < game::kCivilianCarStyles; ++style) {
        SCOPED_TRACE("style " + std::to_string(style));
        engine::MeshRef mesh = game::BuildCivilianCarMesh(game::CivilianCarStyle(style), engine::Color::rgb8(200, 40, 40));
        ASSERT_NE(mesh, nullptr);
        const engine::Bounds& b = mesh->bounds();
        EXPECT_LE(b.max.x - b.min.x, ParkedCar::kWidth);
        EXPECT_LE(b.max.z - b.min.z, ParkedCar::kLength);
        EXPECT_NEAR(b.min.y, 0, 0.02f) << "stands on its wheels";
        EXPECT_NEAR(b.center().x, 0, 0.05f);
        EXPECT_NEAR(b.center().z, 0, 0.1f);
        EXPECT_GT(b.max.y, 1.3f) << "a cabin over the body";
        // A dozen and more stand in the town, merged into its scenery and drawn whole.
        EXPECT_LT(mesh->triangleCount(), 500u);
        EXPECT_EQ(mesh->colors.size(), mesh->positions.size()) << "its colours are in its vertices";
    }
}

class StreetFurnitureSolid : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::Log::clearHistory();
        world_ = new engine::World();
        physics_ = &world_->addService<engine::PhysicsService>();
        BuildTownGeometry(*world_, CampaignTown());
        world_->flushCreated();
        world_->step(1.0f / 60);
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    // What a ray at bumper height from `from` along `dir` meets within `reach`.
    static const engine::SceneObject* firstHit(Vec2 from, Vec2 dir, float reach) {
        engine::RaycastHit hit;
        if (!physics_->raycast(Ground(from, 0.5f), Vec3{dir.x, 0, dir.y}, hit, reach)) return nullptr;
        return hit.object;
    }

    static inline engine::World* world_ = nullptr;
    static inline engine::PhysicsService* physics_ = nullptr;
};

TEST_F(StreetFurnitureSolid, EveryParkedCarStopsARayDrivenAtItsNose) {
    ASSERT_FALSE(CampaignTown().parked.empty());
    for (const ParkedCar& p : CampaignTown().parked) {
        const float yaw = p.yaw * engine::kDegToRad;
        const Vec2 ahead{std::sin(yaw), std::cos(yaw)};
        const engine::SceneObject* hit = firstHit(p.at + ahead * (ParkedCar::kLength / 2 + 1.2f), ahead * -1.0f, 3.0f);
        ASSERT_NE(hit, nullptr) << "nothing solid at the parked car at " << Describe(p.at);
        EXPECT_LT(FlatDistance(hit->position(), Ground(p.at)), 0.01f) << "the ray at " << Describe(p.at) << " met " << hit->name;
    }
}

TEST_F(StreetFurnitureSolid, EveryFenceStopsARayDrivenAcrossIt) {
    ASSERT_FALSE(CampaignTown().fences.empty());
    for (const Fence& f : CampaignTown().fences) {
        const Vec2 along = (f.to - f.from).normalized();
        const Vec2 across{along.y, -along.x};
        const Vec2 middle = (f.from + f.to) * 0.5f;
        for (float side : {-1.0f, 1.0f}) {
            const engine::SceneObject* hit = firstHit(middle + across * (2 * side), across * -side, 3.0f);
            ASSERT_NE(hit, nullptr) << "nothing solid across " << f.name << " fence at " << Describe(middle);
            EXPECT_EQ(hit->name, f.name);
        }
    }
}

}  // namespace
}  // namespace towntest
