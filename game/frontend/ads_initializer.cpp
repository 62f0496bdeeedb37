#include "game/frontend/ads_initializer.h"

#include "engine/core/log.h"

namespace Campaign {

void AdsInitializer::InitializeAds() {
    ++requests_;
    if (initialized_) return;
    initialized_ = true;
    // Every scene's hook brings its own initializer; saying so once per run is enough.
    static bool told = false;
    if (!told) engine::Log::info("Advertising ready: house cards for the campaign and town life");
    told = true;
}

}  // namespace Campaign
