#pragma once
// The popup of a finished quest: the reward, and the ways on (home, restart, next level).

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <functional>
#include <string>

namespace Campaign {

class CompletePopup : public engine::Component {
public:
    // Without a next level the `next` button is hidden; with one it shows an advertisement and
    // then restarts the scene, which by then plays the next level.
    void Setup(const std::string& reward, std::function<void()> homeOnClick, std::function<void()> restartOnclick,
               bool hasNextLevel);

    engine::Ref<engine::Text> reward;
    engine::Ref<engine::Button> home;
    engine::Ref<engine::Button> restart;
    engine::Ref<engine::Button> next;
};

}  // namespace Campaign
