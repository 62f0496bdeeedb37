#include "game/common/car_model.h"

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/common/builder_kit.h"
#include "game/common/model_kit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace game {

using engine::Color;
using engine::Mat4;
using engine::MaterialRef;
using engine::Mesh;
using engine::MeshPart;
using engine::MeshRef;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace meshes = engine::meshes;
using kit::child;
using kit::paint;
using kit::part;
using kit::frustum;

namespace cm = car_model;

namespace {

// A square bar from `a` to `b`.
MeshPart beam(Vec3 a, Vec3 b, float thickness) {
    const Vec3 d = b - a;
    const float length = d.length();
    return part(meshes::box({thickness, thickness, length}), (a + b) * 0.5f, Quat::lookRotation(d / length));
}

MeshRef merged(std::vector<MeshPart> parts) { return meshes::merge(parts); }

// The cabin's shape: the belt line at the hull's top, the windscreen raked back.
constexpr float kBeltY = 0.56f;
constexpr float kRoofY = 1.06f;
constexpr float kCabinFront = 0.62f, kCabinRear = -1.3f;
constexpr float kRoofFront = 0.12f, kRoofRear = -1.18f;
constexpr float kCabinWidth = 1.64f, kRoofWidth = 1.44f;

struct BodyMeshes {
    MeshRef armour, trim, glass, lamps, roof;
    MeshRef body;  // armour, trim, glass and lamps as its four submeshes
};

const BodyMeshes& bodyMeshes() {
    static const BodyMeshes made = [] {
        BodyMeshes m;
        // Armour: the floor pan between the wheels, the hull over them (its nose and tail
        // bevelled), the bonnet rising to the windscreen, the rear deck, the cabin's pillars.
        std::vector<MeshPart> armour = {
            part(meshes::box({1.36f, 0.3f, 4.0f}), {0, 0.05f, 0}),
            part(frustum(1.95f, -2.1f, 2.1f, 0.24f, 1.95f, -2.15f, 2.15f, 0.4f), {}),
            part(frustum(1.95f, -2.15f, 2.15f, 0.4f, 1.86f, -2.0f, 1.98f, kBeltY), {}),
            // Bonnet: a low wedge from the nose up to the windscreen, with a raised centre.
            part(frustum(1.84f, kCabinFront - 0.05f, 1.96f, kBeltY, 1.7f, kCabinFront - 0.05f, 1.8f, kBeltY + 0.07f), {}),
            part(frustum(0.7f, 0.8f, 1.7f, kBeltY + 0.07f, 0.56f, 0.85f, 1.55f, kBeltY + 0.12f), {}),
            // Rear deck behind the cabin.
            part(frustum(1.84f, -1.98f, kCabinRear + 0.02f, kBeltY, 1.76f, -1.92f, kCabinRear + 0.02f, kBeltY + 0.05f), {}),
        };
        // Pillars: A at the windscreen, B behind the doors, C at the back.
        for (float s : {-1.0f, 1.0f}) {
            armour.push_back(beam({s * kCabinWidth / 2, kBeltY, kCabinFront}, {s * kRoofWidth / 2, kRoofY, kRoofFront}, 0.08f));
            armour.push_back(beam({s * kCabinWidth / 2, kBeltY, -0.42f}, {s * kRoofWidth / 2, kRoofY, -0.5f}, 0.08f));
            armour.push_back(beam({s * kCabinWidth / 2, kBeltY, kCabinRear}, {s * kRoofWidth / 2, kRoofY, kRoofRear}, 0.1f));
            // Door seams and side armour plates, so the flank is not one flat sheet.
            armour.push_back(part(meshes::box({0.05f, 0.2f, 1.7f}), {s * 0.99f, 0.42f, -0.05f}));
        }
        // Wheel arches: a flared lip in segments over each wheel, standing proud of the flank.
        std::vector<MeshPart> trim;
        for (float x : {-cm::kTrackHalf, cm::kTrackHalf}) {
            const float s = x < 0 ? -1.0f : 1.0f;
            for (float z : {cm::kFrontAxleZ, cm::kRearAxleZ}) {
                constexpr int kSegments = 7;
                const float r = cm::kWheelRadius + 0.1f;
                for (int i = 0; i < kSegments; ++i) {
                    const float a = (float(i) + 0.5f) / float(kSegments) * 180.0f;  // 0 rear .. 180 front
                    const float rad = a * engine::kDegToRad;
                    const Vec3 at{s * 1.0f, cm::kWheelCentreY + 0.06f + std::sin(rad) * r, z - std::cos(rad) * r};
                    trim.push_back(part(meshes::box({0.1f, 0.07f, 0.24f}), at, Quat::euler(-(90 - a), 0, 0)));
                }
                trim.push_back(part(meshes::box({0.3f, 0.3f, 0.03f}), {x, -0.02f, z - 0.52f}));  // mud flap
            }
        }
        // Bumpers with their guards, the grille, the side skirts, the spare wheel and the
        // roof's light bar.
        for (float z : {2.18f, -2.18f}) {
            trim.push_back(part(frustum(2.02f, z - 0.14f, z + 0.14f, 0.0f, 1.9f, z - 0.1f, z + 0.1f, 0.26f), {}));
            trim.push_back(part(meshes::box({0.1f, 0.34f, 0.1f}), {-0.5f, 0.2f, z + (z > 0 ? 0.1f : -0.1f)}));
            trim.push_back(part(meshes::box({0.1f, 0.34f, 0.1f}), {0.5f, 0.2f, z + (z > 0 ? 0.1f : -0.1f)}));
        }
        trim.push_back(part(meshes::box({2.0f, 0.08f, 0.08f}), {0, 0.34f, 2.3f}));  // push bar
        for (int i = 0; i < 4; ++i) {
            trim.push_back(part(meshes::box({0.9f, 0.03f, 0.04f}), {0, 0.3f + 0.05f * float(i), 2.15f}));  // grille slats
        }
        for (float s : {-1.0f, 1.0f}) trim.push_back(part(meshes::box({0.08f, 0.08f, 1.5f}), {s * 0.98f, 0.08f, -0.02f}));
        trim.push_back(part(meshes::cylinder(0.33f, 0.22f, 16), {0, 0.62f, -2.38f}, Quat::euler(90, 0, 0)));
        trim.push_back(part(meshes::cylinder(0.14f, 0.24f, 8), {0, 0.62f, -2.38f}, Quat::euler(90, 0, 0)));
        // Glass: the cabin's shell, a little inside the pillars.
        MeshRef glassShell = frustum(kCabinWidth - 0.03f, kCabinRear + 0.03f, kCabinFront - 0.03f, kBeltY,
                                     kRoofWidth - 0.03f, kRoofRear + 0.02f, kRoofFront - 0.02f, kRoofY - 0.01f);
        // Head lamps and the roof's light bar (lit); the fog lamps in the bumper.
        std::vector<MeshPart> lamps = {
            part(frustum(0.34f, 1.97f, 2.03f, 0.38f, 0.32f, 1.96f, 2.0f, 0.5f), {-0.62f, 0, 0}),
            part(frustum(0.34f, 1.97f, 2.03f, 0.38f, 0.32f, 1.96f, 2.0f, 0.5f), {0.62f, 0, 0}),
            part(meshes::box({0.14f, 0.08f, 0.05f}), {-0.78f, 0.14f, 2.33f}),
            part(meshes::box({0.14f, 0.08f, 0.05f}), {0.78f, 0.14f, 2.33f}),
        };
        m.armour = kit::finishModelMesh(merged(armour), 0.7f, 1.3f);
        m.trim = kit::finishModelMesh(merged(trim), 0.7f, 1.3f);
        m.glass = kit::finishModelMesh(glassShell, 0.85f, 0.6f);
        m.lamps = kit::finishModelMesh(merged(lamps), 1.0f, 1.0f);
        m.roof = kit::finishModelMesh(merged({part(frustum(kRoofWidth + 0.06f, kRoofRear - 0.04f, kRoofFront + 0.06f, kRoofY - 0.01f,
                                                            kRoofWidth - 0.1f, kRoofRear + 0.04f, kRoofFront - 0.04f, kRoofY + 0.05f),
                                                    {}),
                                               part(meshes::box({1.1f, 0.05f, 0.05f}), {0, kRoofY + 0.08f, kRoofRear + 0.1f}),
                                               part(meshes::box({1.1f, 0.05f, 0.05f}), {0, kRoofY + 0.08f, kRoofFront - 0.25f})}),
                                       1.0f, 1.0f);
        m.body = meshes::merge({{m.armour, Mat4::identity()}, {m.trim, Mat4::identity()}, {m.glass, Mat4::identity()},
                                {m.lamps, Mat4::identity()}},
                               true);
        return m;
    }();
    return made;
}

MeshRef lampMesh(float side) {
    // Tail lamps wrap round the corner of the tail a little.
    static MeshRef made[2];
    MeshRef& m = made[side > 0 ? 1 : 0];
    if (!m) {
        std::vector<MeshPart> parts;
        for (float s : {-1.0f, 1.0f}) {
            const float x = s * (side > 0 ? 0.46f : 0.74f);
            const Vec3 size = side > 0 ? Vec3{0.16f, 0.1f, 0.05f} : Vec3{0.3f, 0.12f, 0.05f};
            parts.push_back(part(meshes::box(size), {x, 0.44f, -2.17f}));
            if (side < 0) parts.push_back(part(meshes::box({0.05f, 0.12f, 0.16f}), {s * 0.95f, 0.44f, -2.08f}));
        }
        m = kit::finishModelMesh(merged(parts), 1.0f, 1.0f);
    }
    return m;
}

// A tyre with a tread, a dished rim with five spokes and a hub, the outer face at +x
// (`rightSide`) or -x.
MeshRef wheelMesh(bool rightSide) {
    static MeshRef made[2];
    MeshRef& m = made[rightSide ? 1 : 0];
    if (m) return m;
    const float out = rightSide ? 1.0f : -1.0f;
    const Quat axle = Quat::euler(0, 0, 90);  // cylinders run along y; the axle is x
    const float r = cm::kWheelRadius, w = cm::kWheelWidth;
    std::vector<MeshPart> tyre = {part(meshes::cylinder(r - 0.02f, w, 22), {}, axle),
                                  part(meshes::cylinder(r, w * 0.7f, 22), {}, axle)};
    // Tread blocks round the tyre, so it reads as rubber and its turning shows.
    for (int i = 0; i < 16; ++i) {
        const float a = float(i) * 360.0f / 16.0f;
        const Quat around = Quat::euler(a, 0, 0);
        tyre.push_back(part(meshes::box({w * 0.9f, 0.03f, 0.07f}), around * Vec3{0, r - 0.005f, 0}, around));
    }
    std::vector<MeshPart> rim = {
        part(meshes::cylinder(r * 0.62f, w + 0.01f, 16), {out * 0.005f, 0, 0}, axle),
        part(meshes::cylinder(0.07f, 0.06f, 10), {out * (w * 0.5f + 0.03f), 0, 0}, axle),
    };
    for (int i = 0; i < 5; ++i) {
        const float a = float(i) * 72.0f;
        const Quat around = Quat::euler(a, 0, 0);
        rim.push_back(part(meshes::box({0.04f, r * 0.52f, 0.06f}), Vec3{out * (w * 0.5f + 0.015f), 0, 0} + around * Vec3{0, r * 0.3f, 0},
                           around));
    }
    m = meshes::merge({{kit::finishModelMesh(merged(tyre), 1.0f, 1.0f), Mat4::identity()},
                       {kit::finishModelMesh(merged(rim), 1.0f, 1.0f), Mat4::identity()}},
                      true);
    return m;
}

struct WeaponMeshes {
    MeshRef turret, barrel, pod, tips;
    MeshRef podWithTips;  // the case and its missiles' noses as two submeshes
};

const WeaponMeshes& weaponMeshes() {
    static const WeaponMeshes made = [] {
        WeaponMeshes m;
        m.turret = merged({
            part(meshes::cylinder(0.34f, 0.08f, 18), {0, 0.04f, 0}),             // ring
            part(meshes::cylinder(0.26f, 0.1f, 16), {0, 0.12f, 0}),              // swivel
            part(frustum(0.34f, -0.2f, 0.46f, 0.14f, 0.28f, -0.14f, 0.36f, 0.36f), {}),  // gun housing
            part(meshes::box({0.18f, 0.16f, 0.26f}), {0.24f, 0.24f, 0.02f}),       // ammunition box
            part(frustum(0.62f, 0.36f, 0.42f, 0.14f, 0.5f, 0.4f, 0.44f, 0.5f), {}),  // shield plate
        });
        m.turret = kit::finishModelMesh(m.turret, 0.8f, 0.5f);
        m.barrel = kit::finishModelMesh(merged({
                                            part(meshes::cylinder(0.045f, 0.8f, 10), {0, 0, 0.4f}, Quat::euler(90, 0, 0)),
                                            part(meshes::cylinder(0.065f, 0.3f, 10), {0, 0, 0.12f}, Quat::euler(90, 0, 0)),
                                            part(meshes::cylinder(0.07f, 0.12f, 10), {0, 0, 0.78f}, Quat::euler(90, 0, 0)),
                                        }),
                                        1.0f, 1.0f);
        // A pod: a bevelled case, two tubes, its bracket down to the fender.
        std::vector<MeshPart> pod = {
            part(frustum(0.3f, -0.5f, 0.5f, -0.15f, 0.26f, -0.46f, 0.46f, 0.15f), {}),
            part(meshes::cylinder(0.075f, 1.04f, 10), {0, 0.07f, 0}, Quat::euler(90, 0, 0)),
            part(meshes::cylinder(0.075f, 1.04f, 10), {0, -0.07f, 0}, Quat::euler(90, 0, 0)),
            part(meshes::box({0.08f, 0.2f, 0.3f}), {0, -0.22f, 0}),
            part(meshes::box({0.32f, 0.04f, 0.06f}), {0, 0, -0.3f}),  // straps
            part(meshes::box({0.32f, 0.04f, 0.06f}), {0, 0, 0.2f}),
        };
        m.pod = kit::finishModelMesh(merged(pod), 0.85f, 0.4f);
        // The missiles' red noses in the tube mouths.
        m.tips = kit::finishModelMesh(merged({
                                          part(meshes::cone(0.055f, 0.1f, 8), {0, 0.07f, 0.5f}, Quat::euler(90, 0, 0)),
                                          part(meshes::cone(0.055f, 0.1f, 8), {0, -0.07f, 0.5f}, Quat::euler(90, 0, 0)),
                                      }),
                                      1.0f, 1.0f);
        m.podWithTips = meshes::merge({{m.pod, Mat4::identity()}, {m.tips, Mat4::identity()}}, true);
        return m;
    }();
    return made;
}

// A shared mesh with one material per submesh.
engine::MeshRenderer& showShared(SceneObject& o, MeshRef mesh, std::vector<MaterialRef> materials) {
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.mesh = std::move(mesh);
    r.setSharedMaterials(std::move(materials));
    return r;
}

MaterialRef glassMaterial() {
    MaterialRef m = paint("car glass", Color(0.1f, 0.16f, 0.22f, 0.8f));
    m->setBlendMode(engine::BlendMode::Transparent);
    return m;
}

}  // namespace

