// Through OpenAL Soft's loopback device: what the mixer really puts out.
#include "engine/audio/audio.h"
#include "engine/core/world.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// The generated clips, the service settings and the frequency estimate share this rate, so at
// pitch 1 one clip sample corresponds to one output frame.
constexpr int kRate = 44100;

// Amplitude 0.8 gives an RMS near 0.57, far above the 0.1 that the tests take as audible. With the
// default second, a whole number of hertz ends on a whole cycle (440 Hz gives 440), so looping
// joins without a jump that would add stray zero crossings.
AudioClipRef sine(float hz, float seconds = 1.0f) {
    std::vector<float> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.8f * std::sin(6.2831853f * hz * float(i) / kRate);
    return AudioClip::fromFloat("sine", kRate, std::move(s));
}

struct Render {
    std::vector<float> left, right;
    // Squares are summed in double to keep precision over thousands of samples; an empty channel
    // reads as silence instead of dividing by zero.
    float rms(const std::vector<float>& c) const {
        double e = 0;
        for (float x : c) e += double(x) * x;
        return c.empty() ? 0.0f : float(std::sqrt(e / double(c.size())));
    }
    float rmsLeft() const { return rms(left); }
    float rmsRight() const { return rms(right); }
    // Frequency from upward zero crossings of the left channel.
    float frequency() const {
        // Half a second at 440 Hz gives about 220 crossings in 22050 samples, and 220 * 44100 /
        // 22050 = 440. One crossing more or less shifts that by 2 Hz, inside the 3% the pitch test
        // allows. The channel must not be empty, because its length is the divisor.
        int crossings = 0;
        for (size_t i = 1; i < left.size(); ++i) crossings += left[i - 1] < 0 && left[i] >= 0;
        return float(crossings) * kRate / float(left.size());
    }
};

struct Loopback : ::testing::Test {
    World world;
    // Bound from world, so it has to stay declared after it: members are initialised in
    // declaration order.
    AudioService& audio = world.addService<AudioService>(AudioSettings{AudioOutput::Loopback, kRate});

    // A fatal failure here keeps the test body from running, so without a loopback device no test
    // goes on to judge meaningless samples.
    void SetUp() override { ASSERT_EQ(audio.output(), AudioOutput::Loopback) << "OpenAL Soft loopback unavailable"; }

    // The position is set before the flush, so the component already sits in its place when it
    // wakes. A 2D test can leave it at the origin.
    AudioSource& source(AudioClipRef clip, Vec3 at = {}) {
        auto& o = world.createObject("speaker");
        o.setPosition(at);
        auto& s = o.addComponent<AudioSource>(std::move(clip));
        world.flushCreated();
        return s;
    }
    AudioListener& listener(Vec3 at, Quat rotation = Quat::identity()) {
        auto& o = world.createObject("camera");
        o.setPositionAndRotation(at, rotation);
        auto& l = o.addComponent<AudioListener>();
        world.flushCreated();
        return l;
    }
    // Runs a frame (so the service places everything), then mixes `seconds`, dropping the first
    // mixer update in which OpenAL ramps parameter changes in.
    Render render(float seconds) {
        world.step(1.0f / 60.0f);
        // Counted in stereo frames, while the buffer holds two floats per frame. For 0.1 s that is
        // 4410 + 2048 = 6458 frames, or 12916 floats, of which the last 4410 frames are kept. The
        // dropped frames are still mixed, so playback moves on by them too.
        const size_t ramp = 2048;
        std::vector<float> buf((size_t(seconds * kRate) + ramp) * 2);
        audio.renderLoopback(buf);
        Render r;
        for (size_t i = ramp; i < buf.size() / 2; ++i) {
            r.left.push_back(buf[2 * i]);
            r.right.push_back(buf[2 * i + 1]);
        }
        return r;
    }
};

class LoopbackPitch : public Loopback, public ::testing::WithParamInterface<float> {};

