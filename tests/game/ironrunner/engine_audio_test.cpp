// The engine sound's pitch and cross-fade at the points the mix is built around.

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "game/ironrunner/engine_audio.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace CarTest {
namespace {

using namespace engine;
using namespace Ironrunner;

// 16000 samples at 8000 per second make a two-second loop, which is where the upper bound on the
// random start times comes from.
AudioClipRef Loop(const char* name) { return AudioClip::fromFloat(name, 8000, std::vector<float>(16000, 0.1f)); }

class EngineAudioTest : public ::testing::Test {
protected:
    // Sets up the silent audio service, then the style and clips, and calls StartSound last
    // because that creates the sources from them. There is no car behind the component, so the
    // tests feed revs and throttle to UpdateSources themselves.
    EngineAudio& make(EngineAudioOptions style) {
        AudioSettings silent;
        silent.output = AudioOutput::Silent;
        world.addService<AudioService>(silent);
        SceneObject& car = world.createObject("Car");
        EngineAudio& e = car.addComponent<EngineAudio>();
        e.engineSoundStyle = style;
        e.lowAccelClip = Loop("low accel");
        e.lowDecelClip = Loop("low decel");
        e.highAccelClip = Loop("high accel");
        e.highDecelClip = Loop("high decel");
        world.flushCreated();
        e.StartSound();
        return e;
    }
    World world;
};

struct MixPoint {
    float revs, accel;
    float lowAccel, lowDecel, highAccel, highDecel;  // volumes
    float lowPitch;                                  // high clips: a quarter of it
};

TEST_F(EngineAudioTest, FourChannelMixFollowsRevsAndThrottle) {
    EngineAudio& e = make(EngineAudioOptions::FourChannel);
    // The pitch fits 1 + 5 × revs, capped at 6. The volumes fit a product of two weights, each
    // eased as 1 - (1 - x)². At revs 0.5 and throttle 0.5, both cross-fades are half way, 0.5
    // eases to 0.75, and each loop gets 0.75 × 0.75 = 0.5625. The pitch there is 1 + 2.5 = 3.5.
    const MixPoint points[] = {
        {0, 0, 0, 1, 0, 0, 1},                   // idle: only the low off-throttle loop
        {1, 1, 0, 0, 1, 0, 6},                   // flat out: only the high on-throttle loop
        {0.5f, 0.5f, 0.5625f, 0.5625f, 0.5625f, 0.5625f, 3.5f},  // every eased weight 0.75
        {0.2f, 1, 1, 0, 0, 0, 2},                // the cross-fade starts above 0.2
        {0.8f, 0, 0, 0, 0, 1, 5},                // and is complete at 0.8
        {1.5f, 1, 0, 0, 1, 0, 6},                // revs past the top: the pitch stays at its ceiling
    };
    for (const auto& p : points) {
        e.UpdateSources(p.revs, p.accel);
        SCOPED_TRACE("revs " + std::to_string(p.revs) + " throttle " + std::to_string(p.accel));
        EXPECT_NEAR(e._lowAccel->volume(), p.lowAccel, 1e-4f);
        EXPECT_NEAR(e._lowDecel->volume(), p.lowDecel, 1e-4f);
        EXPECT_NEAR(e._highAccel->volume(), p.highAccel, 1e-4f);
        EXPECT_NEAR(e._highDecel->volume(), p.highDecel, 1e-4f);
        EXPECT_NEAR(e._lowAccel->pitch(), p.lowPitch, 1e-4f);
        EXPECT_NEAR(e._lowDecel->pitch(), p.lowPitch, 1e-4f);
        EXPECT_NEAR(e._highAccel->pitch(), p.lowPitch * 0.25f, 1e-4f);
        EXPECT_NEAR(e._highDecel->pitch(), p.lowPitch * 0.25f, 1e-4f);
    }
}

TEST_F(EngineAudioTest, PitchMultiplierScalesEveryLoopUnderTheCeiling) {
    EngineAudio& e = make(EngineAudioOptions::FourChannel);
    e.pitchMultiplier = 1.2f;
    // Revs of 2 would give a pitch of 11, which is capped at 6 before the multiplier applies. The
    // low loops therefore end at 7.2, above the cap, and the high ones at 1.8.
    e.UpdateSources(2.0f, 0);
    EXPECT_NEAR(e._lowAccel->pitch(), 6 * 1.2f, 1e-4f);
    EXPECT_NEAR(e._highDecel->pitch(), 6 * 0.25f * 1.2f, 1e-4f);
}

// The one source is the high on-throttle loop, with the same quarter pitch as in the four-channel
// mix: at revs 0.5, 3.5 × 0.25 = 0.875. Its volume stays at 1 although the throttle is only 0.3.
TEST_F(EngineAudioTest, SimpleStyleHasOneLoopAtFullVolume) {
    EngineAudio& e = make(EngineAudioOptions::Simple);
    EXPECT_FALSE(e._lowAccel);
    EXPECT_FALSE(e._lowDecel);
    EXPECT_FALSE(e._highDecel);
    ASSERT_TRUE(e._highAccel);
    EXPECT_EQ(e.object().getComponents<AudioSource>().size(), 1u);
    const struct {
        float revs, pitch;
    } points[] = {{0, 0.25f}, {0.5f, 0.875f}, {1, 1.5f}};
    for (const auto& p : points) {
        e.UpdateSources(p.revs, 0.3f);
        EXPECT_NEAR(e._highAccel->pitch(), p.pitch, 1e-4f) << p.revs;
        EXPECT_EQ(e._highAccel->volume(), 1);
    }
}

TEST_F(EngineAudioTest, DopplerOnlyWhenAsked) {
    EngineAudio& e = make(EngineAudioOptions::FourChannel);
    // The sources start without Doppler until the first update sets it.
    EXPECT_EQ(e._lowAccel->dopplerLevel(), 0);
    e._dopplerLevel = 0.7f;
    e.UpdateSources(0.3f, 0.3f);
    for (auto* s : {e._lowAccel.get(), e._lowDecel.get(), e._highAccel.get(), e._highDecel.get()}) {
        EXPECT_FLOAT_EQ(s->dopplerLevel(), 0.7f);
    }
    // The switch wins over the level, which is still 0.7, and it reaches the sources with the next
    // update.
    e._useDoppler = false;
    e.UpdateSources(0.3f, 0.3f);
    for (auto* s : {e._lowAccel.get(), e._lowDecel.get(), e._highAccel.get(), e._highDecel.get()}) {
        EXPECT_EQ(s->dopplerLevel(), 0);
    }
}

TEST_F(EngineAudioTest, LoopsPlayFromIndependentRandomPoints) {
    // Seeded before make, because StartSound draws the starting points. The fixed seed keeps the
    // draw, and so the test, repeatable.
    Random::seed(7);
    EngineAudio& e = make(EngineAudioOptions::FourChannel);
    std::set<float> starts;
    for (auto* s : {e._lowAccel.get(), e._lowDecel.get(), e._highAccel.get(), e._highDecel.get()}) {
        EXPECT_TRUE(s->isPlaying());
        EXPECT_TRUE(s->loop());
        EXPECT_GE(s->time(), 0.0f);
        EXPECT_LT(s->time(), 2.0f);
        EXPECT_FLOAT_EQ(s->maxDistance(), e._maxRolloffDistance);
        EXPECT_FLOAT_EQ(s->minDistance(), 5);
        starts.insert(s->time());
    }
    // A set drops duplicates, so two loops starting at the same point would leave fewer than four
    // entries.
    EXPECT_EQ(starts.size(), 4u);
}

TEST_F(EngineAudioTest, WithoutACarTheSourcesStayQuiet) {
    EngineAudio& e = make(EngineAudioOptions::FourChannel);
    world.run(5);
    // At idle this is the loop that plays at full volume, so silence here shows that no mix was
    // applied at all.
    EXPECT_EQ(e._lowDecel->volume(), 0);  // nothing drives the mix
}

}  // namespace
}  // namespace CarTest
