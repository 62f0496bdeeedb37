#pragma once
// The map: a camera looking straight down that follows the player and turns with the player's
// heading, drawn into the rectangle of a frame widget (a corner of the screen, or the large map
// panel), with zoom buttons.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class Camera;
class UiElement;
}  // namespace engine

namespace Kestrelway {

inline constexpr float kMinimapMinSize = 30;
inline constexpr float kMinimapMaxSize = 70;
inline constexpr float kMinimapZoomStep = 5;

class Minimap : public engine::Component {
public:
    // After the player and its camera have moved.
    static constexpr int kExecutionOrder = 900;

    engine::Ref<engine::SceneObject> player;
    // The widget whose screen rectangle the map is drawn into; none keeps the camera's own.
    engine::Ref<engine::UiElement> frame;

    void lateUpdate() override;

    void Click_ZoomIn();
    void Click_ZoomOut();

    // Draws the map into another widget's rectangle (the map panel's) until called with none.
    void ShowIn(engine::UiElement* largeFrame);

    static void registerOperations(engine::OperationTableBuilder<Minimap>& ops);

private:
    engine::Camera* camera();
    void fitViewport();

    engine::Ref<engine::Camera> camera_;
    engine::Ref<engine::UiElement> large_;
};

}  // namespace Kestrelway
