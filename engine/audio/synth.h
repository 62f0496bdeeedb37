#pragma once
// A small sound synthesiser for the game's clips: noise, oscillators, filters, envelopes and
// struck-object resonances, all on plain float buffers at a chosen sample rate. Every generator
// is deterministic for a given seed, so a clip sounds the same on every run.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::synth {

using Buffer = std::vector<float>;

inline constexpr float kTwoPi = 6.28318530717958647692f;

inline size_t samplesFor(int rate, float seconds) {
    return seconds > 0 ? size_t(std::lround(seconds * float(rate))) : 0;
}
inline Buffer makeBuffer(int rate, float seconds) { return Buffer(samplesFor(rate, seconds), 0.0f); }

// xorshift32: fast, seedable, good enough for noise.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // 0..1
    float bipolar() { return uniform() * 2.0f - 1.0f; }                    // -1..1
    float range(float a, float b) { return a + (b - a) * uniform(); }

private:
    uint32_t s_;
};

// Pink noise (-3 dB per octave) from white, after Paul Kellet's economy filter.
class PinkNoise {
public:
    float process(float white) {
        b0_ = 0.99765f * b0_ + white * 0.0990460f;
        b1_ = 0.96300f * b1_ + white * 0.2965164f;
        b2_ = 0.57000f * b2_ + white * 1.0526913f;
        return (b0_ + b1_ + b2_ + white * 0.1848f) * 0.25f;
    }

private:
    float b0_ = 0, b1_ = 0, b2_ = 0;
};

// Brown noise (-6 dB per octave): leaky integrated white noise.
class BrownNoise {
public:
    float process(float white) {
        y_ = 0.995f * y_ + white * 0.1f;
        return y_ * 2.5f;
    }

private:
    float y_ = 0;
};

// One-pole low pass; highPass() is the input minus the low pass.
class OnePole {
public:
    OnePole() = default;
    OnePole(int rate, float cutoff) { setCutoff(rate, cutoff); }
    void setCutoff(int rate, float cutoff) { a_ = 1.0f - std::exp(-kTwoPi * cutoff / float(rate)); }
    float lowPass(float x) { return y_ += a_ * (x - y_); }
    float highPass(float x) { return x - lowPass(x); }

private:
    float a_ = 1, y_ = 0;
};

// Second-order filter (the usual cookbook shapes). Cheap to retune every few samples.
class Biquad {
public:
    enum class Type { LowPass, HighPass, BandPass, Peak };
    Biquad() = default;
    Biquad(Type type, int rate, float freq, float q, float gainDb = 0) { set(type, rate, freq, q, gainDb); }
    void set(Type type, int rate, float freq, float q, float gainDb = 0);
    float process(float x) {
        float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }
    void reset() { z1_ = z2_ = 0; }

private:
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Envelopes, all of time in seconds since the event.
// Linear attack, then exponential decay with time constant `decay`.
inline float perc(float t, float attack, float decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}
// Attack, hold at 1, linear release to 0 at `length`.
inline float gate(float t, float attack, float length, float release) {
    if (t < 0 || t >= length) return 0;
    float a = attack > 0 ? std::fmin(1.0f, t / attack) : 1.0f;
    float r = release > 0 ? std::fmin(1.0f, (length - t) / release) : 1.0f;
    return a * r;
}
// Smooth rise to 1 at `peak`, smooth fall to 0 at `length` (a swell).
inline float swell(float t, float peak, float length) {
    if (t <= 0 || t >= length) return 0;
    float x = t < peak ? t / peak : (length - t) / (length - peak);
    return x * x * (3 - 2 * x);
}

// One decaying mode of a struck object.
struct Partial {
    float freq;
    float amp;
    float decay;  // seconds to fall by e
};

// Adds struck resonances starting at `start` seconds; `wrap` adds past the end at the start
// (for seamless loops).
void addPartials(Buffer& b, int rate, float start, const std::vector<Partial>& partials, bool wrap = false);
// A sine gliding exponentially from f0 to f1 over `glide` seconds, with a perc envelope.
void addSweep(Buffer& b, int rate, float start, float f0, float f1, float glide, float amp, float attack, float decay,
              bool wrap = false);
// A burst of filtered noise with a perc envelope (a click, a crack, a knock).
void addNoiseBurst(Buffer& b, int rate, float start, float amp, float attack, float decay, Biquad filter, Rng& rng,
                   bool wrap = false);
// Random clicks between `start` and `end` at `density` per second, each a tiny high-passed burst.
void addCrackle(Buffer& b, int rate, float start, float end, float density, float amp, float clickDecay,
                float highPassHz, Rng& rng, bool wrap = false);

// Runs `f(sampleValue) -> newValue` over the buffer as a periodic signal: one pass to settle the
// filter state, one to write, so the result loops without a seam.
template <class F>
void processCircular(Buffer& b, F&& f) {
    for (float x : b) (void)f(x);
    for (float& x : b) x = f(x);
}

// Scales so the largest magnitude is `peak` (silence stays silence).
void normalize(Buffer& b, float peak);
// Short linear fades so a one-shot starts and ends on silence without a click.
void fadeEdges(Buffer& b, int rate, float inSeconds, float outSeconds);
// Cuts trailing near-silence below `threshold`, keeping `tail` seconds after the last loud sample.
void trimTail(Buffer& b, int rate, float threshold, float tail);

}  // namespace engine::synth
