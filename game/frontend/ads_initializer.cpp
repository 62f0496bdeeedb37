#include "game/frontend/ads_initializer.h"

#include "engine/core/log.h"

namespace Campaign {

void AdsInitializer::InitializeAds() {
    ++requests_;
    if (initialized_) return;
    initialized_ = true;
    engine::Log::info("Advertising ready: house cards for the campaign and town life");
}

}  // namespace Campaign
