#pragma once
// The radar: a camera looking straight down on the car, drawn into the bottom-left corner of
// the screen, with an icon widget over it for every tracked object within reach.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/ironrunner/types.h"

#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class Camera;
class UiElement;
class UiImage;
}  // namespace engine

namespace Ironrunner {

// The layer of what only the radar camera draws (the town's ground plan); the player's cameras
// leave it out.
inline constexpr std::string_view kRadarLayer = "Radar";

// The radar's side of the screen in pixels (the camera's viewport, bottom-left).
inline constexpr float kRadarPixels = 200.0f;

class RadarItem;

struct RadarTypeInfo {
    RadarTargetType Type = RadarTargetType::Rock;
    engine::Sprite Icon;
};

struct TargetMap {
    engine::Ref<engine::UiElement> TargetPoint;
};

class RadarSystem : public engine::Component {
public:
    static inline engine::Ref<RadarSystem> Instance;

    void awake() override;
    void start() override;
    void fixedUpdate() override;

    void AddTarget(RadarItem* item);
    void AddTarget(engine::SceneObject* item, RadarTargetType type);
    TargetMap CreateEnemyInfo(RadarTargetType type);
    Ironrunner::RadarTypeInfo GetIconInfo(RadarTargetType type) const;
    void RemoveTarget(engine::SceneObject* item);
    void SetPlayer(engine::SceneObject* player);
    void DeletePlayer(engine::SceneObject* player);

    engine::Ref<engine::SceneObject> PlayerTarget;
    engine::Ref<engine::SceneObject> PlayerCamera;
    float RadarDistance = 100;
    engine::Ref<engine::UiImage> Background;
    engine::Ref<engine::SceneObject> PlayerView;
    engine::Ref<engine::UiElement> RadarTarget;
    engine::ObjectTemplate RadarPoint;  // one icon widget (a UiImage)
    engine::Ref<engine::SceneObject> Root;
    std::vector<Ironrunner::RadarTypeInfo> RadarTypeInfo;
    // In the order the objects were added; destroyed objects read absent and are skipped.
    std::vector<std::pair<engine::Ref<engine::SceneObject>, TargetMap>> TargetList;

private:
    bool isTracked(const engine::SceneObject* item) const;

    engine::Ref<engine::Camera> camera_;  // the radar's own, found once
};

class RadarItem : public engine::Component {
public:
    void start() override;
    void onDestroy() override;

    RadarTargetType TargetType = RadarTargetType::Rock;
};

}  // namespace Ironrunner
