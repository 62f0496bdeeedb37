// The synthesised clips: present, sane, loops without seams, and shaped like what they name.
#include "game/common/sound_recipes.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace engine;
namespace clips = game::clips;

namespace {

// Synthesises the library on first use and shares that one const copy among all the tests, so none
// of them pays for building it again or can alter it for the others.
const ClipLibrary& library() {
    static const ClipLibrary lib = game::makeSoundLibrary();
    return lib;
}

// Counts sign changes between neighbouring samples and divides by the length in seconds. Zero
// counts as positive. A pure tone crosses twice per cycle, so 1000 Hz gives about 2000; noisier,
// brighter sounds score higher. The clip must not have zero length.
float zeroCrossingRate(const AudioClip& c) {
    const auto& s = c.samples();
    int z = 0;
    for (size_t i = 1; i < s.size(); ++i) z += (s[i - 1] < 0) != (s[i] < 0);
    return float(z) / c.length();
}

TEST(ClipLibrary, EveryClipTheGameAsksForIsThereAndSane) {
    const std::string_view expected[] = {clips::kEngineLowAccel,
                                         clips::kEngineLowDecel,
                                         clips::kEngineHighAccel,
                                         clips::kEngineHighDecel,
                                         clips::kMachineGun,
                                         clips::kMissileLaunch,
                                         clips::kExplosion,
                                         clips::kExplosionSmall,
                                         clips::kBulletImpactMetal,
                                         clips::kBulletImpactGround,
                                         clips::kTyreSqueal,
                                         clips::kFuelWarning,
                                         clips::kPickupAmmo,
                                         clips::kPickupMissile,
                                         clips::kPickupFuel,
                                         clips::kBatHit,
                                         clips::kEnemyAlarm,
                                         clips::kFootstep,
                                         clips::kJump,
                                         clips::kBreathing,
                                         clips::kDoorOpen,
                                         clips::kDoorClose,
                                         clips::kDoorUnlock,
                                         clips::kDoorRattle,
                                         clips::kDrawerOpen,
                                         clips::kCabinetOpen,
                                         clips::kPaperCrease1,
                                         clips::kPaperCrease2,
                                         clips::kPaperCrease3,
                                         clips::kItemGrab,
                                         clips::kItemClose,
                                         clips::kNoteReading,
                                         clips::kCoin,
                                         clips::kExperience,
                                         clips::kEat,
                                         clips::kDrink,
                                         clips::kToolCleaning,
                                         clips::kToolRepairing,
                                         clips::kToolBuilding,
                                         clips::kMaintainDone,
                                         clips::kTaskAssigned,
                                         clips::kTaskCompleted,
                                         clips::kUiClick,
                                         clips::kRain,
                                         clips::kAmbientTown};
    // Together with the lookups below, this also catches the opposite mistake: a clip added to the
    // library but not to this list.
    EXPECT_EQ(library().size(), std::size(expected));
    for (auto name : expected) {
        SCOPED_TRACE(std::string(name));
        AudioClipRef c = library().get(name);
        // Ends the test on a missing clip, since everything after it dereferences the reference.
        ASSERT_TRUE(c);
        EXPECT_EQ(c->name(), name);
        EXPECT_GT(c->length(), 0.02f);
        EXPECT_LT(c->length(), 7.0f);
        float peak = 0;
        double energy = 0;
        for (float x : c->samples()) {
            // Has to be checked sample by sample: std::max(peak, NaN) keeps the old peak, so a NaN
            // would slip through the peak limits below.
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
            energy += double(x) * x;
        }
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
        // This is the mean square, so the limit corresponds to an RMS level of 0.01. A single loud
        // click in a silent clip can pass the peak check but not this one.
        EXPECT_GT(energy / double(c->sampleCount()), 1e-4) << "mostly silence";
        // Loops are exempt because they run straight on into their own first sample; a one-shot
        // that stopped away from zero would click.
        if (!library().isLoop(name)) {
            EXPECT_LT(std::fabs(c->samples().back()), 0.01f) << "one-shots end on silence";
        }
    }
}

TEST(ClipLibrary, LoopsJoinWithoutASeam) {
    for (const auto& name : library().names()) {
        if (!library().isLoop(name)) continue;
        SCOPED_TRACE(name);
        const auto& s = library().get(name)->samples();
        std::vector<float> steps;
        for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
        std::sort(steps.begin(), steps.end());
        // The step size at the 99.5th percentile. With 10,000 steps this is index 9950, so only
        // the 50 largest lie at or above it. Measuring each clip against its own steps lets a
        // noisy loop have a bigger jump at the seam than a smooth one.
        float typical = steps[size_t(double(steps.size()) * 0.995)];
        EXPECT_LE(std::fabs(s.front() - s.back()), typical) << "the jump from the end back to the start stands out";
    }
}

TEST(ClipLibrary, EngineLoopsRepeatAtTheirFiringRate) {
    for (auto name :
         {clips::kEngineLowAccel, clips::kEngineLowDecel, clips::kEngineHighAccel, clips::kEngineHighDecel}) {
        SCOPED_TRACE(std::string(name));
        auto c = library().get(name);
        const auto& s = c->samples();
        // Normalised autocorrelation: 1 when the clip shifted by lag samples matches itself
        // exactly, near 0 when the two are unrelated. The index wraps round, so the clip is
        // treated as the endless loop it is played as and every sample has a partner.
        auto correlation = [&](size_t lag) {
            double num = 0, den = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                num += double(s[i]) * s[(i + lag) % s.size()];
                den += double(s[i]) * s[i];
            }
            return num / den;
        };
        // One firing period in samples, rounded to the nearest. At 44,100 samples per second and
        // 50 firings per second, for example, it would be 882.
        size_t firing = size_t(std::lround(c->sampleRate() / game::engineFiringHz(name)));
        EXPECT_GT(correlation(firing * 4), 0.6) << "one engine cycle (four firings) repeats";
        EXPECT_GT(correlation(firing), 0.4) << "the firing pulses set the rhythm";
        // Half a period lands between two pulses, where the match has to be clearly worse. Without
        // this, a slow rumble that resembles itself at any short lag would pass as a firing
        // rhythm.
        EXPECT_GT(correlation(firing), correlation(firing / 2) + 0.3);
    }
}

