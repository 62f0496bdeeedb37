/*
 * Drives a four-wheeled car one physics step at a time and handles its health and destruction.
 * Move is the entry point: it reads the controls, smooths and clamps them, then steers, drives,
 * brakes and applies the stabilising forces in a fixed order. Some results are only used by the
 * next step: TractionControl adjusts the torque that ApplyDrive hands out, and SetSteerAngle
 * adjusts the limit that Move steers within. Contacts and damage arrive outside that sequence, and
 * GetDamage leads to ExplodeCar once health runs out. awake has to run first, because it looks up
 * the body that the whole step depends on.
 */
#include "game/ironrunner/car_controller.h"

#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/gasoline.h"
#include "game/ironrunner/simple_joystick.h"
#include "game/ironrunner/wheel_effects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace Ironrunner {

namespace {

using engine::Vec2;
using engine::Vec3;

// Materials address their properties by name; the car keeps a number for the one it touches
// every step, handed out here once per name.
std::vector<std::string>& propertyNames() {
    static std::vector<std::string> names;
    return names;
}

int propertyToId(std::string_view name) {
    // Names are only ever appended, so a number handed out stays a valid index. Asking again for a
    // known name returns its first number.
    auto& names = propertyNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    names.emplace_back(name);
    return static_cast<int>(names.size() - 1);
}

// A number outside the table falls back to the emission colour. The returned view points into the
// table, so use it before another name is added, as growth can move the strings.
std::string_view propertyName(int id) {
    const auto& names = propertyNames();
    return id >= 0 && static_cast<size_t>(id) < names.size() ? std::string_view(names[size_t(id)])
                                                            : std::string_view("_EmissionColor");
}

// Critically damped approach of `current` to `target` without a speed limit; never overshoots.
Vec2 smoothTowards(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float dt) {
    // The floor keeps omega finite when the smoothing time is zero. With a time of 0.2 and dt of
    // 0.02, omega is 10, x is 0.2 and e about 0.819, so a resting value heading from 0 to 1 first
    // moves to about 0.017 and then gathers speed.
    float t = std::max(0.0001f, smoothTime);
    float omega = 2.0f / t;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec2 change = current - target;
    Vec2 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * e;
    Vec2 next = target + (change + temp) * e;
    // A positive dot product means the step went past the target in the direction of travel.
    // Landing on the target and clearing the velocity stops it from swinging back.
    if (Vec2::dot(target - current, next - target) > 0) {
        next = target;
        velocity = {};
    }
    return next;
}

bool wheelHit(const engine::Ref<engine::WheelCollider>& wheel, engine::WheelHit& hit) {
    // SteerHelper, CheckForWheelSpin and TractionControl ignore the return value and read the
    // fields directly, so a missing wheel must leave default values here.
    hit = {};
    const engine::WheelCollider* w = wheel.get();
    return w && w->getGroundHit(hit);
}

void setEmission(engine::MeshRenderer* renderer, int propertyId, engine::Color color, bool switchOn) {
    if (!renderer) return;
    engine::MaterialRef m = renderer->material();
    if (!m) return;
    m->setColor(propertyName(propertyId), color);
    // The keyword is switched on at first use and stays on; the lights go dark by having their
    // colour set to black.
    if (switchOn && !m->isKeywordEnabled("_EMISSION")) m->enableKeyword("_EMISSION");
}

}  // namespace

void CarController::awake() {
    engine::setInstance(Instance, *this);
    // Replaces whatever the scene set, so any pull on the hand brake gives an enormous torque.
    _maxHandbrakeTorque = std::numeric_limits<float>::max();
    _rigidbody = engine::Ref<engine::Rigidbody>(object().getComponent<engine::Rigidbody>());
    // Starts below full torque by the traction control share: 2000 with a share of 0.25 starts at
    // 1500, and AdjustTorque raises it while the wheels grip.
    _currentTorque = _fullTorqueOverAllWheels - _tractionControl * _fullTorqueOverAllWheels;
    if (engine::Rigidbody* body = _rigidbody.get()) {
        body->setCenterOfMass(body->centerOfMass() + _centerOfMassOffset);
    } else {
        engine::Log::error("CarController on '{}' has no Rigidbody; the car cannot drive", object().name);
    }
    _emissionPropertyId = propertyToId("_EmissionColor");
}