TEST_P(LoopbackPitch, PitchScalesTheFrequencyThatComesOut) {
    float pitch = GetParam();
    auto& s = source(sine(440));
    // Needed at pitch 2: the 22050 + 2048 frames mixed use up about 48200 clip samples, more than
    // the 44100 there are.
    s.setLoop(true);
    s.setPitch(pitch);
    s.play();
    Render r = render(0.5f);
    EXPECT_GT(r.rmsLeft(), 0.1f);
    EXPECT_NEAR(r.rmsLeft(), r.rmsRight(), 0.01f) << "a 2D sound sits in the middle";
    EXPECT_NEAR(r.frequency(), 440.0f * pitch, 440.0f * pitch * 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Pitches, LoopbackPitch, ::testing::Values(1.0f, 2.0f, 0.5f));

TEST_F(Loopback, SilenceUntilPlayedAndAfterStopped) {
    auto& s = source(sine(440));
    s.setLoop(true);
    EXPECT_LT(render(0.1f).rmsLeft(), 1e-4f);
    s.play();
    EXPECT_GT(render(0.1f).rmsLeft(), 0.1f);
    s.stop();
    EXPECT_LT(render(0.1f).rmsLeft(), 1e-4f);
}

TEST_F(Loopback, MasterVolumeAndPauseAllSilenceEverything) {
    auto& s = source(sine(440));
    s.setLoop(true);
    s.play();
    // Baseline for the checks below, taken with one tone at the initial master volume; 0.5 must
    // halve the RMS to within 5% of this value.
    float full = render(0.1f).rmsLeft();
    audio.setMasterVolume(0.5f);
    EXPECT_NEAR(render(0.1f).rmsLeft(), full * 0.5f, full * 0.05f);
    audio.setMasterVolume(0);
    EXPECT_LT(render(0.1f).rmsLeft(), 1e-4f);
    audio.setMasterVolume(1);

    audio.setPaused(true);
    EXPECT_LT(render(0.1f).rmsLeft(), 1e-4f);
    // The first source is still looping, so after the pause two tones sound together. Their
    // energies add to about 1.41 times the single tone, which is why the last check demands more
    // than the baseline: it fails if the late source did not start.
    auto& late = source(sine(660));
    late.play();  // started during the pause: waits for it to end
    EXPECT_LT(render(0.1f).rmsLeft(), 1e-4f);
    audio.setPaused(false);
    EXPECT_GT(render(0.1f).rmsLeft(), full);
}

TEST_F(Loopback, PlaybackTimeFollowsWhatWasMixedAndTheEndIsReported) {
    auto& s = source(sine(440, 0.2f));
    s.play();
    // Mixed directly instead of through render(), whose extra 2048 frames would upset the timing.
    // The buffer holds 4410 frames, so one pass is 0.1 s of a 0.2 s clip.
    std::vector<float> buf(size_t(0.1f * kRate) * 2);
    audio.renderLoopback(buf);
    world.step(1.0f / 60.0f);
    EXPECT_NEAR(s.time(), 0.1f, 0.01f);
    EXPECT_TRUE(s.isPlaying());
    // Two more passes bring the total to 0.3 s, past the end of the clip. The step after them lets
    // the service notice the end, reset the time and give the voice back.
    audio.renderLoopback(buf);
    audio.renderLoopback(buf);
    world.step(1.0f / 60.0f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    EXPECT_EQ(audio.voicesInUse(), 0);
}

TEST_F(Loopback, OneShotIsMixedOverTheClip) {
    auto& s = source(sine(440));
    s.setLoop(true);
    s.setVolume(0.5f);
    s.play();
    float alone = render(0.1f).rmsLeft();
    s.playOneShot(sine(660), 1.0f);
    Render both = render(0.1f);
    // Two different tones at equal level raise the RMS by about 1.41, so 1.2 leaves room for error
    // while still failing if the one-shot were missing or had replaced the loop.
    EXPECT_GT(both.rmsLeft(), alone * 1.2f);
    EXPECT_EQ(audio.voicesInUse(), 2);
}

// Ahead is +z and right is +x. A yaw of -90 turns the listener to face -x, which puts a source at
// +z on its right; a yaw of 180 moves a source at +x to its left.
struct Side {
    const char* name;
    Vec3 source;
    float listenerYaw;
    bool rightLouder;
};

class LoopbackSides : public Loopback, public ::testing::WithParamInterface<Side> {};

TEST_P(LoopbackSides, ThreeDSourcesArePannedInOurFrame) {
    const auto& c = GetParam();
    listener({0, 0, 0}, Quat::euler(0, c.listenerYaw, 0));
    auto& s = source(sine(300), c.source);
    s.setLoop(true);
    // Without this the source plays as a 2D sound, equally loud in both channels whatever its
    // position.
    s.setSpatialBlend(1);
    s.play();
    Render r = render(0.1f);
    ASSERT_GT(r.rmsLeft() + r.rmsRight(), 0.01f);
    if (c.rightLouder) {
        EXPECT_GT(r.rmsRight(), r.rmsLeft() * 1.5f);
    } else {
        EXPECT_GT(r.rmsLeft(), r.rmsRight() * 1.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Panning, LoopbackSides,
                         ::testing::Values(Side{"right", {3, 0, 0}, 0, true}, Side{"left", {-3, 0, 0}, 0, false},
                                           Side{"aheadAfterTurningLeft", {0, 0, 3}, -90, true},
                                           Side{"behindTurnedAround", {3, 0, 0}, 180, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Loopback, DistanceAttenuatesBetweenMinAndMaxDistance) {
    listener({0, 0, 0});
    // Gain follows minimum distance over distance: 2/2 = 1 here, then 2/4 = 0.5. At 20 the
    // distance is held at the maximum of 8, giving 2/8 = 0.25. The source stays straight ahead, so
    // panning does not disturb the comparison of left channels.
    auto& s = source(sine(300), {0, 0, 2});
    s.setLoop(true);
    s.setSpatialBlend(1);
    s.setMinDistance(2);
    s.setMaxDistance(8);
    s.play();
    float near = render(0.1f).rmsLeft();
    // Takes effect in the mix because render() steps the world before it pulls any samples.
    s.object().setPosition({0, 0, 4});
    float mid = render(0.1f).rmsLeft();
    s.object().setPosition({0, 0, 20});
    float far = render(0.1f).rmsLeft();
    EXPECT_NEAR(mid, near * 0.5f, near * 0.06f);
    EXPECT_NEAR(far, near * 0.25f, near * 0.04f) << "no quieter than at the maximum distance";
}

}  // namespace
