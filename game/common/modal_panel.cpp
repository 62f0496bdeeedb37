/*
 * Tracks enabled panels in one list for the whole process, which is why each query compares
 * worlds. Panels enter when enabled and leave when disabled or destroyed, so no pointer outlasts
 * its panel. PlayHold asks that list each frame and stops or restores game time.
 */
#include "game/common/modal_panel.h"

#include "engine/core/world.h"

#include <algorithm>
#include <vector>

namespace game {

namespace {

// The panels up right now; a handful at most, so a plain list.
std::vector<ModalPanel*>& upNow() {
    static std::vector<ModalPanel*> panels;
    return panels;
}

}  // namespace

void ModalPanel::onEnable() {
    auto& panels = upNow();
    if (std::find(panels.begin(), panels.end(), this) == panels.end()) panels.push_back(this);
}

void ModalPanel::onDisable() { leave(); }
void ModalPanel::onDestroy() { leave(); }

// Does nothing if the panel is not listed, so being disabled and then destroyed is harmless.
void ModalPanel::leave() {
    auto& panels = upNow();
    panels.erase(std::remove(panels.begin(), panels.end(), this), panels.end());
}

bool ModalPanel::anyUp(const engine::World& world) {
    for (const ModalPanel* p : upNow()) {
        if (&p->world() == &world) return true;
    }
    return false;
}

bool ModalPanel::anyUpBesidesPauseMenu(const engine::World& world) {
    for (const ModalPanel* p : upNow()) {
        if (&p->world() == &world && !p->partOfPauseMenu) return true;
    }
    return false;
}

ModalPanel* ModalPanel::holdingPlay(const engine::World& world) {
    for (ModalPanel* p : upNow()) {
        if (&p->world() == &world && p->holdsPlay) return p;
    }
    return nullptr;
}

PlayHold::Change PlayHold::update(engine::World& world) {
    engine::Time& time = world.time();
    if (ModalPanel* card = ModalPanel::holdingPlay(world)) {
        // A running time scale is noted before it is zeroed: 1 is stored, and the next frame's 0
        // leaves it alone. If the scene sets 0.5 meanwhile, 0.5 becomes the pace to resume. A new
        // PlayHold that finds time already at 0 still reads the stored pace from the card.
        if (card->resumeTimeScale < 0 || time.timeScale > 0) card->resumeTimeScale = time.timeScale;
        time.timeScale = 0;
        // Copied here because the card may no longer exist when the hold ends.
        resume_ = card->resumeTimeScale;
        const bool began = !holding_;
        holding_ = true;
        return began ? Change::Began : Change::None;
    }
    if (!holding_) return Change::None;
    holding_ = false;
    time.timeScale = resume_;
    return Change::Ended;
}

}  // namespace game
