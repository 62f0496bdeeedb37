/*
 * Synthesises the game's sound clips as sample buffers from fixed recipes. A one-shot recipe makes
 * a silent buffer, mixes layers into it at chosen times, normalises the sum and, in nearly all
 * cases, fades the edges last. Loop recipes instead use whole periods, circular filtering and
 * wrapping layers, and have no edge fade, since a fade would be heard as a dip on each repeat.
 * Recipes that use noise start their own generator from a fixed seed, so they share no state and
 * can run in any order. makeSoundLibrary runs them all and stores the results by name, and
 * engineFiringHz reports the pitch the engine loops were built for.
 */
#include "game/common/sound_recipes.h"

#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace game {

using namespace engine::synth;

namespace {

using BT = Biquad::Type;

// 0 -> 1 -> 0 as u goes 0 -> 1.
inline float hump(float u) { return std::sin(3.14159265f * u); }

// Used both to build the engine loops and to answer engineFiringHz, so changing a value here keeps
// the two in step.
constexpr float kLowFiringHz = 36.0f;    // ~1100 rpm on four cylinders
constexpr float kHighFiringHz = 120.0f;  // ~3600 rpm

// ---------------------------------------------------------------- engines
// One engine cycle (two turns, four firings) is built as a wave of whole harmonics of the cycle
// rate, tiled, and everything random is laid out circularly, so the loop has no seam at all.
Buffer engineLoop(int rate, float firingHz, bool onThrottle, uint32_t seed) {
    Rng rng(seed);
    const int cylinders = 4;
    // Samples in four firings, rounded so the cycle can be tiled. At 22050 Hz and 36 firings per
    // second this is 22050 * 4 / 36 = 2450; at 120 it is 735. firingHz must be above zero.
    size_t cycle = size_t(std::lround(float(rate) * cylinders / firingHz));
    // 22050 / 2450 gives 9 cycles for the low loop and 22050 / 735 gives 30 for the high one. The
    // minimum of 1 keeps the loop from being empty when a cycle lasts much longer than a second.
    size_t cycles = std::max<size_t>(1, size_t(std::lround(float(rate) / float(cycle))));  // about a second
    size_t n = cycle * cycles;
    // Taken back from the rounded cycle, not from firingHz, so the firing pulses below stay in
    // step with the tiled wave right to the end of the loop.
    float cycleHz = float(rate) / float(cycle);
    Buffer out(n, 0.0f);

    // Harmonic stack: strongest at the firing order (4) and its multiples, with half orders from
    // uneven cylinders; off throttle the upper harmonics fall away faster.
    Buffer wave(cycle, 0.0f);
    float tilt = onThrottle ? 0.85f : 1.6f;
    // Harmonics stop at 0.45 of the sample rate, just under the Nyquist limit, because higher ones
    // would alias to false pitches. At 22050 Hz the cap of 64 decides for both engine speeds.
    int maxH = std::min(64, int(float(rate) * 0.45f / cycleHz));
    for (int h = 1; h <= maxH; ++h) {
        // Harmonics 1 to 4 get 1 before the next line's weighting, and the fall starts above the
        // firing order. For h = 8 the factor is 2^-0.85, about 0.56, on throttle and 2^-1.6, about
        // 0.33, off it.
        float amp = std::pow(float(std::max(h, cylinders)) / float(cylinders), -tilt);
        amp *= h % cylinders == 0 ? 1.0f : (h % 2 == 0 ? 0.3f : 0.12f);
        // A random phase in turns for each harmonic keeps their peaks from piling up on one
        // sample, which would make the wave a sharp spike and leave the rest quiet after
        // normalising.
        float phase = rng.uniform();
        for (size_t i = 0; i < cycle; ++i) {
            // Harmonic h makes exactly h turns in the cycle, so the sample after the last equals
            // the first and the copies join without a step.
            wave[i] += amp * std::sin(kTwoPi * (float(h) * float(i) / float(cycle) + phase));
        }
    }
    normalize(wave, 1.0f);
    for (size_t i = 0; i < n; ++i) out[i] = 0.55f * wave[i % cycle];

    // Firing pulses: each exhaust blast rings the pipe; cylinder-to-cylinder differences give
    // the lope, and the whole pattern wraps around the loop.
    float pipeHz = onThrottle ? 260.0f : 170.0f;
    float cylAmp[cylinders];
    // Drawn once per cylinder, not once per firing, so the same uneven pattern returns every four
    // firings and is heard as a rhythm instead of random flutter.
    for (float& a : cylAmp) a = rng.range(0.75f, 1.0f);
    float blast = onThrottle ? 0.8f : 0.35f;
    size_t firings = cycles * cylinders;
    for (size_t k = 0; k < firings; ++k) {
        // Firing k falls k firing gaps into the loop, moved by up to 3% of a gap. For k = 0 the
        // time can be slightly negative, down to about -0.8 ms at 36 Hz, so these layers need the
        // wrapping mode that the final true asks for.
        float t = (float(k) + rng.range(-0.03f, 0.03f)) / (cycleHz * cylinders);
        float a = blast * cylAmp[k % cylinders];
        addPartials(out, rate, t,
                    {{pipeHz, a, 0.012f}, {pipeHz * 2.7f, a * 0.4f, 0.006f}, {pipeHz * 0.5f, a * 0.6f, 0.02f}}, true);
        addNoiseBurst(out, rate, t, a * (onThrottle ? 0.5f : 0.15f), 0.0005f, 0.004f,
                      Biquad(BT::BandPass, rate, 1400, 0.8f), rng, true);
    }

    // Intake roar on throttle, valve-train rattle and the odd pop off throttle.
    Buffer noise(n);
    for (float& x : noise) x = rng.bipolar();
    Biquad nf(BT::BandPass, rate, onThrottle ? 700.0f : 2200.0f, 0.7f);
    // The filter has memory, so a plain pass from rest would leave a start-up transient at the
    // loop's first samples and a mismatch with its end. The circular pass avoids that audible
    // seam.
    processCircular(noise, [&](float x) { return nf.process(x); });
    for (size_t i = 0; i < n; ++i) {
        // Position counted in firings, from 0 up to 4 across the cycle. The cosine below peaks at
        // whole numbers, where the pulses sit, so on throttle the noise gain swings between 0.25
        // at a firing and 0.1 halfway to the next.
        float pos = float(i % cycle) / float(cycle) * cylinders;
        float pulse = 0.5f + 0.5f * std::cos(kTwoPi * pos);  // louder at each firing
        out[i] += noise[i] * (onThrottle ? 0.25f * (0.4f + 0.6f * pulse) : 0.08f);
    }
    if (!onThrottle) {
        // A separate generator makes the pop times depend on the seed alone, so changing the
        // number of draws in the layers above does not move the pops.
        Rng pops(seed ^ 0x51f3u);
        for (int p = 0; p < 3; ++p) {
            float t = pops.range(0, float(n) / float(rate));
            addNoiseBurst(out, rate, t, 0.35f, 0.0005f, 0.01f, Biquad(BT::BandPass, rate, 900, 1.2f), pops, true);
        }
    }

    // Body resonance and an overall darker tone off throttle.
    Biquad body(BT::Peak, rate, onThrottle ? 420.0f : 250.0f, 1.0f, 6.0f);
    Biquad lp(BT::LowPass, rate, onThrottle ? 4000.0f : 1600.0f, 0.7f);
    // Both filters run in one circular pass, the body peak first and then the low-pass.
    // Normalising has to follow, because the peak filter boosts its band and changes the overall
    // level.
    processCircular(out, [&](float x) { return lp.process(body.process(x)); });
    normalize(out, onThrottle ? 0.9f : 0.7f);
    return out;
}

// ---------------------------------------------------------------- vehicle combat

Buffer machineGun(int rate) {
    Rng rng(11);
    Buffer b = makeBuffer(rate, 0.22f);
    addNoiseBurst(b, rate, 0, 1.0f, 0.0003f, 0.010f, Biquad(BT::HighPass, rate, 900, 0.7f), rng);  // muzzle crack
    addSweep(b, rate, 0, 150, 55, 0.05f, 0.9f, 0.001f, 0.045f);                                    // blast thump
    addNoiseBurst(b, rate, 0.002f, 0.6f, 0.002f, 0.05f, Biquad(BT::BandPass, rate, 450, 0.9f), rng);
    addPartials(b, rate, 0.07f, {{3100, 0.12f, 0.006f}, {4700, 0.08f, 0.004f}});  // bolt cycling
    normalize(b, 0.95f);
    // The fade comes after normalising and shapes just the tail: the fade-in is 0 so that the
    // crack on the very first samples keeps its full attack.
    fadeEdges(b, rate, 0, 0.02f);
    return b;
}

Buffer missileLaunch(int rate) {
    Rng rng(12);
    Buffer b = makeBuffer(rate, 1.6f);
    addSweep(b, rate, 0, 80, 38, 0.2f, 0.8f, 0.003f, 0.18f);  // ignition thump
    Biquad f;
    PinkNoise pink;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / float(rate);
        // Retuning once per 32 samples, about 1.5 ms at 22050 Hz, saves computing coefficients for
        // each sample. The test is true at i = 0, which matters because f has no settings before
        // its first set call.
        if (i % 32 == 0) {
            // The roar brightens as the motor lights, then dulls as the missile flies off.
            float cutoff = t < 0.25f ? 500 + 2600 * (t / 0.25f) : 3100 * std::exp(-(t - 0.25f) * 1.3f) + 500;
            f.set(BT::LowPass, rate, cutoff, 0.9f);
        }
        float env = gate(t, 0.04f, 1.6f, 1.1f);
        b[i] += 0.9f * env * f.process(pink.process(rng.bipolar()) * 2.0f);
        // The pitch heard is the rate of change of (900 - 250t)t, which is 900 - 500t. The whistle
        // therefore falls from 900 Hz to 100 Hz at 1.6 s, twice as fast as the factor 250
        // suggests.
        b[i] += 0.08f * env * std::sin(kTwoPi * (900 - 250 * t) * t);  // fin whistle
    }
    // This continues the generator used by the loop above, so a change to the clip length or to
    // the draws per sample also changes the crackle pattern.
    addCrackle(b, rate, 0.05f, 0.9f, 120, 0.25f, 0.0015f, 2500, rng);
    normalize(b, 0.9f);
    fadeEdges(b, rate, 0, 0.1f);
    return b;
}

