#pragma once
// Walks the hero through the capsule mover: eases towards walking or sprinting speed, spends
// stamina while sprinting, falls, jumps on a one-second cooldown, tests for ground, plays
// footsteps with a hand bob and turns the body to the look camera's heading.
// BasicRigidBodyPush, beside it on the hero, nudges the loose bodies the hero walks into.

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/character_mover.h"

#include <vector>

namespace engine {
class AnimationPlayer;
class AudioSource;
class Collider;
}  // namespace engine

namespace Kestrelway {

class FirstPersonController : public engine::Component {
public:
    static inline engine::Ref<FirstPersonController> Instance;
    // Before the look camera: the body takes the heading the camera showed last, then the camera
    // sets this frame's view, so the camera (a child of the body) never turns twice.
    static constexpr int kExecutionOrder = -10;

    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    void Jump();
    engine::Routine ResetJump();
    void Play_Player_Walk();

    float MoveSpeed = 4;
    float SprintSpeed = 6;
    float SpeedChangeRate = 10;
    float JumpHeight = 1.2f;
    float Gravity = -15;
    bool Grounded = true;
    float GroundedOffset = -0.14f;
    float GroundedRadius = 0.5f;
    engine::LayerMask GroundLayers = engine::kAllLayers;
    engine::Ref<engine::SceneObject> Camera;
    engine::Ref<engine::AnimationPlayer> animation_Hand;
    engine::Ref<engine::AudioSource> audioSourceWalk;

    // Read-outs for the screen and the tests.
    float speed() const { return _speed; }
    float verticalVelocity() const { return _verticalVelocity; }
    bool canJumpNow() const { return canJump; }
    bool running() const { return isRunning; }
    float walkSoundPeriod() const { return WalkSoundPeriod; }

private:
    void jumpAndGravity();
    void groundedCheck();
    void move();
    void spendStamina(float interval);

    float _speed = 0;
    float targetSpeed_ = 0;  // this frame's target, chosen by move()
    float _verticalVelocity = 0;
    float _terminalVelocity = 53;
    engine::Ref<engine::CharacterMover> _controller;
    bool canJump = true;
    float LastTimeWalkSound = 0;
    float WalkSoundPeriod = 0.5f;
    engine::Vec2 _input{};
    float lastStaminaSpendTime = 0;
    bool isRunning = false;
    std::vector<engine::Collider*> overlaps_;
};

class BasicRigidBodyPush : public engine::Component, public engine::MoverHitListener {
public:
    void onMoverHit(const engine::MoverHit& hit) override;

    engine::LayerMask pushLayers = engine::kAllLayers;
    bool canPush = false;
    float strength = 1.1f;
};

}  // namespace Kestrelway
