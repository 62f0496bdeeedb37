#pragma once
// The map: a camera looking straight down that follows the player and turns with the player's
// heading, drawn into the rectangle of a frame widget (a corner of the screen, or the large map
// panel), with zoom buttons.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <vector>

namespace engine {
class Camera;
class UiElement;
class World;
}  // namespace engine

namespace Kestrelway {

// What only the map draws: the flat ground plan of the town, the dots of the townsfolk and the
// hero's arrow. The map camera draws nothing else, and the player's camera never draws it, so the
// map costs a few draws instead of the whole town a second time.
inline constexpr const char* kMapLayer = "MapOnly";

// A flat picture of the ground seen from above, built from coloured rectangles and discs; a
// higher `order` lies over a lower one.
class MapPlan {
public:
    void rect(engine::Vec2 min, engine::Vec2 max, engine::Color color, int order);
    // A rectangle of `size` centred at `at`, turned `yawDegrees` about the vertical.
    void box(engine::Vec2 at, engine::Vec2 size, float yawDegrees, engine::Color color, int order);
    void disc(engine::Vec2 at, float radius, engine::Color color, int order);
    // Keeps the pieces in up to four meshes round this area (the ones south, north, west and east
    // of it), so that none of them reaches over it: the area belongs to someone else's plan.
    // Set it before adding pieces.
    void keepClear(engine::Vec2 min, engine::Vec2 max);
    bool empty() const;
    // The meshes, with the colours in their vertices.
    std::vector<engine::MeshRef> build(const std::string& name) const;

private:
    engine::Mesh& meshFor(engine::Vec2 centre);
    void quad(const engine::Vec3 (&corners)[4], engine::Color color);
    engine::Mesh meshes_[4];
    bool keepClear_ = false;
    engine::Vec2 clearMin_, clearMax_;
};

// The one material every plan is drawn with: its colour tints the whole map (darker at night).
engine::MaterialRef MapPlanMaterial();

// Puts the plan into the scene under `parent` on the map's layer, unlit, casting no shadows.
// `material` none: the shared plan material.
engine::SceneObject& AddMapPlan(engine::World& world, engine::SceneObject* parent, const std::string& name,
                                const MapPlan& plan, engine::MaterialRef material = {});
// A dot over a moving thing (a townsperson), seen only by the map.
void AddMapDot(engine::World& world, engine::SceneObject& over, engine::Color color, float radius = 0.9f);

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
