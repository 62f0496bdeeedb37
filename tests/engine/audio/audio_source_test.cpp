// Sources without a sound device: the service keeps every state the game reads.
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

AudioClipRef clipOf(float seconds, const char* name = "tone") {
    const int rate = 8000;
    // The sample count is length times rate, so the clip's length is the number the tests compute
    // with.
    std::vector<float> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(float(i) * 0.3f);
    return AudioClip::fromFloat(name, rate, std::move(s));
}

struct Headless : ::testing::Test {
    World world;
    AudioService& audio = world.addService<AudioService>(AudioSettings{AudioOutput::Silent});

    AudioSource& source(AudioClipRef clip = clipOf(0.5f)) {
        auto& o = world.createObject("speaker");
        auto& s = o.addComponent<AudioSource>(std::move(clip));
        // Lets the new source wake up inside the world, so a test gets one that is ready to play.
        // The world owns it; the reference is dead once its object is destroyed.
        world.flushCreated();
        return s;
    }
    // Frames of `seconds` in total.
    void run(float seconds) { world.run(int(std::lround(seconds / kFrame)), kFrame); }
};

struct PlaybackCase {
    const char* name;
    float clipSeconds;
    bool loop;
    float pitch;
    float runSeconds;
    bool playing;
    float time;
};

class Playback : public Headless, public ::testing::WithParamInterface<PlaybackCase> {};

TEST_P(Playback, ReportsStateAndTimeOnRealFrameTime) {
    const auto& c = GetParam();
    auto& s = source(clipOf(c.clipSeconds));
    s.setLoop(c.loop);
    s.setPitch(c.pitch);
    s.play();
    EXPECT_TRUE(s.isPlaying());
    run(c.runSeconds);
    EXPECT_EQ(s.isPlaying(), c.playing);
    EXPECT_NEAR(s.time(), c.time, 1e-3f);
}

