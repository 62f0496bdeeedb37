#pragma once
// The car's machine gun and twin missile launchers: fires on the player's input, counts and
// shows the ammunition, and can be switched off for a level without weapons.

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

#include <cstdint>
#include <vector>

namespace engine {
class AnimationPlayer;
class AudioSource;
class ParticleEffect;
}  // namespace engine

namespace Ironrunner {

class GunController : public engine::Component {
public:
    engine::ObjectTemplate Bullet_Machinegun;
    engine::Ref<engine::SceneObject> FiringPoint_Machinegun;
    float LastTime_Machinegun_Fire = 0;
    float Machinegun_Firing_Interval = 0.1f;
    engine::AudioClipRef AudioClip_Machinegun_Fire;
    engine::Ref<engine::AnimationPlayer> Anim_MachineGun;
    engine::ObjectTemplate Bullet_Missile;
    // Entries 0 and 1 are the two launchers' muzzles.
    std::vector<engine::Ref<engine::SceneObject>> FiringPoints_Missiles;
    float LastTime_Missile_Fire = 0;
    float Missile_Firing_Interval = 0.8f;
    // Missiles fired so far; its parity picks the muzzle.
    int32_t Missile_Firing_Point_Index = 0;
    engine::AudioClipRef AudioClip_Missile_Fire;
    // Muzzle flash per missile muzzle, indexed like FiringPoints_Missiles.
    std::vector<engine::Ref<engine::ParticleEffect>> Particle_Missile_Firing_Explosion;
    // Muzzle flash of the machine gun, played with every round; optional.
    engine::Ref<engine::ParticleEffect> Particle_MachineGun_Flash;
    int32_t Ammo_Machinegun = 240;
    int32_t Ammo_Missile = 20;
    engine::Ref<engine::AudioSource> AudioSource_Gun;
    static inline engine::Ref<GunController> Instance;
    engine::Ref<engine::SceneObject> Weapon_MachineGun;
    engine::Ref<engine::SceneObject> Weapon_MissileLeft;
    engine::Ref<engine::SceneObject> Weapon_MissileRight;

    // Impulses that throw the projectiles out of their muzzles.
    static constexpr float kBulletImpulse = 15.0f;
    static constexpr float kMissileImpulse = 220.0f;

    void awake() override;
    void start() override;
    // Mouse firing on the keyboard scheme.
    void update() override;
    // The on-screen fire buttons.
    void fixedUpdate() override;

    void Fire_MachineGun();
    void Fire_Missile();
    void FiringProcess();
    void Add_Ammo_MachineGun(int Amount, engine::AudioClipRef clip);
    void Add_Ammo_Missile(int Amount, engine::AudioClipRef clip);
    void DeactivateWeapons();

private:
    bool warnedMachineGun_ = false;
    bool warnedMissile_ = false;
    // Set while a popup is up and until both mouse buttons are let go after it closes.
    bool mouseBelongsToScreen_ = false;
};

}  // namespace Ironrunner