float CarController::CurrentSpeed() const {
    const engine::Rigidbody* body = _rigidbody.get();
    return body ? body->velocity().length() * 3.6f : 0.0f;
}

bool CarController::movingForward() const {
    const engine::Rigidbody* body = _rigidbody.get();
    if (!body) return false;
    // Beyond 50 degrees between nose and travel the car counts as not moving forward, as it does
    // at 5 km/h or less. ApplyDrive then treats the brake pedal as reverse.
    return CurrentSpeed() > 5 && Vec3::angle(object().forward(), body->velocity()) < 50;
}

void CarController::Move() {
    // SteerHelper, CapSpeed, AddDownForce and AntiRoll dereference the body without a check of
    // their own and rely on this one.
    if (!_rigidbody) return;
    const float dt = world().time().deltaTime;

    // 1. Raw input of this step.
    const CarSystemManager* system = CarSystemManager::Instance.get();
    const bool mobile = system && system->controllerType == ControllerType::Mobile;
    // The touch branch leaves handBrake alone because the on-screen button writes it; the keyboard
    // branch overwrites it on every step. With no manager the keyboard is used.
    if (mobile) {
        const SimpleJoystick* stick = SimpleJoystick::Instance.get();
        float h = stick ? stick->HorizontalValue : 0.0f;
        float v = stick ? stick->VerticalValue : 0.0f;
        input = {h, v};
        footBrake = v;
    } else {
        const engine::InputService* in = world().service<engine::InputService>();
        float h = in ? in->getAxis("Horizontal") : 0.0f;
        float v = in ? in->getAxis("Vertical") : 0.0f;
        input = {h, v};
        footBrake = v;
        handBrake = in && in->getKey(engine::KeyCode::Space) ? 1.0f : 0.0f;
    }

    // 2. Smoothed steering and throttle.
    _currentInputVector = smoothTowards(_currentInputVector, input, _smoothInputVelocity, _smoothInputSpeed, dt);

    // 3. Visible wheels follow the physics wheels.
    for (size_t i = 0; i < 4; ++i) {
        engine::SceneObject* mesh = _wheelMeshes[i].get();
        const engine::WheelCollider* wheel = wheelColliders[i].get();
        if (!mesh || !wheel) continue;
        Vec3 p;
        engine::Quat q;
        wheel->getWorldPose(p, q);
        mesh->setPositionAndRotation(p, q);
    }

    // 4. Clamp to the ranges the drive works in. The foot brake reads the raw pedal so it bites
    //    at once; steering and throttle use the smoothed values.
    const float steering = std::clamp(_currentInputVector.x, -1.0f, 1.0f);
    accelInput_ = std::clamp(_currentInputVector.y, 0.0f, 1.0f);
    // Turns the lower half of the axis into a positive brake amount: -0.6 becomes 0.6, while any
    // forward input becomes 0.
    footBrake = -std::clamp(footBrake, -1.0f, 0.0f);
    brakeInput_ = footBrake;
    handBrake = std::clamp(handBrake, 0.0f, 1.0f);

    // 5. Steering within the current speed-dependent limit.
    _steerAngle = steering * _currentMaxSteerAngle;
    // The limit used here was set by SetSteerAngle at the end of the previous step.
    for (size_t i = 0; i < 2; ++i) {
        if (engine::WheelCollider* w = wheelColliders[i].get()) w->steerAngle = _steerAngle;
    }

    SteerHelper();
    ApplyDrive(accelInput_, footBrake);
    CapSpeed();

    // 9. Hand brake on the rear axle.
    for (size_t i = 2; i < 4; ++i) {
        if (engine::WheelCollider* w = wheelColliders[i].get()) {
            w->brakeTorque = handBrake > 0 ? handBrake * _maxHandbrakeTorque : 0.0f;
        }
    }
    // Also has to come after ApplyDrive, which may just have turned these lights off.
    if (handBrake > 0) TurnBrakeLightsOn();

    // Revs are worked out before GearChanging, so a shift made in this step shows in the revs from
    // the next one.
    CalculateRevs();
    GearChanging();
    AddDownForce();
    CheckForWheelSpin();
    TractionControl();
    AntiRoll();
    SetSteerAngle();
}

