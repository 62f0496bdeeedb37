// Soldiers and thugs are people of separate parts on the character rig, each with the clips
// that tell at a distance what he does: walking, running, attacking, falling.

#include "combat_fixture.h"
#include "engine/nav/nav_agent.h"
#include "engine/render/effects.h"
#include "engine/render/renderers.h"
#include "game/common/clip_factory.h"
#include "game/ironrunner/character_ai.h"
#include "game/ironrunner/fire_target.h"
#include "game/ironrunner/world_builders.h"

#include <set>

namespace CombatTest {
namespace {

namespace rig = game::rig;

// Builds thugs and soldiers and judges them from the outside, by their named parts, meshes and
// current animator state. Each test lays the ground, places its people, builds the navigation and
// runs a frame or two before it looks at them. The tests then cause a change through the nav
// agent, the AI's firing time or GetDamage, and let time pass so that the animator can follow.
class CharacterLook : public CombatFixture {
protected:
    SceneObject& thug(Vec3 at) {
        Ironrunner::MeleeEnemyOptions o;
        o.withSound = false;
        return Ironrunner::BuildMeleeEnemy(world, at, 0, o);
    }
    SceneObject& soldier(Vec3 at) {
        Ironrunner::ShooterEnemyOptions o;
        // The tests look for his legs and boots and send him walking through his nav agent, so he
        // has to be on foot.
        o.onFoot = true;
        o.withSound = false;
        return Ironrunner::BuildShooterEnemy(world, at, 0, o);
    }
    // Collects the names into a set, so a test can ask whether a state exists without depending on
    // the order of the states.
    static std::set<std::string> statesOf(const Animator& a) {
        std::set<std::string> out;
        for (const auto& s : a.controller()->states()) out.insert(s.name);
        return out;
    }
};

TEST_F(CharacterLook, EachPersonHasItsPartsAndClips) {
    ground();
    SceneObject* people[] = {&thug({0, 0, 0}), &soldier({5, 0, 0})};
    buildNav();
    frames(1);
    for (SceneObject* man : people) {
        SCOPED_TRACE(man->name);
        for (const char* path : {rig::kBody, rig::kHead, rig::kArmLeft, rig::kArmRight, rig::kLegLeft, rig::kLegRight}) {
            SceneObject* p = man->findChild(path);
            ASSERT_NE(p, nullptr) << path;
            const MeshRenderer* r = p->getComponent<MeshRenderer>();
            ASSERT_NE(r, nullptr) << path << " is not seen";
            EXPECT_GT(r->mesh->triangleCount(), 8u) << path;
        }
        // Hands at the ends of the arms, boots under the legs.
        EXPECT_NE(man->findChild(std::string(rig::kArmRight) + "/Hand"), nullptr);
        // The slash makes this a path: the boot must hang under the leg itself, so that it moves
        // with it.
        EXPECT_NE(man->findChild(std::string(rig::kLegLeft) + "/Boot"), nullptr);
        const Animator* animator = man->getComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        const auto states = statesOf(*animator);
        for (const char* s : {"Idle", "Walk", "Run", "Attack", "Die"}) EXPECT_TRUE(states.count(s)) << s;
    }
    // Both kinds share their part meshes: a crowd of them draws in a few instanced batches.
    SceneObject& second = thug({0, 0, 8});
    // Compares addresses, not shapes: an equal but separate copy of the mesh would fail, as
    // instancing needs the same mesh.
    EXPECT_EQ(second.findChild(rig::kBody)->getComponent<MeshRenderer>()->mesh.get(),
              people[0]->findChild(rig::kBody)->getComponent<MeshRenderer>()->mesh.get());
}

TEST_F(CharacterLook, ASoldierWalksShootsFromTheShoulderAndStopsWhenBlownApart) {
    ground();
    SceneObject& man = soldier({0, 0, 0});
    buildNav();
    frames(2);
    auto* animator = man.getComponent<Animator>();
    auto* agent = man.getComponent<NavAgent>();
    auto* ai = man.getComponent<Campaign::CharacterAI>();
    // Checked together before use, since a missing component would otherwise be a null pointer in
    // the lines below.
    ASSERT_TRUE(animator && agent && ai);
    EXPECT_EQ(animator->currentState(), "Idle");
    // The goal is far enough off that he is still on his way when the state is read 1.5 s later.
    // Clearing the path then stops him short of it.
    agent->setDestination({0, 0, 30});
    seconds(1.5f);
    EXPECT_EQ(animator->currentState(), "Walk");
    agent->resetPath();
    seconds(1);
    EXPECT_EQ(animator->currentState(), "Idle");
    // A missile leaving (the AI stamps its firing time): he braces and takes the kick.
    ai->LastFiring_Time = float(world.time().time);
    frames(1);
    SceneObject* mouth = man.findChild("Launcher/Tube/Muzzle Flash");
    ASSERT_NE(mouth, nullptr);
    EXPECT_TRUE(mouth->getComponent<ParticleEffect>()->isPlaying()) << "the shot flashes at the tube's mouth";
    seconds(0.3f);
    EXPECT_EQ(animator->currentState(), "Attack");
    // Together with the 0.3 s above, 1.5 s have passed since the shot, by which time the attack
    // must have given way to Idle again.
    seconds(1.2f);
    EXPECT_EQ(animator->currentState(), "Idle");
    ai->GetDamage(1000);
    frames(2);
    // An animator still running would go on writing poses to limbs that physics is now moving.
    EXPECT_FALSE(animator->enabled()) << "his limbs are pieces under physics now";
}

TEST_F(CharacterLook, AFallenThugPlaysHisFall) {
    ground();
    // Stands 60 m away on both axes, well clear of the place where the thug falls.
    car({60, 0, 60});
    SceneObject& man = thug({0, 0, 0});
    buildNav();
    frames(2);
    auto* target = man.getComponent<Ironrunner::FireTarget>();
    ASSERT_NE(target, nullptr);
    // Read before the hit, as the fall is measured against it: the head must end more than 1 m
    // lower.
    const float standing = man.findChild(rig::kHead)->position().y;
    target->GetDamage(1000);
    seconds(1.0f);
    EXPECT_EQ(man.getComponent<Animator>()->currentState(), "Die");
    EXPECT_LT(man.findChild(rig::kHead)->position().y, standing - 1.0f) << "he lies on the ground";
    // Once the tag is gone, a search for objects tagged Enemy no longer finds the body.
    EXPECT_FALSE(man.compareTag("Enemy"));
}

}  // namespace
}  // namespace CombatTest
