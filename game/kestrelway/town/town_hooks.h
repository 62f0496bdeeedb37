#pragma once
// Where the town reaches into the hero and the simulation screen. The town is built before
// those exist on every branch, so each reach is one hook here; an unset hook does nothing (or
// answers "no"), which keeps the town playable on its own.

#include <functional>
#include <memory>

namespace engine {
class SceneObject;
}

namespace Kestrelway {

struct TownHooks {
    // Forgets what the hero is aiming at (its InteractableObject): at sunrise and after sleeping.
    std::function<void()> clearHeroInteractable;
    // What the hero is aiming at right now, or null; a townsperson going home clears it when it is the one.
    std::function<engine::SceneObject*()> heroInteractable;
    // True while the hero carries a box; sunrise then keeps the hero's target so the box can be dropped.
    std::function<bool()> heroCarriesBox;
    // Opens the seller's shop panel (the screen's Show_Panel_SellerShop, which also sets the wallet's mode).
    std::function<void()> showSellerShop;
    // True when the panel open on the screen is the seller's shop.
    std::function<bool()> sellerShopIsOpen;
    // Closes the seller's shop panel and gives the wallet its free mode back (Hide_Panel_SellerShop).
    std::function<void()> hideSellerShop;
    // True in the frame the hero's interaction key (the wallet's InteractingKey) was released.
    std::function<bool()> interactKeyReleased;

    void ClearHeroInteractable() const {
        if (clearHeroInteractable) clearHeroInteractable();
    }
    engine::SceneObject* HeroInteractable() const { return heroInteractable ? heroInteractable() : nullptr; }
    bool HeroCarriesBox() const { return heroCarriesBox && heroCarriesBox(); }
    void ShowSellerShop() const {
        if (showSellerShop) showSellerShop();
    }
    bool SellerShopIsOpen() const { return sellerShopIsOpen && sellerShopIsOpen(); }
    void HideSellerShop() const {
        if (hideSellerShop) hideSellerShop();
    }
    bool InteractKeyReleased() const { return interactKeyReleased && interactKeyReleased(); }
};

using TownHooksRef = std::shared_ptr<const TownHooks>;

// The hooks a component was given, or a shared set of empty ones.
inline const TownHooks& HooksOr(const TownHooksRef& hooks) {
    static const TownHooks none;
    return hooks ? *hooks : none;
}

}  // namespace Kestrelway
