/*
 * Each update() settles the vertical speed, tests for ground and then moves the capsule once with
 * both motions combined. The vertical step therefore works with the ground result of the frame
 * before. move() picks a target speed that spendStamina() may raise, so walking speed has to be
 * set first. Footsteps and the hand bob are driven from move() as well, and lateUpdate() turns the
 * body afterwards.
 */
#include "game/kestrelway/hero/first_person_controller.h"

#include "engine/anim/animation_player.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero/touch_controls.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <algorithm>
#include <cmath>

namespace Kestrelway {

namespace {
// Compared with a squared length, so it stands for an input of about 0.00001.
constexpr float kStillInput = 9.9999994e-11f;
constexpr float kMinStaminaToSprint = 4;
constexpr float kMobileSprintDeflection = 0.75f;
}  // namespace

void FirstPersonController::awake() { engine::setInstance(Instance, *this); }

void FirstPersonController::start() { _controller = object().getComponent<engine::CharacterMover>(); }

void FirstPersonController::update() {
    jumpAndGravity();
    groundedCheck();
    move();
}

void FirstPersonController::jumpAndGravity() {
    const float dt = world().time().deltaTime;
    if (AdvancedGameManager::CurrentControllerType(world()) == ControllerType::PC) {
        auto* input = world().service<engine::InputService>();
        if (input && input->getKeyUp(engine::KeyCode::Space)) Jump();
    }
    // A small downward speed holds the capsule to the ground instead of letting gravity build up
    // while standing. The test for a negative speed protects a jump: just after take-off the
    // sphere may still touch the ground and set Grounded again, but the speed is upward by then.
    if (Grounded && _verticalVelocity < 0) _verticalVelocity = -2;
    if (_verticalVelocity < _terminalVelocity) _verticalVelocity += Gravity * dt;
}

void FirstPersonController::Jump() {
    if (!canJump) return;
    Grounded = false;
    // The take-off speed that gravity uses up exactly at JumpHeight: with 1.2 and -15 it is the
    // root of 36, which is 6. Gravity has to stay negative or the root has no real value.
    _verticalVelocity = std::sqrt(JumpHeight * -2 * Gravity);
    if (AudioManager* sounds = AudioManager::Instance.get()) sounds->Play_Jump();
    startRoutine(ResetJump());
}

engine::Routine FirstPersonController::ResetJump() {
    canJump = false;
    co_await engine::WaitSeconds{1.0f};
    canJump = true;
}

void FirstPersonController::groundedCheck() {
    auto* physics = world().service<engine::PhysicsService>();
    if (!physics) return;
    const engine::Vec3 p = object().position();
    // The negative offset lifts the centre: -0.14 puts it 0.14 above the feet, so a radius of 0.5
    // reaches 0.36 below them. GroundLayers has to leave out the hero's own colliders, or they
    // would count as ground. Without a physics service Grounded keeps its last value.
    Grounded = physics->overlapSphere({p.x, p.y - GroundedOffset, p.z}, GroundedRadius, overlaps_, GroundLayers,
                                      engine::QueryTriggers::Ignore) > 0;
}

// Called for each frame of sprint input; interval is the least time between two lost points, so
// 0.1 costs at most ten a second and 0.05 at most twenty. At a stamina of 4 or less the target
// stays at walking speed, and breathing starts only if the main source is idle, so it does not
// pile up frame after frame.
void FirstPersonController::spendStamina(float interval) {
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    if (!hero) return;
    if (hero->Stamina > kMinStaminaToSprint) {
        // The scene's hands and a carried box decide whether sprinting is faster; it tires anyway.
        const FPSHandRotator* hands = FPSHandRotator::Instance.get();
        const bool freeHands = !hands || hands->Current_HandType == Hand_Type::Free;
        if (freeHands && !hero->isHoldingBox) targetSpeed_ = SprintSpeed;
        isRunning = true;
        const float now = float(world().time().time);
        if (now > lastStaminaSpendTime + interval) {
            lastStaminaSpendTime = now;
            hero->Stamina -= 1;
            if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->UpdateStamina();
        }
    } else {
        isRunning = false;
        AudioManager* sounds = AudioManager::Instance.get();
        if (sounds && !sounds->IsPlaying()) sounds->Play_Audio_Breathing();
    }
}

void FirstPersonController::move() {
    engine::World& w = world();
    const float dt = w.time().deltaTime;
    auto* input = w.service<engine::InputService>();
    const ControllerType controls = AdvancedGameManager::CurrentControllerType(w);

    targetSpeed_ = MoveSpeed;
    if (controls == ControllerType::Mobile) {
        const SimpleJoystick* stick = SimpleJoystick::Instance.get();
        _input = stick ? engine::Vec2{stick->HorizontalValue, stick->VerticalValue} : engine::Vec2{};
    } else {
        _input = input ? engine::Vec2{input->getAxis("Horizontal"), input->getAxis("Vertical")} : engine::Vec2{};
    }
    const bool still = _input.lengthSquared() < kStillInput;
    if (still) targetSpeed_ = 0;

    if (controls == ControllerType::PC) {
        if (input && input->getKey(engine::KeyCode::LeftShift)) spendStamina(0.1f);
        if (input && input->getKeyUp(engine::KeyCode::LeftShift)) isRunning = false;
    } else if (std::fabs(_input.x) > kMobileSprintDeflection || std::fabs(_input.y) > kMobileSprintDeflection) {
        spendStamina(0.05f);
    }

    // Closes a share of the gap: at 60 frames a second and a rate of 10 that is a sixth, so 0 goes
    // to 0.667 on the way to 4. The clamp stops a long frame from overshooting the target.
    _speed += (targetSpeed_ - _speed) * std::clamp(dt * SpeedChangeRate, 0.0f, 1.0f);
    _speed = engine::mathf::roundHalfEven(_speed * 1000) / 1000;

    engine::Vec3 direction{};
    if (!still) {
        direction = object().right() * _input.x + object().forward() * _input.y;
        Play_Player_Walk();
    } else if (animation_Hand && animation_Hand->isPlaying()) {
        animation_Hand->stop();
    }
    // Normalizing keeps diagonals from being faster and also means that a half-tilted stick walks
    // at full speed. With no input the direction is zero, so the hero stops at once even while
    // _speed is still easing down.
    direction = direction.length() > 1e-5f ? direction.normalized() : engine::Vec3{};

    if (engine::CharacterMover* mover = _controller.get())
        mover->move(direction * (_speed * dt) + engine::Vec3{0, _verticalVelocity * dt, 0});
}

void FirstPersonController::Play_Player_Walk() {
    const float now = float(world().time().time);
    // move() calls this on each frame with input; the period lets only some calls through and is
    // drawn anew after each step, shorter when running, so the rhythm stays uneven.
    if (!(now > LastTimeWalkSound + WalkSoundPeriod)) return;
    if (engine::AudioSource* steps = audioSourceWalk.get()) {
        steps->setPitch(engine::Random::range(1.0f, 1.5f));
        steps->play();
    }
    LastTimeWalkSound = now;
    if (animation_Hand && !animation_Hand->isPlaying()) animation_Hand->play();
    WalkSoundPeriod = isRunning ? engine::Random::range(0.25f, 0.5f) : engine::Random::range(0.4f, 0.75f);
}

void FirstPersonController::lateUpdate() {
    if (!Camera) return;
    const engine::Vec3 own = object().eulerAngles();
    // Only the heading is copied; with the camera's pitch the body would tip over as the player
    // looks up or down.
    object().setEulerAngles({own.x, Camera->eulerAngles().y, own.z});
}

void BasicRigidBodyPush::onMoverHit(const engine::MoverHit& hit) {
    if (!canPush) return;
    engine::Rigidbody* body = hit.rigidbody;
    if (!body || body->isKinematic()) return;
    // The mask holds one bit per layer: layer 3 is tested with 1 << 3, which is 8.
    if (!hit.object || (pushLayers & (1u << unsigned(hit.object->layer()))) == 0) return;
    // Stepping down onto a body does not shove it away.
    if (hit.moveDirection.y < -0.3f) return;
    // The vertical part is dropped so that bodies are pushed along the ground and not lifted or
    // pressed into it.
    body->addForce(engine::Vec3{hit.moveDirection.x, 0, hit.moveDirection.z} * strength, engine::ForceMode::Impulse);
}

}  // namespace Kestrelway
