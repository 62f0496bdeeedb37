#include "game/ironrunner/car_builder.h"

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/renderers.h"
#include "game/common/builder_kit.h"
#include "game/common/car_model.h"
#include "game/common/game_assets.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/engine_audio.h"
#include "game/ironrunner/gasoline.h"
#include "game/ironrunner/player_input.h"
#include "game/ironrunner/skid_trail.h"
#include "game/ironrunner/wheel_effects.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ironrunner {

namespace {

using engine::Color;
using engine::Mat4;
using engine::MaterialRef;
using engine::MeshPart;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace meshes = engine::meshes;
using game::kit::child;
using game::kit::paint;
using game::kit::part;
using game::kit::show;

// ---------------------------------------------------------------- dimensions (metres)
// The chassis origin sits at the hull's middle. The wheel rays start inside the hull's collider
// (the car's own body is never hit by them), so a hard landing that bottoms the suspension out
// still finds the road under every wheel.
constexpr float kMass = 1200;
constexpr float kWheelRadius = 0.37f;
constexpr float kWheelWidth = 0.3f;
constexpr float kSuspensionDistance = 0.3f;
constexpr float kTrackHalf = 0.86f;
constexpr float kFrontAxleZ = 1.35f;
constexpr float kRearAxleZ = -1.3f;
constexpr float kWheelY = 0.05f;
// The model's wheels stand where the wheel colliders hang at rest.
static_assert(kWheelRadius == game::car_model::kWheelRadius && kTrackHalf == game::car_model::kTrackHalf &&
              kFrontAxleZ == game::car_model::kFrontAxleZ && kRearAxleZ == game::car_model::kRearAxleZ &&
              kWheelY - kSuspensionDistance * 0.5f - game::car_model::kWheelCentreY < 1e-5f &&
              game::car_model::kWheelCentreY - (kWheelY - kSuspensionDistance * 0.5f) < 1e-5f);
const Vec3 kHullSize{1.9f, 0.62f, 4.3f};
const Vec3 kHullCenter{0, 0.25f, 0};
const Vec3 kCabinSize{1.6f, 0.5f, 1.9f};
const Vec3 kCabinCenter{0, 0.81f, -0.35f};
// The roof gun's turret: shooters aim 1.5 m above the car's origin, which is the turret's height,
// so it must be solid for their missiles to strike the car rather than pass over the cabin.
const Vec3 kTurretSize{0.7f, 0.5f, 0.9f};
const Vec3 kTurretCenter{0, 1.31f, -0.2f};
const Vec3 kDriverEye{-0.38f, 1.0f, -0.25f};  // eyes over the wheel rim, ahead of the headliner
// The chassis origin's height above the road when the car rests on its springs (0.47), plus a
// few centimetres so a new car drops onto its wheels instead of starting inside the road.
constexpr float kRideHeight = 0.5f;
constexpr float kGunDip = 1.0f;  // degrees the machine gun's muzzle points below the car's heading
constexpr std::string_view kRoofLayer = "Car Roof";

// The dashboard seen from the driver's seat: a panel with two dials, a steering wheel and the
// inside of the windscreen frame.
void buildDashboard(engine::World& world, SceneObject& root) {
    SceneObject& dash = child(world, root, "Dashboard", {0, 0.7f, 0.42f});
    std::vector<MeshPart> panel = {
        part(meshes::box({1.5f, 0.16f, 0.34f}), {}),
        part(meshes::box({0.06f, 0.4f, 0.06f}), {-0.74f, 0.22f, 0.12f}, Quat::euler(-12, 0, 0)),  // A-pillars
        part(meshes::box({0.06f, 0.4f, 0.06f}), {0.74f, 0.22f, 0.12f}, Quat::euler(-12, 0, 0)),
        // Steering column and wheel in front of the driver.
        part(meshes::cylinder(0.03f, 0.3f, 8), {-0.38f, 0.0f, -0.15f}, Quat::euler(60, 0, 0)),
        part(meshes::cylinder(0.04f, 0.05f, 10), {-0.38f, 0.05f, -0.27f}, Quat::euler(-60, 0, 0)),  // hub
        // Floor and headliner, so the cabin reads as a room from the seat.
        part(meshes::box({1.5f, 0.02f, 1.8f}), {0, -0.12f, -0.75f}),
        // The headliner stops behind the driver's head: ahead of it the seat looks out.
        part(meshes::box({1.55f, 0.02f, 0.8f}), {0, 0.345f, -1.27f}),
    };
    // The steering wheel's rim, in segments around the hub, facing the driver.
    const Quat wheelTilt = Quat::euler(30, 0, 0);
    for (int i = 0; i < 14; ++i) {
        const float a = float(i) * 360.0f / 14.0f;
        const Quat around = wheelTilt * Quat::euler(0, 0, a);
        panel.push_back(part(meshes::box({0.075f, 0.03f, 0.03f}), Vec3{-0.38f, 0.05f, -0.27f} + around * Vec3{0, 0.16f, 0}, around));
    }
    for (float a : {90.0f, 270.0f}) {  // spokes
        const Quat around = wheelTilt * Quat::euler(0, 0, a);
        panel.push_back(part(meshes::box({0.02f, 0.16f, 0.02f}), Vec3{-0.38f, 0.05f, -0.27f} + around * Vec3{0, 0.08f, 0}, around));
    }
    std::vector<MeshPart> dials = {
        part(meshes::cylinder(0.065f, 0.02f, 16), {-0.47f, 0.09f, -0.12f}, Quat::euler(-70, 0, 0)),
        part(meshes::cylinder(0.065f, 0.02f, 16), {-0.29f, 0.09f, -0.12f}, Quat::euler(-70, 0, 0)),
        part(meshes::box({0.3f, 0.06f, 0.02f}), {0.25f, 0.09f, -0.16f}, Quat::euler(-20, 0, 0)),  // radio
    };
    // Lit instruments that read in daylight without turning into white patches.
    MaterialRef glow = paint("dash dials", Color::rgb8(60, 110, 140));
    glow->setColor("_EmissionColor", Color(0.15f, 0.4f, 0.55f));
    glow->enableKeyword("_EMISSION");
    // The cabin sits in the roof's shadow: a soft glow of its own keeps the panel from reading
    // as a black slab.
    MaterialRef trimPanel = paint("dash panel", Color::rgb8(68, 72, 80));
    trimPanel->setColor("_EmissionColor", Color(0.06f, 0.065f, 0.07f));
    trimPanel->enableKeyword("_EMISSION");
    show(dash, {{meshes::merge(panel), Mat4::identity()}, {meshes::merge(dials), Mat4::identity()}},
         {trimPanel, glow});
}

// ---------------------------------------------------------------- weapons

void buildWeapons(engine::World& world, const game::CarModel& model, PlayerCar& car) {
    SceneObject& turret = *model.turret;
    SceneObject& barrel = *model.barrel;
    // The gun sits on the roof, about as high as a man's head: dipped by a degree its rounds
    // cross a standing enemy's chest at 25 m and his knees at 45 m, and still hit a truck.
    SceneObject& muzzle = child(world, turret, "FiringPoint_Machinegun", {0, 0.26f, 1.3f}, Quat::euler(kGunDip, 0, 0));
    // Overhead from the driver's seat: left out of that view with the roof.
    const int roofLayer = world.layers().define(kRoofLayer);
    for (SceneObject* o : {&turret, &barrel}) o->setLayer(roofLayer);
    car.weaponMachineGun = &turret;
    car.machineGunBarrel = &barrel;
    car.firingPointMachinegun = &muzzle;
    // A short star of flame at the muzzle with each round, and a few sparks thrown ahead.
    auto& gunFlash = muzzle.addComponent<engine::ParticleEffect>();
    gunFlash.playOnAwake = false;
    gunFlash.looping = false;
    gunFlash.duration = 0.05f;
    gunFlash.rateOverTime = 0;
    gunFlash.burstCount = 6;
    gunFlash.startLifetime = {0.04f, 0.08f};
    gunFlash.startSpeed = {1, 6};
    gunFlash.startSize = {0.25f, 0.5f};
    gunFlash.endSize = 0.1f;
    gunFlash.startColor = Color::rgb8(255, 214, 120);
    gunFlash.endColor = Color(1, 0.5f, 0.1f, 0);
    gunFlash.shapeAngle = 12;
    gunFlash.lengthScale = 0.02f;
    gunFlash.space = engine::SimulationSpace::World;
    gunFlash.blend = engine::BlendMode::Additive;
    car.machineGunFlash = &gunFlash;

    // Missile pods over the front fenders, each with two tubes; muzzles just ahead of the tubes.
    for (int side = 0; side < 2; ++side) {
        SceneObject& pod = *model.pods[size_t(side)];
        SceneObject& point = child(world, pod, std::string("FiringPoint_Missile_") + (side == 0 ? "L" : "R"),
                                   {0, 0, 0.62f});
        auto& flash = point.addComponent<engine::ParticleEffect>();
        flash.playOnAwake = false;
        flash.looping = false;
        flash.duration = 0.2f;
        flash.rateOverTime = 0;
        flash.burstCount = 14;
        flash.startLifetime = {0.12f, 0.3f};
        flash.startSpeed = {2, 7};
        flash.startSize = {0.25f, 0.5f};
        flash.endSize = 2;
        flash.startColor = Color::rgb8(255, 190, 90);
        flash.endColor = Color(0.6f, 0.6f, 0.6f, 0);
        flash.shapeAngle = 20;
        flash.space = engine::SimulationSpace::World;
        flash.blend = engine::BlendMode::Additive;
        (side == 0 ? car.weaponMissileLeft : car.weaponMissileRight) = &pod;
        car.firingPointsMissiles[size_t(side)] = &point;
        car.missileMuzzleFlashes[size_t(side)] = &flash;
    }
}

// ---------------------------------------------------------------- wheels

engine::ObjectTemplate skidMarkTemplate() {
    return {"Skid Mark", [](SceneObject& o) {
                auto& t = o.addComponent<engine::Trail>();
                t.alignment = engine::TrailAlignment::Flat;
                t.time = 11;  // outlives the 10 s the finished mark is kept
                t.startWidth = t.endWidth = kWheelWidth * 0.9f;
                t.startColor = t.endColor = Color(0.05f, 0.05f, 0.05f, 0.7f);
                t.minVertexDistance = 0.15f;
                o.addComponent<SkidTrail>()._persistTime = 10;
            }};
}

engine::ParticleEffect& tyreSmoke(engine::World& world, SceneObject& wheel) {
    SceneObject& o = child(world, wheel, "Tyre Smoke", {0, -kWheelRadius, 0});
    auto& p = o.addComponent<engine::ParticleEffect>();
    p.playOnAwake = false;
    p.looping = true;
    p.rateOverTime = 0;  // puffs come one at a time from the slide
    p.startLifetime = {1.2f, 2.2f};
    p.startSpeed = {0.3f, 1.2f};
    p.startSize = {0.5f, 0.9f};
    p.endSize = 3.5f;
    p.startColor = Color(0.85f, 0.85f, 0.85f, 0.45f);
    p.endColor = Color(1, 1, 1, 0);
    p.gravity = -0.03f;
    p.drag = 0.8f;
    p.shape = engine::EmitterShape::Sphere;
    p.shapeRadius = 0.2f;
    p.space = engine::SimulationSpace::World;
    p.maxParticles = 120;
    return p;
}

}  // namespace