// Turns the velocity along with part of the body's yaw change, so the car follows its nose instead
// of sliding on. With a helper of 0.5, a yaw going from 30 to 32 degrees turns the velocity by 1
// degree.
void CarController::SteerHelper() {
    for (const auto& wheel : wheelColliders) {
        engine::WheelHit hit;
        wheelHit(wheel, hit);
        // A wheel off the ground: no help this step.
        if (hit.normal.lengthSquared() < 1e-10f) return;
    }
    const float yaw = object().eulerAngles().y;
    // Skips large jumps, such as the wrap from 359 to 1 degree or the yaw gathered while a wheel
    // was off the ground, when the stored angle is not updated. The new yaw is still stored, so
    // help resumes on the next step.
    if (std::fabs(_oldRotation - yaw) < 10) {
        const float turn = (yaw - _oldRotation) * _steerHelper;
        engine::Rigidbody& body = *_rigidbody;
        body.setVelocity(engine::Quat::angleAxis(turn, Vec3::up()) * body.velocity());
    }
    _oldRotation = yaw;
}

void CarController::ApplyDrive(float accel, float footBrakeAmount) {
    // Each wheel gets a quarter: full throttle with 2000 available gives 500 per wheel. The fuel
    // use below is based on that single share.
    const float thrust = accel * (_currentTorque / 4.0f);
    for (const auto& wheel : wheelColliders) {
        if (engine::WheelCollider* w = wheel.get()) w->motorTorque = thrust;
    }

    // Fuel follows the drive but never limits it: an empty tank only sounds its warning.
    if (Gasoline* tank = Gasoline::Instance.get()) {
        tank->CurrentFuel -= thrust * world().time().deltaTime * tank->FuelConsumptionRate;
    }

    const bool forward = movingForward();
    for (const auto& wheel : wheelColliders) {
        engine::WheelCollider* w = wheel.get();
        if (!w) continue;
        if (forward) {
            w->brakeTorque = _brakeTorque * footBrakeAmount;
        } else if (footBrakeAmount > 0) {
            w->brakeTorque = 0;
            // Replaces the thrust set above, because the smoothed throttle can still be positive
            // just after the raw pedal has gone to reverse.
            w->motorTorque = -_reverseTorque * footBrakeAmount;
        } else {
            // Pedal up and not rolling forward: let go of the foot brake. Keeping the last
            // braking torque here left a car that was braked down to walking pace, with the
            // pedal released in that step, clamped to the road against full throttle.
            w->brakeTorque = 0;
        }
    }

    if (footBrakeAmount > 0 && forward) {
        TurnBrakeLightsOn();
    } else if (footBrakeAmount > 0) {
        TurnBrakeLightsOff();
        TurnReverseLightsOn();
    } else {
        TurnBrakeLightsOff();
        TurnReverseLightsOff();
    }
}

void CarController::CapSpeed() {
    engine::Rigidbody& body = *_rigidbody;
    const Vec3 v = body.velocity();
    // Measured before the cap, so at a top speed of 200 this can hold 210 for a step while the
    // body is already slowed to 200, about 55.6 m/s.
    speed = v.length() * 3.6f;
    if (speed > _topSpeed) {
        const float length = v.length();
        const Vec3 direction = length > 1e-5f ? v / length : Vec3{};
        body.setVelocity(direction * (_topSpeed / 3.6f));
    }
    if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->Update_Text_Speed();
}

// Finds where the speed lies within the current gear's band. With a top speed of 200 and five
// gears, gear 1 covers 0.2 to 0.4, so 60 km/h (0.3) aims for 0.5. The factor closes a tenth of the
// gap per 0.02 s step, which softens the rev change after a shift.
void CarController::CalculateGearFactor() {
    const float gears = static_cast<float>(std::max(1, NumberOfGears));
    const float f = _topSpeed != 0 ? std::fabs(CurrentSpeed() / _topSpeed) : 0.0f;
    const float low = static_cast<float>(_gearNum) / gears;
    const float high = static_cast<float>(_gearNum + 1) / gears;
    const float target = engine::mathf::inverseLerp(low, high, f);
    _gearFactor = engine::mathf::lerp(_gearFactor, target, std::min(1.0f, world().time().deltaTime * 5.0f));
}

