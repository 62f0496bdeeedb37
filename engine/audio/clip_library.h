#pragma once
// Every sound the game plays, synthesised at start and looked up by name. Scene builders take
// clips from here (`library.get(clips::kCoin)`) and hand them to sources and sound boards.

#include "engine/audio/audio_clip.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace clips {
// Engine loops (seamless); their base pitch is for a source pitch of 1.
inline constexpr std::string_view kEngineLowAccel = "engine_low_accel";
inline constexpr std::string_view kEngineLowDecel = "engine_low_decel";
inline constexpr std::string_view kEngineHighAccel = "engine_high_accel";
inline constexpr std::string_view kEngineHighDecel = "engine_high_decel";
// Vehicle combat.
inline constexpr std::string_view kMachineGun = "machine_gun";
inline constexpr std::string_view kMissileLaunch = "missile_launch";
inline constexpr std::string_view kExplosion = "explosion";
inline constexpr std::string_view kExplosionSmall = "explosion_small";
inline constexpr std::string_view kBulletImpactMetal = "bullet_impact_metal";
inline constexpr std::string_view kBulletImpactGround = "bullet_impact_ground";
inline constexpr std::string_view kTyreSqueal = "tyre_squeal";  // loop
inline constexpr std::string_view kFuelWarning = "fuel_warning";
inline constexpr std::string_view kPickupAmmo = "pickup_ammo";
inline constexpr std::string_view kPickupMissile = "pickup_missile";
inline constexpr std::string_view kPickupFuel = "pickup_fuel";
inline constexpr std::string_view kBatHit = "bat_hit";
inline constexpr std::string_view kEnemyAlarm = "enemy_alarm";  // loop
// The walking hero.
inline constexpr std::string_view kFootstep = "footstep";
inline constexpr std::string_view kJump = "jump";
inline constexpr std::string_view kBreathing = "breathing";
// The house.
inline constexpr std::string_view kDoorOpen = "door_open";
inline constexpr std::string_view kDoorClose = "door_close";
inline constexpr std::string_view kDoorUnlock = "door_unlock";
inline constexpr std::string_view kDoorRattle = "door_rattle";
inline constexpr std::string_view kDrawerOpen = "drawer_open";
inline constexpr std::string_view kCabinetOpen = "cabinet_open";
inline constexpr std::string_view kPaperCrease1 = "paper_crease_1";
inline constexpr std::string_view kPaperCrease2 = "paper_crease_2";
inline constexpr std::string_view kPaperCrease3 = "paper_crease_3";
inline constexpr std::string_view kItemGrab = "item_grab";
inline constexpr std::string_view kItemClose = "item_close";
inline constexpr std::string_view kNoteReading = "note_reading";
inline constexpr std::string_view kCoin = "coin";
inline constexpr std::string_view kExperience = "experience";
inline constexpr std::string_view kEat = "eat";
inline constexpr std::string_view kDrink = "drink";
inline constexpr std::string_view kToolCleaning = "tool_cleaning";
inline constexpr std::string_view kToolRepairing = "tool_repairing";
inline constexpr std::string_view kToolBuilding = "tool_building";
inline constexpr std::string_view kMaintainDone = "maintain_done";
inline constexpr std::string_view kTaskAssigned = "task_assigned";
inline constexpr std::string_view kTaskCompleted = "task_completed";
inline constexpr std::string_view kUiClick = "ui_click";
// Ambience (seamless loops).
inline constexpr std::string_view kRain = "rain";
inline constexpr std::string_view kAmbientTown = "ambient_town";
}  // namespace clips

class ClipLibrary {
public:
    // Builds every clip at `sampleRate` (22050 keeps memory small on phones).
    explicit ClipLibrary(int sampleRate = 22050);

    // Null (and a warning naming it) for an unknown name.
    AudioClipRef get(std::string_view name) const;
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;
    // Clips made to repeat without a seam (engines, squeal, alarm, rain, town).
    bool isLoop(std::string_view name) const;
    int sampleRate() const { return sampleRate_; }
    size_t size() const { return clips_.size(); }

    // The firing frequency of each engine loop at pitch 1, in Hz.
    static float engineFiringHz(std::string_view name);

private:
    void add(std::string_view name, std::vector<float> samples, bool loop = false);

    int sampleRate_;
    std::map<std::string, AudioClipRef, std::less<>> clips_;
    std::map<std::string, bool, std::less<>> loops_;
};

}  // namespace engine
