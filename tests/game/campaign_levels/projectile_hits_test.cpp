// The player's fire against the campaign's real enemies, headless: shots that graze an edge of
// the target must still land, since the game counts a hit on the first touch.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "game/ironrunner/character_ai.h"
#include "game/common/services.h"
#include "game/ironrunner/enemy_ai.h"
#include "game/ironrunner/gun_controller.h"
#include "game/campaign_levels/campaign_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using engine::Vec3;
using engine::Quat;

class ProjectileHits : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        game::installServices(world, {});
        game::campaign_levels::CampaignSceneOptions options;
        options.withSound = false;
        options.withScreen = false;
        // The market level has both kinds of shooter; it comes on 1.5 s into the scene.
        world.settings().setInt("Level", 1);
        world.scenes().registerScene("Campaign", [options](engine::World& w) { game::campaign_levels::buildCampaignScene(w, options); });
        ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
        world.run(120, 1.0f / 60);
        gun = Ironrunner::GunController::Instance.get();
        ASSERT_NE(gun, nullptr);
        physics = world.service<engine::PhysicsService>();
        ASSERT_NE(physics, nullptr);
    }

    // The first live enemy of that name, made to stand still so every shot meets it where aimed.
    template <class AI>
    engine::SceneObject* standingStill(const std::string& name) {
        for (AI* ai : world.findComponentsOfType<AI>()) {
            engine::SceneObject& o = ai->object();
            if (o.name != name) continue;
            ai->setEnabled(false);
            for (auto* agent : o.template getComponentsInChildren<engine::NavAgent>()) agent->setEnabled(false);
            world.run(2, 1.0f / 60);
            return &o;
        }
        return nullptr;
    }

    // Thrown the way the car's gun throws it: placed, turned along the flight, one impulse.
    engine::Ref<engine::SceneObject> fire(const engine::ObjectTemplate& shot, Vec3 from, Vec3 to, float impulse) {
        Vec3 along = (to - from).normalized();
        engine::SceneObject& o = world.instantiate(shot, from, Quat::lookRotation(along));
        if (auto* body = o.getComponentInChildren<engine::Rigidbody>()) body->addForce(along * impulse, engine::ForceMode::Impulse);
        return o.ref();
    }

    // Nothing but the target stands between the muzzle and the aim point.
    ::testing::AssertionResult clearLine(Vec3 from, Vec3 to, const engine::SceneObject& target) {
        engine::RaycastHit hit;
        Vec3 d = to - from;
        if (!physics->raycast(from, d.normalized(), hit, d.length() + 1.0f)) return ::testing::AssertionFailure() << "nothing on the line";
        if (hit.object != &target) return ::testing::AssertionFailure() << "blocked by " << hit.object->name;
        return ::testing::AssertionSuccess();
    }

    engine::World world{[] {
        engine::WorldOptions o;
        o.assetsDir = KR_ASSETS_DIR;
        return o;
    }()};
    Ironrunner::GunController* gun = nullptr;
    engine::PhysicsService* physics = nullptr;
};

TEST_F(ProjectileHits, MissilesAtTheTrucksNoseEdgesAllExplodeAndHurtIt) {
    engine::SceneObject* truck = standingStill<Ironrunner::EnemyAI>("Missile Truck");
    ASSERT_NE(truck, nullptr) << "no missile truck in the campaign";
    auto* ai = truck->getComponent<Ironrunner::EnemyAI>();

    // Aim points on the nose in the truck's own frame: along the top edge at the height of the
    // roof and a little above or below it, and down both side edges; all within the missile's
    // radius (0.12 m) of the box, so each one touches.
    std::vector<Vec3> aims;
    for (float x : {-0.8f, -0.3f, 0.3f, 0.8f}) {
        for (float dy : {-0.06f, 0.0f, 0.06f}) aims.push_back({x, 1.85f + dy, 2.05f});
    }
    for (float side : {-1.05f, 1.05f}) {
        for (float dx : {-0.06f, -0.02f, 0.02f, 0.06f}) aims.push_back({side + dx, 1.2f, 2.05f});
    }

    int exploded = 0, hurt = 0;
    for (Vec3 local : aims) {
        ai->Health = 100;
        Vec3 aim = truck->transformPoint(local);
        Vec3 from = aim + truck->forward() * 15.0f;
        Vec3 inside = truck->transformPoint({std::clamp(local.x, -0.9f, 0.9f), std::min(local.y, 1.7f), 1.5f});
        ASSERT_TRUE(clearLine(from, inside, *truck));
        auto missile = fire(gun->Bullet_Missile, from, aim - truck->forward(), Ironrunner::GunController::kMissileImpulse);
        world.run(40, 1.0f / 60);
        exploded += missile ? 0 : 1;
        hurt += ai->Health < 100 ? 1 : 0;
        if (missile) world.destroyImmediate(*missile);
    }
    std::printf("missiles at the truck's nose edges: %d of %zu exploded, %d of %zu hurt it\n", exploded, aims.size(),
                hurt, aims.size());
    EXPECT_EQ(exploded, int(aims.size()));
    EXPECT_EQ(hurt, int(aims.size()));
}

TEST_F(ProjectileHits, MachineGunRoundsAtASoldiersHeadHeightHurtHimFromAnyRange) {
    engine::SceneObject* soldier = standingStill<Campaign::CharacterAI>("Rocket Soldier");
    ASSERT_NE(soldier, nullptr) << "no soldier in the campaign";
    auto* ai = soldier->getComponent<Campaign::CharacterAI>();

    // Level from the car's muzzle, 1.84 m up, at a 1.85 m man: the rounds meet the crown of his
    // head near 20 m and drop into him further out.
    constexpr float kMuzzleHeight = 1.84f;
    int fired = 0, hurt = 0;
    for (float range : {15.0f, 16.0f, 17.5f, 19.0f, 20.0f, 25.0f}) {
        for (float lateral : {-0.1f, -0.05f, 0.0f, 0.05f, 0.1f}) {
            ai->Health = 100;
            Vec3 feet = soldier->position();
            Vec3 side = soldier->right() * lateral;
            Vec3 from = feet + soldier->forward() * range + side + Vec3{0, kMuzzleHeight, 0};
            Vec3 to = feet + side + Vec3{0, kMuzzleHeight, 0};
            ASSERT_TRUE(clearLine(from, feet + Vec3{0, 1.0f, 0}, *soldier)) << range;
            auto round = fire(gun->Bullet_Machinegun, from, to, Ironrunner::GunController::kBulletImpulse);
            world.run(30, 1.0f / 60);
            ++fired;
            if (ai->Health < 100) {
                ++hurt;
            } else {
                ADD_FAILURE() << "missed at " << range << " m, " << lateral << " m aside";
            }
            if (round) world.destroyImmediate(*round);
        }
    }
    std::printf("rounds at the soldier's head height from 15 to 25 m: %d of %d hurt him\n", hurt, fired);
    EXPECT_EQ(hurt, fired);
}

}  // namespace
