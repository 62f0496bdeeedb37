#pragma once
// One objective line of the quest list: the objective's text, an empty or ticked box, and a
// frame that is dimmed for objectives not in play.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/campaign/quest_data.h"

#include <string>

namespace Campaign {

class ObjectiveItem : public engine::Component {
public:
    void Setup(const std::string& desctription, ObjectiveState objectiveState);

    engine::Ref<engine::Text> info;
    engine::Ref<engine::UiImage> togleNormal;
    engine::Ref<engine::UiImage> togleComplete;
    engine::Ref<engine::UiImage> frame;
};

}  // namespace Campaign
