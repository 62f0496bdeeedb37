/*
 * Keeps a list of tracked objects, each paired with an icon, and places those icons on every
 * physics step. Radar items register themselves at start and leave when destroyed; both go through
 * the shared instance. The step turns the camera with the car, lifts it above one target at a time
 * to test distance and project the point, then moves or hides that target's icon. Without a player
 * target the step does nothing, so the icons stay as they were.
 */
#include "game/ironrunner/radar_system.h"

#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_element.h"
#include "game/ironrunner/car_system_manager.h"

#include <algorithm>

namespace Ironrunner {

namespace {

// Multiplies the icon's own size on top of the scale of the root it hangs under.
constexpr float kIconScale = 1.5f;
// The radar camera sits RadarDistance above each object; within this share of it the object
// is close enough to the car to be shown.
constexpr float kReach = 1.05f;

float yawOf(const engine::SceneObject& o) { return o.eulerAngles().y; }

}  // namespace

void RadarSystem::awake() { engine::setInstance(Instance, *this); }

void RadarSystem::start() {
    if (!PlayerCamera) {
        if (CarSystemManager* system = CarSystemManager::Instance.get()) PlayerCamera = system->GetCamera();
    }
}

// Destroyed entries read null and so match no live object.
bool RadarSystem::isTracked(const engine::SceneObject* item) const {
    return std::any_of(TargetList.begin(), TargetList.end(),
                       [item](const auto& entry) { return entry.first.get() == item; });
}

void RadarSystem::AddTarget(RadarItem* item) {
    if (!item) return;
    AddTarget(&item->object(), item->TargetType);
}

// A second call for the same object is ignored, even with another type: the first icon stays.
void RadarSystem::AddTarget(engine::SceneObject* item, RadarTargetType type) {
    if (!item || item->isDestroyed() || isTracked(item)) return;
    TargetList.emplace_back(item->ref(), CreateEnemyInfo(type));
}

TargetMap RadarSystem::CreateEnemyInfo(RadarTargetType type) {
    TargetMap map;
    engine::SceneObject* point = nullptr;
    if (RadarPoint) {
        point = &world().instantiate(RadarPoint, engine::Vec3{}, engine::Quat::identity());
    } else {
        // No template in the scene: a plain icon still marks the object.
        engine::Log::warning("Radar: no icon template; using a plain one");
        point = &world().createObject("RadarPoint");
        point->addComponent<engine::UiElement>().setSizeDelta({8, 8});
        point->addComponent<engine::UiImage>().raycastTarget = false;
        world().flushCreated();
    }
    // Passing false keeps the local values instead of the world placement; the position and scale
    // are then set afresh under the root.
    point->setParent(Root.get(), false);
    point->setLocalPosition({0, 0, 0});
    point->setLocalScale({kIconScale, kIconScale, kIconScale});
    if (auto* image = point->getComponent<engine::UiImage>()) image->sprite = GetIconInfo(type).Icon;
    map.TargetPoint = point->getComponent<engine::UiElement>();
    // The entry is still listed without a rectangle, but the step skips it.
    if (!map.TargetPoint) engine::Log::warning("Radar: the icon template has no rectangle");
    return map;
}

// An unlisted type borrows the first entry's icon; an empty table gives a default entry.
Ironrunner::RadarTypeInfo RadarSystem::GetIconInfo(RadarTargetType type) const {
    for (const auto& info : RadarTypeInfo) {
        if (info.Type == type) return info;
    }
    if (RadarTypeInfo.empty()) return {};
    return RadarTypeInfo.front();
}

void RadarSystem::RemoveTarget(engine::SceneObject* item) {
    for (auto it = TargetList.begin(); it != TargetList.end(); ++it) {
        engine::SceneObject* tracked = it->first.get();
        if (!tracked || tracked != item) continue;
        // Once the entry is gone no step touches this icon again, so it has to be hidden here.
        if (engine::UiElement* icon = it->second.TargetPoint.get()) icon->object().setActive(false);
        // Erasing invalidates the iterator, hence the immediate return; one match is enough
        // because duplicates are refused on adding.
        TargetList.erase(it);
        return;
    }
}

void RadarSystem::SetPlayer(engine::SceneObject* player) {
    // Switches the parent, so the camera object beneath it comes on along with this component.
    if (engine::SceneObject* holder = object().parent()) holder->setActive(true);
    PlayerTarget = player;
}

void RadarSystem::DeletePlayer(engine::SceneObject*) {
    if (engine::SceneObject* holder = object().parent()) holder->setActive(false);
    PlayerTarget.reset();
}

void RadarSystem::fixedUpdate() {
    engine::SceneObject* car = PlayerTarget.get();
    if (!car) return;
    engine::SceneObject& self = object();

    // Heading-up: the camera looks straight down, turned with the car.
    const float carYaw = yawOf(*car);
    self.setRotation(engine::Quat::euler(90, carYaw, 0));
    if (engine::SceneObject* view = PlayerView.get()) {
        // Without a player camera the difference is zero and the view cone points straight ahead.
        // With the car at 90 and the camera at 120 it turns 30 degrees clockwise.
        const float cameraYaw = PlayerCamera ? yawOf(*PlayerCamera) : carYaw;
        view->setLocalRotation(engine::Quat::angleAxis(cameraYaw - carYaw, {0, 0, -1}));
    }

    if (!camera_) camera_ = engine::Ref<engine::Camera>(self.getComponent<engine::Camera>());
    engine::Camera* camera = camera_.get();
    const engine::Display& display = world().display();
    if (camera && display.width > 0 && display.height > 0) {
        // The viewport is a share of the screen, so it is worked out again each step to stay 200
        // pixels after a resize: 200 / 1920 is about 0.104 of the width.
        camera->rect = {0, 0, kRadarPixels / static_cast<float>(display.width),
                        kRadarPixels / static_cast<float>(display.height)};
    }

    // The backdrop's width, used for both axes: the view is square.
    const engine::UiElement* backdrop = Background ? Background->element() : nullptr;
    const float width = backdrop ? backdrop->sizeDelta().x : 0.0f;
    const engine::Vec3 carAt = car->position();
    for (auto& [tracked, map] : TargetList) {
        engine::SceneObject* target = tracked.get();
        engine::UiElement* icon = map.TargetPoint.get();
        if (!target || !icon) continue;
        const engine::Vec3 at = target->position();
        // Standing a fixed height above this target makes the distance depend on the horizontal
        // offset alone. For a distance of 100 the limit is 105, which an offset of about 32
        // reaches.
        self.setPosition({carAt.x, at.y + RadarDistance, carAt.z});
        if (camera && engine::Vec3::distance(self.position(), at) < RadarDistance * kReach) {
            const engine::Vec3 screen = camera->worldToScreenPoint(at);
            // With a width of 200, an object at the view's centre, pixel (100, 100), gets (-50,
            // -50).
            icon->object().setLocalPosition({(screen.x - width) * 0.5f, (screen.y - width) * 0.5f, 0});
            icon->object().setActive(true);
        } else {
            icon->object().setActive(false);
        }
    }
}

void RadarItem::start() {
    if (RadarSystem* radar = RadarSystem::Instance.get()) radar->AddTarget(this);
}

void RadarItem::onDestroy() {
    if (RadarSystem* radar = RadarSystem::Instance.get()) radar->RemoveTarget(&object());
}

}  // namespace Ironrunner