// length stretches the whole event: the thump, the body decay, the debris window and the closing
// fade are all fractions of it. brightness acts on the body filter and the debris loudness. For
// 2.5 s the body decay is 0.625 s and the debris falls between 0.3 and 1.75 s.
Buffer explosion(int rate, float length, float brightness, uint32_t seed) {
    Rng rng(seed);
    Buffer b = makeBuffer(rate, length);
    addNoiseBurst(b, rate, 0, 0.9f, 0.0003f, 0.02f, Biquad(BT::HighPass, rate, 1500, 0.7f), rng);  // crack
    addSweep(b, rate, 0, 60, 28, 0.4f, 1.0f, 0.004f, length * 0.2f);                               // pressure wave
    BrownNoise brown;
    Biquad lp;
    float tau = length * 0.25f;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / float(rate);
        // The cutoff sinks towards 150 Hz, so the blast turns from a roar into a rumble. With
        // brightness 1 it starts at 3650 Hz, with 0.7 at 2600 Hz. The update at i = 0 sets the
        // filter before its first use.
        if (i % 32 == 0) lp.set(BT::LowPass, rate, 150 + brightness * 3500 * std::exp(-t / (tau * 0.6f)), 0.8f);
        b[i] += 1.2f * perc(t, 0.008f, tau) * lp.process(brown.process(rng.bipolar()));
    }
    // Debris falling back.
    addCrackle(b, rate, length * 0.12f, length * 0.7f, 40, 0.15f * brightness, 0.004f, 1800, rng);
    normalize(b, 0.95f);
    fadeEdges(b, rate, 0, length * 0.2f);
    return b;
}

Buffer bulletImpactMetal(int rate) {
    Rng rng(14);
    Buffer b = makeBuffer(rate, 0.4f);
    addNoiseBurst(b, rate, 0, 0.8f, 0.0002f, 0.003f, Biquad(BT::HighPass, rate, 2000, 0.7f), rng);
    // The frequencies are not whole multiples of one another (2950 / 1870 is about 1.58), so the
    // ear hears struck metal and not a musical note.
    addPartials(
        b, rate, 0,
        {{1870, 0.35f, 0.09f}, {2950, 0.25f, 0.06f}, {4410, 0.18f, 0.04f}, {5230, 0.12f, 0.03f}, {1130, 0.2f, 0.05f}});
    normalize(b, 0.85f);
    fadeEdges(b, rate, 0, 0.03f);
    return b;
}

