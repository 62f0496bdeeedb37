#pragma once
// Builds the player's armed car in code: an armoured body on four raycast wheels with their
// visible models and slide effects, brake and reverse lights, a machine-gun turret and two
// missile pods (muzzles exposed for the gun controller), an interior camera at the driver's
// seat with a dashboard, the engine sound, the fuel tank and the tuned driving model with the
// PlayerInput that runs it every physics step (so nothing else should add one).

#include "engine/core/math.h"
#include "engine/core/world.h"

#include <array>

namespace engine {
class AudioSource;
class Camera;
class MeshRenderer;
class ParticleEffect;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace Ironrunner {

class CarController;
class EngineAudio;
class Gasoline;
class WheelEffects;

struct CarBuildOptions {
    // Synthesised sounds (engine loops, tyre squeal, fuel warning); off for silent tests.
    bool withSound = true;
    // A camera (with the audio listener) on the driver's-seat mount, left inactive so the
    // vehicle screen's camera switch decides; off when a test brings its own camera.
    bool withInteriorCamera = true;
    // Body colour of the armour panels.
    engine::Color bodyColor = engine::Color::rgb8(214, 122, 38);
    // Starting fuel (the tank holds 100).
    float startFuel = 100;
};

// Everything a scene wires to the car; all objects live under `root`.
struct PlayerCar {
    engine::SceneObject* root = nullptr;
    engine::Rigidbody* rigidbody = nullptr;
    CarController* controller = nullptr;
    Gasoline* gasoline = nullptr;
    EngineAudio* engineAudio = nullptr;
    std::array<engine::WheelCollider*, 4> wheelColliders{};  // FL, FR, RL, RR
    std::array<WheelEffects*, 4> wheelEffects{};
    std::array<engine::SceneObject*, 4> wheelModels{};
    engine::MeshRenderer* brakeLights = nullptr;
    engine::MeshRenderer* reverseLights = nullptr;

    // Weapons: models (Weapon_MachineGun, Weapon_MissileLeft, Weapon_MissileRight), muzzles
    // (FiringPoint_Machinegun; FiringPoints_Missiles 0 left, 1 right), muzzle flashes of the
    // missile pods (same indexing) and a sound source for the guns (AudioSource_Gun).
    engine::SceneObject* weaponMachineGun = nullptr;
    engine::SceneObject* weaponMissileLeft = nullptr;
    engine::SceneObject* weaponMissileRight = nullptr;
    engine::SceneObject* firingPointMachinegun = nullptr;
    std::array<engine::SceneObject*, 2> firingPointsMissiles{};
    std::array<engine::ParticleEffect*, 2> missileMuzzleFlashes{};
    engine::ParticleEffect* machineGunFlash = nullptr;  // on FiringPoint_Machinegun
    engine::AudioSource* gunAudio = nullptr;
    // The barrel part of the turret that recoils (for a firing animation).
    engine::SceneObject* machineGunBarrel = nullptr;

    // The driver's eye point; the interior camera rig (cameraFPS) when built with one.
    engine::SceneObject* interiorCameraMount = nullptr;
    engine::Camera* interiorCamera = nullptr;
};

// The car's driving values, chosen for touch-screen arcade handling (see car_builder.cpp).
void ApplyCarTuning(CarController& car);

// `position` is the point on the road under the car's middle (as for the level builders); the
// car is placed at its ride height above it, facing `yawDegrees` about the vertical.
PlayerCar BuildPlayerCar(engine::World& world, engine::Vec3 position, float yawDegrees,
                         const CarBuildOptions& options = {});

}  // namespace Ironrunner
