#pragma once
// A sound in memory: mono PCM at its own sample rate. Clips are shared and never change after
// creation, so any number of sources can play one at the same time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // Samples are clamped to -1..1; non-finite samples become silence and a bad sample rate falls
    // back to 22050 Hz (both logged), so a broken generator cannot reach the mixer.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);

    static std::shared_ptr<const AudioClip> fromFloat(std::string name, int sampleRate, std::vector<float> samples);
    static std::shared_ptr<const AudioClip> fromInt16(std::string name, int sampleRate,
                                                      std::span<const int16_t> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    size_t sampleCount() const { return samples_.size(); }
    // Seconds.
    float length() const { return sampleRate_ > 0 ? float(double(samples_.size()) / sampleRate_) : 0.0f; }
    const std::vector<float>& samples() const { return samples_; }
    std::vector<int16_t> toInt16() const;

private:
    std::string name_;
    int sampleRate_ = 22050;
    std::vector<float> samples_;
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// 16-bit mono WAV, for listening to generated clips outside the game. False (logged) on failure.
bool writeWav(const AudioClip& clip, const std::filesystem::path& path);

}  // namespace engine
