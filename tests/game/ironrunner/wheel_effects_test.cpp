// Tyre smoke, the skid sound and skid marks, on one wheel and on the driven car.

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/render/effects.h"
#include "game/ironrunner/skid_trail.h"
#include "game/ironrunner/wheel_effects.h"

#include <string>

namespace CarTest {
namespace {

int countNamed(const World& w, const std::string& name) {
    int n = 0;
    for (const SceneObject* o : w.objects()) n += !o->isDestroyed() && o->name == name ? 1 : 0;
    return n;
}

// One wheel on a fixed frame, with smoke, a skid sound and a mark template.
class WheelEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clearHistory();
        AudioSettings silent;
        silent.output = AudioOutput::Silent;
        world.addService<AudioService>(silent);
        world.addService<PhysicsService>();
        SceneObject& frame = world.createObject("Frame");
        frame.addComponent<Rigidbody>(100.0f).setKinematic(true);
        wheel = &world.createObject("Wheel", &frame);
        wheel->setLocalPosition({1, 2, 3});
        collider = &wheel->addComponent<WheelCollider>();
        collider->radius = 0.4f;
        squeal = &wheel->addComponent<AudioSource>(AudioClip::fromFloat("squeal", 8000, std::vector<float>(8000, 0.1f)));
        squeal->setLoop(true);
        effects = &wheel->addComponent<WheelEffects>();
        smoke = &world.createObject("Smoke").addComponent<ParticleEffect>();
        smoke->playOnAwake = false;
        effects->skidParticles = Ref<ParticleEffect>(smoke);
        effects->skidTrailPf = {"Mark", [](SceneObject& o) {
                                    o.addComponent<Trail>();
                                    o.addComponent<SkidTrail>()._persistTime = 10;
                                }};
        world.flushCreated();
        frames(1);
    }
    void frames(int n) { world.run(n, 0.05f); }
    void seconds(float s) { frames(int(s / 0.05f + 0.5f)); }

    World world;
    SceneObject* wheel = nullptr;
    WheelCollider* collider = nullptr;
    AudioSource* squeal = nullptr;
    WheelEffects* effects = nullptr;
    ParticleEffect* smoke = nullptr;
};

TEST_F(WheelEffectsTest, SmokeIsPuffedAtTheContactPatchAndAMarkFollowsTheWheel) {
    effects->EmitTireSmoke();
    EXPECT_EQ(smoke->particleCount(), 1);
    EXPECT_NEAR(Vec3::distance(smoke->object().position(), wheel->position() - Vec3{0, 0.4f, 0}), 0, 1e-4f);
    EXPECT_TRUE(effects->IsSkidding());
    SceneObject* mark = effects->_skidTrail.get();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->parent(), wheel);
    EXPECT_NEAR(mark->localPosition().y, -(0.4f + effects->_skidTrailOffset), 1e-5f);
    // More smoke during the same slide lays no second mark.
    effects->EmitTireSmoke();
    EXPECT_EQ(smoke->particleCount(), 2);
    EXPECT_EQ(countNamed(world, "Mark"), 1);
}

TEST_F(WheelEffectsTest, AFinishedMarkStaysWhereItWasLaidForTenSeconds) {
    effects->EmitTireSmoke();
    Ref<SceneObject> first = effects->_skidTrail;
    const Vec3 laid = first->position();
    effects->EndSkidTrail();
    EXPECT_FALSE(effects->IsSkidding());
    ASSERT_TRUE(first);
    ASSERT_NE(first->parent(), nullptr);
    EXPECT_EQ(first->parent()->name, "SkidTrails - Detached");
    wheel->parent()->setPosition({20, 0, 0});  // the car drives on
    EXPECT_EQ(first->position(), laid);

    // A slide that starts again at once lays a new mark; the old one lasts its 10 s.
    effects->EmitTireSmoke();
    Ref<SceneObject> second = effects->_skidTrail;
    EXPECT_NE(second.get(), first.get());
    seconds(9.5f);
    EXPECT_TRUE(first);
    seconds(1.0f);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    effects->EndSkidTrail();
    effects->EndSkidTrail();  // a second end finds nothing to end
    EXPECT_EQ(countNamed(world, "SkidTrails - Detached"), 1);
}

TEST_F(WheelEffectsTest, SkidSoundPlaysAndStops) {
    effects->PlayAudio();
    EXPECT_TRUE(effects->IsPlayingAudio());
    EXPECT_TRUE(squeal->isPlaying());
    effects->StopAudio();
    EXPECT_FALSE(effects->IsPlayingAudio());
    EXPECT_FALSE(squeal->isPlaying());
}

TEST_F(WheelEffectsTest, AnOrphanedMarkRemovesItselfAfterItsPersistTime) {
    effects->EmitTireSmoke();
    Ref<SceneObject> mark = effects->_skidTrail;
    mark->setParent(nullptr);  // its wheel went without ending the slide
    frames(1);
    seconds(9.8f);
    EXPECT_TRUE(mark);
    seconds(0.4f);
    EXPECT_FALSE(mark);
}

// On the car: a hand-brake slide smokes and squeals, but never from more than one tyre at a time.
TEST_F(CarFixture, OnlyOneTyreSquealsAtATime) {
    buildCar();
    ASSERT_GT(timeTo(70), 0);
    axes(1, 0);
    input->injectKey(KeyCode::Space, true);
    int mostPlaying = 0, skidding = 0;
    for (int i = 0; i < 75; ++i) {
        steps(1);
        int playing = 0;
        for (auto* e : car.wheelEffects) {
            playing += e->IsPlayingAudio() ? 1 : 0;
            skidding += e->IsSkidding() ? 1 : 0;
        }
        mostPlaying = std::max(mostPlaying, playing);
    }
    EXPECT_EQ(mostPlaying, 1);
    EXPECT_GT(skidding, 0);
    // Back on grip, every tyre falls silent and its mark is finished.
    input->injectKey(KeyCode::Space, false);
    axes(0, 0);
    seconds(5);
    for (auto* e : car.wheelEffects) {
        EXPECT_FALSE(e->IsPlayingAudio());
        EXPECT_FALSE(e->IsSkidding());
    }
}

}  // namespace
}  // namespace CarTest