Buffer bulletImpactGround(int rate) {
    Rng rng(15);
    Buffer b = makeBuffer(rate, 0.3f);
    addSweep(b, rate, 0, 140, 70, 0.04f, 0.7f, 0.001f, 0.03f);
    addNoiseBurst(b, rate, 0, 0.8f, 0.001f, 0.06f, Biquad(BT::LowPass, rate, 1500, 0.7f), rng);
    addCrackle(b, rate, 0.01f, 0.2f, 90, 0.2f, 0.002f, 3000, rng);  // grit
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0, 0.03f);
    return b;
}

Buffer tyreSqueal(int rate) {
    Rng rng(16);
    // The sample count must equal the rate. A wobble of 3, 5, 7 or 13 Hz completes whole turns in
    // exactly one second, and another length would break the match at the loop point.
    size_t n = size_t(rate);  // one second: whole cycles for every whole-hertz component
    Buffer b(n, 0.0f);
    // Smooth periodic wobble of the pitch: a few whole-hertz sines, zero mean, so the total phase
    // over the loop is a whole number of cycles.
    float w1 = rng.uniform(), w2 = rng.uniform(), w3 = rng.uniform();
    // The wobbles cancel over the loop, so the phase ends at about 1150 turns. A running float sum
    // would lose precision as it grew and drift off the whole number, hence double here and a
    // float for just the fraction.
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / float(rate);
        float f = 1150 + 35 * std::sin(kTwoPi * (3 * t + w1)) + 18 * std::sin(kTwoPi * (7 * t + w2)) +
                  10 * std::sin(kTwoPi * (13 * t + w3));
        phase += double(f) / rate;
        float p = float(phase - std::floor(phase));
        float am = 0.8f + 0.2f * std::sin(kTwoPi * (5 * t + w2));
        // The overtones use whole multiples of p, so the jump of p from 1 back to 0 is silent. A
        // factor such as 1.5 would click at each wrap.
        b[i] = am * (0.6f * std::sin(kTwoPi * p) + 0.25f * std::sin(2 * kTwoPi * p) + 0.1f * std::sin(3 * kTwoPi * p));
    }
    Buffer noise(n);
    for (float& x : noise) x = rng.bipolar();
    Biquad bp(BT::BandPass, rate, 1300, 2.0f);
    processCircular(noise, [&](float x) { return bp.process(x); });
    for (size_t i = 0; i < n; ++i) b[i] += 0.5f * noise[i];
    normalize(b, 0.7f);
    return b;
}

Buffer fuelWarning(int rate) {
    Buffer b = makeBuffer(rate, 0.7f);
    for (int beep = 0; beep < 2; ++beep) {
        // Beeps start at 0 and 0.22 s and last 0.13 s, leaving 0.09 s between them. The rest of
        // the 0.7 s buffer stays silent as part of the clip.
        float t0 = 0.22f * float(beep);
        size_t s0 = samplesFor(rate, t0);
        size_t len = samplesFor(rate, 0.13f);
        for (size_t i = 0; i < len && s0 + i < b.size(); ++i) {
            float t = float(i) / float(rate);
            float g = gate(t, 0.005f, 0.13f, 0.01f);
            float p = kTwoPi * 1000 * t;
            // Odd harmonics alone lean towards a square wave, which gives the hollow electronic
            // tone. The gate shapes both ends of the beep, so this recipe has no edge fade.
            b[s0 + i] += g * (0.7f * std::sin(p) + 0.2f * std::sin(3 * p) + 0.08f * std::sin(5 * p));
        }
    }
    normalize(b, 0.6f);
    return b;
}