// A loop run for 0.6 s over a 0.5 s clip stands at 0.1. Pitch scales the clip's time: 0.3 s at
// double pitch is 0.6 and past the end, 0.6 s at half pitch only 0.3. A clip that has ended
// reports time 0.
INSTANTIATE_TEST_SUITE_P(Sources, Playback,
                         ::testing::Values(PlaybackCase{"midway", 0.5f, false, 1, 0.25f, true, 0.25f},
                                           PlaybackCase{"ended", 0.5f, false, 1, 0.6f, false, 0.0f},
                                           PlaybackCase{"loopWraps", 0.5f, true, 1, 0.6f, true, 0.1f},
                                           PlaybackCase{"doublePitchEndsEarly", 0.5f, false, 2, 0.3f, false, 0.0f},
                                           PlaybackCase{"halfPitchRunsLonger", 0.5f, false, 0.5f, 0.6f, true, 0.3f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Headless, SoundKeepsRealTimeWhileGameTimeStandsStillButPauseAllFreezesIt) {
    auto& s = source(clipOf(2.0f));
    s.play();
    // Game time stops but the sound must still advance by the full half second; only the service's
    // own pause holds it.
    world.time().timeScale = 0;
    run(0.5f);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);

    audio.setPaused(true);
    run(0.5f);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    EXPECT_TRUE(s.isPlaying()) << "a globally paused source still counts as playing";

    audio.setPaused(false);
    run(0.25f);
    EXPECT_NEAR(s.time(), 0.75f, 1e-3f);
}

TEST_F(Headless, TimeSetWhileStoppedIsWhereTheNextPlayStarts) {
    auto& s = source(clipOf(1.0f));
    s.setLoop(true);
    s.setTime(0.8f);
    s.play();
    run(0.3f);
    EXPECT_TRUE(s.isPlaying());
    // Starting at 0.8 and running 0.3 reaches 1.1, which wraps to 0.1 in the one-second loop.
    EXPECT_NEAR(s.time(), 0.1f, 1e-3f);

    s.setTime(0.5f);  // seeking while playing
    run(0.1f);
    EXPECT_NEAR(s.time(), 0.6f, 1e-3f);

    // A time that is not a number is ignored with a warning and the position stays where it was.
    s.setTime(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(s.time(), 0.6f, 1e-3f);
    EXPECT_TRUE(Log::contains("playback time nan ignored", LogLevel::Warning));
}

TEST_F(Headless, PauseHoldsTimeAndStopRewinds) {
    auto& s = source(clipOf(1.0f));
    s.play();
    run(0.2f);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    run(0.5f);
    // The half second spent paused adds nothing, so after unpausing 0.1 s more gives 0.3.
    EXPECT_NEAR(s.time(), 0.2f, 1e-3f);
    s.unpause();
    run(0.1f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.3f, 1e-3f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0.0f);
    s.play();
    run(0.1f);
    EXPECT_NEAR(s.time(), 0.1f, 1e-3f);
}

TEST_F(Headless, OneShotPlaysOnTopWithoutCuttingTheClip) {
    auto& s = source(clipOf(1.0f));
    s.setLoop(true);
    s.play();
    run(0.2f);
    s.playOneShot(clipOf(0.3f, "blip"), 0.5f);
    s.playOneShot(clipOf(0.1f, "tick"));
    EXPECT_EQ(s.oneShotsPlaying(), 2);
    run(0.2f);
    // After 0.2 s the 0.1 s sound has ended and the 0.3 s one is still going; 0.2 s later both are
    // gone while the looping clip has reached 0.6.
    EXPECT_EQ(s.oneShotsPlaying(), 1);
    EXPECT_NEAR(s.time(), 0.4f, 1e-3f) << "the clip ran on under the one-shots";
    run(0.2f);
    EXPECT_EQ(s.oneShotsPlaying(), 0);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.6f, 1e-3f);
}

TEST_F(Headless, AOneShotAloneCountsAsPlayingUntilItEnds) {
    // A sound board starts its work sound only while the source is idle.
    auto& s = source(nullptr);
    s.playOneShot(clipOf(0.25f));
    EXPECT_TRUE(s.isPlaying());
    run(0.2f);
    EXPECT_TRUE(s.isPlaying());
    run(0.1f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Headless, StopEndsOneShotsTooAndChangingTheClipStopsOnlyTheClip) {
    auto& s = source(clipOf(1.0f));
    s.play();
    s.playOneShot(clipOf(1.0f));
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 0);

    s.play();
    s.playOneShot(clipOf(1.0f));
    s.setClip(clipOf(2.0f));
    EXPECT_TRUE(s.isPlaying()) << "the one-shot plays on";
    // Long enough for the one-second sound to end, but not for the new two-second clip, which
    // would still be playing had setClip started it.
    run(1.1f);
    EXPECT_FALSE(s.isPlaying()) << "the new clip was not started";
}

TEST_F(Headless, PlayOnAwakeStartsWhenEnabledAndDisablingSilences) {
    auto& o = world.createObject("ambience");
    auto& s = o.addComponent<AudioSource>(clipOf(1.0f));
    // Must be set before the flush, which is when the source wakes up and looks at it.
    s.setPlayOnAwake(true);
    s.setLoop(true);
    world.flushCreated();
    EXPECT_TRUE(s.isPlaying());
    o.setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_FALSE(s.isPlaying()) << "an inactive source cannot play";
    EXPECT_TRUE(Log::contains("Cannot play a disabled sound source on ambience", LogLevel::Warning));
    o.setActive(true);
    // Enabling starts the sound again by itself, even though the play() call in between was
    // refused.
    EXPECT_TRUE(s.isPlaying());
    // Switching the object off and on must not register the source twice.
    EXPECT_EQ(audio.sources().size(), 1u);
}

TEST_F(Headless, StartedInTheSameStepAsItsCreation) {
    // Engine sounds are added and started from a start() hook, before their own awake runs.
    auto& o = world.createObject("car");
    auto& s = o.addComponent<AudioSource>(clipOf(1.0f));
    s.setLoop(true);
    s.setTime(0.4f);
    // The source has not woken up yet. Position and start must be kept until the first step, so
    // that 0.1 s of running leads from 0.4 to 0.5.
    s.play();
    run(0.1f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
}

TEST_F(Headless, DestroyedSourcesLeaveTheService) {
    auto& s = source(clipOf(1.0f));
    s.play();
    auto& other = source(clipOf(1.0f));
    other.play();
    world.destroy(s.object());
    run(0.1f);
    ASSERT_EQ(audio.sources().size(), 1u);
    EXPECT_EQ(audio.sources()[0], &other);
    run(0.1f);
    // The surviving source has played through both runs, so removing its neighbour cost it no
    // frame.
    EXPECT_NEAR(other.time(), 0.2f, 1e-3f);
}

TEST_F(Headless, BadValuesAreRefusedOrClamped) {
    auto& s = source();
    // A value that is not a number leaves the old volume, whereas 3 is pulled down to the upper
    // limit of 1.
    s.setVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(s.volume(), 1.0f);
    s.setVolume(3);
    EXPECT_EQ(s.volume(), 1.0f);
    s.setPitch(-2);
    EXPECT_GT(s.pitch(), 0.0f);
    // The maximum distance may not fall below the minimum, whatever is asked for.
    s.setMaxDistance(0.5f);
    EXPECT_GE(s.maxDistance(), s.minDistance());
    audio.setMasterVolume(std::numeric_limits<float>::infinity());
    EXPECT_EQ(audio.masterVolume(), 1.0f);

    s.setClip(nullptr);
    s.play();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(Log::contains("Sound source on speaker has no clip to play", LogLevel::Warning));
}

TEST(AudioWithoutService, SourcesWarnOnceAndStaySilent) {
    World world;
    auto& o = world.createObject("lonely");
    auto& s = o.addComponent<AudioSource>(clipOf(1.0f));
    // Cleared before the flush, so a warning given while the source wakes up is counted too.
    // Waking, three start calls and three frames together may give only one.
    Log::clearHistory();
    world.flushCreated();
    s.play();
    s.play();
    s.playOneShot(clipOf(0.1f));
    world.run(3, kFrame);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(Log::count("Sound source on lonely has no sound service; it stays silent"), 1);
}

TEST(AudioOutputChoice, OpenALsNullOutputCountsAsNoDevice) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    AudioService audio;
    EXPECT_EQ(audio.output(), AudioOutput::Silent);
    EXPECT_FALSE(audio.audible());
    AudioService silent(AudioSettings{AudioOutput::Silent});
    // Without an audible output there is nothing to render, and an empty buffer must simply give
    // 0.
    EXPECT_EQ(silent.renderLoopback(std::span<float>()), 0);
}

TEST(AudioClips, BadSamplesAndRatesAreSanitised) {
    std::vector<float> s = {0.5f, std::numeric_limits<float>::quiet_NaN(), 4.0f};
    // An impossible rate is replaced by 22050, a sample that is not a number becomes silence, and
    // 4.0 is cut to 1.
    auto c = AudioClip::fromFloat("broken", -5, s);
    EXPECT_EQ(c->sampleRate(), 22050);
    EXPECT_EQ(c->samples()[1], 0.0f);
    EXPECT_EQ(c->samples()[2], 1.0f);
    int16_t pcm[] = {-32768, 0, 16384};
    auto p = AudioClip::fromInt16("pcm", 8000, pcm);
    // 16-bit samples are divided by 32768, so the lowest value is exactly -1 and 16384 is 0.5.
    EXPECT_FLOAT_EQ(p->samples()[0], -1.0f);
    EXPECT_FLOAT_EQ(p->samples()[2], 0.5f);
    EXPECT_FLOAT_EQ(p->length(), 3.0f / 8000.0f);
}

}  // namespace
