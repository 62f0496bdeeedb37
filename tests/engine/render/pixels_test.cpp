// Frames drawn offscreen and read back.

#include "engine/core/log.h"
#include "engine/render/effects.h"
#include "engine/render/frame_loop.h"
#include "engine/render/light.h"
#include "engine/render/textures.h"
#include "render_fixture.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>

#include <filesystem>
#include <regex>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace engine::test {
namespace {

// Small scenes are drawn through the render service and judged by colours read back, by whole
// captured frames and by the service's counters. A typical test places a camera and objects, calls
// frame(), asks worldToScreenPoint where a known world point falls, and reads that pixel. Pixels
// and counters describe the frame last drawn, so a changed setting shows after another frame(). A
// static flag counts when the renderer is registered, which is why some tests disable and enable a
// renderer after setting it. The helpers isRed, isBlack and centroid turn pixels into verdicts,
// and OverlayDrawer feeds the overlay tests on each update.
class RenderPixels : public RenderFixture {
protected:
    // White ground under a shadow-casting sun straight overhead, ambient 0.2, seen from the south
    // and above; what stands 2 m over the origin shades the ground at (0, 0, -0.6).
    Camera& sunOverWhiteGround() {
        // With no other light, white ground in shadow reads 0.2 * 1 = 0.2, and the shadow tests
        // compare against exactly that. Changing this value means changing their expected 0.2 too.
        render().settings().ambientColor = Color::gray(0.2f);
        auto& sunObj = world().createObject("Sun");
        sunObj.setEulerAngles({90, 0, 0});  // straight down
        auto& sun = sunObj.addComponent<Light>();
        sun.type = LightType::Directional;
        sun.intensity = 1;
        sun.shadows = true;
        // From 8 m up and 8 m south, a 45 degree pitch looks straight at the origin. The line of
        // sight to (0, 0, -0.6) is still 2 m up at z = -2.45, so it passes in front of a cover
        // whose edge is at z = -1 and sees the ground beneath it.
        auto& cam = makeCamera({0, 8, -8}, {45, 0, 0});
        cam.farClipPlane = 100;
        world().createObject("Ground").addComponent<MeshRenderer>(
            meshes::plane({40, 40}), std::make_shared<Material>("ground", Color::white()));
        return cam;
    }
};

// The limits on green and blue matter as much as the one on red: white has full red as well and
// must not count.
bool isRed(Color c) { return c.r > 0.8f && c.g < 0.2f && c.b < 0.2f; }
bool isBlack(Color c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; }

// Centre of the pixels matching `pred` in the captured frame; (-1, -1) when none.
template <class Pred>
Vec2 centroid(const Image& img, Pred pred, int* count = nullptr) {
    // Half a pixel is added so that the sum runs over pixel centres: a lone match at x = 3 gives
    // 3.5. That keeps the result comparable with the fractional positions worldToScreenPoint
    // returns.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (pred(img.pixel(x, y))) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    // Written even when nothing matched, so a caller can ask for the count alone and expect 0.
    if (count) *count = n;
    return n ? Vec2{static_cast<float>(sx / n), static_cast<float>(sy / n)} : Vec2{-1, -1};
}

TEST_F(RenderPixels, RedBoxLandsWhereTheCameraProjectsIt) {
    struct Case {
        const char* name;
        bool orthographic;
        Vec3 cameraPos;
        Vec3 cameraEuler;
        Vec3 boxPos;
    };
    // Positive pitch looks down and positive yaw turns towards +x. In "looking down" the camera's
    // up is therefore +z, and the box at (-3, 0, 2) belongs left of and above the centre of the
    // picture.
    const Case cases[] = {
        {"ahead", false, {0, 0, 0}, {0, 0, 0}, {0, 0, 6}},
        {"up-right", false, {0, 0, 0}, {0, 0, 0}, {1.5f, 1.0f, 6}},
        {"down-left", false, {0, 0, 0}, {0, 0, 0}, {-2.0f, -1.0f, 7}},
        {"turned camera", false, {3, 2, -4}, {20, -30, 0}, {0, 0, 4}},
        {"orthographic", true, {0, 0, 0}, {0, 0, 0}, {2.5f, -1.5f, 10}},
        {"looking down", true, {0, 20, 0}, {90, 0, 0}, {-3, 0, 2}},
    };
    // One camera and one box serve all the cases and are moved between frames, so a projection or
    // transform kept from the case before would show up as a misplaced box.
    auto& cam = makeCamera({});
    cam.orthographicSize = 5;
    auto& box = makeBox({}, unlit(Color::red()), {0.6f, 0.6f, 0.6f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam.orthographic = c.orthographic;
        cam.object().setPosition(c.cameraPos);
        cam.object().setEulerAngles(c.cameraEuler);
        box.object().setPosition(c.boxPos);
        frame();
        Vec3 expected = cam.worldToScreenPoint(c.boxPos);
        // A point behind the camera can still divide out to a believable x and y; the depth has to
        // be positive before those two mean anything.
        ASSERT_GT(expected.z, 0);
        int n = 0;
        Vec2 seen = centroid(render().captureFrame(), isRed, &n);
        // Checked before the position, because with no red pixels the centroid is (-1, -1) and the
        // distances below would mislead.
        ASSERT_GT(n, 4) << "the box is not on screen";
        // A cube's silhouette is not symmetric off-axis, so allow a pixel or two.
        EXPECT_NEAR(seen.x, expected.x, 2.0f);
        EXPECT_NEAR(seen.y, expected.y, 2.0f);
        EXPECT_TRUE(isRed(pixel(expected.x, expected.y)));
        // The corner has to stay background: a frame flooded with red would otherwise pass the
        // checks at the box.
        EXPECT_TRUE(isBlack(pixel(1, 1)));
    }
}

TEST_F(RenderPixels, MirroredObjectsStillShowTheirFrontFaces) {
    auto& cam = makeCamera({});
    struct Case {
        const char* name;
        Vec3 scale;
        bool isStatic;
    };
    // One negative scale axis reverses the winding of the triangles, so a front face looks like a
    // back face to culling. The two cases differ in path as well as axis: one is drawn with its
    // own transform, the other as static geometry.
    for (Case c : {Case{"dynamic", {-1, 1, 1}, false}, Case{"static", {1, -1, 1}, true}}) {
        SCOPED_TRACE(c.name);
        // A single face towards the camera: if mirroring culled it, nothing would show.
        auto& box = makeBox({0, 0, 5}, unlit(Color::red()));
        // A closed box would hide the failure, since with its near faces culled the inside of its
        // far faces would still show red in the same place.
        box.mesh = meshes::quad();
        box.object().setLocalScale(c.scale);
        box.isStatic = c.isStatic;
        // makeBox has already added the renderer by the time isStatic is set, so it is taken out
        // and put back to be registered with the new flag.
        box.setEnabled(false);
        box.setEnabled(true);
        frame();
        Vec3 p = cam.worldToScreenPoint({0, 0, 5});
        EXPECT_TRUE(isRed(pixel(p.x, p.y)));
        // Removed at once, because the next case puts its quad in the same place and would
        // otherwise pass on this one's pixels.
        world().destroyImmediate(box.object());
    }
}

TEST_F(RenderPixels, BoxBehindTheCameraIsNotDrawn) {
    makeCamera({});
    makeBox({0, 0, -5}, unlit(Color::red()));
    frame();
    int n = 0;
    // The whole frame is counted instead of a single pixel: a point behind the camera that is
    // projected anyway lands mirrored, so it could turn up anywhere.
    centroid(render().captureFrame(), isRed, &n);
    EXPECT_EQ(n, 0);
}

TEST_F(RenderPixels, EmissionKeywordSwitchesTheGlowOnAndOff) {
    // Without ambient light or lamps a lit material comes out black, so whatever the pixel shows
    // is emission alone.
    render().settings().ambientColor = Color::black();
    auto& cam = makeCamera({});
    auto& box = makeBox({0, 0, 5}, std::make_shared<Material>("lamp", Color::gray(0.5f)));
    // Taken through sharedMaterial() so that the edits below reach the very material the box draws
    // with. Calling material() would give the box a copy of its own.
    auto m = box.sharedMaterial();
    m->setColor("_EmissionColor", Color::green());
    Vec3 p = cam.worldToScreenPoint({0, 0, 5});

    frame();
    EXPECT_TRUE(isBlack(pixel(p.x, p.y))) << "colour set but keyword off: no glow";
    m->enableKeyword("_EMISSION");
    frame();
    EXPECT_GT(pixel(p.x, p.y).g, 0.9f);
    // The keyword stays on here. Colour and keyword are varied separately, and a glow needs both a
    // keyword that is on and a colour that is not black.
    m->setColor("_EmissionColor", Color::black());
    frame();
    EXPECT_TRUE(isBlack(pixel(p.x, p.y))) << "black emission with the keyword on";
    m->setColor("_EmissionColor", Color::red());
    frame();
    EXPECT_GT(pixel(p.x, p.y).r, 0.9f);
    m->disableKeyword("_EMISSION");
    frame();
    EXPECT_TRUE(isBlack(pixel(p.x, p.y)));
}

TEST_F(RenderPixels, OwnMaterialCopyChangesOnlyThatRenderer) {
    auto& cam = makeCamera({});
    auto shared = unlit(Color::red());
    auto& left = makeBox({-1.5f, 0, 6}, shared);
    auto& right = makeBox({1.5f, 0, 6}, shared);
    // material() gives this renderer a copy and points it there, so the blue goes into the copy.
    // Both boxes started from the same pointer, and the left one must go on using it.
    right.material()->setColor(Color::blue());
    frame();
    Vec3 l = cam.worldToScreenPoint(left.object().position());
    Vec3 r = cam.worldToScreenPoint(right.object().position());
    EXPECT_TRUE(isRed(pixel(l.x, l.y)));
    EXPECT_GT(pixel(r.x, r.y).b, 0.9f);
    EXPECT_EQ(shared->color(), Color::red());
    // After material() the right box reports its copy as its shared material too, so a later
    // change to `shared` would no longer reach it.
    EXPECT_NE(right.sharedMaterial(), shared);
    EXPECT_EQ(left.sharedMaterial(), shared);
}

TEST_F(RenderPixels, SecondCameraDrawsOnlyIntoItsViewport) {
    struct Case {
        float depth;
        bool cornerVisible;
    };
    // Cameras draw in order of depth. At 1 the radar comes after the main camera and its corner
    // stays on top; at -1 it comes first and the main camera's full-window clear paints over it.
    for (Case c : {Case{1, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.depth);
        auto& main = makeCamera({}, {}, "Main");
        main.backgroundColor = Color::blue();
        // The radar looks down on an empty world, so its part of the window shows nothing but its
        // own clear colour.
        auto& radar = makeCamera({0, 50, 0}, {90, 0, 0}, "Radar");
        radar.backgroundColor = Color::red();
        radar.rect = {0, 0, 0.25f, 0.25f};
        radar.depth = c.depth;
        frame();
        // Inside the bottom-left quarter, and just outside it on both sides.
        EXPECT_EQ(isRed(pixel(kWidth * 0.12f, kHeight * 0.12f)), c.cornerVisible);
        // At 0.30 these two points lie just past the 0.25 edge, one to the right and one above. A
        // clear that ignored the viewport would turn them red even if drawing were confined
        // correctly.
        EXPECT_GT(pixel(kWidth * 0.30f, kHeight * 0.12f).b, 0.9f);
        EXPECT_GT(pixel(kWidth * 0.12f, kHeight * 0.30f).b, 0.9f);
        EXPECT_GT(pixel(kWidth * 0.9f, kHeight * 0.9f).b, 0.9f);
        // Both cameras go before the next case, or the pair from this one would draw into its
        // frame as well.
        world().destroyImmediate(main.object());
        world().destroyImmediate(radar.object());
    }
}

TEST_F(RenderPixels, CornerCameraProjectsIntoItsCorner) {
    makeCamera({}, {}, "Main").backgroundColor = Color::blue();
    auto& corner = makeCamera({}, {}, "Corner");
    // x, y, width and height as fractions of the window, measured from the bottom left: this is
    // the top right quarter.
    corner.rect = {0.5f, 0.5f, 0.5f, 0.5f};
    corner.depth = 1;
    makeBox({0.5f, 0.3f, 6}, unlit(Color::red()), {0.4f, 0.4f, 0.4f});
    frame();
    // The projected point is in pixels of the whole window, with the viewport's offset included,
    // so it can be passed straight to pixel(). A position relative to the viewport would fail the
    // two checks for the upper right half.
    Vec3 p = corner.worldToScreenPoint({0.5f, 0.3f, 6});
    EXPECT_GT(p.x, kWidth * 0.5f);
    EXPECT_GT(p.y, kHeight * 0.5f);
    EXPECT_TRUE(isRed(pixel(p.x, p.y)));
}

TEST_F(RenderPixels, AmbientAndFogChangeTheColour) {
    auto& cam = makeCamera({});
    auto white = std::make_shared<Material>("white", Color::white());
    makeBox({0, 0, 20}, white, {4, 4, 1});
    // The box is 1 m thick about z = 20, so its visible face is at 19.5, which is also the
    // distance the fog acts over.
    Vec3 p = cam.worldToScreenPoint({0, 0, 19.5f});
    auto& s = render().settings();

    // No light is placed in this scene, so a white surface shows the ambient colour itself: 0.2
    // here and 0.8 further down.
    s.ambientColor = Color::gray(0.2f);
    frame();
    Color dim = pixel(p.x, p.y);
    s.ambientColor = Color::gray(0.8f);
    frame();
    Color bright = pixel(p.x, p.y);
    EXPECT_NEAR(dim.r, 0.2f, 0.03f);
    EXPECT_NEAR(bright.r, 0.8f, 0.03f);
    // Intensity multiplies the colour: 0.8 * 0.5 = 0.4.
    s.ambientIntensity = 0.5f;
    frame();
    EXPECT_NEAR(pixel(p.x, p.y).r, 0.4f, 0.03f);
    // Back to 1 so that the fog cases start from a surface of 0.8.
    s.ambientIntensity = 1;

    struct FogCase {
        const char* name;
        bool on;
        FogMode mode;
        float minRed, maxGreen;
    };
    // The face is 19.5 m away. Squared fog at density 0.5 leaves exp(-(9.75 * 9.75)), practically
    // nothing, and linear fog is complete from 10 m on. Thin exponential fog leaves exp(-0.39),
    // about 0.68, so green is 0.8 * 0.68 = 0.54 and red is 0.54 + 0.32 = 0.86, inside the limits
    // given here.
    const FogCase fogCases[] = {
        {"off", false, FogMode::ExponentialSquared, 0.75f, 1.0f},
        {"exp2 thick", true, FogMode::ExponentialSquared, 0.9f, 0.05f},
        {"linear past the end", true, FogMode::Linear, 0.9f, 0.05f},
        {"exp thin", true, FogMode::Exponential, 0.8f, 0.6f},
    };
    // Red fog over a grey surface makes green the measure: the fog adds none, so what green is
    // left comes from the surface.
    s.fogColor = Color::red();
    for (const FogCase& f : fogCases) {
        SCOPED_TRACE(f.name);
        s.fog = f.on;
        s.fogMode = f.mode;
        s.fogDensity = f.mode == FogMode::Exponential ? 0.02f : 0.5f;
        s.fogStartDistance = 0;
        s.fogEndDistance = 10;
        frame();
        Color c = pixel(p.x, p.y);
        EXPECT_GE(c.r, f.minRed);
        EXPECT_LE(c.g, f.maxGreen);
        // The table's green limit of 1.0 says nothing for the case without fog, so the untouched
        // 0.8 is checked here.
        if (!f.on) {
            EXPECT_NEAR(c.g, 0.8f, 0.03f);
        } else if (f.mode == FogMode::Exponential) {
            EXPECT_GT(c.g, 0.4f) << "thin fog lets the surface show through";
        }
    }
}

TEST_F(RenderPixels, SkyExposureDarkensTheSky) {
    // Pitched 30 degrees upwards over an empty world, so the middle of the picture is sky.
    auto& cam = makeCamera({}, {-30, 0, 0});
    cam.clearFlags = CameraClear::Sky;
    frame();
    Color lit = pixel(kWidth / 2.0f, kHeight / 2.0f);
    EXPECT_GT(lit.b, 0.3f);
    render().settings().setSkyFloat("_Exposure", 0);
    frame();
    EXPECT_TRUE(isBlack(pixel(kWidth / 2.0f, kHeight / 2.0f)));
    EXPECT_EQ(render().settings().skyFloat("_Exposure"), 0);
}

TEST_F(RenderPixels, ACameraWithoutFogSeesThroughIt) {
    auto& cam = makeCamera({});
    // The face at 29.5 m is deep in the fog: density 0.2 gives 5.9, squared about 35, and exp(-35)
    // leaves none of the red. An unlit material takes fog like a lit one.
    makeBox({0, 0, 30}, unlit(Color::red()), {20, 20, 1});
    auto& s = render().settings();
    s.fog = true;
    s.fogMode = FogMode::ExponentialSquared;
    s.fogDensity = 0.2f;
    s.fogColor = Color(0, 0, 1);
    frame();
    EXPECT_FALSE(isRed(pixel(kWidth / 2.0f, kHeight / 2.0f)));
    // The scene's fog settings stay as they were; the camera alone opts out, so another camera
    // could still draw the same scene with fog.
    cam.drawFog = false;
    frame();
    EXPECT_TRUE(isRed(pixel(kWidth / 2.0f, kHeight / 2.0f)));
}

TEST_F(RenderPixels, ADarkSkyShowsItsNightColour) {
    auto& cam = makeCamera({}, {-30, 0, 0});
    cam.clearFlags = CameraClear::Sky;
    // Exposure 0 takes away the daylight sky, so the colour read next comes from the night colour.
    render().settings().setSkyFloat("_Exposure", 0);
    render().settings().skybox->setColor("_NightColor", Color(0.05f, 0.08f, 0.3f));
    frame();
    Color c = pixel(kWidth / 2.0f, kHeight / 2.0f);
    EXPECT_GT(c.b, 0.1f);
    // Compares channels as well as brightness: the night colour has six times as much blue as red,
    // and a plain grey sky would fail.
    EXPECT_GT(c.b, c.r * 2);
    // At full exposure the night colour is gone.
    render().settings().setSkyFloat("_Exposure", 1);
    frame();
    Color day = pixel(kWidth / 2.0f, kHeight / 2.0f);
    // A black night colour gives the daylight sky by itself as the reference. If the night colour
    // leaked in at full exposure, its 0.3 of blue would separate the two readings by more than
    // 0.01.
    render().settings().skybox->setColor("_NightColor", Color(0, 0, 0));
    frame();
    Color plain = pixel(kWidth / 2.0f, kHeight / 2.0f);
    EXPECT_NEAR(day.b, plain.b, 0.01f);
}

TEST_F(RenderPixels, SunLightsFacesTowardsItAndCastsShadows) {
    auto& cam = sunOverWhiteGround();
    makeBox({0, 2, 0}, std::make_shared<Material>("roof", Color::white()), {2, 0.5f, 2}, "Roof");
    world().flushCreated();

    Vec3 shaded = cam.worldToScreenPoint({0, 0, -0.6f});  // under the roof, seen past its front edge
    // Same depth as the shaded spot but 4 m to the side, well clear of the roof, which ends at x =
    // 1.
    Vec3 open = cam.worldToScreenPoint({4, 0, -0.6f});
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(render().qualityNames()[static_cast<size_t>(level)]);
        render().setQualityLevel(level);
        frame();
        Color sunny = pixel(open.x, open.y);
        Color under = pixel(shaded.x, shaded.y);
        EXPECT_GT(sunny.r, 0.9f) << "ambient 0.2 + sun 1";
        EXPECT_NEAR(under.r, 0.2f, 0.05f) << "only ambient under the roof, at every level";
    }
}

// The shadow map keeps only the faces turned to the sun; a sheet with one face (turned up), a
// double-sided one turned down, and shapes drawn mirrored must all still cast.
TEST_F(RenderPixels, SheetsAndMirroredShapesCastShadowsFromTheFacesTheyShow) {
    struct Case {
        const char* name;
        bool sheet;  // a plane; otherwise a flat box
        Vec3 euler;
        Vec3 scale;
        bool doubleSided;
        bool isStatic;
    };
    // Most shapes come both as dynamic and as static, since the two go to the shadow map by
    // different routes. The half turn about x points the sheet's one face at the ground, away from
    // the sun, so it can cast only because it is double-sided. A scale of -1 reverses the winding
    // while the face still points up.
    const Case cases[] = {
        {"sheet turned up", true, {}, {1, 1, 1}, false, false},
        {"static sheet turned up", true, {}, {1, 1, 1}, false, true},
        {"double-sided sheet turned down", true, {180, 0, 0}, {1, 1, 1}, true, false},
        {"static double-sided sheet turned down", true, {180, 0, 0}, {1, 1, 1}, true, true},
        {"mirrored sheet turned up", true, {}, {-1, 1, 1}, false, false},
        {"static mirrored sheet turned up", true, {}, {-1, 1, 1}, false, true},
        {"box", false, {}, {1, 1, 1}, false, false},
    };
    auto& cam = sunOverWhiteGround();
    const Vec3 shaded = cam.worldToScreenPoint({0, 0, -0.6f});
    const Vec3 open = cam.worldToScreenPoint({4, 0, -0.6f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cover = std::make_shared<Material>("cover", Color::white());
        cover->doubleSided = c.doubleSided;
        auto& o = world().createObject("Cover");
        o.setPosition({0, 2, 0});
        o.setEulerAngles(c.euler);
        o.setLocalScale(c.scale);
        auto& r = o.addComponent<MeshRenderer>(c.sheet ? meshes::plane({2, 2}) : meshes::box({2, 0.5f, 2}), cover);
        // Set before flushCreated(), so the renderer is registered as static from the start and
        // need not be disabled and enabled as after makeBox.
        r.isStatic = c.isStatic;
        world().flushCreated();
        frame();
        // The open ground is checked too: a shadow map that darkened everything would pass the
        // shaded check by itself.
        EXPECT_GT(pixel(open.x, open.y).r, 0.9f);
        EXPECT_NEAR(pixel(shaded.x, shaded.y).r, 0.2f, 0.05f) << "shadowed";
        // The next cover stands in the same place, so one left behind would cast the shadow for
        // it.
        world().destroyImmediate(o);
    }
}

// The shadow map holds only the casters whose shadow can fall in view, and only the part of the
// map under the view. A caster behind the camera still shades what the camera sees, one whose
// shadow falls behind is left out, and shadows reach the view's corners.
TEST_F(RenderPixels, ACasterBehindTheCameraShadowsTheGroundInView) {
    render().settings().ambientColor = Color::gray(0.2f);
    auto& sunObj = world().createObject("Sun");
    sunObj.setEulerAngles({45, 0, 0});  // down and away from the camera's back
    auto& sun = sunObj.addComponent<Light>();
    sun.type = LightType::Directional;
    sun.shadows = true;
    auto& cam = makeCamera({0, 3, 0}, {20, 0, 0});
    cam.farClipPlane = 100;
    // The ground casts no shadow, which leaves the pole as the one caster to be counted in
    // shadowDrawCalls below.
    world().createObject("Ground").addComponent<MeshRenderer>(
        meshes::plane({200, 200}), std::make_shared<Material>("ground", Color::white())).castShadows = false;
    auto white = std::make_shared<Material>("white", Color::white());
    // At 45 degrees a shadow runs as far forward as its caster is high. The ground at z = 5 is
    // shaded by the part of the pole 11 m up (5 + 6), below its top at 14 m.
    makeBox({0, 7, -6}, white, {1, 14, 1}, "Pole");       // its shadow runs forward to z = 8
    // One metre high at z = -30, so its shadow ends near z = -28.5, far behind the camera at z =
    // 0.
    makeBox({0, 0.5f, -30}, white, {1, 1, 1}, "Crate");  // its shadow stays far behind
    world().flushCreated();
    const Vec3 shaded = cam.worldToScreenPoint({0, 0, 5});
    const Vec3 open = cam.worldToScreenPoint({3, 0, 5});
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(render().qualityNames()[static_cast<size_t>(level)]);
        render().setQualityLevel(level);
        frame();
        // The sun meets flat ground at 45 degrees and gives cos 45, about 0.71 of its light, hence
        // a lower limit than under an overhead sun.
        EXPECT_GT(pixel(open.x, open.y).r, 0.6f);
        EXPECT_NEAR(pixel(shaded.x, shaded.y).r, 0.2f, 0.05f) << "in the pole's shadow";
        if (level > 0) {
            EXPECT_EQ(render().stats().shadowDrawCalls, 1) << "the crate is left out of the map";
        }
    }
}

TEST_F(RenderPixels, ShadowsReachTheCornersOfTheView) {
    auto& cam = sunOverWhiteGround();
    auto white = std::make_shared<Material>("white", Color::white());
    // Fractions of the view: the middle and a point near each corner, where a map fitted too
    // tightly to the view would run out first.
    const Vec2 spots[] = {{0.5f, 0.5f}, {0.1f, 0.12f}, {0.9f, 0.12f}, {0.1f, 0.88f}, {0.9f, 0.88f}};
    std::vector<Vec3> under;
    for (Vec2 v : spots) {
        const CameraRay ray = cam.viewportPointToRay(v);
        // Solves origin.y + t * direction.y = 0 for the ground at y = 0. It needs a ray that
        // points downwards, so a spot moved up to the horizon would break it. The middle ray has
        // direction.y = -0.71 and origin.y = 8, giving t = 11.3 and a hit at the world origin.
        const Vec3 ground = ray.point(-ray.origin.y / ray.direction.y);
        under.push_back(ground);
        // The spot lies inside the roof's front edge, seen beneath it: deeper where the view is
        // flatter, so that it stays a few pixels from the shadow's edge.
        const float bottom = 1.75f;
        // For a unit direction the root is its horizontal part, so root / -direction.y is the
        // ground covered per metre of descent. At 45 degrees that is 1, and half of 1.75 gives
        // 0.875 m. The flatter the view, the larger this grows, which offsets the foreshortening
        // on screen.
        const float inside = 0.5f * bottom * std::sqrt(1 - ray.direction.y * ray.direction.y) / -ray.direction.y;
        const float length = inside + 2;
        // Centres the box so that it runs from `inside` in front of the spot to 2 m behind it,
        // with its underside at `bottom`. For the middle spot the length is 2.875 and the centre
        // lies 0.5625 behind the spot, so the roof covers -0.875 to 2.
        makeBox(ground + Vec3{0, bottom + 0.25f, length / 2 - inside}, white, {3, 0.5f, length}, "Roof");
    }
    world().flushCreated();
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(render().qualityNames()[static_cast<size_t>(level)]);
        render().setQualityLevel(level);
        frame();
        for (size_t i = 0; i < under.size(); ++i) {
            const Vec3 at = cam.worldToScreenPoint(under[i]);
            EXPECT_NEAR(pixel(at.x, at.y).r, 0.2f, 0.05f) << "spot " << i;
        }
    }
}

// A level's shadow distance is how far from the camera shadows fall.
TEST_F(RenderPixels, ShadowsFallOnlyWithinTheLevelsShadowDistance) {
    render().settings().ambientColor = Color::gray(0.2f);
    auto& sunObj = world().createObject("Sun");
    sunObj.setEulerAngles({45, 0, 0});
    auto& sun = sunObj.addComponent<Light>();
    sun.type = LightType::Directional;
    sun.shadows = true;
    auto& cam = makeCamera({}, {90, 0, 0});  // straight down
    cam.farClipPlane = 200;
    world().createObject("Ground").addComponent<MeshRenderer>(
        meshes::plane({300, 300}), std::make_shared<Material>("ground", Color::white())).castShadows = false;
    // Between 5.75 and 6.25 m up and 3 m to each side, so under a 45 degree sun its shadow lies
    // from z = 2.75 to 9.25. From 25 m up the roof itself hides the ground only to about z = 4,
    // which leaves the spot at 6.25 in plain view.
    makeBox({0, 6, 0}, std::make_shared<Material>("roof", Color::white()), {6, 0.5f, 6}, "Roof");
    world().flushCreated();
    const Vec3 shadow{0, 0, 6.25f};  // the roof's shadow, clear of the roof seen from above
    struct Case {
        float height;
        int level;
        bool shaded;
    };
    // Low, Medium and High reach 35, 50 and 70 m.
    const Case cases[] = {{25, 0, true}, {25, 1, true}, {25, 2, true}, {42, 0, false}, {42, 1, true},
                          {42, 2, true}, {60, 1, false}, {60, 2, true}, {90, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " m at level " << c.level);
        cam.object().setPosition({0, c.height, 0});
        render().setQualityLevel(c.level);
        frame();
        frame();
        const Vec3 at = cam.worldToScreenPoint(shadow);
        const float r = pixel(at.x, at.y).r;
        if (c.shaded) {
            EXPECT_NEAR(r, 0.2f, 0.05f);
        } else {
            // Beyond the reach the ground must be sunlit, about 0.2 + 0.71, and not merely lighter
            // than the shadow.
            EXPECT_GT(r, 0.6f);
        }
    }
}

TEST_F(RenderPixels, PointLampLightsOnlyWhenEnabled) {
    render().settings().ambientColor = Color::black();
    auto& cam = makeCamera({0, 5, -5}, {45, 0, 0});
    auto& ground = world().createObject("Ground");
    ground.addComponent<MeshRenderer>(meshes::plane({20, 20}), std::make_shared<Material>("g", Color::white()));
    auto& lampObj = world().createObject("Lamp");
    lampObj.setPosition({0, 1, 0});
    auto& lamp = lampObj.addComponent<Light>();
    lamp.color = Color(1, 0.8f, 0.5f);
    // The lamp hangs 1 m over the near spot. The far one is sqrt(64 + 1), about 8.1 m away, and
    // lies outside this range.
    lamp.range = 5;
    world().flushCreated();
    Vec3 below = cam.worldToScreenPoint({0, 0, 0});
    Vec3 far = cam.worldToScreenPoint({0, 0, 8});
    frame();
    EXPECT_GT(pixel(below.x, below.y).r, 0.5f);
    EXPECT_TRUE(isBlack(pixel(far.x, far.y))) << "beyond the lamp's range";
    // The component is switched off while its object stays in the world, so the lamp has to be
    // dropped from the lights of the next frame.
    lamp.setEnabled(false);
    frame();
    EXPECT_TRUE(isBlack(pixel(below.x, below.y)));
}

// A lamp behind the camera still lights the ground in view when its reach comes into it; one
// whose reach stays out of view changes nothing.
TEST_F(RenderPixels, LampBehindTheCameraLightsWhatItReachesInView) {
    render().settings().ambientColor = Color::black();
    auto& cam = makeCamera({0, 3, 0}, {30, 0, 0});
    auto& ground = world().createObject("Ground");
    ground.addComponent<MeshRenderer>(meshes::plane({60, 60}), std::make_shared<Material>("g", Color::white()));
    auto& lampObj = world().createObject("Lamp");
    lampObj.setPosition({0, 1, -2});  // behind the camera
    auto& lamp = lampObj.addComponent<Light>();
    // The spot at z = 6 is about 8.1 m from the lamp, inside 12. At the 1.5 m set later the light
    // ends at z = -0.5, still behind the camera.
    lamp.range = 12;
    world().flushCreated();
    Vec3 near = cam.worldToScreenPoint({0, 0, 6});
    // Guards the reading below: the spot must be in front of the camera for its pixel to mean
    // anything.
    ASSERT_GT(near.z, 0);
    frame();
    EXPECT_GT(pixel(near.x, near.y).r, 0.1f) << "lit from behind the camera";
    lamp.range = 1.5f;  // now reaches nothing in view
    frame();
    EXPECT_TRUE(isBlack(pixel(near.x, near.y)));
}

TEST_F(RenderPixels, StaticBoxMovedLaterIsDrawnWhereItIsNow) {
    auto& cam = makeCamera({});
    auto& box = makeBox({-2, 0, 6}, unlit(Color::red()));
    box.isStatic = true;
    box.setEnabled(false);  // re-register as static
    box.setEnabled(true);
    frame();
    Vec3 before = cam.worldToScreenPoint({-2, 0, 6});
    EXPECT_TRUE(isRed(pixel(before.x, before.y)));
    // Shows that the box really went through static batching; drawn as a dynamic one, the move
    // below would prove nothing.
    EXPECT_EQ(render().stats().staticBatches, 1);
    // Moved without registering it again, so the merged geometry has to follow by itself. The old
    // place is checked as well, since a stale copy left there would otherwise go unseen.
    box.object().setPosition({2, 0, 6});
    frame();
    Vec3 after = cam.worldToScreenPoint({2, 0, 6});
    EXPECT_TRUE(isRed(pixel(after.x, after.y)));
    EXPECT_TRUE(isBlack(pixel(before.x, before.y)));
}

// Static surfaces that differ only in colour merge into one draw, each keeping its own colour,
// and a material changed later (a colour, a glow switched on at dusk) shows on the next frame.
TEST_F(RenderPixels, StaticSurfacesOfManyColoursShareADrawAndFollowTheirMaterials) {
    auto& cam = makeCamera({});
    auto red = unlit(Color::red());
    auto green = unlit(Color::green());
    auto blue = unlit(Color::blue());
    // All on one side of x = 0, inside one cell of the merging.
    MeshRenderer* boxes[] = {&makeBox({0.5f, 0, 8}, red), &makeBox({2, 0, 8}, green), &makeBox({3.5f, 0, 8}, blue)};
    for (MeshRenderer* b : boxes) {
        b->isStatic = true;
        b->setEnabled(false);  // re-register as static
        b->setEnabled(true);
    }
    frame();
    auto at = [&](float x) {
        Vec3 p = cam.worldToScreenPoint({x, 0, 8});
        return pixel(p.x, p.y);
    };
    // Three materials in one draw mean the colour cannot be set per draw; the three readings show
    // that each box still gets its own.
    EXPECT_EQ(render().stats().staticBatches, 1);
    EXPECT_TRUE(isRed(at(0.5f)));
    EXPECT_GT(at(2).g, 0.8f);
    EXPECT_LT(at(2).r, 0.2f);
    EXPECT_GT(at(3.5f).b, 0.8f);
    EXPECT_LT(at(3.5f).g, 0.2f);

    // Nothing is touched but the material: no renderer is registered again and none is moved, so
    // the merged draw has to notice the change itself.
    green->setColor(Color::red());
    frame();
    EXPECT_TRUE(isRed(at(2))) << "the changed material";
    EXPECT_GT(at(3.5f).b, 0.8f) << "the others as they were";
}

// A town merged into one static mesh is still sent only in the parts the camera sees, in the
// same single draw, and whatever turns into view is drawn on that frame.
TEST_F(RenderPixels, OneStaticMeshSpanningTheGroundIsSentOnlyWhereSeen) {
    auto& cam = makeCamera({});
    auto town = std::make_shared<Mesh>();
    const Vec3 spots[] = {{0, 0, 40}, {40, 0, 0}, {0, 0, -40}, {-40, 0, 0}};  // north, east, south, west
    // Each box is baked into the one mesh at its own spot, so the renderer sees a single object
    // around the origin and cannot leave out a box by culling objects.
    for (Vec3 at : spots) town->append(*meshes::box({4, 4, 4}), Mat4::trs(at, Quat::identity(), {1, 1, 1}));
    // Called after the last append and before the mesh goes to a renderer.
    town->finish();
    auto& o = world().createObject("Town");
    auto& r = o.addComponent<MeshRenderer>(town, unlit(Color::red()));
    r.isStatic = true;
    world().flushCreated();
    // Four equal boxes, so one in view is a quarter of this. The limit of half leaves room for one
    // neighbour to be sent along.
    const int all = static_cast<int>(town->triangleCount());

    struct Case {
        const char* name;
        float yaw;
    };
    // Round and back: a view that comes back must not be drawn from a stale choice.
    for (Case c : {Case{"north", 0}, Case{"east", 90}, Case{"south", 180}, Case{"west", 270}, Case{"north again", 0}}) {
        SCOPED_TRACE(c.name);
        cam.object().setEulerAngles({0, c.yaw, 0});
        frame();
        // Forward times 40 is the centre of the box being faced: yaw 90 gives (40, 0, 0), the one
        // in the east.
        const Vec3 ahead = cam.object().forward() * 40.0f;
        Vec3 p = cam.worldToScreenPoint(ahead);
        EXPECT_TRUE(isRed(pixel(p.x, p.y))) << "the box ahead";
        EXPECT_EQ(render().stats().staticBatches, 1);
        EXPECT_LE(render().stats().triangles, all / 2) << "the boxes behind and beside are not sent";
    }
    // From far off all four are in view: the whole mesh goes in its one draw.
    cam.object().setPosition({0, 90, 0});
    cam.object().setEulerAngles({90, 0, 0});
    frame();
    for (Vec3 at : spots) {
        Vec3 p = cam.worldToScreenPoint(at);
        EXPECT_TRUE(isRed(pixel(p.x, p.y)));
    }
    // Guards the other direction: a selection left over from a view of one box would send too few
    // triangles here.
    EXPECT_GE(render().stats().triangles, all);
}

TEST_F(RenderPixels, CullingMaskHidesOtherLayers) {
    auto& cam = makeCamera({});
    auto& box = makeBox({0, 0, 5}, unlit(Color::red()));
    box.object().setLayer(8);
    Vec3 p = cam.worldToScreenPoint({0, 0, 5});
    // Every bit set but the one for layer 8, the layer the box was just moved to.
    cam.cullingMask = ~Layers::bit(8);
    frame();
    EXPECT_TRUE(isBlack(pixel(p.x, p.y)));
    cam.cullingMask = kAllLayers;
    frame();
    EXPECT_TRUE(isRed(pixel(p.x, p.y)));
}

TEST_F(RenderPixels, TransparentSurfaceBlendsOverWhatIsBehind) {
    auto& cam = makeCamera({});
    // Larger than the glass and behind it, so the pixel blends red over blue and not over the
    // black background.
    makeBox({0, 0, 8}, unlit(Color::blue()), {3, 3, 0.2f});
    // With alpha 0.5 the result is half the glass and half what lies behind: red 0.5 * 1 and blue
    // 0.5 * 1. Drawn in the wrong order, or without blending, the two would not come out equal.
    auto glass = unlit(Color(1, 0, 0, 0.5f));
    glass->setBlendMode(BlendMode::Transparent);
    makeBox({0, 0, 5}, glass, {1, 1, 0.1f});
    frame();
    Vec3 p = cam.worldToScreenPoint({0, 0, 5});
    Color c = pixel(p.x, p.y);
    EXPECT_NEAR(c.r, 0.5f, 0.05f);
    EXPECT_NEAR(c.b, 0.5f, 0.05f);
}

TEST_F(RenderPixels, ParticlesAndSpritesAreDrawn) {
    auto& cam = makeCamera({});
    auto& so = world().createObject("Sprite");
    so.setPosition({-1.5f, 0, 5});
    auto& sprite = so.addComponent<SpriteRenderer>();
    sprite.color = Color::green();
    auto& eo = world().createObject("Sparks");
    eo.setPosition({1.5f, 0, 5});
    auto& fx = eo.addComponent<ParticleEffect>();
    // No particles appear on their own, so the one emitted below is the only one, and with zero
    // speed it stays at the emitter where the pixel is read.
    fx.rateOverTime = 0;
    fx.startSpeed = 0;
    fx.startSize = 1.0f;
    fx.startColor = Color::red();
    // Start and end colour differ on purpose. After one frame of a 10 s life the particle must
    // still be red; white would mean that its age or the order of the colours is wrong.
    fx.endColor = Color::white();
    fx.texture = textures::white();
    fx.startLifetime = 10;
    world().flushCreated();
    fx.emit(1);
    frame();
    Vec3 s = cam.worldToScreenPoint(so.position());
    Vec3 e = cam.worldToScreenPoint(eo.position());
    EXPECT_GT(pixel(s.x, s.y).g, 0.9f);
    EXPECT_TRUE(isRed(pixel(e.x, e.y)));
}

// Effects of one picture and blend that follow one another in drawing order draw in one call,
// each where it belongs; a surface of another kind between them keeps its place in the order.
TEST_F(RenderPixels, NeighbouringEffectsOfOnePictureDrawTogether) {
    auto& cam = makeCamera({});
    const Color colors[] = {Color::red(), Color::green(), Color::blue()};
    SceneObject* sprites[3];
    for (int i = 0; i < 3; ++i) {
        auto& o = world().createObject("Mark");
        // The depths 5, 5.01 and 5.02 give a definite drawing order and leave a gap in which the
        // glass can be placed later.
        o.setPosition({-1.5f + 1.5f * float(i), 0, 5 + 0.01f * float(i)});
        auto& sprite = o.addComponent<SpriteRenderer>();
        sprite.color = colors[i];
        sprites[i] = &o;
    }
    world().flushCreated();
    frame();
    // Kept as a baseline, so the check after the glass counts added draws and does not depend on
    // what else the frame draws.
    const int together = render().stats().sceneDrawCalls;
    auto at = [&](int i) {
        Vec3 p = cam.worldToScreenPoint(sprites[i]->position());
        return pixel(p.x, p.y);
    };
    EXPECT_TRUE(isRed(at(0)));
    EXPECT_GT(at(1).g, 0.9f);
    EXPECT_GT(at(2).b, 0.9f);

    // Glass between the first mark and the other two in depth: they can no longer be one draw.
    auto glass = unlit(Color(1, 1, 1, 0.3f));
    glass->setBlendMode(BlendMode::Transparent);
    // At z = 5.005 and 0.001 thick it fits between the first mark at 5 and the second at 5.01. It
    // sits 1.5 m higher so as not to tint the pixels that are read.
    makeBox({0, 1.5f, 5.005f}, glass, {0.3f, 0.3f, 0.001f});
    world().flushCreated();
    frame();
    EXPECT_EQ(render().stats().sceneDrawCalls, together + 2) << "the glass, and the marks split in two";
    EXPECT_TRUE(isRed(at(0)));
    EXPECT_GT(at(2).b, 0.9f);
}

// Submits its list every frame, as the user interface does.
class OverlayDrawer : public Component {
public:
    ScreenDrawList list;
    ScreenPicture picture;
    bool drawPicture = false;
    // Disabling the component stops the updates and with them the submissions. That is how a test
    // takes its overlay off the screen while the list keeps its quads.
    void update() override {
        world().overlays().submit(&list);
        if (drawPicture) world().service<RenderService>()->drawScreenPicture(picture);
    }
};

TEST_F(RenderPixels, ScreenDrawListQuadAppearsAtItsPixels) {
    makeCamera({});
    auto& drawer = world().createObject("UI").addComponent<OverlayDrawer>();
    world().flushCreated();
    // Counted in pixels from the bottom left, so the quad covers x from 10 to 30 and y from 5 to
    // 15. Pixel (10, 5) has its centre at (10.5, 5.5) and belongs to it.
    const Vec2 corners[4] = {{10, 5}, {30, 5}, {30, 15}, {10, 15}};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Without a texture the quad is filled with the plain colour.
    drawer.list.addQuad(nullptr, corners, uvs, Color::green());
    frame();
    EXPECT_GT(pixel(20, 10).g, 0.9f);
    EXPECT_GT(pixel(10, 5).g, 0.9f) << "bottom-left corner pixel is inside";
    EXPECT_TRUE(isBlack(pixel(20, 17))) << "above the quad";
    EXPECT_TRUE(isBlack(pixel(8, 10))) << "left of the quad";
    EXPECT_TRUE(isBlack(pixel(20, kHeight - 10))) << "origin is bottom-left, not top-left";
    EXPECT_EQ(render().stats().overlayDrawCalls, 1);

    // Not submitted the next frame: gone.
    drawer.setEnabled(false);
    frame();
    EXPECT_TRUE(isBlack(pixel(20, 10)));
}

TEST_F(RenderPixels, ScreenPictureIsRotatedAboutItsCentre) {
    makeCamera({});
    auto& drawer = world().createObject("Arrow").addComponent<OverlayDrawer>();
    world().flushCreated();
    drawer.drawPicture = true;
    // 60 by 10 about (80, 60): unturned it covers x from 50 to 110 and y from 55 to 65, so (100,
    // 60) is inside. A quarter turn makes that x from 75 to 85 and y from 30 to 90, so (80, 80) is
    // inside instead. The bar is symmetric, so the direction of the turn is left to the top-left
    // picture test.
    drawer.picture = {nullptr, {80, 60}, {60, 10}, 0, Color::red()};
    frame();
    EXPECT_TRUE(isRed(pixel(100, 60)));
    EXPECT_TRUE(isBlack(pixel(80, 80)));
    drawer.picture.rotationDegrees = 90;
    frame();
    EXPECT_TRUE(isBlack(pixel(100, 60)));
    EXPECT_TRUE(isRed(pixel(80, 80)));
    // Pictures last one frame: the next frame without a call draws none.
    drawer.drawPicture = false;
    frame();
    EXPECT_TRUE(isBlack(pixel(80, 80)));
}

TEST_F(RenderPixels, LowQualityStillPutsTheBoxInPlace) {
    render().setQualityLevel(0);
    // Unless the lowest level really draws at a reduced size, the checks below would say nothing
    // about scaling up.
    ASSERT_LT(render().quality().resolutionScale, 1.0f);
    auto& cam = makeCamera({});
    makeBox({1, 0.5f, 6}, unlit(Color::red()), {0.6f, 0.6f, 0.6f});
    frame();
    Image img = render().captureFrame();
    EXPECT_EQ(img.width, kWidth) << "the frame keeps the window's size";
    Vec3 expected = cam.worldToScreenPoint({1, 0.5f, 6});
    Vec2 seen = centroid(img, isRed);
    EXPECT_NEAR(seen.x, expected.x, 2.0f);
    EXPECT_NEAR(seen.y, expected.y, 2.0f);
}

// A frame that ends in a full-screen pass goes straight to the window; one kept for a capture
// goes through a target of its own. Both must show the same picture, overlays included.
TEST_F(RenderPixels, AKeptFrameShowsWhatAFrameDrawnStraightToTheWindowShows) {
    auto& cam = makeCamera({});
    cam.backgroundColor = Color::blue();
    makeBox({1, 0.5f, 6}, unlit(Color::red()), {0.8f, 0.8f, 0.8f});
    auto& drawer = world().createObject("UI").addComponent<OverlayDrawer>();
    world().flushCreated();
    const Vec2 corners[4] = {{0, 0}, {40, 0}, {40, 10}, {0, 10}};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    drawer.list.addQuad(nullptr, corners, uvs, Color::green());
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(render().qualityLevels()[static_cast<size_t>(level)].name);
        render().setQualityLevel(level);
        frame();
        Image straight = render().captureFrame();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);  // wipe what the straight frame left in the window
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Applies to one frame, so it has to come right before the frame() it is meant for; the
        // frame after that is drawn straight again.
        render().keepNextFrame();
        frame();
        Image kept = render().captureFrame();
        // What the window itself shows of the kept frame.
        uint8_t shown[4] = {};
        // Reads the window itself and not what captureFrame returns. The window was wiped to black
        // just before, so green at the overlay's middle can only have come from the kept frame.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(20, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, shown);
        EXPECT_GT(shown[1], 230) << "the kept frame is shown in the window too";
        frame();  // and back to straight
        Image again = render().captureFrame();
        ASSERT_EQ(straight.width, kWidth);
        ASSERT_EQ(kept.width, kWidth);
        ASSERT_EQ(again.width, kWidth);
        int redStraight = 0, redKept = 0;
        centroid(straight, isRed, &redStraight);
        centroid(kept, isRed, &redKept);
        // Makes sure the box is in the picture at all, as two empty frames would agree as well.
        EXPECT_GT(redStraight, 50);
        EXPECT_EQ(redKept, redStraight);
        EXPECT_GT(kept.pixel(20, 5).g, 0.9f) << "the overlay is on the kept frame";
        EXPECT_GT(straight.pixel(20, 5).g, 0.9f);
        EXPECT_GT(kept.pixel(150, 110).b, 0.5f);
        // The kept frame takes another pass on its way, so each byte may differ by 2 of 255, while
        // two frames drawn the same way must agree exactly. ASSERT stops at the first difference
        // instead of reporting thousands.
        for (size_t i = 0; i < straight.rgba.size(); ++i) {
            ASSERT_NEAR(straight.rgba[i], kept.rgba[i], 2) << "byte " << i;
            ASSERT_EQ(straight.rgba[i], again.rgba[i]) << "byte " << i;
        }
    }
}

