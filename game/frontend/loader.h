#pragma once
// The "Loading" scene's controller: loads its target scene in the background and shows the
// real progress as "LOADING..." with a percentage.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

#include <string>

namespace Campaign {

class Loader : public engine::Component {
public:
    static constexpr float kFullShowSeconds = 0.5f;  // "100%" stays up this long before the switch

    void start() override;

    engine::Ref<engine::Slider> progressBar;
    engine::Ref<engine::Text> progressText;
    engine::Ref<engine::Text> progressText2;
    std::string sceneName;

private:
    engine::Routine LoadAsynchronously();
    void ShowText(const std::string& text);
};

}  // namespace Campaign
