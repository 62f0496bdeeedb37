/*
 * Keeps the hero's needs moving over time and turns an empty one into death. The opening values
 * become the maxima, then two repeating operations run by name, one giving stamina back and one
 * draining fullness and hydration; those names are the ones listed in registerOperations. Health
 * is lost through GetDamage, which also carries out death by switching movement off. Heal, Rest
 * and the two activation methods check IsDead first, so none of them undoes it. Changes to the
 * needs are passed on to GameCanvas when there is one.
 */
#include "game/kestrelway/hero/hero_player_script.h"

#include "engine/core/math.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <algorithm>

namespace Kestrelway {

namespace {
constexpr float kHitShake = 0.2f;
}

void HeroPlayerScript::registerOperations(engine::OperationTableBuilder<HeroPlayerScript>& ops) {
    ops.add("IncreaseStamina", &HeroPlayerScript::IncreaseStamina);
    ops.add("CheckHungrinessAndThirst", &HeroPlayerScript::CheckHungrinessAndThirst);
    ops.add("Heal", &HeroPlayerScript::Heal);
    ops.add("Rest", &HeroPlayerScript::Rest);
    ops.add("ActivatePlayer", &HeroPlayerScript::ActivatePlayer);
    ops.add("ActivatePlayerInputs", &HeroPlayerScript::ActivatePlayerInputs);
    ops.add("DeactivatePlayer", &HeroPlayerScript::DeactivatePlayer);
    ops.add("RemovingBox", &HeroPlayerScript::RemovingBox);
}

void HeroPlayerScript::awake() { engine::setInstance(Instance, *this); }

void HeroPlayerScript::start() {
    // The values the hero starts with are what counts as full.
    TotalHealth = Health;
    TotalStamina = Stamina;
    TotalFullness = Fullness;
    TotalHydration = Hydration;
    // Set before the timers below, which count game time and would stand still at a scale of zero.
    world().time().timeScale = 1;
    if (GameCanvas* canvas = GameCanvas::Instance.get()) {
        canvas->UpdateHealth();
        canvas->UpdateStamina();
    }
    // The first tick comes after one second and then four follow each second, so stamina returns
    // at no more than 4 points per second. The needs wait five seconds and then drain every ten.
    invokeRepeating("IncreaseStamina", 1.0f, 0.25f);
    invokeRepeating("CheckHungrinessAndThirst", 5.0f, 10.0f);
}

void HeroPlayerScript::IncreaseStamina() {
    auto* input = world().service<engine::InputService>();
    // Left Shift holds regeneration back whenever it is down, whether or not the hero is moving.
    const bool sprintHeld = input && input->getKey(engine::KeyCode::LeftShift);
    if (Stamina < TotalStamina && Health > 0 && !sprintHeld) {
        Stamina += 1;
        if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->UpdateStamina();
    }
}

void HeroPlayerScript::CheckHungrinessAndThirst() {
    AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (Health > 0 && manager && manager->HungrinessActive) {
        // Stopping at zero matters for the exact comparison with 0 further down: fullness 3 with a
        // hunger speed of 5 becomes 0, not -2.
        Fullness = std::max(0.0f, Fullness - manager->HungerSpeed);
        if (canvas) canvas->UpdateHungerUI();
    }
    if (Health > 0 && manager && manager->ThirstActive) {
        Hydration = std::max(0.0f, Hydration - manager->ThirstSpeed);
        if (canvas) canvas->UpdateThirstUI();
    }
    // One more than the health left, rounded half to even, so the tick that empties a need kills.
    if (Health > 0 && (Fullness == 0 || Hydration == 0)) GetDamage(engine::mathf::roundToInt(Health) + 1);
}

void HeroPlayerScript::GetDamage(int32_t Damage) {
    Health -= float(Damage);
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (canvas) canvas->Show_Blood_Effect();
    // Health is held at zero before the screen is updated, so 10 health less 25 damage is shown as
    // 0 and not -15.
    if (Health < 0) Health = 0;
    if (canvas) canvas->UpdateHealth();
    CameraScript* look = CameraScript::Instance.get();
    if (Health <= 0) {
        setMovement(false);
        if (look) look->fCamShakeImpulse = kHitShake;
        if (canvas) canvas->Show_GameOverPanel();
        if (FPSHands) FPSHands->setActive(false);
    } else if (look) {
        look->fCamShakeImpulse = kHitShake;
    }
}

void HeroPlayerScript::Heal() {
    if (IsDead()) return;  // nothing brings a dead hero back
    // Healing adds 50 but stops at the starting value: with a total of 100, 70 becomes 100.
    Health = std::min(Health + 50, TotalHealth);
    if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->UpdateHealth();
}

void HeroPlayerScript::Rest() {
    if (IsDead()) return;
    // Gives at once what the regeneration timer needs about 12.5 seconds for: 50 points at one
    // every 0.25 s.
    Stamina = std::min(Stamina + 50, TotalStamina);
    if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->UpdateStamina();
}

void HeroPlayerScript::Eat(float amount) {
    // Food beyond 100 is lost: 80 plus 30 leaves 100.
    Fullness = std::min(Fullness + amount, 100.0f);
    if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->UpdateHungerUI();
}

void HeroPlayerScript::Drink(float amount) {
    Hydration = std::min(Hydration + amount, 100.0f);
    if (GameCanvas* canvas = GameCanvas::Instance.get()) canvas->UpdateThirstUI();
}

// The ID is appended without a look at the list, so grabbing the same one twice leaves two
// entries.
void HeroPlayerScript::Grab_Key(int32_t ID) { Keys_Grabbed.push_back(ID); }

// Controller and mover switch together, and either may be missing. When this controller is also
// the one ToolBelt reads, switching it off blocks tool changes and swings as well.
void HeroPlayerScript::setMovement(bool on) {
    if (FirstPersonController* controller = firstPersonController.get()) controller->setEnabled(on);
    if (engine::CharacterMover* mover = characterController.get()) mover->setEnabled(on);
}

void HeroPlayerScript::ActivatePlayer() {
    if (IsDead()) return;  // no panel closing or waking walks a corpse
    engine::SceneObject& self = object();
    // Upright again; the heading comes back from the camera after this frame's updates.
    self.setEulerAngles({0, 0, 0});
    self.setLocalEulerAngles({0, 0, 0});
    setMovement(true);
    // Written a second time after movement comes on, so any rotation that enabling it applied is
    // overwritten.
    self.setEulerAngles({0, 0, 0});
    self.setLocalEulerAngles({0, 0, 0});
}

// Gives movement back without touching the rotation, unlike ActivatePlayer, which sets the hero
// upright.
void HeroPlayerScript::ActivatePlayerInputs() {
    if (IsDead()) return;
    setMovement(true);
}

void HeroPlayerScript::DeactivatePlayer() { setMovement(false); }

// While hidden, the hero is not matched by tests for the "Player" tag.
void HeroPlayerScript::ChangeTag(bool hide) { object().setTag(hide ? "Untagged" : "Player"); }

// Returns without waiting; the routine it starts restores the body later.
void HeroPlayerScript::RemovingBox() { startRoutine(RemovingBoxNow()); }

engine::Routine HeroPlayerScript::RemovingBoxNow() {
    // The dropped box leaves the hero without bumping into the body on its way.
    if (CapsuleCollider) CapsuleCollider->setEnabled(false);
    if (characterController) characterController->setEnabled(false);
    co_await engine::WaitSeconds{0.2f};
    // Both references are tested again because either component may have gone during the 0.2
    // second wait.
    if (CapsuleCollider) CapsuleCollider->setEnabled(true);
    if (characterController) characterController->setEnabled(true);
}

// The on-screen button is checked first and needs no input service. Without a manager to name the
// key, E is used.
bool HeroPlayerScript::InteractReleasedThisFrame() const {
    if (interactButtonReleasedFrame_ == world().time().frameCount) return true;
    auto* input = world().service<engine::InputService>();
    const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
    return input && input->getKeyUp(manager ? manager->InteractingKey : engine::KeyCode::E);
}

}  // namespace Kestrelway
