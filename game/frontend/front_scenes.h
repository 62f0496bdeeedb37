#pragma once
// The front end's scenes, built in code, and the stand-ins for play modes still to come.

namespace engine {
class World;
}

namespace game::frontend {

inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kLoadingScene = "Loading";
inline constexpr const char* kCampaignScene = "Campaign";
inline constexpr const char* kTownLifeScene = "TownLife";

// The main menu: title, orbiting backdrop, play / town life / settings / exit, the timed bar.
void buildMainMenuScene(engine::World& world);
// The loading screen that brings up the town simulation.
void buildLoadingScene(engine::World& world);
// The town simulation's place until it is built: ground, sky and a "coming soon" sign.
void buildTownLifePlaceholderScene(engine::World& world);

// Registers the front end's scenes in build order: "MainMenu" first, then "Loading". Town
// life and the campaign register their own scenes after these.
void registerFrontScenes(engine::World& world);

// The advertising hook as every scene that may come first holds it (pattern: the first one
// stays, later ones remove themselves).
void addAdvertisingHook(engine::World& world);

}  // namespace game::frontend