// Notes start spacing seconds apart and ring over one another, as nothing stops the earlier ones.
// bright scales the second and third partials but not the fundamental, and these die sooner, after
// 0.5 and 0.3 of decay. length must leave room for the last note, which starts at (count - 1) *
// spacing.
Buffer chime(int rate, std::initializer_list<float> notes, float spacing, float decay, float length, float bright) {
    Buffer b = makeBuffer(rate, length);
    float t = 0;
    for (float f : notes) {
        addPartials(b, rate, t,
                    {{f, 0.5f, decay}, {f * 2, 0.2f * bright, decay * 0.5f}, {f * 3, 0.1f * bright, decay * 0.3f}});
        t += spacing;
    }
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer pickupAmmo(int rate) {
    Rng rng(17);
    Buffer b = makeBuffer(rate, 0.5f);
    for (float t : {0.0f, 0.11f}) {  // magazine clacks home
        addNoiseBurst(b, rate, t, 0.6f, 0.0003f, 0.004f, Biquad(BT::BandPass, rate, 2500, 1.0f), rng);
        addPartials(b, rate, t, {{820, 0.3f, 0.03f}, {2150, 0.2f, 0.02f}, {3900, 0.1f, 0.015f}});
    }
    Buffer c = chime(rate, {1319, 1760}, 0.08f, 0.12f, 0.5f, 0.6f);
    // The chime enters at 0.18 s, so its first 0.32 s are used. The loop checks just the size of
    // b; reading c[i] stays in range because both buffers are 0.5 s long, so lengthening b alone
    // would read past the end of c.
    for (size_t i = 0; i + samplesFor(rate, 0.18f) < b.size(); ++i) b[i + samplesFor(rate, 0.18f)] += 0.5f * c[i];
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer pickupFuel(int rate) {
    Rng rng(18);
    Buffer b = makeBuffer(rate, 0.8f);
    for (int g = 0; g < 3; ++g) {  // glugs into the tank
        float t = 0.12f * float(g);
        // Each glug starts 30 Hz higher, at 180, 210 and 240 Hz, and ends at the same 420 Hz,
        // suggesting a tank that fills up.
        addSweep(b, rate, t, 180 + 30 * float(g), 420, 0.06f, 0.6f, 0.004f, 0.05f);
        addNoiseBurst(b, rate, t, 0.3f, 0.005f, 0.04f, Biquad(BT::LowPass, rate, 500, 0.8f), rng);
    }
    Buffer c = chime(rate, {988, 1319, 1976}, 0.07f, 0.15f, 0.6f, 0.5f);
    size_t off = samplesFor(rate, 0.38f);
    // Both sizes are checked because the buffers differ: 0.8 s less the 0.38 s offset leaves 0.42
    // s for a 0.6 s chime, so its tail is dropped.
    for (size_t i = 0; i + off < b.size() && i < c.size(); ++i) b[i + off] += 0.6f * c[i];
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer batHit(int rate) {
    Rng rng(19);
    Buffer b = makeBuffer(rate, 0.5f);
    addSweep(b, rate, 0, 110, 60, 0.06f, 0.9f, 0.001f, 0.07f);  // the blow
    addNoiseBurst(b, rate, 0, 0.7f, 0.0005f, 0.012f, Biquad(BT::BandPass, rate, 1600, 0.8f), rng);
    addPartials(b, rate, 0.001f, {{420, 0.3f, 0.15f}, {1130, 0.25f, 0.1f}, {1780, 0.15f, 0.07f}, {2650, 0.1f, 0.05f}});
    normalize(b, 0.9f);
    fadeEdges(b, rate, 0, 0.04f);
    return b;
}

Buffer enemyAlarm(int rate) {
    // Two-tone horn, 0.3 s per tone; whole cycles per tone so the loop and each switch are clean.
    size_t half = samplesFor(rate, 0.3f);
    Buffer b(half * 4, 0.0f);
    for (size_t i = 0; i < b.size(); ++i) {
        size_t seg = i / half;
        float f = seg % 2 == 0 ? 750.0f : 1000.0f;
        float t = float(i % half) / float(rate);
        float p = kTwoPi * f * t;
        // Ramps each tone up from zero over 4 ms and back down at its end; 1 ms in, the factor is
        // 0.25. Without it the sudden change of slope between the tones could still tick.
        float edge = std::min(1.0f, std::min(t, 0.3f - t) / 0.004f);
        b[i] = edge * (0.6f * std::sin(p) + 0.2f * std::sin(3 * p) + 0.12f * std::sin(5 * p) + 0.06f * std::sin(7 * p));
    }
    normalize(b, 0.7f);
    return b;
}

// ---------------------------------------------------------------- the hero

Buffer footstep(int rate) {
    Rng rng(21);
    Buffer b = makeBuffer(rate, 0.25f);
    addSweep(b, rate, 0, 90, 50, 0.04f, 0.6f, 0.002f, 0.035f);  // heel
    addNoiseBurst(b, rate, 0, 0.6f, 0.002f, 0.04f, Biquad(BT::LowPass, rate, 700, 0.7f), rng);
    addNoiseBurst(b, rate, 0.03f, 0.2f, 0.02f, 0.04f, Biquad(BT::HighPass, rate, 2500, 0.7f),
                  rng);  // grit under the sole
    addCrackle(b, rate, 0.01f, 0.12f, 80, 0.12f, 0.0015f, 3000, rng);
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0, 0.03f);
    return b;
}

// A voiced puff through two vowel formants: the effort noise of a jump or a breath.
void addVoice(Buffer& b, int rate, float start, float length, float f0a, float f0b, float f1, float f2, float amp,
              float breathiness, Rng& rng) {
    // Both formant filters hear the same source and their outputs are added. Chaining them would
    // leave little, since each passes the band the other removes.
    Biquad fa(BT::BandPass, rate, f1, 5), fb(BT::BandPass, rate, f2, 6);
    size_t s0 = samplesFor(rate, start);
    size_t len = samplesFor(rate, length);
    float phase = 0;
    for (size_t i = 0; i < len && s0 + i < b.size(); ++i) {
        float t = float(i) / float(rate);
        float f0 = f0a + (f0b - f0a) * t / length;
        // The pitch glides, so the phase is summed step by step. Using f0 * t would make the glide
        // go twice as far as asked. Taking off the whole turns keeps phase in 0 to 1 for the pulse
        // test below.
        phase += f0 / float(rate);
        phase -= std::floor(phase);
        // The voice is a half-sine pulse over the first 40% of each period and silence for the
        // rest. breathiness crossfades it into noise: 0 is pure voice, 1 pure noise, and the 0.35
        // used by jump keeps 65% of the pulse.
        float glottal = (1 - breathiness) * (phase < 0.4f ? hump(phase / 0.4f) : 0.0f) + breathiness * rng.bipolar();
        float x = fa.process(glottal) + 0.6f * fb.process(glottal);
        b[s0 + i] += amp * swell(t, length * 0.25f, length) * x;
    }
}

Buffer jump(int rate) {
    Rng rng(22);
    Buffer b = makeBuffer(rate, 0.4f);
    addVoice(b, rate, 0.0f, 0.16f, 150, 125, 650, 1150, 1.0f, 0.35f, rng);                           // "hup"
    addNoiseBurst(b, rate, 0.02f, 0.25f, 0.06f, 0.08f, Biquad(BT::BandPass, rate, 900, 0.8f), rng);  // clothes
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0.002f, 0.05f);
    return b;
}

Buffer breathing(int rate) {
    Rng rng(23);
    Buffer b = makeBuffer(rate, 2.3f);
    for (int k = 0; k < 2; ++k) {
        float t = 1.1f * float(k);
        // Zero pitch is valid here because breathiness is 1: the phase stays at 0 and the voiced
        // part has no weight, so the inhale is noise shaped by the formants. A breath spans 1.0 s
        // of the 1.1 s step, leaving a short rest.
        addVoice(b, rate, t, 0.42f, 0, 0, 1600, 2800, 0.5f, 1.0f, rng);            // inhale
        addVoice(b, rate, t + 0.45f, 0.55f, 110, 95, 850, 1750, 0.9f, 0.8f, rng);  // exhale
    }
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0.01f, 0.05f);
    return b;
}

// ---------------------------------------------------------------- the house

void addLatchClick(Buffer& b, int rate, float t, float amp, Rng& rng) {
    // The noise gives the tick and the two short partials the metal ring. All scale with amp, so
    // callers can change the loudness without changing the character.
    addNoiseBurst(b, rate, t, amp, 0.0002f, 0.002f, Biquad(BT::HighPass, rate, 2000, 0.7f), rng);
    addPartials(b, rate, t, {{2500, amp * 0.4f, 0.012f}, {3700, amp * 0.25f, 0.008f}});
}

// Mixes a knock into b at t and leaves the level to the caller, who normalises once all layers are
// in. Higher partials die sooner, as in wood, so the knock ends on its dull 180 Hz part.
void addWoodKnock(Buffer& b, int rate, float t, float amp, Rng& rng) {
    addPartials(b, rate, t, {{180, amp * 0.6f, 0.06f}, {410, amp * 0.4f, 0.04f}, {890, amp * 0.2f, 0.02f}});
    addNoiseBurst(b, rate, t, amp * 0.4f, 0.0005f, 0.01f, Biquad(BT::BandPass, rate, 1200, 1.0f), rng);
}

