#pragma once
// Attitude indicator: the car's pitch and roll as bars and whole degrees.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class Text;
class UiElement;
}  // namespace engine

namespace Ironrunner {

class GyroscopeViewController : public engine::Component {
public:
    void update() override;

    void SetPlayer(engine::SceneObject* player);
    void DeletePlayer(engine::SceneObject* player);

    engine::Ref<engine::SceneObject> TargetPlayer;
    engine::Ref<engine::Text> VerticalAngle;
    engine::Ref<engine::Text> HorisontalAngle;
    engine::Ref<engine::UiElement> Vertical;
    engine::Ref<engine::UiElement> Horisontal;
};

}  // namespace Ironrunner
