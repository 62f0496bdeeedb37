/*
 * Keeps one AdManager registered in instance_ and forwards advertising requests to the components
 * it refers to, logging a warning when one is not set. The first to wake registers itself and
 * survives scene loads; a later one destroys its own object.
 */
#include "game/frontend/ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/common/single_instance.h"

namespace Campaign {

AdManager* AdManager::Registered() { return game::IsLive(instance_) ? instance_.get() : nullptr; }

AdManager* AdManager::Accessor::get() const {
    if (AdManager* live = Registered()) return live;
    if (engine::World* world = engine::World::current()) {
        // Finds a manager that has not registered yet and registers it, so later calls skip the
        // search.
        for (AdManager* found : world->findComponentsOfType<AdManager>(true)) {
            if (found->isDestroyed() || found->object().isDestroyed()) continue;
            instance_ = engine::Ref<AdManager>(found);
            return found;
        }
    }
    engine::Log::error("Cant Find AdManager instance");
    return nullptr;
}

void AdManager::awake() {
    // The registered one may already be this one, because Accessor can register it before awake
    // runs; it must then stay.
    if (AdManager* live = Registered(); live && live != this) {
        world().destroy(object());
    } else {
        instance_ = engine::Ref<AdManager>(this);
        object().keepAcrossLoads();
    }
    // Even a copy on its way out asks; the service shrugs off repeated requests.
    if (AdsInitializer* init = _initializer.get()) {
        init->InitializeAds();
    } else {
        engine::Log::warning("AdManager on {} has no advertising initializer", object().name);
    }
}

void AdManager::ShowInterstitial() {
    if (InterstitialAd* ad = _interstitial.get()) {
        ad->ShowAd();
    } else {
        engine::Log::warning("AdManager on {} has no interstitial placement; no advertisement shown", object().name);
    }
}

}  // namespace Campaign