// Blends between a rev floor and ceiling that depend on the gear. In gear 1 of 5 with a boundary
// of 1, the floor is 0.36 and the ceiling 1, so a gear factor of 0.5 gives 0.68.
void CarController::CalculateRevs() {
    CalculateGearFactor();
    const float g = static_cast<float>(_gearNum) / static_cast<float>(std::max(1, NumberOfGears));
    const float revsMin = UnclampedLerp(0, _revRangeBoundary, CurveFactor(g));
    const float revsMax = UnclampedLerp(_revRangeBoundary, 1, g);
    revs_ = UnclampedLerp(revsMin, revsMax, _gearFactor);
}

void CarController::GearChanging() {
    const int gears = std::max(1, NumberOfGears);
    const float f = _topSpeed != 0 ? std::fabs(CurrentSpeed() / _topSpeed) : 0.0f;
    const float upLimit = static_cast<float>(_gearNum + 1) / static_cast<float>(gears);
    const float downLimit = static_cast<float>(_gearNum) / static_cast<float>(gears);
    // Moves at most one gear per step. With five gears and a top speed of 200, gear 2 holds from
    // 80 to 120 km/h, both ends included, so a speed exactly on a limit does not shift.
    if (_gearNum > 0 && f < downLimit) {
        --_gearNum;
        return;
    }
    if (f > upLimit && _gearNum < gears - 1) ++_gearNum;
}

void CarController::AddDownForce() {
    if (_downForce <= 0) return;
    engine::Rigidbody& body = *_rigidbody;
    // Pushes along the car's own down axis, so it tilts with the body, and grows with speed: 100
    // at 20 m/s gives 2000.
    body.addForce(-object().up() * _downForce * body.velocity().length());
}

bool CarController::AnySkidSoundPlaying() const {
    for (const auto& effect : _wheelEffects) {
        if (const WheelEffects* e = effect.get(); e && e->IsPlayingAudio()) return true;
    }
    return false;
}

void CarController::CheckForWheelSpin() {
    for (size_t i = 0; i < 4; ++i) {
        engine::WheelHit hit;
        wheelHit(wheelColliders[i], hit);
        WheelEffects* effect = _wheelEffects[i].get();
        // Slip in either direction counts, and reaching the limit is enough, so a limit of 0
        // treats every wheel as slipping even at rest.
        if (std::fabs(hit.forwardSlip) >= _slipLimit || std::fabs(hit.sidewaysSlip) >= _slipLimit) {
            if (!effect) continue;
            effect->EmitTireSmoke();
            // One squealing tyre at a time is enough to hear the slide.
            if (!AnySkidSoundPlaying()) effect->PlayAudio();
        } else if (effect) {
            if (effect->IsPlayingAudio()) effect->StopAudio();
            effect->EndSkidTrail();
        }
    }
}

void CarController::TractionControl() {
    // Runs once per wheel on one shared torque, so four gripping wheels raise it four times in a
    // step.
    for (const auto& wheel : wheelColliders) {
        engine::WheelHit hit;
        wheelHit(wheel, hit);
        AdjustTorque(hit.forwardSlip);
    }
}

void CarController::AdjustTorque(float forwardSlip) {
    // The sign is tested before subtracting, so torque can fall at most one decrement below zero
    // before the next call adds again. A share of 0.5 moves it by 5 per call.
    if (forwardSlip >= _slipLimit && _currentTorque >= 0) {
        _currentTorque -= 10 * _tractionControl;
    } else {
        _currentTorque += 10 * _tractionControl;
        if (_currentTorque > _fullTorqueOverAllWheels) _currentTorque = _fullTorqueOverAllWheels;
    }
}

void CarController::AntiRoll() {
    engine::Rigidbody& body = *_rigidbody;
    for (size_t axle = 0; axle < 4; axle += 2) {
        engine::WheelCollider* wheels[2] = {wheelColliders[axle].get(), wheelColliders[axle + 1].get()};
        // Travel runs from 0 for a fully compressed spring to 1 for a fully extended one; a wheel
        // in the air or missing keeps 1.
        float travel[2] = {1.0f, 1.0f};
        bool grounded[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            engine::WheelCollider* w = wheels[side];
            engine::WheelHit hit;
            if (!w || !w->getGroundHit(hit)) continue;
            grounded[side] = true;
            const float y = w->object().inverseTransformPoint(hit.point).y;
            // With a radius of 0.4, a suspension distance of 0.2 and contact 0.5 below the wheel
            // object, travel is 0.5. The check avoids dividing by zero.
            if (w->suspensionDistance > 0) travel[side] = (-y - w->radius) / w->suspensionDistance;
        }
        const float force = (travel[0] - travel[1]) * _antiRollVal;
        // The body is pushed down over the more extended side and up over the compressed one,
        // which resists roll. An airborne wheel gets no force, though its travel still counts for
        // its partner.
        if (grounded[0]) {
            body.addForceAtPosition(-force * wheels[0]->object().up(), wheels[0]->object().position());
        }
        if (grounded[1]) {
            body.addForceAtPosition(force * wheels[1]->object().up(), wheels[1]->object().position());
        }
    }
}

