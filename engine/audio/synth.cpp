/*
 * Builds sounds by mixing partials, sweeps and noise into a caller's buffer, and finishes that
 * buffer in place. The generators turn a start time into a sample index and add through put, which
 * drops or wraps what runs past the end, so layers can be stacked in one buffer. trimTail compares
 * with an absolute threshold, so it is best run after normalize, and fadeEdges after both, because
 * a later cut would remove the faded end.
 */
#include "engine/audio/synth.h"

#include <algorithm>

namespace engine::synth {

// Replaces only the coefficients. The delay state stays, so a filter can be retuned in the middle
// of a sound without restarting.
void Biquad::set(Type type, int rate, float freq, float q, float gainDb) {
    // Stays just below half the sample rate, where the sine, and with it alpha, would reach zero.
    // At 22050 Hz the ceiling is 10804.5 Hz.
    freq = std::clamp(freq, 10.0f, float(rate) * 0.49f);
    q = std::max(q, 0.05f);
    float w = kTwoPi * freq / float(rate);
    float cw = std::cos(w), sw = std::sin(w);
    float alpha = sw / (2 * q);
    float b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type) {
        case Type::LowPass:
            b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
            a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
            break;
        case Type::HighPass:
            b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
            a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
            break;
        case Type::BandPass:  // 0 dB peak gain
            b0 = alpha, b1 = 0, b2 = -alpha;
            a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
            break;
        case Type::Peak: {
            // A is the square root of the linear gain, which the centre frequency gets as A * A:
            // 12 dB gives A near 2 and a gain near 4. At 0 dB numerator and denominator match and
            // the signal passes unchanged.
            float A = std::pow(10.0f, gainDb / 40.0f);
            b0 = 1 + alpha * A, b1 = -2 * cw, b2 = 1 - alpha * A;
            a0 = 1 + alpha / A, a1 = -2 * cw, a2 = 1 - alpha / A;
            break;
        }
    }
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
}

namespace {

// Writes into b[start + i], wrapping past the end when asked; false once out of range.
inline bool put(Buffer& b, long long index, float v, bool wrap) {
    long long n = (long long)b.size();
    if (n == 0) return false;
    if (index >= n) {
        if (!wrap) return false;
        // A tail longer than the buffer goes round repeatedly and piles up: in 1000 samples, index
        // 2050 lands on 50.
        index %= n;
    }
    // Skipped but reported as success, so a sound with a negative start goes on until it reaches
    // the buffer.
    if (index < 0) return true;
    b[size_t(index)] += v;
    return true;
}

}  // namespace

void addPartials(Buffer& b, int rate, float start, const std::vector<Partial>& partials, bool wrap) {
    long long s0 = std::llround(start * float(rate));
    for (const auto& p : partials) {
        if (p.freq >= float(rate) * 0.49f || p.decay <= 0) continue;
        // Damped oscillator by recurrence: cheaper than a sine and an exponential per sample.
        double w = double(kTwoPi) * p.freq / rate;
        double r = std::exp(-1.0 / (double(p.decay) * rate));
        double c = 2 * r * std::cos(w);
        double rr = r * r;
        // A decay of 0.5 s at 22050 Hz gives 101430 samples. Without wrap the length is cut to the
        // room left, which is negative for a start past the end, and then nothing is added.
        long long len = std::llround(double(p.decay) * rate * 9.2);  // down to 1e-4
        if (!wrap) len = std::min(len, (long long)b.size() - s0);
        double y0 = 0, y1 = p.amp * r * std::sin(w);  // y[n] = amp r^n sin(w n)
        // Sample 0 is sin(0) = 0, so writing begins at index 1.
        if (len > 1 && !put(b, s0 + 1, float(y1), wrap)) continue;
        for (long long i = 2; i < len; ++i) {
            double y = c * y1 - rr * y0;
            y0 = y1;
            y1 = y;
            if (!put(b, s0 + i, float(y), wrap)) break;
        }
    }
}