TEST_F(RenderPixels, ScreenshotIsWrittenAsPngTopRowFirst) {
    makeCamera({}).backgroundColor = Color::blue();
    auto& drawer = world().createObject("UI").addComponent<OverlayDrawer>();
    world().flushCreated();
    const Vec2 corners[4] = {{0, 0}, {kWidth, 0}, {kWidth, 10}, {0, 10}};
    const Vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    drawer.list.addQuad(nullptr, corners, uvs, Color::red());  // a red band along the bottom
    frame();
    // The process id keeps runs side by side apart. The folder is not created here, so saving the
    // picture has to do that.
    auto dir = std::filesystem::temp_directory_path() / ("kr_render_shot_" + std::to_string(::getpid()));
    auto path = RenderService::screenshotPath(dir);
    EXPECT_EQ(path.parent_path(), dir);
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(screenshot-\d{8}-\d{6}\.png)")))
        << path.filename();
    ASSERT_TRUE(render().saveScreenshot(path));
    // Asked again after the save and most likely within the same second, when a name made from the
    // time alone would repeat.
    EXPECT_NE(RenderService::screenshotPath(dir), path) << "a second picture never overwrites the first";
    int w = 0, h = 0, n = 0;
    // The final 4 asks for four channels whatever the file holds, and at() below steps 4 bytes per
    // pixel to match.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // Rows come top first, so row 2 is near the top of the screen and h - 2 near the bottom, the
    // reverse of pixel(). Bytes 0 and 2 of a pixel are red and blue.
    auto at = [&](int x, int y) { return data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4; };
    EXPECT_GT(at(5, h - 2)[0], 240);  // last PNG row is the bottom of the screen
    EXPECT_GT(at(5, 2)[2], 240);
    stbi_image_free(data);
    std::filesystem::remove_all(dir);
}