// Stick-slip friction: a pulse train whose rate wanders, ringing wooden resonances (a creak).
void addCreak(Buffer& b, int rate, float start, float length, float rateLo, float rateHi, float amp, Rng& rng,
              std::initializer_list<float> modes) {
    // One resonator per mode, made once before the loop so that its ringing carries over from one
    // pulse to the next. Rebuilding them per pulse would cut each ring short.
    std::vector<Biquad> res;
    for (float m : modes) res.emplace_back(BT::BandPass, rate, m, 9.0f);
    size_t s0 = samplesFor(rate, start);
    size_t len = samplesFor(rate, length);
    float phase = 0;
    for (size_t i = 0; i < len && s0 + i < b.size(); ++i) {
        float t = float(i) / float(rate);
        float u = t / length;
        // The rate rises from rateLo to rateHi at mid-length and returns, with a 6 Hz wobble on
        // top. rateLo should stay above 6 so that the phase keeps moving forward; the lowest
        // caller, at 20, can reach about 14.
        float pr = rateLo + (rateHi - rateLo) * hump(u) + 6 * std::sin(kTwoPi * 3.3f * t);
        phase += pr / float(rate);
        float x = 0;
        if (phase >= 1) {
            // Subtracting 1 keeps the leftover fraction, so the average pulse rate stays true. The
            // pulse is a single sample of varied height, and the zeros in between let the
            // resonators ring freely.
            phase -= 1;
            x = 0.6f + 0.4f * rng.uniform();
        }
        float y = 0;
        for (auto& r : res) y += r.process(x);
        b[s0 + i] += amp * swell(t, length * 0.3f, length) * y;
    }
}

Buffer doorOpen(int rate) {
    Rng rng(31);
    Buffer b = makeBuffer(rate, 1.3f);
    addLatchClick(b, rate, 0.0f, 0.5f, rng);
    // The large gain makes up for how little energy one-sample pulses send through narrow filters.
    // It sets the creak's balance against the latch and the air, as the final level comes from
    // normalize.
    addCreak(b, rate, 0.12f, 1.0f, 28, 70, 9.0f, rng, {480, 1050, 2200});
    addNoiseBurst(b, rate, 0.2f, 0.08f, 0.3f, 0.3f, Biquad(BT::LowPass, rate, 400, 0.7f), rng);  // air moving
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer doorClose(int rate) {
    Rng rng(32);
    Buffer b = makeBuffer(rate, 0.8f);
    addNoiseBurst(b, rate, 0.0f, 0.15f, 0.22f, 0.04f, Biquad(BT::LowPass, rate, 450, 0.7f), rng);  // swing
    addSweep(b, rate, 0.28f, 85, 60, 0.05f, 0.9f, 0.001f, 0.1f);                                   // slam
    // The knock shares its 0.28 s start with the slam sweep so that the two fuse into one impact;
    // move them together. The latch catches 30 ms later.
    addWoodKnock(b, rate, 0.28f, 0.9f, rng);
    addLatchClick(b, rate, 0.31f, 0.5f, rng);
    normalize(b, 0.9f);
    fadeEdges(b, rate, 0.01f, 0.05f);
    return b;
}

Buffer doorUnlock(int rate) {
    Rng rng(33);
    Buffer b = makeBuffer(rate, 0.65f);
    addNoiseBurst(b, rate, 0.0f, 0.12f, 0.05f, 0.05f, Biquad(BT::HighPass, rate, 3000, 0.7f), rng);  // key goes in
    addLatchClick(b, rate, 0.25f, 0.6f, rng);
    addPartials(b, rate, 0.4f, {{250, 0.5f, 0.04f}, {640, 0.3f, 0.03f}});  // bolt draws back
    // This click starts together with the bolt partials above and is louder than the first one, so
    // the second event is heard as the lock giving way.
    addLatchClick(b, rate, 0.4f, 0.8f, rng);
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0.005f, 0.04f);
    return b;
}

