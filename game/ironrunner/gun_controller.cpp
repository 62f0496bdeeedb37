/*
 * Fires the car's machine gun and missiles and keeps their ammunition counts on the vehicle
 * screen. Shots are asked for along two paths: update() reads the mouse on the keyboard scheme,
 * and fixedUpdate() reads the flag that the screen's fire buttons set. Both end in the same Fire_
 * methods, which alone check interval and ammunition, so a caller may ask as often as it likes. A
 * shot that passes is paid for first, then shown and sounded, then launched from its muzzle.
 */
#include "game/ironrunner/gun_controller.h"

#include "engine/anim/animation_player.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/effects.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "game/common/modal_panel.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/game_canvas.h"

#include <string>

namespace Ironrunner {

namespace {

constexpr engine::Color kEmptyColor{1, 0, 0, 1};
constexpr engine::Color kRefilledColor{0, 1, 0, 1};

// Takes a pointer to member so that one lookup serves both counters. Without a canvas it returns
// null, which showCount accepts.
engine::Text* ammoText(engine::Ref<engine::Text> GameCanvas::*which) {
    GameCanvas* canvas = GameCanvas::Instance.get();
    return canvas ? (canvas->*which).get() : nullptr;
}

void showCount(engine::Text* text, int32_t count) {
    if (text) text->text = std::to_string(count);
}

void playOnce(engine::AudioSource* source, const engine::AudioClipRef& clip) {
    if (source && clip) source->playOneShot(clip);
}

// Created at the muzzle with no rotation, then given the muzzle's angles and thrown forward.
void launch(engine::World& world, const engine::ObjectTemplate& projectile, const engine::SceneObject& muzzle,
            float impulse) {
    engine::SceneObject& shot = world.instantiate(projectile, muzzle.position(), engine::Quat::identity());
    shot.setEulerAngles(muzzle.eulerAngles());
    // The body may sit on a child of the projectile. Without one the shot is still created but
    // gets no push.
    if (engine::Rigidbody* body = shot.getComponentInChildren<engine::Rigidbody>()) {
        // An impulse changes speed by its size divided by the mass, so a heavier projectile leaves
        // more slowly for the same value.
        body->addForce(muzzle.forward() * impulse, engine::ForceMode::Impulse);
    }
}

void deactivate(engine::SceneObject* object) {
    if (object) object->setActive(false);
}

}  // namespace

void GunController::awake() { engine::setInstance(Instance, *this); }

void GunController::start() {
    showCount(ammoText(&GameCanvas::Text_Ammo_Missile), Ammo_Missile);
    showCount(ammoText(&GameCanvas::Text_Ammo_Machinegun), Ammo_Machinegun);
}

void GunController::update() {
    CarSystemManager* manager = CarSystemManager::Instance.get();
    if (!manager || manager->controllerType != ControllerType::KeyboardMouse) return;
    engine::InputService* input = world().service<engine::InputService>();
    if (!input) return;
    // Clicks on a popup are the popup's; a button still held as it closes fires nothing either.
    if (game::ModalPanel::anyUp(world())) {
        mouseBelongsToScreen_ = true;
        return;
    }
    if (mouseBelongsToScreen_) {
        // The frame that finds both buttons up still returns below. Otherwise the right button's
        // release, seen in that same frame, would count as a missile shot.
        if (!input->getMouseButton(0) && !input->getMouseButton(1)) mouseBelongsToScreen_ = false;
        return;
    }
    // The left button fires for as long as it is held, the right one once on release, and the left
    // wins when both apply.
    if (input->getMouseButton(0)) {
        Fire_MachineGun();
    } else if (input->getMouseButtonUp(1)) {
        Fire_Missile();
    }
}

void GunController::fixedUpdate() { FiringProcess(); }

void GunController::FiringProcess() {
    GameCanvas* canvas = GameCanvas::Instance.get();
    if (!canvas) return;
    // The flag stays set while a button is held, so this asks again every fixed step and the
    // firing interval sets the actual rate.
    if (canvas->isFiringUpdate == 1) {
        Fire_MachineGun();
    } else if (canvas->isFiringUpdate == -1) {
        Fire_Missile();
    }
}

void GunController::Fire_MachineGun() {
    float now = float(world().time().time);
    // The interval must be fully exceeded: with 0.1 and a last shot at 5.0, a call at 5.05 does
    // nothing and costs no ammunition.
    if (!(now > LastTime_Machinegun_Fire + Machinegun_Firing_Interval) || Ammo_Machinegun < 1) return;
    LastTime_Machinegun_Fire = now;
    Ammo_Machinegun -= 1;
    if (engine::AnimationPlayer* anim = Anim_MachineGun.get()) anim->play();

    engine::Text* text = ammoText(&GameCanvas::Text_Ammo_Machinegun);
    showCount(text, Ammo_Machinegun);
    // The count falls by one from at least 1, so it cannot skip 0 and an equality test is enough.
    if (text && Ammo_Machinegun == 0) text->color = kEmptyColor;
    playOnce(AudioSource_Gun.get(), AudioClip_Machinegun_Fire);

    const engine::SceneObject* muzzle = FiringPoint_Machinegun.get();
    if (!muzzle || !Bullet_Machinegun) {
        // The flag limits this to one warning per controller; held fire would otherwise log it
        // with every shot.
        if (!warnedMachineGun_) engine::Log::warning("GunController: the machine gun has no bullet or no muzzle");
        warnedMachineGun_ = true;
        return;
    }
    launch(world(), Bullet_Machinegun, *muzzle, kBulletImpulse);
    if (engine::ParticleEffect* flash = Particle_MachineGun_Flash.get()) flash->play();
}

void GunController::Fire_Missile() {
    float now = float(world().time().time);
    // Missiles have their own timer and count, so firing one weapon never delays the other.
    if (!(now > LastTime_Missile_Fire + Missile_Firing_Interval) || Ammo_Missile < 1) return;
    LastTime_Missile_Fire = now;
    // Advanced only once the shot is accepted, so refused calls do not upset the alternation
    // between the two launchers.
    Missile_Firing_Point_Index += 1;
    Ammo_Missile -= 1;

    engine::Text* text = ammoText(&GameCanvas::Text_Ammo_Missile);
    showCount(text, Ammo_Missile);
    if (text && Ammo_Missile == 0) text->color = kEmptyColor;
    playOnce(AudioSource_Gun.get(), AudioClip_Missile_Fire);

    // Odd counts leave from muzzle 1, so the very first missile does.
    size_t muzzleIndex = size_t(Missile_Firing_Point_Index % 2);
    // A list with fewer than two entries gives null here, handled below just like an unset muzzle.
    const engine::SceneObject* muzzle =
        muzzleIndex < FiringPoints_Missiles.size() ? FiringPoints_Missiles[muzzleIndex].get() : nullptr;
    if (!muzzle || !Bullet_Missile) {
        if (!warnedMissile_) engine::Log::warning("GunController: missile launcher {} has no muzzle or no missile", muzzleIndex);
        warnedMissile_ = true;
        return;
    }
    launch(world(), Bullet_Missile, *muzzle, kMissileImpulse);
    // The flash list is checked separately from the muzzles, so a short one costs the effect but
    // not the missile.
    if (muzzleIndex < Particle_Missile_Firing_Explosion.size()) {
        if (engine::ParticleEffect* flash = Particle_Missile_Firing_Explosion[muzzleIndex].get()) flash->play();
    }
}

// Ammunition has no upper limit here. The counter turns green and keeps that colour until a shot
// brings it to 0.
void GunController::Add_Ammo_MachineGun(int Amount, engine::AudioClipRef clip) {
    Ammo_Machinegun += Amount;
    engine::Text* text = ammoText(&GameCanvas::Text_Ammo_Machinegun);
    showCount(text, Ammo_Machinegun);
    playOnce(AudioSource_Gun.get(), clip);
    if (text) text->color = kRefilledColor;
}

void GunController::Add_Ammo_Missile(int Amount, engine::AudioClipRef clip) {
    Ammo_Missile += Amount;
    engine::Text* text = ammoText(&GameCanvas::Text_Ammo_Missile);
    showCount(text, Ammo_Missile);
    playOnce(AudioSource_Gun.get(), clip);
    if (text) text->color = kRefilledColor;
}

// Takes the weapons off both the screen and the car, then disables this component. A missing
// canvas skips only the buttons, and the ammunition counts are left as they are.
void GunController::DeactivateWeapons() {
    if (GameCanvas* canvas = GameCanvas::Instance.get()) {
        if (engine::Button* b = canvas->button_Machinegun.get()) b->object().setActive(false);
        if (engine::Button* b = canvas->button_Missile.get()) b->object().setActive(false);
    }
    deactivate(Weapon_MachineGun.get());
    deactivate(Weapon_MissileLeft.get());
    deactivate(Weapon_MissileRight.get());
    setEnabled(false);
}

}  // namespace Ironrunner