TEST_F(RenderPixels, BatchingKeepsManyObjectsToFewDrawCalls) {
    makeCamera({0, 30, -60}, {25, 0, 0});
    auto wall = std::make_shared<Material>("wall", Color(0.8f, 0.7f, 0.6f));
    auto roof = std::make_shared<Material>("roof", Color(0.6f, 0.2f, 0.1f));
    auto carPaint = std::make_shared<Material>("car", Color::blue());
    auto boxMesh = meshes::box();
    auto coneMesh = meshes::cone();
    int n = 0;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j, ++n) {
            auto& o = world().createObject("House");
            o.setPosition({static_cast<float>(i) * 6 - 60, 0, static_cast<float>(j) * 6 - 30});
            // Two meshes and two materials in changing combinations, so merging cannot rely on
            // neighbours being alike.
            auto& r = o.addComponent<MeshRenderer>(n % 2 ? boxMesh : coneMesh, n % 3 ? wall : roof);
            r.isStatic = true;
        }
    }
    for (int i = 0; i < 100; ++i) {
        auto& o = world().createObject("Car");
        o.setPosition({static_cast<float>(i % 10) * 4 - 20, 0.5f, static_cast<float>(i / 10) * 4 - 20});
        auto& r = o.addComponent<MeshRenderer>(boxMesh, carPaint);
        if (i % 2) r.material()->setColor(Color::red());  // own copies still share one instanced draw
    }
    world().flushCreated();
    frame();
    const RenderStats& s = render().stats();
    EXPECT_LT(s.drawCalls, 20);
    // An exact count: each car is in view and drawn as an instance, whether it uses the common
    // paint or its own copy.
    EXPECT_EQ(s.instances, 100);
    EXPECT_LE(s.instancedBatches, 1);
    EXPECT_GT(s.staticBatches, 0);
}