void addSweep(Buffer& b, int rate, float start, float f0, float f1, float glide, float amp, float attack, float decay,
              bool wrap) {
    long long s0 = std::llround(start * float(rate));
    long long len = std::llround((attack + decay * 9.2f) * float(rate));
    if (!wrap) len = std::min(len, (long long)b.size() - s0);
    float phase = 0;
    // An exponential glide cannot reach or cross zero, so with a non-positive end the pitch stays
    // at f0. Otherwise 200 to 800 Hz passes 400 Hz halfway.
    float ratio = f0 > 0 && f1 > 0 ? f1 / f0 : 1.0f;
    for (long long i = 0; i < len; ++i) {
        float t = float(i) / float(rate);
        float g = glide > 0 ? std::min(1.0f, t / glide) : 1.0f;
        float f = f0 * std::pow(ratio, g);
        // Phase is summed in cycles so that a changing frequency never makes the wave jump;
        // dropping whole cycles keeps float precision on long sweeps.
        phase += f / float(rate);
        phase -= std::floor(phase);
        if (!put(b, s0 + i, amp * perc(t, attack, decay) * std::sin(kTwoPi * phase), wrap)) break;
    }
}

void addNoiseBurst(Buffer& b, int rate, float start, float amp, float attack, float decay, Biquad filter, Rng& rng,
                   bool wrap) {
    long long s0 = std::llround(start * float(rate));
    long long len = std::llround((attack + decay * 9.2f) * float(rate));
    if (!wrap) len = std::min(len, (long long)b.size() - s0);
    for (long long i = 0; i < len; ++i) {
        float t = float(i) / float(rate);
        // The filter is a copy, so each burst starts from the state passed in and leaves the
        // caller's untouched. The rng is shared and advances once per sample, so a different burst
        // length changes all later noise drawn from it.
        float v = filter.process(rng.bipolar()) * amp * perc(t, attack, decay);
        if (!put(b, s0 + i, v, wrap)) break;
    }
}

void addCrackle(Buffer& b, int rate, float start, float end, float density, float amp, float clickDecay,
                float highPassHz, Rng& rng, bool wrap) {
    float t = start;
    Biquad hp(Biquad::Type::HighPass, rate, highPassHz, 0.7f);
    while (density > 0) {
        // Exponential gaps average 1 / density seconds, which scatters clicks irregularly. The
        // floor keeps the logarithm finite and limits a gap to about 13.8 / density.
        t += -std::log(std::max(1e-6f, rng.uniform())) / density;
        if (t >= end) break;
        float a = amp * (0.3f + 0.7f * rng.uniform());
        addNoiseBurst(b, rate, t, a, 0.0002f, clickDecay * (0.5f + rng.uniform()), hp, rng, wrap);
    }
}

void normalize(Buffer& b, float peak) {
    float m = 0;
    for (float x : b) m = std::max(m, std::fabs(x));
    if (m < 1e-9f) return;
    float k = peak / m;
    for (float& x : b) x *= k;
}

void fadeEdges(Buffer& b, int rate, float inSeconds, float outSeconds) {
    size_t n = b.size();
    size_t fi = std::min(n, samplesFor(rate, inSeconds));
    size_t fo = std::min(n, samplesFor(rate, outSeconds));
    for (size_t i = 0; i < fi; ++i) b[i] *= float(i) / float(fi);
    // Runs backwards from the last sample, which is multiplied by 0. Where the two fades overlap,
    // both factors apply.
    for (size_t i = 0; i < fo; ++i) b[n - 1 - i] *= float(i) / float(fo);
}

void trimTail(Buffer& b, int rate, float threshold, float tail) {
    size_t last = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (std::fabs(b[i]) > threshold) last = i;
    }
    // With the last loud sample at index 1000, a tail of 0.1 s at 22050 Hz keeps 3205 samples. If
    // nothing exceeds the threshold, at most the tail's length remains.
    size_t keep = std::min(b.size(), last + samplesFor(rate, tail));
    b.resize(keep);
}

}  // namespace engine::synth