CarModel BuildCarModel(engine::World& world, SceneObject& parent, const CarModelOptions& options) {
    CarModel model;
    const BodyMeshes& m = bodyMeshes();
    const MaterialRef armour = paint("car armour", options.bodyColor);

    SceneObject& body = child(world, parent, "Body", {});
    showShared(body, m.body,
              {armour, paint("car trim", Color::rgb8(44, 46, 50)), glassMaterial(),
               kit::glow("car headlamp", Color::rgb8(250, 240, 200), Color(0.9f, 0.85f, 0.6f))});
    model.body = &body;

    SceneObject& roof = child(world, parent, "Roof", {});
    kit::show(roof, m.roof, armour);
    model.roof = &roof;

    auto lamps = [&](const char* name, float side, Color base) {
        SceneObject& o = child(world, parent, name, {});
        MaterialRef lit = paint(name, base);
        lit->setColor("_EmissionColor", Color::black());
        return &kit::show(o, lampMesh(side), lit);
    };
    model.brakeLights = lamps("Brake Lights", -1, Color::rgb8(120, 14, 14));
    model.reverseLights = lamps("Reverse Lights", 1, Color::rgb8(190, 190, 190));

    const char* names[4] = {"FL", "FR", "RL", "RR"};
    const MaterialRef rubber = paint("tyre rubber", Color::rgb8(24, 24, 26));
    const MaterialRef rimPaint = paint("wheel rim", Color::rgb8(150, 152, 158));
    for (size_t i = 0; i < 4; ++i) {
        const bool right = i % 2 == 1;
        const Vec3 at{right ? cm::kTrackHalf : -cm::kTrackHalf, cm::kWheelCentreY, i < 2 ? cm::kFrontAxleZ : cm::kRearAxleZ};
        SceneObject& wheel = child(world, parent, std::string("Wheel Model ") + names[i], at);
        showShared(wheel, wheelMesh(right), {rubber, rimPaint});
        model.wheels[i] = &wheel;
    }

    if (options.withWeapons) {
        const WeaponMeshes& wm = weaponMeshes();
        const MaterialRef gunmetal = paint("gunmetal", Color::rgb8(58, 62, 66));
        SceneObject& turret = child(world, parent, "Weapon_MachineGun", cm::kTurretBase);
        kit::show(turret, wm.turret, gunmetal);
        SceneObject& barrel = child(world, turret, "Barrel", cm::kBarrelPivot);
        kit::show(barrel, wm.barrel, gunmetal);
        model.turret = &turret;
        model.barrel = &barrel;

        const MaterialRef olive = paint("weapon pods", Color::rgb8(86, 92, 60));
        const MaterialRef tips = paint("missile tips", Color::rgb8(190, 40, 30));
        const char* podNames[2] = {"Weapon_MissileLeft", "Weapon_MissileRight"};
        for (int side = 0; side < 2; ++side) {
            const Vec3 at{side == 0 ? -cm::kPodX : cm::kPodX, cm::kPodCentre.y, cm::kPodCentre.z};
            SceneObject& pod = child(world, parent, podNames[side], at);
            showShared(pod, wm.podWithTips, {olive, tips});
            model.pods[size_t(side)] = &pod;
        }
    }
    return model;
}