TEST_F(RenderPixels, TopLeftPictureTurnsClockwiseAboutItsPivot) {
    makeCamera({});
    // An arrow-sized bar right of the pivot (GUI coordinates: y down), turned 90 degrees
    // clockwise: on screen it now hangs below the pivot.
    const Vec2 pivot{80, 40};  // 40 from the top = 80 from the bottom
    // The name `pivot` inside update() means the member and not the constant of the test, which is
    // why the value is copied over below.
    struct Probe : Component {
        Vec2 pivot;
        float degrees = 0;
        void update() override {
            // In coordinates from the top the bar covers x from 80 to 110 and y from 35 to 45,
            // which is 75 to 85 from the bottom. Turned clockwise it covers x from 75 to 85 and
            // runs from 80 down to 50, so (80, 60) is inside; turned the other way it would lie
            // above the pivot.
            world().service<RenderService>()->drawScreenPictureTopLeft(nullptr, {pivot.x, pivot.y - 5, 30, 10},
                                                                        degrees, pivot, Color::red());
        }
    };
    auto& probe = world().createObject("Probe").addComponent<Probe>();
    probe.pivot = pivot;
    world().flushCreated();
    frame();
    EXPECT_TRUE(isRed(pixel(100, 80))) << "unturned: right of the pivot";
    probe.degrees = 90;
    frame();
    EXPECT_TRUE(isBlack(pixel(100, 80)));
    EXPECT_TRUE(isRed(pixel(80, 60))) << "turned clockwise: below the pivot on screen";
}

