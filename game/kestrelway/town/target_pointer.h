#pragma once
// An arrow over the view that leads the player to a target (the current task's marker): beside
// the target while it is on screen, at the screen's edge pointing towards it otherwise. It sits
// on the player's camera object; the task list sets PointedTarget.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/screen_draw.h"
#include "engine/render/matrix.h"

#include <functional>
#include <optional>

namespace engine {
class Camera;
}

namespace Kestrelway {

class TargetPointer : public engine::Component {
public:
    static inline engine::Ref<TargetPointer> Instance;
    // Paints after every camera has moved for the frame.
    static constexpr int kExecutionOrder = 1000;

    engine::ImageRef arrow;  // drawn pointing along its own +x before it is turned
    float size = 30;
    engine::Ref<engine::SceneObject> PointedTarget;
    // While it answers true (the pause, a panel or the map covers play) no arrow is drawn, so the
    // arrow never sits on top of a panel.
    std::function<bool()> hidden;
    bool hoverOnScreen = true;
    float distanceAbove = 20;
    float blindSpot = 0.5f;
    float hoverAngle = 270;

    // What was drawn in the last paint: a square in screen pixels (origin top-left, y down),
    // turned clockwise by `degrees` about `pivot`.
    struct Drawn {
        engine::Vec4 rect;
        float degrees = 0;
        engine::Vec2 pivot;
    };

    void awake() override;
    void start() override;
    void lateUpdate() override { Paint(); }

    // One paint of the arrow; also the one place it is drawn from.
    void Paint();
    engine::Vec2 ProjectToEdge(float x2, float y2) const;
    float CalculateAngle(float x1, float y1, float x2, float y2) const;

    const std::optional<Drawn>& LastDrawn() const { return lastDrawn_; }

private:
    void refreshCamera();
    void draw(const Drawn& d);

    float xCenter = 0;
    float yCenter = 0;
    float halfSize = 0;
    float screenSlope = 0;
    bool errorless = false;
    engine::Ref<engine::Camera> cam;
    // Pixel size of the view for the current paint (integer halves are taken from these).
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    std::optional<Drawn> lastDrawn_;
};

}  // namespace Kestrelway
