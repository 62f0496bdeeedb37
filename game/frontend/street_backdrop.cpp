/*
 * Builds the street behind the menus out of simple meshes and moves a camera round it. BuildStreet
 * sets fog, ambient light and sky on the render service, then hangs ground, houses, lamps, trees,
 * far country and cars under one root object, which it returns. BuildOrbitCamera makes a separate
 * camera object that is not under that root, and Orbit carries it a little further round each
 * frame. House sizes and positions come from loop indices instead of random numbers, so they are
 * the same on each build.
 */
#include "game/frontend/street_backdrop.h"

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "game/common/car_model.h"
#include "game/common/distant_land.h"
#include "game/common/game_assets.h"
#include "game/common/model_kit.h"

#include <cmath>
#include <memory>

namespace game::frontend {

using engine::Color;
using engine::MaterialRef;
using engine::SceneObject;
using engine::Vec3;

namespace {

MaterialRef material(const char* name, Color color, engine::ImageRef texture = {}, engine::Vec2 tiles = {1, 1}) {
    auto m = std::make_shared<engine::Material>(name, color);
    if (texture) {
        m->setMainTexture(std::move(texture));
        m->setTextureScale("_MainTex", tiles);
    }
    return m;
}

MaterialRef glow(const char* name, Color color, float strength) {
    auto m = std::make_shared<engine::Material>(name, color);
    // The lamps pass a strength of 3, so their heads look lit though no light source is attached
    // to them.
    m->setColor("_EmissionColor", color * strength);
    m->enableKeyword("_EMISSION");
    return m;
}

SceneObject& part(engine::World& world, SceneObject* parent, const char* name, engine::MeshRef mesh, MaterialRef mat,
                  Vec3 localPosition, Vec3 euler = {}, bool isStatic = false) {
    SceneObject& o = world.createObject(name, parent);
    o.setLocalPosition(localPosition);
    o.setLocalEulerAngles(euler);
    auto& r = o.addComponent<engine::MeshRenderer>(std::move(mesh), std::move(mat));
    r.isStatic = isStatic;
    return o;
}

}  // namespace

void Orbit::update() {
    angle += degreesPerSecond * world().time().deltaTime;
    // Dropping a full turn leaves the position unchanged and keeps the angle small enough for
    // small steps to stay accurate in a float. At 5 degrees per second a lap takes 72 seconds.
    if (angle > 360) angle -= 360;
    place();
}

void Orbit::place() {
    float a = angle * engine::kDegToRad;
    // Held upright, the screen sees a narrow slice: step back so the car still fits.
    float r = radius, h = height;
    // Looked up on each call, so place() also works before a camera has been added, with the plain
    // radius and height.
    if (auto* camera = object().getComponent<engine::Camera>()) {
        float aspect = camera->aspect();
        if (aspect > 0 && aspect < 1) {
            // At an aspect of 0.5 the default radius 7.2 grows to about 12.1 and the height 2.1 to
            // 3.15. The floor of 0.4 caps the radius at about 14.3 on still narrower screens.
            r = radius / std::pow(std::max(aspect, 0.4f), 0.75f);
            h = height * (1 + (1 - aspect));
        }
    }
    // Angle 0 puts the eye on the +z side of the centre; the default 215 puts it at about (-4.1,
    // 2.1, -5.9) from it. The aim point is 1.1 above the centre, so the view tilts slightly down.
    Vec3 eye = centre + Vec3{std::sin(a) * r, h, std::cos(a) * r};
    object().setPosition(eye);
    object().lookAt(centre + Vec3{0, 1.1f, 0});
}

SceneObject& BuildCarShape(engine::World& world, SceneObject* parent, Vec3 position, float headingDegrees,
                           Color paint, bool withWeapons) {
    SceneObject& car = world.createObject("CarShape", parent);
    car.setLocalPosition(position);
    car.setLocalEulerAngles({0, headingDegrees, 0});
    // The same model the player drives, standing on its wheels.
    SceneObject& model = world.createObject("Model", &car);
    // The lift sits on the child, so `position` on the outer object stays a point on the ground
    // and the heading turns the whole car about it.
    model.setLocalPosition({0, kCarModelGroundClearance, 0});
    CarModelOptions look;
    look.bodyColor = paint;
    look.withWeapons = withWeapons;
    BuildCarModel(world, model, look);
    return car;
}

SceneObject& BuildStreet(engine::World& world, const StreetOptions& options) {
    GameAssets& assets = GameAssets::of(world);
    if (auto* render = world.service<engine::RenderService>()) {
        engine::RenderSettings& s = render->settings();
        // A density of 0 turns fog off. These settings belong to the render service, not to the
        // street, so removing the street's root does not undo them.
        s.fog = options.fogDensity > 0;
        s.fogDensity = options.fogDensity;
        s.fogColor = Color{0.72f, 0.66f, 0.62f, 1};
        s.ambientColor = Color{0.52f, 0.50f, 0.56f, 1};
        s.setSkyFloat("_Exposure", 1.05f);
        s.setSkyFloat("_Rotation", 40);
    }
    SceneObject& root = world.createObject("Street");

    SceneObject& sun = world.createObject("Sun", &root);
    sun.setEulerAngles({38, 130, 0});
    auto& light = sun.addComponent<engine::Light>();
    light.type = engine::LightType::Directional;
    light.color = Color{1.0f, 0.90f, 0.78f, 1};
    light.intensity = 1.15f;
    light.shadows = true;

    // Laid 0.02 below the road so that the two flat surfaces do not share a plane and flicker.
    part(world, &root, "Ground", engine::meshes::plane({220, 220}, 1, {44, 44}),
         material("grass", Color::white(), assets.texture("grass"), {1, 1}), {0, -0.02f, 0}, {}, true);
    part(world, &root, "Road", engine::meshes::plane({9, 120}, 1, {1, 12}),
         material("road", Color::white(), assets.texture("road")), {0, 0, 0}, {}, true);
    MaterialRef kerb = material("pavement", Color{0.86f, 0.85f, 0.82f, 1}, assets.texture("concrete"), {1, 20});
    // The road is 9 wide, so its edge is at 4.5; a slab 3.2 wide centred on 6.1 runs from 4.5 to
    // 7.7 and meets it without a gap.
    for (float side : {-1.0f, 1.0f}) {
        part(world, &root, "Pavement", engine::meshes::box({3.2f, 0.18f, 120}), kerb, {side * 6.1f, 0.09f, 0}, {},
             true);
    }

    MaterialRef brick = material("brick", Color::white(), assets.texture("brick"));
    const Color walls[] = {Color{0.93f, 0.86f, 0.74f, 1}, Color{0.75f, 0.82f, 0.86f, 1}, Color{0.92f, 0.74f, 0.66f, 1},
                           Color{0.82f, 0.86f, 0.72f, 1}};
    MaterialRef roof = material("roof", Color{0.42f, 0.20f, 0.16f, 1});
    MaterialRef window = material("window", Color{0.20f, 0.28f, 0.36f, 1});
    MaterialRef door = material("door", Color{0.30f, 0.20f, 0.14f, 1}, assets.texture("wood"));
    MaterialRef trim = material("trim", Color{0.92f, 0.90f, 0.86f, 1});
    for (int i = 0; i < options.houses; ++i) {
        for (float side : {-1.0f, 1.0f}) {
            // k numbers the houses across both sides and drives their variety. For i = 1 on the +x
            // side k is 3: width 7, height 6, z = -11.5, brick walls and a pitch of 2.6. Widths
            // stay within 7 to 9 and the spacing is 12.5, so neighbours on a side do not touch.
            int k = i * 2 + (side > 0 ? 1 : 0);
            float width = 7.0f + float(k % 3);
            float height = 5.0f + float((k * 7) % 4);
            float z = -28.0f + float(i) * 12.5f + (side > 0 ? 4.0f : 0.0f);
            float x = side * 15.5f;
            SceneObject& house = world.createObject("House", &root);
            house.setLocalPosition({x, 0, z});
            // Opposite quarter turns make the two rows face opposite ways, which lets both be
            // built with door and windows on local +z.
            house.setLocalEulerAngles({0, side > 0 ? -90.0f : 90.0f, 0});
            MaterialRef wall = (k % 3 == 0) ? brick : material("plaster", walls[k % 4], assets.texture("concrete"));
            part(world, &house, "Walls", engine::meshes::box({width, height, 7}), wall, {0, height * 0.5f, 0}, {},
                 true);
            // A pitched roof over the eaves, a chimney, a framed door with its step, framed
            // windows with sills on both storeys.
            const float pitch = 1.6f + float(k % 2);
            part(world, &house, "Roof", kit::frustum(width + 0.8f, -4.0f, 4.0f, 0, width + 0.8f, -0.15f, 0.15f, pitch), roof,
                 {0, height - 0.05f, 0}, {}, true);
            part(world, &house, "Chimney", engine::meshes::box({0.6f, 1.6f, 0.6f}), trim, {width * 0.3f, height + pitch * 0.7f, -1.2f},
                 {}, true);
            // The wall's front face is at 3.5. Frames come out to 3.55, the glass to 3.58 and the
            // door to 3.6, so each shows in front of what it covers instead of sharing a plane
            // with it.
            part(world, &house, "Door", engine::meshes::box({1.2f, 2.2f, 0.1f}), door, {0, 1.1f, 3.55f}, {}, true);
            part(world, &house, "Door Frame", engine::meshes::box({1.6f, 2.5f, 0.08f}), trim, {0, 1.25f, 3.51f}, {}, true);
            part(world, &house, "Step", engine::meshes::box({1.9f, 0.18f, 0.6f}), trim, {0, 0.09f, 3.8f}, {}, true);
            for (int w = 0; w < 4; ++w) {
                float wxp = (w % 2 == 0 ? -1.0f : 1.0f) * width * 0.3f;
                // The lower pair sits at 1.7. The upper pair follows the wall height but not below
                // 3.6: a house 5 high would give 3.5 and is raised, one 8 high gives 5.6.
                float wy = w < 2 ? 1.7f : std::max(3.6f, height * 0.7f);
                part(world, &house, "Window Frame", engine::meshes::box({1.5f, 1.3f, 0.08f}), trim, {wxp, wy, 3.51f}, {}, true);
                part(world, &house, "Window", engine::meshes::box({1.3f, 1.1f, 0.1f}), window, {wxp, wy, 3.53f}, {}, true);
                part(world, &house, "Sill", engine::meshes::box({1.7f, 0.1f, 0.25f}), trim, {wxp, wy - 0.7f, 3.6f}, {}, true);
            }
        }
    }

    MaterialRef pole = material("pole", Color{0.18f, 0.19f, 0.21f, 1});
    MaterialRef lamp = glow("lamp", Color{1.0f, 0.86f, 0.6f, 1}, 3.0f);
    MaterialRef trunk = material("trunk", Color{0.35f, 0.24f, 0.16f, 1});
    MaterialRef leaves = material("leaves", Color{0.24f, 0.46f, 0.20f, 1});
    for (int i = 0; i < 6; ++i) {
        float z = -30.0f + float(i) * 12.0f;
        // Lamps alternate sides, with a tree on the other side 6 further on: i = 0 gives a lamp at
        // x = -5, z = -30 and a tree at x = 5.4, z = -24.
        float side = (i % 2 == 0) ? -1.0f : 1.0f;
        SceneObject& post = world.createObject("Lamp", &root);
        post.setLocalPosition({side * 5.0f, 0, z});
        part(world, &post, "Pole", engine::meshes::cylinder(0.08f, 4.6f, 10), pole, {0, 2.3f, 0}, {}, true);
        part(world, &post, "Head", engine::meshes::box({0.5f, 0.18f, 0.3f}), lamp, {0, 4.65f, 0}, {}, true);
        SceneObject& tree = world.createObject("Tree", &root);
        tree.setLocalPosition({-side * 5.4f, 0, z + 6});
        part(world, &tree, "Trunk", engine::meshes::cylinder(0.16f, 2.4f, 10), trunk, {0, 1.2f, 0}, {}, true);
        // A crown of three overlapping clumps rather than one ball.
        part(world, &tree, "Crown", engine::meshes::sphere(1.4f, 12, 8), leaves, {0, 3.1f, 0}, {}, true);
        part(world, &tree, "Crown", engine::meshes::sphere(1.0f, 10, 7), leaves, {0.7f, 3.9f, 0.3f}, {}, true);
        part(world, &tree, "Crown", engine::meshes::sphere(0.9f, 10, 7), leaves, {-0.5f, 4.2f, -0.4f}, {}, true);
    }

    // The country round the street, so the orbit never looks out at a bare horizon.
    DistantLandOptions far;
    far.innerRadius = 110;  // the grass's edge
    far.depth = 280;
    far.crest = 32;
    far.trees = 160;
    far.towers = 24;
    far.skylineFrom = 2.2f;
    const DistantLand land = BuildDistantLand(far);
    auto distant = [&](const char* name, engine::MeshRef mesh, MaterialRef m) {
        part(world, &root, name, std::move(mesh), std::move(m), {}, {}, true).getComponent<engine::MeshRenderer>()->castShadows =
            false;
    };
    distant("Hills", land.hills, material("hills", Color::white()));
    distant("Tree Line", land.crowns, material("far leaves", Color{0.26f, 0.46f, 0.23f, 1}));
    distant("Tree Line Trunks", land.trunks, material("far bark", Color{0.35f, 0.25f, 0.17f, 1}));
    distant("Skyline", land.skyline, material("skyline", Color{0.52f, 0.55f, 0.62f, 1}));

    if (options.withCar) {
        BuildCarShape(world, &root, {0.6f, 0, 0}, 18, Color{0.80f, 0.36f, 0.10f, 1});
        BuildCarShape(world, &root, {-3.2f, 0, -14}, 180, Color{0.22f, 0.34f, 0.52f, 1}, false);
    }
    return root;
}

engine::Camera& BuildOrbitCamera(engine::World& world, Vec3 centre) {
    SceneObject& o = world.createObject("Main Camera");
    o.setTag("MainCamera");
    auto& orbit = o.addComponent<Orbit>();
    orbit.centre = centre;
    auto& camera = o.addComponent<engine::Camera>();
    camera.fieldOfView = 50;
    camera.farClipPlane = 400;
    o.addComponent<engine::AudioListener>();
    return camera;
}

}  // namespace game::frontend
