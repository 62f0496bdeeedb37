#pragma once
// Whoever keeps the player's money. The vehicle screen's coin read-out shows what it holds;
// the campaign's save manager is the wallet while a campaign scene runs.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Ironrunner {

class Wallet : public engine::Component {
public:
    virtual int GetMoney() = 0;

    // The registered wallet, or null.
    static Wallet* Current() { return current_.get(); }

protected:
    // Call once this wallet is the scene's own.
    void RegisterWallet() { current_ = engine::Ref<Wallet>(this); }

private:
    static inline engine::Ref<Wallet> current_;
};

}  // namespace Ironrunner
