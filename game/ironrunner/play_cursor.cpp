/*
 * Keeps the cursor in step with play: free and visible under a panel, locked and hidden otherwise,
 * on the keyboard scheme alone.
 */
#include "game/ironrunner/play_cursor.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/common/modal_panel.h"
#include "game/ironrunner/car_system_manager.h"

namespace Ironrunner {

void PlayCursor::lateUpdate() {
    // Runs before the returns below, so a held game is handled on touch controls too.
    hold_.update(world());

    const CarSystemManager* system = CarSystemManager::Instance.get();
    if (!system || system->controllerType != ControllerType::KeyboardMouse) return;
    auto* input = world().service<engine::InputService>();
    if (!input) return;
    if (game::ModalPanel::anyUp(world())) {
        // A cursor that is already unlocked keeps its state; just the locked one is loosened.
        if (input->cursorState() == engine::CursorState::Locked) input->setCursorState(engine::CursorState::Confined);
        if (!input->cursorVisible()) input->setCursorVisible(true);
    } else if (input->cursorState() != engine::CursorState::Locked) {
        input->setCursorState(engine::CursorState::Locked);
        input->setCursorVisible(false);
    }
}

}  // namespace Ironrunner
