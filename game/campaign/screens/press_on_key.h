#pragma once
// Lets the keyboard press a popup's main button: Return (or the keypad's Enter) does what a
// click on it does, while the button is on screen and can be pressed.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class Button;
}

namespace Campaign {

class PressOnKey : public engine::Component {
public:
    engine::Ref<engine::Button> button;

    void update() override;
};

}  // namespace Campaign
