#pragma once
// Every sound the game plays, synthesised from recipes at start and looked up by name. Scene
// builders take clips from the shared library (`GameAssets::of(world).clip(clips::kCoin)`) and
// hand them to sources and sound boards.

#include "engine/audio/clip_library.h"

#include <string_view>

namespace game {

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

// A library holding every clip above, made at `sampleRate`.
engine::ClipLibrary makeSoundLibrary(int sampleRate = 22050);

// The firing frequency of each engine loop at pitch 1, in Hz; 0 for any other clip.
float engineFiringHz(std::string_view name);

}  // namespace game
