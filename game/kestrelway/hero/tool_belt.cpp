/*
 * Lets the player change tools and swing the one in hand. Each frame on a PC the number keys and
 * the wheel choose the tool, and then a held work input plays the swing that belongs to it.
 * Cycling moves one place along a fixed order and wraps at the end. Both paths do nothing unless a
 * hand rotator exists and the hero is free to act.
 */
#include "game/kestrelway/hero/tool_belt.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/fps_hand_rotator.h"
#include "game/kestrelway/hero/hero_player_script.h"

namespace Kestrelway {

namespace {

// The order sets the number keys, 1 for Free to 4 for Clean, as well as the cycle. The loops below
// count to 4, so they must change along with its length.
constexpr Hand_Type kOrder[] = {Hand_Type::Free, Hand_Type::Repair, Hand_Type::Build, Hand_Type::Clean};

InteractionType workOf(Hand_Type hand) {
    switch (hand) {
        case Hand_Type::Repair: return InteractionType::Repair;
        case Hand_Type::Build: return InteractionType::Build;
        case Hand_Type::Clean: return InteractionType::Clean;
        default: return InteractionType::None;
    }
}

}  // namespace

// A time scale of zero or a disabled walking controller counts as not free, so tools stay as they
// are while the hero is frozen.
bool ToolBelt::heroFree() const {
    const HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    const FirstPersonController* walk = FirstPersonController::Instance.get();
    return hero && !hero->IsDead() && walk && walk->isActiveAndEnabled() && world().time().timeScale > 0;
}

void ToolBelt::Cycle() {
    FPSHandRotator* hands = FPSHandRotator::Instance.get();
    if (!hands || !heroFree()) return;
    // A hand that is not in kOrder leaves this at 0 and so leads to Free. From Clean, index 3, (3
    // + 1) % 4 also gives 0.
    size_t next = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (kOrder[i] == hands->Current_HandType) next = (i + 1) % 4;
    }
    hands->Switch_Hand(kOrder[next]);
}

void ToolBelt::update() {
    FPSHandRotator* hands = FPSHandRotator::Instance.get();
    if (!hands || !heroFree()) return;
    auto* input = world().service<engine::InputService>();
    // Starting from working_ lets that flag count on either controller type; the mouse can only
    // add to it.
    bool work = working_;
    if (input && AdvancedGameManager::CurrentControllerType(world()) == ControllerType::PC) {
        const engine::KeyCode keys[] = {engine::KeyCode::Alpha1, engine::KeyCode::Alpha2, engine::KeyCode::Alpha3,
                                        engine::KeyCode::Alpha4};
        for (size_t i = 0; i < 4; ++i) {
            if (input->getKeyDown(keys[i])) hands->Switch_Hand(kOrder[i]);
        }
        // While a piece is being placed the wheel turns it instead.
        const AdvancedGameManager* manager = AdvancedGameManager::Instance.get();
        const bool placing = manager && manager->CurrentMode == Mode::InInventoryLocating;
        const float scroll = placing ? 0.0f : input->mouseScrollDelta();
        if (scroll < 0) Cycle();
        if (scroll > 0) {
            for (int i = 0; i < 3; ++i) Cycle();  // three steps forward is one back
        }
        // The mouse button counts only while the cursor is locked, so a click with a free cursor
        // does not swing the tool.
        work = work || (input->cursorState() == engine::CursorState::Locked && input->getMouseButton(0));
    }
    // A swing every quarter second while held, as a press-and-hold job would.
    const float now = float(world().time().time);
    if (work && now > lastSwing_ + 0.25f) {
        // Moves only when a swing plays, so letting go and pressing again quickly cannot beat the
        // quarter second.
        lastSwing_ = now;
        hands->AnimateHand(workOf(hands->Current_HandType));
    }
}

}  // namespace Kestrelway
