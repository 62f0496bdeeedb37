#pragma once
// The game's one hook to the advertising service. The first hook to come up stays for the rest
// of the run (it survives scene loads); copies in scenes loaded later remove themselves.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/frontend/ads_initializer.h"
#include "game/frontend/interstitial_ad.h"

namespace Campaign {

class AdManager : public engine::Component {
    static inline engine::Ref<AdManager> instance_;

public:
    // Reading the accessor looks through the loaded scenes when no hook is registered, and logs
    // "Cant Find AdManager instance" when there is none anywhere; then it reads null.
    //   if (AdManager* ads = AdManager::Instance.get()) ads->ShowInterstitial();
    struct Accessor {
        AdManager* get() const;
        AdManager* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
    };
    static constexpr Accessor Instance{};

    void awake() override;

    // Returns at once; the advertisement is the service's business.
    void ShowInterstitial();

    engine::Ref<AdsInitializer> _initializer;
    engine::Ref<InterstitialAd> _interstitial;

    // The registered hook without searching or logging (tests, diagnostics).
    static AdManager* Registered();
};

}  // namespace Campaign