Buffer doorRattle(int rate) {
    Rng rng(34);
    Buffer b = makeBuffer(rate, 0.7f);
    for (int k = 0; k < 6; ++k) {
        // The jitter of up to 20 ms is smaller than the 90 ms step, so the shakes stay in order,
        // 70 to 110 ms apart. One strength a drives both the click and the knock, so a weak shake
        // is weak in both.
        float t = 0.09f * float(k) + rng.range(0, 0.02f);
        float a = rng.range(0.5f, 1.0f);
        addLatchClick(b, rate, t, 0.5f * a, rng);
        addWoodKnock(b, rate, t + 0.004f, 0.6f * a, rng);
    }
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer drawerOpen(int rate) {
    Rng rng(35);
    Buffer b = makeBuffer(rate, 0.75f);
    Biquad bp(BT::BandPass, rate, 700, 1.5f), bp2(BT::BandPass, rate, 1900, 3.0f);
    OnePole rough(rate, 30);
    // There is no check against the buffer's end here, so the slide of 0.55 s must stay shorter
    // than the 0.75 s buffer.
    for (size_t i = 0; i < samplesFor(rate, 0.55f); ++i) {
        float t = float(i) / float(rate);
        // Slowly varying noise, made positive and lifted by 0.5, serves as a gain. The slide
        // therefore grows rough in patches but does not drop out between them.
        float r = 0.5f + std::fabs(rough.lowPass(rng.bipolar())) * 6;  // uneven runners
        // One draw feeds both filters, so the low scrape and the high scrape come from the same
        // friction. The roughness above uses a draw of its own.
        float n = rng.bipolar();
        b[i] += swell(t, 0.2f, 0.55f) * r * (bp.process(n) + 0.4f * bp2.process(n));
    }
    addWoodKnock(b, rate, 0.55f, 0.5f, rng);                          // stops at its end
    addCrackle(b, rate, 0.55f, 0.62f, 60, 0.15f, 0.003f, 2500, rng);  // contents shift
    normalize(b, 0.75f);
    fadeEdges(b, rate, 0.01f, 0.04f);
    return b;
}

Buffer cabinetOpen(int rate) {
    Rng rng(36);
    Buffer b = makeBuffer(rate, 0.95f);
    addLatchClick(b, rate, 0.0f, 0.6f, rng);
    // Hinge squeak: a gliding, wavering tone.
    size_t s0 = samplesFor(rate, 0.1f);
    size_t len = samplesFor(rate, 0.55f);
    float phase = 0, mod = 0;
    // Writes run from 0.1 to 0.65 s with no bounds check, which fits the 0.95 s buffer. Keep that
    // margin when changing the start, the length or the buffer.
    for (size_t i = 0; i < len; ++i) {
        float t = float(i) / float(rate);
        float u = t / 0.55f;
        float f = 900 + 500 * hump(u) + 40 * std::sin(kTwoPi * 9 * t);
        // The modulator runs at 1.5 times the gliding pitch and has its own running phase. Both
        // phases are summed from the same f, so the ratio, and with it the squeak's timbre, holds
        // while the pitch bends from 900 Hz towards 1400 and back.
        mod += f * 1.5f / float(rate);
        phase += f / float(rate);
        float fm = std::sin(kTwoPi * phase + 0.8f * std::sin(kTwoPi * mod));
        b[s0 + i] += 0.25f * swell(t, 0.15f, 0.55f) * fm;
    }
    addCreak(b, rate, 0.1f, 0.6f, 20, 40, 0.8f, rng, {320, 760});
    addWoodKnock(b, rate, 0.7f, 0.35f, rng);
    normalize(b, 0.75f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

// The seed decides the number, timing and density of the crinkles, so calls with different seeds
// sound like different folds and not one sound replayed.
Buffer paperCrease(int rate, uint32_t seed, float length) {
    Rng rng(seed);
    Buffer b = makeBuffer(rate, length);
    // Crinkles come in clusters as the sheet folds.
    int bunches = 3 + int(rng.uniform() * 3);
    for (int k = 0; k < bunches; ++k) {
        float t0 = rng.range(0, length * 0.7f);
        float d = rng.range(0.05f, 0.15f);
        addCrackle(b, rate, t0, t0 + d, rng.range(250, 600), 0.6f, 0.0015f, 2500, rng);
    }
    Biquad hp(BT::HighPass, rate, 3500, 0.7f);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / float(rate);
        b[i] += 0.06f * swell(t, length * 0.3f, length) * hp.process(rng.bipolar());
    }
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0.005f, 0.04f);
    return b;
}

Buffer itemGrab(int rate) {
    Rng rng(41);
    Buffer b = makeBuffer(rate, 0.25f);
    addNoiseBurst(b, rate, 0, 0.4f, 0.05f, 0.03f, Biquad(BT::BandPass, rate, 2200, 0.9f), rng);  // rustle
    addSweep(b, rate, 0.06f, 220, 150, 0.03f, 0.4f, 0.002f, 0.03f);                              // into the hand
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0.005f, 0.03f);
    return b;
}

Buffer itemClose(int rate) {
    Rng rng(42);
    Buffer b = makeBuffer(rate, 0.3f);
    addNoiseBurst(b, rate, 0, 0.25f, 0.06f, 0.02f, Biquad(BT::BandPass, rate, 1800, 0.8f), rng);     // flap
    addNoiseBurst(b, rate, 0.08f, 0.7f, 0.001f, 0.035f, Biquad(BT::LowPass, rate, 500, 0.7f), rng);  // pages meet
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0.005f, 0.03f);
    return b;
}

Buffer noteReading(int rate) {
    // The crease arrives already normalised and faded, so the 0.2 burst below is mixed against a
    // known peak of 0.7. The second normalize then brings the sum to this clip's own level.
    Buffer b = paperCrease(rate, 43, 0.7f);
    Rng rng(44);
    addNoiseBurst(b, rate, 0.1f, 0.2f, 0.15f, 0.1f, Biquad(BT::BandPass, rate, 1500, 0.7f), rng);  // unfolding
    normalize(b, 0.6f);
    return b;
}

// A bell as frequency modulation with a decaying index: bright strike, pure ring.
void addBell(Buffer& b, int rate, float start, float freq, float ratio, float index, float decay, float amp) {
    size_t s0 = samplesFor(rate, start);
    // After seven decay times an exponential has fallen to about 0.1%, so stopping there saves
    // work without an audible cut. The loop also stops at the end of the buffer.
    size_t len = samplesFor(rate, decay * 7);
    for (size_t i = 0; i < len && s0 + i < b.size(); ++i) {
        float t = float(i) / float(rate);
        float e = perc(t, 0.001f, decay);
        // The modulation dies in 0.3 of the tone's decay. For the first coin note the index drops
        // from 2.5 to about 0.9 in 27 ms, so the clang fades first and a nearly pure tone remains.
        // A ratio that is not whole, such as 1.41, puts the overtones off the harmonic series, as
        // in a bell.
        float m = index * std::exp(-t / (decay * 0.3f)) * std::sin(kTwoPi * freq * ratio * t);
        b[s0 + i] += amp * e * std::sin(kTwoPi * freq * t + m);
    }
}

Buffer coin(int rate) {
    Buffer b = makeBuffer(rate, 0.6f);
    addBell(b, rate, 0.0f, 1976, 1.41f, 2.5f, 0.09f, 0.6f);
    addBell(b, rate, 0.07f, 2637, 1.41f, 2.5f, 0.15f, 0.7f);
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer experience(int rate) {
    Rng rng(45);
    Buffer b = makeBuffer(rate, 0.8f);
    float t = 0;
    for (float f : {1047.0f, 1319.0f, 1568.0f, 2093.0f}) {
        // The second partial is 0.3% sharp, so the pair beats slowly, about 3 times a second at
        // 1047 Hz and 6 at 2093 Hz, which gives the shimmer.
        addPartials(b, rate, t, {{f, 0.4f, 0.25f}, {f * 1.003f, 0.3f, 0.25f}, {f * 2, 0.08f, 0.1f}});  // chorused
        t += 0.07f;
    }
    addCrackle(b, rate, 0.05f, 0.6f, 60, 0.06f, 0.002f, 5000, rng);  // sparkle
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0, 0.08f);
    return b;
}