TEST_F(RenderPixels, DisplayFollowsTheWindow) {
    // Cleared first, so the values checked below must have been filled in by the frame.
    world().display() = Display{};
    frame();
    EXPECT_TRUE(world().display().hasWindow);
    EXPECT_EQ(world().display().width, kWidth);
    EXPECT_EQ(world().display().height, kHeight);
    // Exactly one frame has run, even though the world holds no camera.
    EXPECT_EQ(world().time().renderedFrameCount, 1);
    EXPECT_EQ(render().stats().framesDrawn, 1);
}

TEST_F(RenderPixels, FrameLoopRunsFramesAndWritesTheExitScreenshot) {
    makeCamera({}).backgroundColor = Color::green();
    auto path = std::filesystem::temp_directory_path() / ("kr_loop_" + std::to_string(::getpid()) + ".png");
    int events = 0;
    int code = runFrameLoop(world(), window_, {.frames = 3, .screenshotOnExit = path, .onEvent = [&](const SDL_Event&) { ++events; }});
    EXPECT_EQ(code, 0);
    // No frame() is called before the loop here, so the world's count equals the frames asked for.
    EXPECT_EQ(world().time().frameCount, 3);
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

// The keys desktop players expect: F12 keeps a picture in the data folder and says where,
// F11 goes fullscreen and comes back to the window it was.
TEST_F(RenderPixels, F12WritesAScreenshotIntoTheDataFolderAndF11TogglesFullscreen) {
    makeCamera({}).backgroundColor = Color::green();
    auto dir = std::filesystem::temp_directory_path() / ("kr_keys_" + std::to_string(::getpid()));
    // A folder left by an earlier run would spoil the exact count of files below.
    std::filesystem::remove_all(dir);
    // Queues a key down and a key up before the loop starts, which then finds them as if typed.
    // SDL copies a pushed event, so the same variable can serve for both.
    auto press = [](SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    // Emptied first so that the message found below comes from this run.
    Log::clearHistory();
    press(SDLK_F12);
    EXPECT_EQ(runFrameLoop(world(), window_, {.frames = 2, .dataDir = dir}), 0);
    std::vector<std::filesystem::path> shots;
    // Iterating throws if the folder is missing, so this also depends on the loop having created
    // it.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(std::regex_match(shots[0].filename().string(), std::regex(R"(screenshot-\d{8}-\d{6}\.png)")));
    EXPECT_TRUE(Log::contains("Screenshot written to " + shots[0].string())) << "the log tells where it went";
    // Removed here so that the last check can tell whether F11 makes the folder again.
    std::filesystem::remove_all(dir);

    // Remembered before going fullscreen, as the second F11 has to bring back this very size.
    const int w = window_->width(), h = window_->height();
    press(SDLK_F11);
    runFrameLoop(world(), window_, {.frames = 2, .dataDir = dir});
    // Leaves the test at this point, so the return to a window is checked only where fullscreen
    // was reached.
    if (!window_->fullscreen()) GTEST_SKIP() << "this video driver has no fullscreen";
    press(SDLK_F11);
    runFrameLoop(world(), window_, {.frames = 2, .dataDir = dir});
    EXPECT_FALSE(window_->fullscreen());
    EXPECT_EQ(window_->width(), w);
    EXPECT_EQ(window_->height(), h);
    EXPECT_FALSE(std::filesystem::exists(dir)) << "F11 takes no picture";
}

}  // namespace
}  // namespace engine::test
