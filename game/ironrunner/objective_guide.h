#pragma once
// The guide to the objective on the vehicle screen: an arrow that turns toward the live quest
// item, as seen from the car's heading, with the distance to it in metres. Hidden while no
// quest item is live (before the quest starts, after it is done).

#include "engine/core/object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

#include <functional>

namespace engine {
class Text;
class UiElement;
}  // namespace engine

namespace Ironrunner {

class ObjectiveGuide : public engine::Component {
public:
    engine::Ref<engine::SceneObject> car;
    engine::Ref<engine::UiElement> arrow;  // points up at rest
    engine::Ref<engine::Text> distance;
    engine::Ref<engine::SceneObject> card;  // shown only while there is somewhere to go

    // The live objective nearest a point, or none. The vehicle screen knows nothing of quests:
    // the scene that brings the quest items fills this in.
    std::function<engine::SceneObject*(engine::World&, const engine::Vec3&)> nearestTarget;

    // Real seconds between looks for the live item (it changes only as objectives are reached).
    float searchInterval = 0.25f;

    void lateUpdate() override;

    engine::SceneObject* target() const { return target_.get(); }

private:
    engine::Ref<engine::SceneObject> target_;
    double searchedAt_ = -1e9;
};

}  // namespace Ironrunner
