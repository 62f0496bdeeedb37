#pragma once
// The completion popup leaves the level through the vehicle screen's own buttons. A campaign
// scene without the vehicle screen (a layout test scene) gets the same effect directly.

namespace engine {
class World;
}

namespace Campaign {

// The vehicle screen's Click_BacktoMenu: the scene "MainMenu".
void BackToMenu(engine::World& world);
// The vehicle screen's Click_Restart: an interstitial when there is a hook, time running, and
// the active scene again.
void RestartLevel(engine::World& world);

}  // namespace Campaign
