#pragma once
// A view into the world. Cameras draw in depth order (lowest first) into their viewport, a
// rectangle in normalised screen coordinates (0..1, origin bottom-left); a small camera over
// the main one (radar, minimap) gets a higher depth and a corner rectangle.

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/matrix.h"

#include <vector>

namespace engine {

class RenderService;

struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;
    bool operator==(const ViewportRect&) const = default;
};

struct CameraRay {
    Vec3 origin;
    Vec3 direction;  // unit length
    Vec3 point(float distance) const { return origin + direction * distance; }
};

enum class CameraClear {
    Sky,         // the procedural sky, then the scene
    SolidColor,  // backgroundColor
    DepthOnly,   // keep the colour of cameras drawn before, clear depth
    Nothing,
};

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60;  // vertical, degrees
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    ViewportRect rect;
    float depth = 0;
    CameraClear clearFlags = CameraClear::Sky;
    Color backgroundColor = Color::rgb8(49, 77, 121);
    LayerMask cullingMask = kAllLayers;
    // False: this camera sees no distance fog (a map looking down from high up).
    bool drawFog = true;

    void onEnable() override;
    void onDisable() override;

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* main();
    // Enabled cameras in drawing order (depth, then creation).
    static std::vector<Camera*> allCameras();

    // The viewport in screen pixels of the current display.
    int pixelWidth() const;
    int pixelHeight() const;
    Vec2 pixelOrigin() const;
    float aspect() const;

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    // x, y in 0..1 over the viewport (origin bottom-left); z is the distance in front of the
    // camera along its forward axis, negative behind it.
    Vec3 worldToViewportPoint(Vec3 world) const;
    // x, y in screen pixels (origin bottom-left); z as above.
    Vec3 worldToScreenPoint(Vec3 world) const;
    // The inverse: z is the distance in front of the camera.
    Vec3 viewportToWorldPoint(Vec3 viewport) const;
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // From the near plane through the point.
    CameraRay viewportPointToRay(Vec2 viewport) const;
    CameraRay screenPointToRay(Vec2 screen) const;

private:
    Vec2 displaySize() const;
    RenderService* service_ = nullptr;
};

}  // namespace engine
