/*
 * Leaves or restarts the level by asking the vehicle screen's canvas to run a named operation, and
 * does the work here when that call reports failure. A missing canvas is passed over silently,
 * while a canvas that lacks the operation is logged.
 */
#include "game/campaign/screens/vehicle_screen_link.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/frontend/ad_manager.h"
#include "game/ironrunner/game_canvas.h"

namespace Campaign {

namespace {

bool callVehicleScreen(const char* operation) {
    Ironrunner::GameCanvas* canvas = Ironrunner::GameCanvas::Instance.get();
    if (!canvas || canvas->isDestroyed()) return false;
    if (canvas->callOperation(operation)) return true;
    engine::Log::warning("The vehicle screen has no {} to call; the quest screen does it itself", operation);
    return false;
}

}  // namespace

void BackToMenu(engine::World& world) {
    if (callVehicleScreen("Click_BacktoMenu")) return;
    world.scenes().loadScene("MainMenu");
}

void RestartLevel(engine::World& world) {
    if (callVehicleScreen("Click_Restart")) return;
    if (AdManager* ads = AdManager::Instance.get()) ads->ShowInterstitial();
    // Set before the reload, so a level that was paused or slowed starts again at normal speed.
    world.time().timeScale = 1;
    world.scenes().reloadActiveScene();
}

}  // namespace Campaign
