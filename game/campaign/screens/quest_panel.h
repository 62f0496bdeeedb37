#pragma once
// One running quest in the quest list: its heading and the node its objective lines go under.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/text.h"

#include <string>

namespace Campaign {

class QuestPanel : public engine::Component {
public:
    void Setup(const std::string& missionDescription);
    engine::SceneObject* Content() const { return content.get(); }

    engine::Ref<engine::Text> title1;
    engine::Ref<engine::Text> title2;
    engine::Ref<engine::SceneObject> content;
};

}  // namespace Campaign
