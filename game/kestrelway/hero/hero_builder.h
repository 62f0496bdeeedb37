#pragma once
// The walking hero as the scene has it: the capsule on its feet with movement, survival and
// pushing; the look camera at eye height with the main camera under it; the hands with the
// wrench, hammer and broom; and the sound board.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class World;
class Camera;
class CharacterMover;
}  // namespace engine

namespace Kestrelway {

class HeroPlayerScript;
class FirstPersonController;
class CameraScript;
class FPSHandRotator;
class AudioManager;
class ToolBelt;

inline constexpr const char* kPlayerLayer = "Player";
inline constexpr float kEyeHeight = 1.62f;

struct HeroRig {
    engine::SceneObject* root = nullptr;  // tagged "Player", origin at the feet
    engine::SceneObject* look = nullptr;  // the look camera's pivot
    engine::SceneObject* mainCamera = nullptr;
    engine::SceneObject* hands = nullptr;
    HeroPlayerScript* hero = nullptr;
    FirstPersonController* movement = nullptr;
    engine::CharacterMover* mover = nullptr;
    CameraScript* camera = nullptr;
    FPSHandRotator* handRotator = nullptr;
    AudioManager* sounds = nullptr;
    ToolBelt* tools = nullptr;
};

struct HeroOptions {
    engine::Vec3 position{};
    float headingDegrees = 0;  // 0 faces +z
    bool phoneLook = false;    // look speeds for the look pad rather than the mouse
    bool withSound = true;     // the synthesized clips (tests that only count plays go without)
};

HeroRig BuildHero(engine::World& world, const HeroOptions& options);

}  // namespace Kestrelway