TEST(ClipLibrary, BrightnessMatchesWhatTheClipsAre) {
    struct Pair {
        std::string_view darker, brighter;
    };
    // Each pair only ranks two clips against each other, so the recipes can be retuned freely as
    // long as the order holds. The engine entries form a chain: low decel, low accel, high accel.
    const Pair pairs[] = {{clips::kExplosion, clips::kCoin},
                          {clips::kFootstep, clips::kPaperCrease1},
                          {clips::kEngineLowDecel, clips::kEngineLowAccel},
                          {clips::kEngineLowAccel, clips::kEngineHighAccel},
                          {clips::kDoorClose, clips::kDoorUnlock},
                          {clips::kBulletImpactGround, clips::kBulletImpactMetal}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.darker) + " < " + std::string(p.brighter));
        EXPECT_LT(zeroCrossingRate(*library().get(p.darker)), zeroCrossingRate(*library().get(p.brighter)));
    }
}

TEST(ClipLibrary, FuelWarningBeepsAtOneKilohertz) {
    auto c = library().get(clips::kFuelWarning);
    const auto& s = c->samples();
    // Only the first 0.12 s is measured, so the silence after the first beep does not dilute the
    // rate.
    size_t end = size_t(0.12f * float(c->sampleRate()));
    int up = 0;
    // Counts upward crossings only, one per cycle: 1000 Hz gives 120 in this window. The tolerance
    // of 30 Hz accepts counts from 117 to 123.
    for (size_t i = 1; i < end; ++i) up += s[i - 1] < 0 && s[i] >= 0;
    EXPECT_NEAR(float(up) / 0.12f, 1000.0f, 30.0f);
    float mid = 0;  // the gap between the two beeps is silent
    for (size_t i = size_t(0.15f * c->sampleRate()); i < size_t(0.2f * c->sampleRate()); ++i) {
        mid = std::max(mid, std::fabs(s[i]));
    }
    EXPECT_LT(mid, 0.01f);
}

TEST(ClipLibrary, UnknownNamesWarnAndGiveNothing) {
    // An unknown name yields an empty reference, so callers have to test the result before using
    // it.
    EXPECT_FALSE(library().get("kazoo"));
    EXPECT_TRUE(Log::contains("No sound clip named 'kazoo'", LogLevel::Warning));
}

TEST(ClipLibrary, WavFilesCarryTheClip) {
    // KR_AUDIO_WAV_DIR keeps the files for listening; otherwise they go to a temporary folder of
    // this process's own, so two test runs on one machine never remove each other's files.
    const char* keep = std::getenv("KR_AUDIO_WAV_DIR");
    auto dir = keep ? std::filesystem::path(keep)
                    : std::filesystem::temp_directory_path() / ("kr_audio_wav_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& name : library().names()) {
        // Without a folder to keep, one clip is enough to check the format; with one, the whole
        // library is written out.
        if (!keep && name != clips::kCoin) continue;
        auto c = library().get(name);
        auto path = dir / (name + ".wav");
        ASSERT_TRUE(writeWav(*c, path));
        std::ifstream f(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), {});
        // A 44-byte header followed by 16-bit mono samples, two bytes each.
        ASSERT_EQ(bytes.size(), 44 + c->sampleCount() * 2);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
        // The header stores the rate at offset 24, lowest byte first. The top byte is cast to
        // unsigned before shifting, because a promoted int shifted by 24 could run into the sign
        // bit.
        uint32_t rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | uint32_t(bytes[27]) << 24;
        EXPECT_EQ(rate, uint32_t(c->sampleRate()));
        int16_t first = int16_t(bytes[44] | bytes[45] << 8);
        // Compares with the clip's own conversion, so the test does not repeat its rounding rule.
        EXPECT_EQ(first, c->toInt16()[0]);
    }
    // Removes only the temporary folder; one named by the environment variable stays, with its
    // files.
    if (!keep) std::filesystem::remove_all(dir);
    // A path that cannot be opened must be reported through the return value.
    EXPECT_FALSE(writeWav(*library().get(clips::kCoin), "/nonexistent-folder/x.wav"));
}

}  // namespace