void CarController::SetSteerAngle() {
    const float s = CurrentSpeed();
    float target = 0;
    // With a maximum of 30 degrees the limit is 30 at low speed, 20 in the middle range and 15
    // when fast. It moves 0.5 per step, so going from 30 to 20 takes 20 steps.
    if (s < 25) {
        target = _maximumSteerAngle;
    } else if (s > 25 && s < 60) {
        target = _maximumSteerAngle / 1.5f;
    } else if (s > 60) {
        target = _maximumSteerAngle * 0.5f;
    } else {
        return;  // exactly on a boundary
    }
    _currentMaxSteerAngle = engine::mathf::moveTowards(_currentMaxSteerAngle, target, 0.5f);
}

void CarController::TurnBrakeLightsOn() {
    setEmission(_brakeLightMeshRenderer.get(), _emissionPropertyId, engine::Color::red(), true);
}

void CarController::TurnBrakeLightsOff() {
    setEmission(_brakeLightMeshRenderer.get(), _emissionPropertyId, engine::Color::black(), false);
}

void CarController::TurnReverseLightsOn() {
    setEmission(_reverseLightMeshRenderer.get(), _emissionPropertyId, engine::Color::white(), true);
}

void CarController::TurnReverseLightsOff() {
    setEmission(_reverseLightMeshRenderer.get(), _emissionPropertyId, engine::Color::black(), false);
}

void CarController::onContactEnter(const engine::Contact& contact) {
    if (!contact.object || !contact.object->compareTag("Collapsable")) return;
    engine::Rigidbody* body = contact.object->getComponent<engine::Rigidbody>();
    // Tagged scenery stays fixed until the car touches it, then physics takes it over.
    if (body && body->isKinematic()) body->setKinematic(false);
}

void CarController::onContactStay(const engine::Contact& contact) {
    const float now = static_cast<float>(world().time().time);
    // One timer serves all contacts, so several touching objects together start at most one effect
    // per 0.1 s. Slow rubbing, at a relative speed of 1 or less, starts none.
    if (!(now > LastParticleTime + 0.1f) || contact.relativeVelocity.length() <= 1) return;
    LastParticleTime = now;
    if (crushingParticle && !contact.points.empty()) {
        world().instantiate(crushingParticle, contact.points.front().point, engine::Quat::identity());
    }
}

void CarController::GetDamage(int Damage) {
    // Makes later hits on a wrecked car do nothing, so the explosion and the game-over panel are
    // triggered once from here.
    if (Health < 1) return;
    Health -= Damage;
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (Health <= 0) {
        // Clamped before the canvas updates below: 10 health minus 25 damage becomes 0, not -15.
        Health = 0;
        ExplodeCar();
        if (canvas) {
            // The routine is started on the canvas, not on the car, whose object ExplodeCar has
            // already scheduled for destruction.
            canvas->startRoutine(canvas->ShowGameOverPanel());
            if (engine::SceneObject* fuel = canvas->GasolineUI.get()) fuel->setActive(false);
        }
    }
    if (canvas) {
        canvas->Update_Text_Health();
        canvas->UpdateHeath();
    }
}

void CarController::ExplodeCar() {
    if (const CarSystemManager* system = CarSystemManager::Instance.get()) {
        engine::SceneObject* fps = system->cameraFPS.get();
        // An active interior view is swapped for the outside one, because the car built by
        // BuildPlayerCar carries its interior camera and would take it along when destroyed.
        if (fps && fps->activeSelf()) {
            fps->setActive(false);
            if (engine::SceneObject* tps = system->cameraTPS.get()) tps->setActive(true);
        }
    }
    if (ExplosionParticle) world().instantiate(ExplosionParticle, object().position(), engine::Quat::identity());
    world().destroy(object(), 0.2f);
    engine::Log::info("Exploded!");
    if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->Hide_GameUI();
}

}  // namespace Ironrunner
