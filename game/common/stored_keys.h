#pragma once
// Every key the game keeps in the settings store, spelled once. The spellings are what players'
// stores already hold, so they stay as they are ("MouseSensivity" included).

#include <string_view>

namespace game::keys {

// The wallet, shared by the campaign and town life.
inline constexpr std::string_view kMoney = "Money";
// The campaign level the player has reached.
inline constexpr std::string_view kLevel = "Level";
// The campaign's running quests, as one record.
inline constexpr std::string_view kQuests = "quests";
// 1 plays music and sound, 0 is silent.
inline constexpr std::string_view kMusic = "Music";
inline constexpr std::string_view kMouseSensitivity = "MouseSensivity";
inline constexpr std::string_view kDifficulty = "Difficulty";
// The renderer's quality level, absent until the player picks one.
inline constexpr std::string_view kQuality = "QualitySetting";

}  // namespace game::keys