// Values, and why (figures measured on a flat ground in the car tests):
// - 1200 kg on four 0.37 m wheels, all-wheel drive with 2700 N m over all wheels (675 a wheel):
//   just inside what the tyres hold once rolling (the front chirps for the first second as the
//   weight moves back). 0-100 km/h takes 5.2 s, 0-170 km/h 9 s.
// - Traction control 0.4: a launch starts from 60 % of the torque and climbs back by 4 N m per
//   gripping wheel per step, so a thumb that floors it from rest gets a gentle first second.
// - Top speed 170 km/h: ample for the town's streets. At the cap a full lane change rolls the
//   car under 8 degrees with every wheel on the road.
// - Steering up to 32 degrees below 25 km/h (tight in the alleys: full lock at walking pace
//   turns the car round within a few lengths), 21 up to 60 and 16 above; the steer helper 0.55
//   turns half of each step's yaw into the travel direction, which keeps the car from washing
//   wide without putting it on rails.
// - Foot brake 1250 N m per wheel. It works on the front axle (the rear is the hand brake's,
//   released every step it is off), and 1250 is just under what the front tyres hold with the
//   weight thrown forward: 100 km/h to rest in 5.1 s over 69 m, still steering. Reversing
//   gets 500 N m per wheel.
// - The hand brake locks the rear: at 70 km/h on full lock the tail swings out 30 degrees, and
//   the car gathers itself within a few seconds once it is let go.
// - Slip limit 0.35: smoke, squeal and traction control begin a little past the tyres' peak
//   grip, so normal cornering is quiet and a hand-brake turn or a spin is loud.
// - Centre of mass 0.35 m lower and 0.1 m forward of the hull's middle, anti-roll 6000 and the
//   default down-force keep the car flat in fast turns; with the wheel rays starting inside the
//   hull it lands square from a 1.2 m ramp at 70 km/h and drives on.
// - Input smoothing 0.2 s: a thumb on the stick jumps; this takes the edge off without lag.
void ApplyCarTuning(CarController& car) {
    car._centerOfMassOffset = {0, -0.35f, 0.1f};
    car._maximumSteerAngle = 32;
    car._fullTorqueOverAllWheels = 2700;
    car._reverseTorque = 500;
    car._topSpeed = 170;
    car._revRangeBoundary = 1;
    car._slipLimit = 0.35f;
    car._brakeTorque = 1250;
    car._smoothInputSpeed = 0.2f;
    car._antiRollVal = 6000;
    car._downForce = 100;
    car._steerHelper = 0.55f;
    car._tractionControl = 0.4f;
}