Buffer eat(int rate) {
    Rng rng(46);
    Buffer b = makeBuffer(rate, 0.95f);
    for (int k = 0; k < 3; ++k) {
        // Bites start about 0.3 s apart, with up to 30 ms of jitter so that they do not sound
        // mechanical. Crunch and chew share t, so they move together.
        float t = 0.3f * float(k) + rng.range(0, 0.03f);
        addCrackle(b, rate, t, t + 0.07f, 700, 0.5f, 0.001f, 1500, rng);                                   // crunch
        addNoiseBurst(b, rate, t + 0.03f, 0.5f, 0.03f, 0.05f, Biquad(BT::LowPass, rate, 400, 0.7f), rng);  // chew
    }
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer drink(int rate) {
    Rng rng(47);
    Buffer b = makeBuffer(rate, 1.1f);
    for (int k = 0; k < 3; ++k) {
        float t = 0.05f + 0.35f * float(k);
        addSweep(b, rate, t, 170, 430, 0.06f, 0.7f, 0.005f, 0.05f);                                 // gulp
        addNoiseBurst(b, rate, t, 0.35f, 0.01f, 0.04f, Biquad(BT::LowPass, rate, 300, 0.7f), rng);  // throat
        for (int j = 0; j < 3; ++j) {
            // Kept in a variable because both ends of the sweep need the same draw: a bubble at
            // 1000 Hz rises to 1600. Two separate draws could make it fall instead.
            float f = rng.range(800, 1500);
            addSweep(b, rate, t + rng.range(0.05f, 0.2f), f, f * 1.6f, 0.015f, 0.15f, 0.001f, 0.01f);  // bubbles
        }
    }
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer toolCleaning(int rate) {
    Rng rng(51);
    Buffer b = makeBuffer(rate, 1.6f);
    Biquad bp;
    for (int k = 0; k < 3; ++k) {
        float t0 = 0.05f + 0.5f * float(k);
        size_t s0 = samplesFor(rate, t0);
        size_t len = samplesFor(rate, 0.42f);
        for (size_t i = 0; i < len && s0 + i < b.size(); ++i) {
            float t = float(i) / float(rate);
            // Each stroke brightens from 2000 to 4500 Hz. The update at i = 0 sets the filter
            // before its first use and brings it back down for the next stroke.
            if (i % 32 == 0) bp.set(BT::BandPass, rate, 2000 + 2500 * t / 0.42f, 1.2f);  // bristles across the floor
            b[s0 + i] += swell(t, 0.15f, 0.42f) * bp.process(rng.bipolar());
        }
        addCrackle(b, rate, t0, t0 + 0.4f, 120, 0.2f, 0.001f, 4000, rng);
    }
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0.01f, 0.05f);
    return b;
}

Buffer toolRepairing(int rate) {
    Rng rng(52);
    Buffer b = makeBuffer(rate, 1.6f);
    for (int pull = 0; pull < 2; ++pull) {
        float t0 = 0.05f + 0.75f * float(pull);
        for (int c = 0; c < 8; ++c) {  // ratchet pawl over the teeth
            // Eight clicks 32 ms apart end 0.224 s into the pull, so the clank at 0.3 s follows as
            // a separate event. The second pull starts 0.75 s after the first.
            float t = t0 + 0.032f * float(c);
            addNoiseBurst(b, rate, t, 0.4f, 0.0002f, 0.0015f, Biquad(BT::HighPass, rate, 3000, 0.7f), rng);
            addPartials(b, rate, t, {{4200, 0.15f, 0.008f}, {2900, 0.12f, 0.01f}});
        }
        addPartials(b, rate, t0 + 0.3f, {{610, 0.5f, 0.08f}, {1530, 0.35f, 0.06f}, {2710, 0.2f, 0.04f}});  // clank
    }
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer toolBuilding(int rate) {
    Rng rng(53);
    Buffer b = makeBuffer(rate, 1.6f);
    for (int k = 0; k < 3; ++k) {
        float t = 0.02f + 0.5f * float(k);
        addSweep(b, rate, t, 120, 80, 0.03f, 0.8f, 0.001f, 0.05f);                                    // blow
        addNoiseBurst(b, rate, t, 0.5f, 0.0003f, 0.03f, Biquad(BT::BandPass, rate, 800, 1.0f), rng);  // wood
        addPartials(b, rate, t, {{3100, 0.2f, 0.12f}, {4700, 0.12f, 0.08f}});                         // nail
    }
    normalize(b, 0.8f);
    fadeEdges(b, rate, 0, 0.05f);
    return b;
}

Buffer taskCompleted(int rate) {
    Buffer b = makeBuffer(rate, 1.3f);
    float t = 0;
    for (float f : {523.25f, 659.25f, 783.99f}) {
        addPartials(b, rate, t, {{f, 0.4f, 0.2f}, {f * 2, 0.15f, 0.12f}, {f * 3, 0.08f, 0.08f}});
        t += 0.11f;
    }
    // By now t has moved one step past the third note, to 0.33 s, so the chord lands on the next
    // beat of the run. Its notes share that t, and the longer decay makes it the resting point.
    for (float f : {523.25f, 659.25f, 783.99f, 1046.5f}) {  // closing chord
        addPartials(b, rate, t, {{f, 0.3f, 0.45f}, {f * 2, 0.1f, 0.2f}});
    }
    normalize(b, 0.7f);
    fadeEdges(b, rate, 0, 0.1f);
    return b;
}

Buffer uiClick(int rate) {
    Rng rng(61);
    Buffer b = makeBuffer(rate, 0.05f);
    addNoiseBurst(b, rate, 0, 0.5f, 0.0001f, 0.0008f, Biquad(BT::HighPass, rate, 3000, 0.7f), rng);
    addPartials(b, rate, 0, {{1800, 0.6f, 0.005f}, {3600, 0.2f, 0.003f}});
    normalize(b, 0.6f);
    fadeEdges(b, rate, 0, 0.01f);
    return b;
}

// ---------------------------------------------------------------- ambience (circular)

Buffer rain(int rate) {
    Rng rng(71);
    size_t n = samplesFor(rate, 4.0f);
    Buffer b(n, 0.0f);
    PinkNoise pink;
    for (float& x : b) x = pink.process(rng.bipolar());
    Biquad hp(BT::HighPass, rate, 500, 0.7f), lp(BT::LowPass, rate, 7000, 0.7f);
    // No edge fade follows in this recipe, so the noise is filtered circularly to avoid a filter
    // transient where the loop repeats.
    processCircular(b, [&](float x) { return 0.5f * lp.process(hp.process(x)); });
    // Drops on leaves, roofs and puddles.
    for (int d = 0; d < 1400; ++d) {
        float t = rng.range(0, 4.0f);
        float f = rng.range(1800, 6500);
        // Loudness and decay are drawn inside braces, which C++ evaluates left to right, so the
        // order of the draws, and thus the clip, does not depend on the compiler.
        addPartials(b, rate, t, {{f, rng.range(0.02f, 0.12f), rng.range(0.002f, 0.006f)}}, true);
    }
    Buffer wash(n);
    BrownNoise brown;
    for (float& x : wash) x = brown.process(rng.bipolar());
    Biquad wl(BT::LowPass, rate, 300, 0.7f);
    processCircular(wash, [&](float x) { return wl.process(x); });
    for (size_t i = 0; i < n; ++i) b[i] += 0.3f * wash[i];
    normalize(b, 0.5f);
    return b;
}

Buffer ambientTown(int rate) {
    Rng rng(72);
    const float seconds = 6.0f;
    size_t n = samplesFor(rate, seconds);
    Buffer b(n, 0.0f);
    Buffer rumble(n);
    BrownNoise brown;
    for (float& x : rumble) x = brown.process(rng.bipolar());
    Biquad lp(BT::LowPass, rate, 220, 0.7f);
    processCircular(rumble, [&](float x) { return lp.process(x); });
    Buffer traffic(n);
    for (float& x : traffic) x = rng.bipolar();
    Biquad bp(BT::BandPass, rate, 600, 0.8f);
    processCircular(traffic, [&](float x) { return bp.process(x); });
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / float(rate);
        // Swells of distant traffic: whole cycles over the loop.
        float s = 0.5f + 0.3f * std::sin(kTwoPi * t / seconds) + 0.2f * std::sin(kTwoPi * 3 * t / seconds + 1.0f);
        // This assigns and does not add, so the birds have to be mixed in afterwards or they would
        // be overwritten.
        b[i] = 0.6f * rumble[i] + 0.25f * s * traffic[i];
    }
    // Birds.
    for (int k = 0; k < 5; ++k) {
        float t = rng.range(0, seconds);
        float f = rng.range(3000, 4500);
        for (int c = 0; c < 3; ++c) {
            // The three chirps start from the same pitch 90 ms apart, each rising by its own 15 to
            // 35%, so they sound like one bird calling with slight variation.
            addSweep(b, rate, t + 0.09f * float(c), f, f * rng.range(1.15f, 1.35f), 0.05f, 0.05f, 0.005f, 0.025f, true);
        }
    }
    normalize(b, 0.45f);
    return b;
}

}  // namespace

