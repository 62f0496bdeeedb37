#include "game/ironrunner/play_cursor.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/common/modal_panel.h"
#include "game/ironrunner/car_system_manager.h"

namespace Ironrunner {

void PlayCursor::lateUpdate() {
    engine::Time& time = world().time();
    if (game::ModalPanel* card = game::ModalPanel::holdingPlay(world())) {
        if (card->resumeTimeScale < 0 || time.timeScale > 0) card->resumeTimeScale = time.timeScale;
        time.timeScale = 0;
        resumeTimeScale_ = card->resumeTimeScale;
        holding_ = true;
    } else if (holding_) {
        holding_ = false;
        time.timeScale = resumeTimeScale_;
    }

    const CarSystemManager* system = CarSystemManager::Instance.get();
    if (!system || system->controllerType != ControllerType::KeyboardMouse) return;
    auto* input = world().service<engine::InputService>();
    if (!input) return;
    if (game::ModalPanel::anyUp(world())) {
        if (input->cursorState() == engine::CursorState::Locked) input->setCursorState(engine::CursorState::Confined);
        if (!input->cursorVisible()) input->setCursorVisible(true);
    } else if (input->cursorState() != engine::CursorState::Locked) {
        input->setCursorState(engine::CursorState::Locked);
        input->setCursorVisible(false);
    }
}

}  // namespace Ironrunner
