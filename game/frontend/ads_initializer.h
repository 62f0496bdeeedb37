#pragma once
// Our own advertising service has nothing to contact: initialising it only readies the house
// advertisements (cards for the game's other mode).

#include "engine/core/object.h"

namespace Campaign {

class AdsInitializer : public engine::Component {
public:
    // Returns at once. Asking again is harmless.
    void InitializeAds();
    bool initialized() const { return initialized_; }
    // How many times the service was asked to initialise (a duplicate hook asks too).
    int requests() const { return requests_; }

private:
    bool initialized_ = false;
    int requests_ = 0;
};

}  // namespace Campaign