// ------------------------------------------------------------------ civilian cars

namespace {

// The proportions of each civilian body. Lengths along z from the middle, heights from the
// ground; the cabin's glass runs from the belt line at `cabinFront`/`cabinRear` up to the roof
// at `roofFront`/`roofRear`.
struct CivilianShape {
    float length, width;
    float frontAxle, rearAxle, wheelRadius;
    float belt, cabinFront, cabinRear, roofFront, roofRear, roofY;
    bool boot;         // a saloon's deck behind the rear screen
    float loadFront;   // a van's panelled load box runs from here back; 0: glass all the way
};

CivilianShape civilianShape(CivilianCarStyle style) {
    switch (style) {
        case CivilianCarStyle::Hatchback:
            return {3.8f, 1.74f, 1.2f, -1.15f, 0.3f, 0.84f, 0.55f, -1.78f, 0.0f, -1.66f, 1.44f, false, 0};
        case CivilianCarStyle::Van:
            return {4.56f, 1.9f, 1.48f, -1.43f, 0.33f, 0.92f, 1.0f, -2.18f, 0.5f, -2.16f, 1.92f, false, 0.3f};
        case CivilianCarStyle::Saloon:
            break;
    }
    return {4.3f, 1.8f, 1.35f, -1.3f, 0.32f, 0.86f, 0.72f, -1.15f, 0.12f, -0.8f, 1.42f, true, 0};
}

// Appends a triangle wound to face `outward`.
void facing(Mesh& m, uint32_t a, uint32_t b, uint32_t c, Vec3 outward) {
    const Vec3 n = Vec3::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (Vec3::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// A tyre: an eight-sided drum along x with only its outer face (towards `out`, +1 or -1) closed,
// since under a car the inner one is never seen; and the rim, a disc just proud of that face.
MeshRef cheapWheel(float radius, float width, float out) {
    auto m = std::make_shared<Mesh>();
    constexpr int kSides = 8;
    const Color rubber = Color::rgb8(30, 30, 32), steel = Color::rgb8(170, 172, 178);
    // The flats of the drum, not its corners, reach `radius`: it stands on the ground.
    const float corner = 1.0f / std::cos(engine::kPi / float(kSides));
    auto ring = [&](float x, float r, bool radial, Color c) {
        const uint32_t first = uint32_t(m->positions.size());
        for (int i = 0; i < kSides; ++i) {
            const float a = (float(i) + 0.5f) * 2.0f * engine::kPi / float(kSides);
            const Vec3 dir{0, std::sin(a), std::cos(a)};
            m->positions.push_back(Vec3{x, 0, 0} + dir * (r * corner));
            m->normals.push_back(radial ? dir : Vec3{out, 0, 0});
            m->uvs.push_back({});
            m->colors.push_back(c);
        }
        return first;
    };
    const uint32_t inner = ring(-out * width / 2, radius, true, rubber);
    const uint32_t outer = ring(out * width / 2, radius, true, rubber);
    for (uint32_t i = 0; i < kSides; ++i) {
        const uint32_t j = (i + 1) % kSides;
        const float a = (float(i) + 1.0f) * 2.0f * engine::kPi / float(kSides);
        const Vec3 radial{0, std::sin(a), std::cos(a)};
        facing(*m, inner + i, inner + j, outer + j, radial);
        facing(*m, inner + i, outer + j, outer + i, radial);
    }
    const uint32_t face = ring(out * width / 2, radius, false, rubber);
    const uint32_t rim = ring(out * (width / 2 + 0.01f), radius * 0.62f, false, steel);
    for (uint32_t i = 1; i + 1 < kSides; ++i) {
        facing(*m, face, face + i, face + i + 1, {out, 0, 0});
        facing(*m, rim, rim + i, rim + i + 1, {out, 0, 0});
    }
    m->finish();
    return m;
}

struct CivilianMesh {
    MeshRef shape;               // painted white where the bodywork goes
    size_t paintedVertices = 0;  // the bodywork comes first
};

CivilianMesh buildCivilian(CivilianCarStyle style) {
    const CivilianShape c = civilianShape(style);
    const float L = c.length, W = c.width, r = c.wheelRadius;
    const float front = L / 2, rear = -L / 2;
    const float glassRear = c.loadFront != 0 ? c.loadFront : c.cabinRear;
    // Bodywork: the hull below the belt in three parts, so the wheels show in their arches, a
    // band over the whole length, the bonnet, the boot, pillars and the roof.
    std::vector<MeshPart> body = {
        part(frustum(W - 0.04f, c.frontAxle + r + 0.06f, front - 0.06f, 0.2f, W, c.frontAxle + r + 0.06f, front, 0.66f), {}),
        part(frustum(W - 0.04f, c.rearAxle + r + 0.06f, c.frontAxle - r - 0.06f, 0.2f, W, c.rearAxle + r + 0.06f,
                     c.frontAxle - r - 0.06f, 0.66f),
             {}),
        part(frustum(W - 0.04f, rear + 0.06f, c.rearAxle - r - 0.06f, 0.2f, W, rear, c.rearAxle - r - 0.06f, 0.66f), {}),
        part(frustum(W, rear, front, 0.66f, W - 0.06f, rear + 0.1f, front - 0.16f, c.belt), {}),
        part(frustum(W - 0.1f, c.cabinFront, front - 0.2f, c.belt, W - 0.28f, c.cabinFront + 0.05f, front - 0.36f, c.belt + 0.06f), {}),
        part(frustum(W - 0.34f, c.roofRear - 0.03f, c.roofFront + 0.03f, c.roofY, W - 0.44f, c.roofRear + 0.04f,
                     c.roofFront - 0.04f, c.roofY + 0.06f),
             {}),
    };
    if (c.boot) {
        body.push_back(part(frustum(W - 0.1f, rear + 0.16f, c.cabinRear, c.belt, W - 0.28f, rear + 0.26f, c.cabinRear, c.belt + 0.08f), {}));
    }
    if (c.loadFront != 0) {
        body.push_back(part(frustum(W - 0.06f, rear + 0.08f, c.loadFront, c.belt, W - 0.3f, c.roofRear, c.loadFront, c.roofY), {}));
    }
    const float lowX = (W - 0.14f) / 2, highX = (W - 0.36f) / 2;
    const float pillarB = (c.roofFront + c.roofRear) * 0.5f + 0.05f;
    for (float s : {-1.0f, 1.0f}) {
        body.push_back(beam({s * lowX, c.belt, c.cabinFront}, {s * highX, c.roofY, c.roofFront}, 0.07f));
        if (c.loadFront == 0) {
            body.push_back(beam({s * lowX, c.belt, pillarB + 0.05f}, {s * highX, c.roofY, pillarB}, 0.07f));
            body.push_back(beam({s * lowX, c.belt, c.cabinRear}, {s * highX, c.roofY, c.roofRear}, 0.09f));
        }
    }
    // Glass, trim (bumpers, grille, the dark wheel wells that stop a look through the arches),
    // lamps: each in its own colour.
    struct Coloured {
        MeshPart part;
        Color color;
    };
    const Color glass = Color::rgb8(54, 70, 86), trim = Color::rgb8(42, 44, 48);
    const Color head = Color::rgb8(236, 230, 200), tail = Color::rgb8(156, 28, 24);
    std::vector<Coloured> fixed = {
        {part(frustum(W - 0.16f, glassRear + 0.03f, c.cabinFront - 0.03f, c.belt, W - 0.38f, c.loadFront != 0 ? glassRear : c.roofRear + 0.02f,
                      c.roofFront - 0.02f, c.roofY - 0.005f),
              {}),
         glass},
        {part(frustum(W + 0.04f, front - 0.1f, front + 0.06f, 0.18f, W - 0.02f, front - 0.1f, front + 0.03f, 0.4f), {}), trim},
        {part(frustum(W + 0.04f, rear - 0.06f, rear + 0.1f, 0.18f, W - 0.02f, rear - 0.03f, rear + 0.1f, 0.4f), {}), trim},
        {part(meshes::box({0.7f, 0.12f, 0.04f}), {0, 0.5f, front + 0.005f}), trim},
        {part(meshes::box({W - 0.5f, 0.44f, 2 * r + 0.1f}), {0, 0.44f, c.frontAxle}), trim},
        {part(meshes::box({W - 0.5f, 0.44f, 2 * r + 0.1f}), {0, 0.44f, c.rearAxle}), trim},
    };
    for (float s : {-1.0f, 1.0f}) {
        fixed.push_back({part(meshes::box({0.3f, 0.12f, 0.05f}), {s * (W / 2 - 0.28f), 0.58f, front + 0.005f}), head});
        fixed.push_back({part(meshes::box({0.3f, 0.12f, 0.05f}), {s * (W / 2 - 0.26f), 0.58f, rear - 0.005f}), tail});
    }

    Mesh out;
    for (const MeshPart& p : body) out.append(*p.mesh, p.transform);
    CivilianMesh made;
    made.paintedVertices = out.positions.size();
    out.colors.assign(out.positions.size(), Color::white());
    auto add = [&](const Mesh& m, const Mat4& t, Color color) {
        const size_t first = out.positions.size();
        out.append(m, t);
        for (size_t i = first; i < out.positions.size(); ++i) {
            const Color own = i - first < m.colors.size() ? m.colors[i - first] : Color::white();
            out.colors[i] = Color(own.r * color.r, own.g * color.g, own.b * color.b, 1);
        }
    };
    for (const Coloured& p : fixed) add(*p.part.mesh, p.part.transform, p.color);
    const float trackX = W / 2 - 0.14f;
    for (float s : {-1.0f, 1.0f}) {
        const MeshRef wheel = cheapWheel(r, 0.22f, s);
        for (float z : {c.frontAxle, c.rearAxle}) add(*wheel, Mat4::translation({s * trackX, r, z}), Color::white());
    }
    // The faces turned to the ground (the undersides of every block, the tyres' flats) are never
    // seen from a street; a dozen cars merged into scenery would draw them all the same.
    std::vector<uint32_t> seen;
    for (size_t i = 0; i + 2 < out.indices.size(); i += 3) {
        const Vec3 a = out.positions[out.indices[i]], b = out.positions[out.indices[i + 1]], d = out.positions[out.indices[i + 2]];
        const Vec3 n = Vec3::cross(b - a, d - a);
        if (n.y < -0.7f * n.length()) continue;
        seen.insert(seen.end(), {out.indices[i], out.indices[i + 1], out.indices[i + 2]});
    }
    out.indices = std::move(seen);
    out.submeshes.clear();
    out.name = "civilian car";
    made.shape = kit::finishModelMesh(std::make_shared<Mesh>(std::move(out)), 0.8f, 1.0f);
    return made;
}

}  // namespace

MeshRef BuildCivilianCarMesh(CivilianCarStyle style, Color paint) {
    static CivilianMesh made[kCivilianCarStyles];
    CivilianMesh& base = made[std::clamp(int(style), 0, kCivilianCarStyles - 1)];
    if (!base.shape) base = buildCivilian(style);
    auto mesh = std::make_shared<Mesh>(*base.shape);
    for (size_t i = 0; i < base.paintedVertices && i < mesh->colors.size(); ++i) {
        Color& c = mesh->colors[i];
        c = Color(c.r * paint.r, c.g * paint.g, c.b * paint.b, 1);
    }
    mesh->finish();
    return mesh;
}

}  // namespace game
