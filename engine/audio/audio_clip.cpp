/*
 * Turns raw sample buffers into shared, read-only mono clips and exports them as WAV files. Both
 * factory functions end in the constructor, which repairs the rate and the samples once, so later
 * readers can rely on finite values within -1..1. For export, writeWav takes its PCM from toInt16
 * and writes header and samples through two small byte helpers.
 */
#include "engine/audio/audio_clip.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), samples_(std::move(samples)) {
    // Both limits are accepted. The samples are not resampled for the fallback rate, so it sets
    // pitch and duration: 44100 samples given with rate 0 become a clip of 2 seconds.
    if (sampleRate_ < 1000 || sampleRate_ > 192000) {
        Log::warning("Sound clip '{}' has sample rate {}; using 22050 Hz", name_, sampleRate_);
        sampleRate_ = 22050;
    }
    size_t bad = 0;
    for (float& s : samples_) {
        // Tested before clamping, because clamp would let NaN through and turn an infinity into a
        // full-scale click.
        if (!std::isfinite(s)) {
            s = 0;
            ++bad;
        } else {
            s = std::clamp(s, -1.0f, 1.0f);
        }
    }
    if (bad > 0) Log::warning("Sound clip '{}' had {} non-finite samples; they play as silence", name_, bad);
}

std::shared_ptr<const AudioClip> AudioClip::fromFloat(std::string name, int sampleRate, std::vector<float> samples) {
    return std::make_shared<const AudioClip>(std::move(name), sampleRate, std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::fromInt16(std::string name, int sampleRate,
                                                      std::span<const int16_t> samples) {
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) f[i] = float(samples[i]) / 32768.0f;
    return fromFloat(std::move(name), sampleRate, std::move(f));
}

std::vector<int16_t> AudioClip::toInt16() const {
    std::vector<int16_t> out(samples_.size());
    for (size_t i = 0; i < samples_.size(); ++i) {
        // Scaling by 32767 keeps +1.0 inside int16_t. The way in divides by 32768, so -32768 comes
        // back as -32767.
        out[i] = int16_t(std::lrint(std::clamp(samples_[i], -1.0f, 1.0f) * 32767.0f));
    }
    return out;
}

namespace {
// Writes the low byte first whatever the host's byte order, as WAV requires.
void put32(std::ofstream& f, uint32_t v) {
    char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    f.write(b, 4);
}
void put16(std::ofstream& f, uint16_t v) {
    char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
    f.write(b, 2);
}
}  // namespace

bool writeWav(const AudioClip& clip, const std::filesystem::path& path) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) {
        Log::error("Cannot write sound file {}", path.string());
        return false;
    }
    auto pcm = clip.toInt16();
    uint32_t dataBytes = uint32_t(pcm.size() * 2);
    f.write("RIFF", 4);
    // Counts all that follows this field: 36 header bytes plus the data. Three samples give 6 data
    // bytes, so 42 here.
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, uint32_t(clip.sampleRate()));
    put32(f, uint32_t(clip.sampleRate()) * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    for (int16_t s : pcm) put16(f, uint16_t(s));
    if (!f) {
        Log::error("Writing sound file {} failed", path.string());
        return false;
    }
    return true;
}

}  // namespace engine
