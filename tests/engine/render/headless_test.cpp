// Everything a game reads from the renderer without a window: projection maths, particles,
// trails, materials, meshes, quality levels.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/frame_loop.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

// Exercises the renderer through objects in a World, with no window behind it. The fixture gives
// its tests a World holding a RenderService; a test adds components, calls flushCreated so the
// world takes them up, drives time with step or run, then reads state back through getters.
// Material, mesh and icon tests need no world and stand outside the fixture. Log history is shared
// by the whole process, so tests clear it before they look for a warning.
void expectNear(Vec3 a, Vec3 b, float tol, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class RenderHeadless : public ::testing::Test {
protected:
    // The world holds the service and the fixture only borrows this pointer, so it must not be
    // deleted or used beyond the world's life.
    RenderHeadless() { render = &world.addService<RenderService>(); }
    // Position, rotation and tag are set before flushCreated, so the camera is fully described
    // when the world takes it up. The returned reference dies with the object.
    Camera& camera(Vec3 pos, Vec3 euler, const char* tag = "Untagged") {
        auto& o = world.createObject("Cam");
        o.setPosition(pos);
        o.setEulerAngles(euler);
        o.setTag(tag);
        auto& c = o.addComponent<Camera>();
        world.flushCreated();
        return c;
    }
    World world;
    RenderService* render;
};

// Takes a world point to viewport and screen space and back, then sends a ray through the
// resulting pixel. The cases vary one thing at a time: position and angle, roll, a partial
// viewport, and the orthographic projection.
TEST_F(RenderHeadless, ProjectionRoundTripsAndRaysPassThroughThePoint) {
    world.display().width = 1920;
    world.display().height = 1080;
    struct Case {
        const char* name;
        bool ortho;
        ViewportRect rect;
        Vec3 pos, euler, point;
    };
    const Case cases[] = {
        {"ahead", false, {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 10}},
        {"off axis", false, {}, {1, 2, 3}, {10, 40, 0}, {5, 1, 12}},
        {"rolled", false, {}, {0, 0, 0}, {0, 0, 30}, {2, -1, 8}},
        {"corner viewport", false, {0.75f, 0.0f, 0.25f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {-1, 1, 6}},
        {"orthographic", true, {}, {0, 30, 0}, {90, 0, 0}, {4, 0, -7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& cam = camera(c.pos, c.euler);
        cam.orthographic = c.ortho;
        cam.orthographicSize = 20;
        cam.rect = c.rect;
        Vec3 v = cam.worldToViewportPoint(c.point);
        Vec3 s = cam.worldToScreenPoint(c.point);
        // Viewport coordinates are fractions of the camera's own rectangle, screen coordinates are
        // pixels of the whole display. For the corner viewport x is 1440 + v.x * 480 and y is v.y
        // * 540, so its middle lies at pixel (1680, 270).
        EXPECT_NEAR(s.x, c.rect.x * 1920 + v.x * 1920 * c.rect.width, 0.01f);
        EXPECT_NEAR(s.y, c.rect.y * 1080 + v.y * 1080 * c.rect.height, 0.01f);
        // Depth is measured along the forward axis, not as the straight distance. The rolled case
        // shows the difference: the point (2, -1, 8) has depth 8, though it is about 8.3 from the
        // camera.
        EXPECT_NEAR(v.z, Vec3::dot(c.point - c.pos, cam.object().forward()), 1e-3f);
        expectNear(cam.viewportToWorldPoint(v), c.point, 1e-3f, "viewport back to world");
        expectNear(cam.screenToWorldPoint(s), c.point, 1e-3f, "screen back to world");
        CameraRay ray = cam.screenPointToRay({s.x, s.y});
        Vec3 toPoint = c.point - ray.origin;
        // Projecting onto the ray gives the nearest point on it, so the check holds wherever the
        // ray starts. The dot product is a distance only for a unit direction, which is why the
        // length is checked too.
        float along = Vec3::dot(toPoint, ray.direction);
        expectNear(ray.point(along), c.point, 1e-3f, "ray misses the point");
        EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
        // Removed at once, so that the next case starts without this camera; cam must not be used
        // after this.
        world.destroyImmediate(cam.object());
    }
}

// Perspective divides by depth, and a negative depth flips the sign: 3 / 10 becomes 3 / -10.
// Callers placing markers on screen therefore have to look at z before they trust x and y.
TEST_F(RenderHeadless, PointsBehindTheCameraHaveNegativeDepthAndMirror) {
    auto& cam = camera({}, {});
    Vec3 front = cam.worldToViewportPoint({3, 2, 10});
    Vec3 behind = cam.worldToViewportPoint({3, 2, -10});
    EXPECT_GT(front.z, 0);
    EXPECT_LT(behind.z, 0);
    EXPECT_GT(front.x, 0.5f);
    EXPECT_LT(behind.x, 0.5f) << "projected through the eye, a point behind lands on the other side";
    // A point on the view axis stays in the middle at whatever depth, which fixes 0.5 as the
    // centre the two sides are compared with.
    EXPECT_NEAR(cam.worldToViewportPoint({0, 0, 5}).x, 0.5f, 1e-6f);
}

// The display is square, so the aspect ratio is 1 and the same numbers hold across and up.
TEST_F(RenderHeadless, FieldOfViewAndOrthographicSizeSetTheScale) {
    world.display().width = 1000;
    world.display().height = 1000;
    auto& cam = camera({}, {});
    cam.fieldOfView = 90;  // tan(45) = 1: a point at height z sits on the top edge
    EXPECT_NEAR(cam.worldToViewportPoint({0, 5, 5}).y, 1.0f, 1e-5f);
    cam.orthographic = true;
    // The orthographic size is half the visible height: with 4, y = 4 is the top edge and x = -4
    // the left one. The depths 50 and 1 play no part in it.
    cam.orthographicSize = 4;
    EXPECT_NEAR(cam.worldToViewportPoint({0, 4, 50}).y, 1.0f, 1e-5f);
    EXPECT_NEAR(cam.worldToViewportPoint({-4, 0, 1}).x, 0.0f, 1e-5f);
    EXPECT_EQ(cam.pixelWidth(), 1000);
    // The pixel width follows the viewport rectangle: 0.2 of 1000 is 200.
    cam.rect = {0, 0, 0.2f, 0.2f};
    EXPECT_EQ(cam.pixelWidth(), 200);
}

TEST_F(RenderHeadless, MainCameraIsTheTaggedOneElseTheFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto& first = camera({}, {});
    auto& tagged = camera({}, {}, "MainCamera");
    EXPECT_EQ(Camera::main(), &tagged);
    // The tag alone is not enough: a disabled camera is passed over, and so is one on an inactive
    // object further down.
    tagged.setEnabled(false);
    EXPECT_EQ(Camera::main(), &first);
    tagged.object().setActive(true);
    tagged.setEnabled(true);
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.object().setActive(false);
    EXPECT_EQ(Camera::main(), &first);
    // The tagged camera's object is inactive here, so two cameras remain. low was created last yet
    // comes first, which shows the list runs by rising depth and not by creation.
    first.depth = 5;
    auto& low = camera({}, {});
    low.depth = -1;
    auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &low);
}

// The fixture's own world is alive as well but holds no camera, so main() has to find the one in a
// world that has no RenderService.
TEST_F(RenderHeadless, CamerasWorkWithoutTheRenderer) {
    World bare;
    auto& o = bare.createObject("Cam");
    o.setTag("MainCamera");
    auto& c = o.addComponent<Camera>();
    bare.flushCreated();
    EXPECT_EQ(Camera::main(), &c);
    EXPECT_NEAR(c.worldToViewportPoint({0, 0, 3}).x, 0.5f, 1e-6f);
}

// Builds an effect that does nothing by itself: no automatic start, one cycle of 1 s, no
// continuous emission. Tests switch on just what they measure. The fields are set before
// flushCreated, so playOnAwake is already off when the effect wakes.
ParticleEffect& makeEffect(World& w) {
    auto& e = w.createObject("Fx").addComponent<ParticleEffect>();
    e.playOnAwake = false;
    e.looping = false;
    e.rateOverTime = 0;
    e.startLifetime = 1;
    e.duration = 1;
    w.flushCreated();
    return e;
}

TEST_F(RenderHeadless, BurstParticlesEmitAndDieOnGameTime) {
    auto& fx = makeEffect(world);
    fx.burstCount = 10;
    fx.play();
    const float dt = 0.125f;  // exact in binary, so cycle ends fall on a frame
    world.step(dt);
    EXPECT_EQ(fx.particleCount(), 10);
    EXPECT_TRUE(fx.isPlaying());
    // Frames still run at time scale 0, but their game time is zero. The age stays exactly 0
    // because particles born in a step are not aged by that same step.
    world.time().timeScale = 0;
    world.run(30, dt);
    EXPECT_EQ(fx.particleCount(), 10) << "no game time passes while paused";
    EXPECT_EQ(fx.particles()[0].age, 0.0f);
    world.time().timeScale = 1;
    // With the first step this makes 7 * 0.125 = 0.875 s, one frame short of the cycle's end. The
    // particles were born at age 0 in the first step, so they run one frame behind the cycle and
    // reach their own 1 s a frame later.
    world.run(6, dt);
    EXPECT_TRUE(fx.isPlaying());
    world.run(1, dt);  // the 1 s cycle is over
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(fx.particleCount(), 10) << "particles outlive the cycle that made them";
    EXPECT_TRUE(fx.isAlive());
    world.run(1, dt);  // 1 s old
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isAlive());
}

TEST_F(RenderHeadless, QualityThinsEmissionButNotExplicitEmits) {
    struct Case {
        int level;
        int burst;  // of 10
    };
    for (Case c : {Case{0, 4}, Case{1, 7}, Case{2, 10}}) {
        SCOPED_TRACE(c.level);
        render->setQualityLevel(c.level);
        auto& fx = makeEffect(world);
        fx.burstCount = 10;
        fx.rateOverTime = 20;
        // Lifetime and duration far exceed the second that is simulated, so no particle dies and
        // the count equals what was emitted.
        fx.startLifetime = 100;
        fx.duration = 100;
        fx.play();
        // A step of zero length fires the burst while the continuous rate adds nothing, so the
        // burst can be counted alone.
        world.step(0.0f);
        EXPECT_EQ(fx.particleCount(), c.burst);
        world.run(10, 0.1f);  // one second of continuous emission
        float density = render->quality().particleDensity;
        // A rate of 20 over one second gives 20 * density particles. The tolerance of about one
        // allows for a fraction not yet grown into a whole particle.
        EXPECT_NEAR(fx.particleCount() - c.burst, 20 * density, 1.01f);
        // stop(true) also clears the living particles; otherwise the count after emit(5) would
        // include them. The full 5 appear at every level, even on a stopped effect.
        fx.stop(true);
        fx.emit(5);
        EXPECT_EQ(fx.particleCount(), 5);
        world.destroyImmediate(fx.object());
    }
}

TEST_F(RenderHeadless, LoopingEffectKeepsEmittingUntilStopped) {
    auto& fx = makeEffect(world);
    fx.looping = true;
    fx.burstCount = 3;
    fx.duration = 0.5f;
    fx.startLifetime = 0.3f;
    fx.play();
    const float dt = 0.125f;
    // The burst is born at age 0 in step 1 and is 0.375 s old at step 4, past its 0.3 s lifetime.
    // Those four steps also fill the 0.5 s cycle.
    world.run(4, dt);  // the first burst has died, the cycle starts again
    EXPECT_EQ(fx.particleCount(), 0);
    world.run(2, dt);
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_EQ(fx.particleCount(), 3) << "second cycle's burst";
    fx.stop();
    EXPECT_FALSE(fx.isPlaying());
    // Eight steps last 1 s, two whole cycles, so a loop still running would have fired again.
    world.run(8, dt);
    EXPECT_EQ(fx.particleCount(), 0) << "no new bursts after stop";
}

TEST_F(RenderHeadless, ParticlesFallWithGravityInWorldSpace) {
    auto& fx = makeEffect(world);
    fx.space = SimulationSpace::World;
    fx.startSpeed = 0;
    fx.gravity = 1;
    fx.startLifetime = 10;
    fx.object().setPosition({5, 10, 0});
    fx.emit(1);
    world.run(10, 0.1f);
    fx.object().setPosition({-50, 0, 0});  // moving the emitter leaves world particles behind
    // A zero step lets the effect see the moved emitter without letting the particle fall any
    // further.
    world.step(0.0f);
    ASSERT_EQ(fx.particleCount(), 1);
    Vec3 p = fx.particles()[0].position;
    EXPECT_NEAR(p.x, 5, 1e-4f);
    // The exact fall after 1 s is 4.905. Ten steps of 0.1 s give about 4.41 or 5.40, depending on
    // whether position or velocity is updated first; the tolerance of 0.6 covers both.
    EXPECT_NEAR(p.y, 10 - 0.5f * 9.81f, 0.6f);  // explicit Euler over 10 steps
}

TEST_F(RenderHeadless, DestroyWhenFinishedRemovesTheObject) {
    auto& fx = makeEffect(world);
    fx.destroyWhenFinished = true;
    fx.burstCount = 2;
    fx.startLifetime = 0.2f;
    fx.duration = 0.1f;
    // Taken before the run, because fx itself may not be touched once its object is gone. The 0.5
    // s simulated outlast the 0.1 s cycle plus the 0.2 s lifetime.
    auto ref = fx.object().ref();
    fx.play();
    world.run(5, 0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(RenderHeadless, TrailPointsStayWhereLaidForTheirLifetime) {
    auto& o = world.createObject("Wheel");
    auto& trail = o.addComponent<Trail>();
    trail.time = 1;
    trail.minVertexDistance = 0.5f;
    trail.alignment = TrailAlignment::Flat;
    world.flushCreated();
    // The object moves 1 m a step, beyond the 0.5 m minimum, so each stop lays a point, the first
    // one included.
    for (int i = 0; i < 5; ++i) {
        o.setPosition({static_cast<float>(i), 0, 0});
        world.step(0.1f);
    }
    ASSERT_EQ(trail.pointCount(), 5);
    EXPECT_EQ(trail.points()[2].position, Vec3(2, 0, 0));
    // Only 0.2 m from the last point at x = 4.
    o.setPosition({4.2f, 0, 0});
    world.step(0.1f);
    EXPECT_EQ(trail.pointCount(), 5) << "closer than minVertexDistance: no new point";
    trail.emitting = false;
    o.setPosition({10, 0, 0});
    world.step(0.1f);
    EXPECT_EQ(trail.pointCount(), 5);
    EXPECT_EQ(trail.points()[0].position, Vec3(0, 0, 0)) << "laid points do not follow the object";
    // The newest point was laid two steps before this, so another second takes it to about 1.2 s,
    // beyond the trail's lifetime of 1 s.
    world.run(10, 0.1f);
    EXPECT_EQ(trail.pointCount(), 0);
}

TEST_F(RenderHeadless, ComponentsWithoutTheServiceWarnOnceAndDoNothing) {
    World bare;
    Log::clearHistory();
    for (int i = 0; i < 3; ++i) bare.createObject("Box").addComponent<MeshRenderer>(meshes::box(), nullptr);
    bare.flushCreated();
    bare.step(0.1f);
    int warnings = 0;
    for (auto& line : Log::history()) {
        if (line.level == LogLevel::Warning && line.text.find("MeshRenderer") != std::string::npos) ++warnings;
    }
    // An upper bound: three renderers may share one warning, but must not log one apiece.
    EXPECT_LE(warnings, 1);
}

TEST_F(RenderHeadless, QualityLevelsAreNamedAndClamped) {
    auto names = render->qualityNames();
    ASSERT_EQ(names, (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(render->qualityLevel(), 2);
    render->setQualityLevel(0);
    EXPECT_EQ(render->quality().name, "Low");
    EXPECT_GT(render->quality().shadowMapSize, 0) << "every level has sun shadows";
    EXPECT_TRUE(render->quality().softShadows);
    EXPECT_FALSE(render->quality().bloom) << "Low stays lean";
    EXPECT_FALSE(render->quality().antiAliasing);
    EXPECT_LT(render->quality().resolutionScale, 1);
    Log::clearHistory();
    // Levels outside the range go to the nearest end, 7 to 2 and -1 to 0, and the warning names
    // the number asked for.
    render->setQualityLevel(7);
    EXPECT_EQ(render->qualityLevel(), 2);
    EXPECT_TRUE(Log::contains("quality level 7", LogLevel::Warning));
    render->setQualityLevel(-1);
    EXPECT_EQ(render->qualityLevel(), 0);
    const auto& levels = render->qualityLevels();
    // Starts at 1 because a level is compared with the one below it, and because Low is the level
    // allowed to go without bloom and anti-aliasing.
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GE(levels[i].shadowMapSize, levels[i - 1].shadowMapSize);
        EXPECT_GE(levels[i].particleDensity, levels[i - 1].particleDensity);
        EXPECT_TRUE(levels[i].softShadows && levels[i].bloom && levels[i].antiAliasing) << levels[i].name;
    }
    // Deferred: the shadow and resolution change wait for the next scene.
    render->setQualityLevel(2, false);
    // The applied quality lags behind the chosen level until sceneUnloaded brings it up to date.
    EXPECT_EQ(render->appliedQuality().name, "Low");
    render->sceneUnloaded(world);
    EXPECT_EQ(render->appliedQuality().name, "High");
}

TEST_F(RenderHeadless, SunIsTheExplicitOneElseTheFirstDirectional) {
    EXPECT_EQ(render->sun(), nullptr);
    // Its type is left at the default, which must not count as a sun even though this light was
    // created first.
    auto& lamp = world.createObject("Lamp").addComponent<Light>();
    auto& a = world.createObject("A").addComponent<Light>();
    a.type = LightType::Directional;
    auto& b = world.createObject("B").addComponent<Light>();
    b.type = LightType::Directional;
    world.flushCreated();
    EXPECT_EQ(render->sun(), &a);
    render->settings().sun = &b;
    EXPECT_EQ(render->sun(), &b);
    // The setting still points at b, but a disabled light does not serve as the sun, so the choice
    // falls back to the first directional one.
    b.setEnabled(false);
    EXPECT_EQ(render->sun(), &a);
    (void)lamp;
    EXPECT_TRUE(a.setAnimatedFloat("intensity", -0.2f));
    EXPECT_FLOAT_EQ(a.intensity, -0.2f) << "negative intensities are kept for scripts that read them back";
}

TEST(RenderMaterial, NamedPropertiesAndKeywords) {
    Material m("car", Color::white());
    EXPECT_EQ(m.getColor("_EmissionColor"), Color::black());
    m.setColor("_EmissionColor", Color::red());
    EXPECT_EQ(m.getColor("_EmissionColor"), Color::red());
    EXPECT_EQ(m.effectiveEmission(), Color::black()) << "no glow until the keyword is on";
    m.enableKeyword("_EMISSION");
    // Enabled twice and disabled once below: keywords are a set, not a counter, so a single
    // disable turns one off.
    m.enableKeyword("_EMISSION");
    EXPECT_TRUE(m.isKeywordEnabled("_EMISSION"));
    EXPECT_EQ(m.effectiveEmission(), Color::red());
    m.disableKeyword("_EMISSION");
    EXPECT_FALSE(m.isKeywordEnabled("_EMISSION"));
    // This name reaches the same value as color(). Other names are stored as given, and one that
    // was not set reads as black.
    m.setColor("_Color", Color::green());
    EXPECT_EQ(m.color(), Color::green());
    m.setColor("_Tint", Color::blue());
    EXPECT_EQ(m.getColor("_Tint"), Color::blue());
    EXPECT_EQ(m.getColor("_Unknown"), Color::black());

    // Offsets are kept as they are, not wrapped into 0 to 1.
    m.setTextureOffset("_MainTex", {2.5f, 0});
    EXPECT_EQ(m.getTextureOffset("_MainTex"), Vec2(2.5f, 0));
    Log::clearHistory();
    // A non-finite value is refused and the earlier one stays. The infinite float below is refused
    // too, so getFloat returns its fallback of 1.
    m.setTextureOffset("_MainTex", {std::numeric_limits<float>::quiet_NaN(), 0});
    EXPECT_EQ(m.getTextureOffset("_MainTex"), Vec2(2.5f, 0));
    m.setFloat("_Exposure", std::numeric_limits<float>::infinity());
    EXPECT_EQ(m.getFloat("_Exposure", 1), 1);
    EXPECT_TRUE(Log::contains("non-finite", LogLevel::Warning));

    // The clone takes the texture offset along, but changing its colour leaves the original green.
    auto copy = m.clone();
    copy->setColor(Color::red());
    EXPECT_EQ(m.color(), Color::green());
    EXPECT_EQ(copy->getTextureOffset("_MainTex"), Vec2(2.5f, 0));
}

// Signed volume from the divergence theorem: positive when every face points outwards.
float signedVolume(const Mesh& m) {
    double v = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        // Each triangle spans a tetrahedron with the origin, of volume a . (b x c) / 6: the three
        // unit axis points give 1/6. Faces turned towards the origin subtract, so the origin may
        // lie outside, but the mesh has to be closed.
        v += Vec3::dot(a, Vec3::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

TEST(RenderMeshes, ClosedShapesPointOutwardsWithTheRightVolume) {
    struct Case {
        const char* name;
        MeshRef mesh;
        float volume;
        float tolerance;  // share: faceted curves are a little smaller than the true solid
    };
    const float r = 0.5f;
    // The capsule's height of 2 includes both caps: 2 - 2 * 0.5 leaves a cylinder of height 1, and
    // the caps together make one sphere.
    const Case cases[] = {
        {"box", meshes::box({1, 2, 3}), 6.0f, 1e-4f},
        {"sphere", meshes::sphere(r, 48, 32), 4.0f / 3.0f * kPi * r * r * r, 0.02f},
        {"cylinder", meshes::cylinder(r, 2, 48), kPi * r * r * 2, 0.01f},
        {"capsule", meshes::capsule(r, 2, 48), kPi * r * r * 1 + 4.0f / 3.0f * kPi * r * r * r, 0.02f},
        {"cone", meshes::cone(r, 1, 48), kPi * r * r / 3.0f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(signedVolume(*c.mesh), c.volume, c.volume * c.tolerance);
        EXPECT_EQ(c.mesh->normals.size(), c.mesh->positions.size());
        EXPECT_EQ(c.mesh->uvs.size(), c.mesh->positions.size());
        // Each face's normal agrees with its vertices' normals.
        for (size_t i = 0; i + 2 < c.mesh->indices.size(); i += 3) {
            const auto& m = *c.mesh;
            Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], cc = m.positions[m.indices[i + 2]];
            // The three vertex normals are summed, since on smooth shapes they differ across a
            // face. Zero is accepted, so a triangle without area passes.
            Vec3 n = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
            ASSERT_GE(Vec3::dot(Vec3::cross(b - a, cc - a), n), 0) << "triangle " << i / 3;
        }
    }
    // Two segments a side make 4 cells of 2 triangles. The plane is centred, so its far corner is
    // half the size: (2, 0, 3).
    auto plane = meshes::plane({4, 6}, 2);
    EXPECT_EQ(plane->triangleCount(), 8u);
    EXPECT_EQ(plane->bounds().max, Vec3(2, 0, 3));
    Vec3 a = plane->positions[plane->indices[0]], b = plane->positions[plane->indices[1]], c = plane->positions[plane->indices[2]];
    EXPECT_GT(Vec3::cross(b - a, c - a).y, 0) << "the plane faces up";
}

TEST(RenderMeshes, MergeTransformsPartsAndKeepsMirroredPartsOutward) {
    auto box = meshes::box();
    // The third part is mirrored, which reverses its winding; unless merge turns it back it would
    // count as -1. The empty part is skipped, and the final true gives each part its own submesh.
    auto merged = meshes::merge({{box, Mat4::translation({10, 0, 0})},
                                 {box, Mat4::trs({0, 5, 0}, Quat::euler(0, 45, 0), {2, 2, 2})},
                                 {box, Mat4::trs({}, Quat::identity(), {-1, 1, 1})},
                                 {nullptr, Mat4::identity()}},
                                true);
    EXPECT_EQ(merged->vertexCount(), box->vertexCount() * 3);
    EXPECT_EQ(merged->submeshCount(), 3);
    // Scaling by 2 makes the second box's volume 8. It reaches up to 5 + 1 = 6, as turning about y
    // does not change its height.
    EXPECT_NEAR(signedVolume(*merged), 1 + 8 + 1, 1e-3f);
    EXPECT_NEAR(merged->bounds().max.x, 10.5f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max.y, 6.0f, 1e-5f);
    EXPECT_EQ(meshes::merge({{box, Mat4::identity()}, {box, Mat4::identity()}})->submeshCount(), 1);
}

TEST(RenderMeshes, BrokenIndicesAreDroppedWithAWarning) {
    Mesh m;
    m.name = "broken";
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // One good triangle, one with an index beyond the three vertices, and a leftover index that
    // forms no triangle. finish() keeps the first and also fills in the missing normals.
    m.indices = {0, 1, 2, 0, 1, 99, 2};
    Log::clearHistory();
    m.finish();
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.normals.size(), 3u);
    EXPECT_TRUE(Log::contains("out of range", LogLevel::Warning));
}

TEST(RenderTextures, IconsStandOnATransparentGround) {
    auto arrow = textures::icon(textures::Icon::Arrow, 32);
    EXPECT_GT(arrow->pixel(28, 16).a, 0.9f) << "points right";
    EXPECT_LT(arrow->pixel(2, 30).a, 0.1f) << "transparent around the shape";
}

TEST_F(RenderHeadless, FrameLoopRunsHeadlessOnFixedSteps) {
    world.time().targetFrameRate = 50;
    // At 50 frames a second a step is 0.02 s, so 5 frames make 0.1 s of game time.
    EXPECT_EQ(runFrameLoop(world, nullptr, {.frames = 5}), 0);
    EXPECT_EQ(world.time().frameCount, 5);
    EXPECT_NEAR(world.time().time, 0.1, 1e-5);
    Log::clearHistory();
    EXPECT_EQ(runFrameLoop(world, nullptr, {.frames = 1, .screenshotOnExit = "never.png"}), 1)
        << "no picture without a window: a failing exit code";
    // The failed screenshot run still played its frame, making 6. After quit the next call returns
    // 0 without playing one.
    world.quit();
    EXPECT_EQ(runFrameLoop(world, nullptr, {.frames = 10}), 0);
    EXPECT_EQ(world.time().frameCount, 6) << "a quit request ends the loop";
}

}  // namespace
}  // namespace engine::test