PlayerCar BuildPlayerCar(engine::World& world, Vec3 position, float yawDegrees, const CarBuildOptions& options) {
    PlayerCar car;
    SceneObject& root = world.createObject("Player Car");
    root.setTag("Car");
    root.setPositionAndRotation(position + Vec3{0, kRideHeight, 0}, Quat::euler(0, yawDegrees, 0));
    car.root = &root;

    // Colliders on the root itself, so whatever touches the car finds its components there.
    root.addComponent<engine::BoxCollider>(kHullSize).setCenter(kHullCenter);
    root.addComponent<engine::BoxCollider>(kCabinSize).setCenter(kCabinCenter);
    root.addComponent<engine::BoxCollider>(kTurretSize).setCenter(kTurretCenter);
    auto& body = root.addComponent<engine::Rigidbody>(kMass);
    body.setDrag(0.02f);
    body.setAngularDrag(0.3f);
    car.rigidbody = &body;

    // The look is the menu's car too (game/common/car_model).
    game::CarModelOptions look;
    look.bodyColor = options.bodyColor;
    const game::CarModel model = game::BuildCarModel(world, root, look);
    // The roof plate on a layer of its own: the driver's-seat camera leaves it out, so from the
    // seat the view opens up through the windscreen instead of into a dark ceiling.
    model.roof->setLayer(world.layers().define(kRoofLayer));
    buildDashboard(world, root);
    car.brakeLights = model.brakeLights;
    car.reverseLights = model.reverseLights;
    buildWeapons(world, model, car);

    game::GameAssets* assets = options.withSound ? &game::GameAssets::of(world) : nullptr;

    // Wheels: FL, FR, RL, RR. Within an axle the left wheel comes first.
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    const Vec3 spots[4] = {{-kTrackHalf, kWheelY, kFrontAxleZ},
                           {kTrackHalf, kWheelY, kFrontAxleZ},
                           {-kTrackHalf, kWheelY, kRearAxleZ},
                           {kTrackHalf, kWheelY, kRearAxleZ}};
    const engine::ObjectTemplate skidMark = skidMarkTemplate();
    for (size_t i = 0; i < 4; ++i) {
        SceneObject& w = child(world, root, std::string("Wheel ") + names[i], spots[i]);
        auto& collider = w.addComponent<engine::WheelCollider>();
        collider.radius = kWheelRadius;
        collider.suspensionDistance = kSuspensionDistance;
        collider.mass = 20;
        collider.suspensionSpring = {38000, 4200, 0.5f};
        // Grip falls less past the peak than on a stock tyre: a thumb that floors it from rest
        // gets a chirp of wheel spin, not a smoking front axle.
        collider.forwardFriction = {0.4f, 1.0f, 0.8f, 0.8f, 1.0f};
        // The rear lets go a little earlier sideways, so the hand brake swings the tail out.
        collider.sidewaysFriction = i < 2 ? engine::WheelFrictionCurve{0.22f, 1.05f, 0.55f, 0.8f, 1.0f}
                                          : engine::WheelFrictionCurve{0.2f, 1.0f, 0.5f, 0.65f, 1.0f};
        if (assets) {
            auto& squeal = w.addComponent<engine::AudioSource>(assets->clip(game::clips::kTyreSqueal));
            squeal.setLoop(true);
            squeal.setVolume(0.55f);
            squeal.setSpatialBlend(1);
            squeal.setMinDistance(4);
            squeal.setMaxDistance(120);
        }
        auto& effects = w.addComponent<WheelEffects>();
        effects.skidTrailPf = skidMark;
        effects.skidParticles = engine::Ref<engine::ParticleEffect>(&tyreSmoke(world, w));
        car.wheelColliders[i] = &collider;
        car.wheelEffects[i] = &effects;

        car.wheelModels[i] = model.wheels[i];
    }

    // Driver's seat: the interior camera rig looks out over the dashboard.
    SceneObject& mount = child(world, root, "CameraFPS", kDriverEye, Quat::euler(4, 0, 0));
    car.interiorCameraMount = &mount;
    if (options.withInteriorCamera) {
        auto& cam = mount.addComponent<engine::Camera>();
        cam.cullingMask = engine::kAllLayers & ~engine::Layers::bit(world.layers().nameToLayer(kRoofLayer));
        cam.fieldOfView = 64;
        cam.nearClipPlane = 0.05f;
        cam.farClipPlane = 900;
        mount.addComponent<engine::AudioListener>();
        car.interiorCamera = &cam;
        mount.setActive(false);
    }

    // Guns' sound source (the gun controller is fitted by the weapons' builder).
    if (assets) {
        auto& gunAudio = child(world, root, "Gun Audio", {0, 1.3f, 0.5f}).addComponent<engine::AudioSource>();
        gunAudio.setSpatialBlend(1);
        gunAudio.setMinDistance(6);
        gunAudio.setMaxDistance(200);
        car.gunAudio = &gunAudio;
    }

    // Fuel tank with its empty-tank warning.
    auto& tank = root.addComponent<Gasoline>();
    tank.CurrentFuel = options.startFuel;
    // Per unit of per-wheel torque per second: flat out (675 N m a wheel) uses about 0.7 of the
    // 100 a second, so a full tank lasts a couple of minutes of hard driving and the pickups
    // scattered through a level matter without the gauge emptying on every straight.
    tank.FuelConsumptionRate = 0.001f;
    if (assets) {
        auto& warning = root.addComponent<engine::AudioSource>(assets->clip(game::clips::kFuelWarning));
        warning.setVolume(0.8f);
        tank.audioSource_Gasoline = engine::Ref<engine::AudioSource>(&warning);
    }
    car.gasoline = &tank;

    // The driving model last: it reads the body and its colliders when it wakes.
    auto& controller = root.addComponent<CarController>();
    ApplyCarTuning(controller);
    for (size_t i = 0; i < 4; ++i) {
        controller._wheelMeshes[i] = engine::Ref<SceneObject>(car.wheelModels[i]);
        controller.wheelColliders[i] = engine::Ref<engine::WheelCollider>(car.wheelColliders[i]);
        controller._wheelEffects[i] = engine::Ref<WheelEffects>(car.wheelEffects[i]);
    }
    controller._brakeLightMeshRenderer = engine::Ref<engine::MeshRenderer>(car.brakeLights);
    controller._reverseLightMeshRenderer = engine::Ref<engine::MeshRenderer>(car.reverseLights);
    controller.ExplosionParticle = {"Car Explosion", [](SceneObject& o) {
                                        auto& p = o.addComponent<engine::ParticleEffect>();
                                        p.looping = false;
                                        p.duration = 1.5f;
                                        p.rateOverTime = 0;
                                        p.burstCount = 60;
                                        p.startLifetime = {0.6f, 1.6f};
                                        p.startSpeed = {3, 11};
                                        p.startSize = {0.8f, 1.8f};
                                        p.endSize = 3;
                                        p.startColor = Color::rgb8(255, 160, 60);
                                        p.endColor = Color(0.2f, 0.2f, 0.2f, 0);
                                        p.gravity = -0.1f;
                                        p.drag = 1.5f;
                                        p.shape = engine::EmitterShape::Sphere;
                                        p.shapeRadius = 0.8f;
                                        p.space = engine::SimulationSpace::World;
                                        p.blend = engine::BlendMode::Additive;
                                        p.destroyWhenFinished = true;
                                    }};
    controller.crushingParticle = {"Crush Sparks", [](SceneObject& o) {
                                       auto& p = o.addComponent<engine::ParticleEffect>();
                                       p.looping = false;
                                       p.duration = 0.3f;
                                       p.rateOverTime = 0;
                                       p.burstCount = 10;
                                       p.startLifetime = {0.15f, 0.4f};
                                       p.startSpeed = {2, 6};
                                       p.startSize = {0.05f, 0.12f};
                                       p.endSize = 0.3f;
                                       p.startColor = Color::rgb8(255, 220, 120);
                                       p.endColor = Color(1, 0.5f, 0.1f, 0);
                                       p.gravity = 1;
                                       p.shape = engine::EmitterShape::Sphere;
                                       p.space = engine::SimulationSpace::World;
                                       p.blend = engine::BlendMode::Additive;
                                       p.destroyWhenFinished = true;
                                   }};
    car.controller = &controller;

    if (assets) {
        auto& engineSound = root.addComponent<EngineAudio>();
        engineSound.engineSoundStyle = EngineAudioOptions::FourChannel;
        engineSound.lowAccelClip = assets->clip(game::clips::kEngineLowAccel);
        engineSound.lowDecelClip = assets->clip(game::clips::kEngineLowDecel);
        engineSound.highAccelClip = assets->clip(game::clips::kEngineHighAccel);
        engineSound.highDecelClip = assets->clip(game::clips::kEngineHighDecel);
        car.engineAudio = &engineSound;
    }

    // Runs the driving model every physics step.
    root.addComponent<PlayerInput>();

    world.flushCreated();
    return car;
}

}  // namespace Ironrunner
