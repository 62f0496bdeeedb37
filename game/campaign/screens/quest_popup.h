#pragma once
// The quest offer shown when a level comes on: the quest's title, its description and the
// button that accepts it.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <functional>
#include <string>

namespace Campaign {

class QuestPopup : public engine::Component {
public:
    // Both titles get `title` (a shadowed headline is two texts); the action runs when the start
    // button is pressed.
    void Setup(const std::string& title, const std::string& deccription, std::function<void()> onClick);

    // A popup that goes away (or is switched off) forgets its start action.
    void onDisable() override;

    engine::Ref<engine::Text> title1;
    engine::Ref<engine::Text> title2;
    engine::Ref<engine::Text> description;
    engine::Ref<engine::Button> startButton;
};

}  // namespace Campaign