engine::ClipLibrary makeSoundLibrary(int sampleRate) {
    engine::ClipLibrary library(sampleRate);
    // Recipes use the rate the library reports, not the argument, so the samples match the rate
    // their clips are stored under.
    int r = library.sampleRate();
    // The final true marks a looping clip and must go with a recipe built to repeat without a
    // seam. One-shots leave it out, as their faded tails would make gaps in a loop.
    library.add(clips::kEngineLowAccel, engineLoop(r, kLowFiringHz, true, 1), true);
    library.add(clips::kEngineLowDecel, engineLoop(r, kLowFiringHz, false, 2), true);
    library.add(clips::kEngineHighAccel, engineLoop(r, kHighFiringHz, true, 3), true);
    library.add(clips::kEngineHighDecel, engineLoop(r, kHighFiringHz, false, 4), true);
    library.add(clips::kMachineGun, machineGun(r));
    library.add(clips::kMissileLaunch, missileLaunch(r));
    library.add(clips::kExplosion, explosion(r, 2.5f, 1.0f, 13));
    // The same recipe with a shorter length, a duller filter and another seed, so it is not just a
    // sped-up copy of the big blast.
    library.add(clips::kExplosionSmall, explosion(r, 1.0f, 0.7f, 113));
    library.add(clips::kBulletImpactMetal, bulletImpactMetal(r));
    library.add(clips::kBulletImpactGround, bulletImpactGround(r));
    library.add(clips::kTyreSqueal, tyreSqueal(r), true);
    library.add(clips::kFuelWarning, fuelWarning(r));
    library.add(clips::kPickupAmmo, pickupAmmo(r));
    library.add(clips::kPickupMissile, chime(r, {784, 1175, 1568}, 0.06f, 0.15f, 0.5f, 0.8f));
    library.add(clips::kPickupFuel, pickupFuel(r));
    library.add(clips::kBatHit, batHit(r));
    library.add(clips::kEnemyAlarm, enemyAlarm(r), true);
    library.add(clips::kFootstep, footstep(r));
    library.add(clips::kJump, jump(r));
    library.add(clips::kBreathing, breathing(r));
    library.add(clips::kDoorOpen, doorOpen(r));
    library.add(clips::kDoorClose, doorClose(r));
    library.add(clips::kDoorUnlock, doorUnlock(r));
    library.add(clips::kDoorRattle, doorRattle(r));
    library.add(clips::kDrawerOpen, drawerOpen(r));
    library.add(clips::kCabinetOpen, cabinetOpen(r));
    library.add(clips::kPaperCrease1, paperCrease(r, 81, 0.5f));
    library.add(clips::kPaperCrease2, paperCrease(r, 82, 0.6f));
    library.add(clips::kPaperCrease3, paperCrease(r, 83, 0.45f));
    library.add(clips::kItemGrab, itemGrab(r));
    library.add(clips::kItemClose, itemClose(r));
    library.add(clips::kNoteReading, noteReading(r));
    library.add(clips::kCoin, coin(r));
    library.add(clips::kExperience, experience(r));
    library.add(clips::kEat, eat(r));
    library.add(clips::kDrink, drink(r));
    library.add(clips::kToolCleaning, toolCleaning(r));
    library.add(clips::kToolRepairing, toolRepairing(r));
    library.add(clips::kToolBuilding, toolBuilding(r));
    library.add(clips::kMaintainDone, chime(r, {1568, 2349}, 0.05f, 0.18f, 0.5f, 0.4f));
    library.add(clips::kTaskAssigned, chime(r, {784, 1047}, 0.14f, 0.3f, 0.8f, 0.3f));
    library.add(clips::kTaskCompleted, taskCompleted(r));
    library.add(clips::kUiClick, uiClick(r));
    library.add(clips::kRain, rain(r), true);
    library.add(clips::kAmbientTown, ambientTown(r), true);
    return library;
}

// Returns the nominal rate. The loop itself can differ slightly, because its cycle is rounded to
// whole samples: at 48000 Hz the low cycle is 5333 samples instead of 5333.3, or about 36.002 Hz.
// A caller that divides by the result must handle the 0 first.
float engineFiringHz(std::string_view name) {
    if (name == clips::kEngineLowAccel || name == clips::kEngineLowDecel) return kLowFiringHz;
    if (name == clips::kEngineHighAccel || name == clips::kEngineHighDecel) return kHighFiringHz;
    return 0;
}

}  // namespace game
