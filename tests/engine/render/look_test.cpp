// The scene's colour path and the passes after it: the tone curve and sRGB on known values,
// and frames drawn offscreen where the glow and the edge smoothing show or must not.

#include "engine/render/tone.h"
#include "render_fixture.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

TEST(ToneCurve, SrgbAndTheShoulderOnKnownValues) {
    struct Case {
        float srgb, linear;
    };
    for (Case c : {Case{0, 0}, Case{0.04045f, 0.0031308f}, Case{0.5f, 0.21404f}, Case{0.8f, 0.60383f}, Case{1, 1}}) {
        SCOPED_TRACE(c.srgb);
        EXPECT_NEAR(tone::srgbToLinear(c.srgb), c.linear, 1e-4f);
        EXPECT_NEAR(tone::linearToSrgb(c.linear), c.srgb, 1e-4f);
    }
    // Up to the knee nothing changes, so colours tuned for the old path keep their look.
    for (float x : {0.0f, 0.1f, 0.3f, tone::kToneKnee}) EXPECT_FLOAT_EQ(tone::toneMap(x), x);
    EXPECT_NEAR(tone::toneMap(1.0f), 0.65f + 0.35f * 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(tone::toneMap(0.2f, 2.0f), 0.4f) << "exposure scales the light first";
    // Above, brighter stays brighter but never reaches white: nothing clips.
    float last = tone::kToneKnee;
    for (float x : {0.8f, 1.0f, 1.5f, 2.0f, 3.0f}) {
        float t = tone::toneMap(x);
        EXPECT_GT(t, last) << x;
        EXPECT_LT(t, 1.0f) << x;
        last = t;
    }
    EXPECT_FLOAT_EQ(tone::toneMap(-1.0f), 0.0f);
}

class RenderLook : public RenderFixture {
protected:
    // A glowing square (black surface, bright emission) in the middle of a black frame.
    void glowingSquare() {
        render().settings().ambientColor = Color::black();
        makeCamera({});
        auto lamp = std::make_shared<Material>("lamp", Color::black());
        lamp->setColor("_EmissionColor", Color(1, 0.9f, 0.6f));
        lamp->enableKeyword("_EMISSION");
        makeBox({0, 0, 6}, lamp, {0.8f, 0.8f, 0.1f});
    }
};

TEST_F(RenderLook, UnlitColoursComeOutAsPickedBelowTheKnee) {
    makeCamera({});
    auto& box = makeBox({0, 0, 5}, unlit(Color::gray(0.5f)), {4, 4, 0.1f});
    for (int level : {0, 2}) {
        SCOPED_TRACE(level);
        render().setQualityLevel(level);
        box.sharedMaterial()->setColor(Color::gray(0.5f));
        frame();
        EXPECT_NEAR(pixel(kWidth / 2.0f, kHeight / 2.0f).r, 0.5f, 0.01f);
        box.sharedMaterial()->setColor(Color::white());
        frame();
        EXPECT_NEAR(pixel(kWidth / 2.0f, kHeight / 2.0f).r, tone::displayOfPicked(Color::white()).r, 0.01f)
            << "white rolls off like the curve says";
    }
}

TEST_F(RenderLook, EmissiveSquareGlowsIntoItsNeighbourhoodOnlyWithBloom) {
    glowingSquare();
    struct Case {
        int level;
        bool glows;
        int postDraws;
    };
    for (Case c : {Case{0, false, 0}, Case{1, true, 3}, Case{2, true, 3}}) {
        SCOPED_TRACE(c.level);
        render().setQualityLevel(c.level);
        frame();
        frame();
        const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
        EXPECT_GT(pixel(cx, cy).r, 0.8f) << "the square itself";
        // The square is about 17 px across: 5 px beyond its edge is plain black background.
        Color beside = pixel(cx + 14, cy);
        // 12 px beyond the edge only the wide part of the glow reaches.
        Color further = pixel(cx + 20, cy);
        if (c.glows) {
            EXPECT_GT(beside.r, 0.04f) << "the glow spills past the edge";
            EXPECT_GT(further.r, 0.02f) << "and a wider, fainter halo beyond";
        } else {
            EXPECT_LT(beside.r, 0.01f);
            EXPECT_LT(further.r, 0.01f);
        }
        EXPECT_LT(pixel(5, 5).r, 0.02f) << "far corners stay dark";
        EXPECT_EQ(render().stats().postDrawCalls, c.postDraws);
    }
}

TEST_F(RenderLook, AGreySurfaceWithoutEmissionDoesNotGlow) {
    makeCamera({});
    makeBox({0, 0, 6}, unlit(Color::white()), {0.8f, 0.8f, 0.1f});
    render().setQualityLevel(2);
    frame();
    EXPECT_LT(pixel(kWidth / 2.0f + 14, kHeight / 2.0f).r, 0.01f) << "bright is not the same as glowing";
}

TEST_F(RenderLook, EdgeSmoothingSoftensAHardDiagonalAtMedium) {
    makeCamera({});
    auto& box = makeBox({0, 0, 5}, unlit(Color::white()), {2, 2, 0.1f});
    box.object().setEulerAngles({0, 0, 30});
    auto steps = [&]() {
        Image img = render().captureFrame();
        int between = 0;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                float r = img.pixel(x, y).r;
                if (r > 0.1f && r < 0.8f) ++between;
            }
        }
        return between;
    };
    render().setQualityLevel(1);
    frame();
    // An unsmoothed edge of a flat colour on black has only the two colours; about 200 px of
    // edge run around this square.
    EXPECT_GT(steps(), 60);
    EXPECT_GT(pixel(kWidth / 2.0f, kHeight / 2.0f).r, 0.9f) << "the inside stays sharp and bright";
    EXPECT_LT(pixel(5, 5).r, 0.01f);
}

}  // namespace
}  // namespace engine::test
