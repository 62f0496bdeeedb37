/*
 * Presses one assigned button on the frame an Enter key goes down, provided the button is
 * interactable and neither it nor a parent is hidden.
 */
#include "game/campaign/screens/press_on_key.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/selectable.h"

namespace Campaign {

void PressOnKey::update() {
    engine::Button* b = button.get();
    auto* input = world().service<engine::InputService>();
    if (!b || !input || !b->interactable() || !b->object().activeInHierarchy()) return;
    if (input->getKeyDown(engine::KeyCode::Return) || input->getKeyDown(engine::KeyCode::KeypadEnter)) b->press();
}

}  // namespace Campaign
