/*
 * Keeps a cached target, refreshed through the nearestTarget callback, and points the arrow and
 * distance text at it each frame. The card is shown only while both car and target exist. Timing
 * uses unscaled time, so searching continues when game time is stopped.
 */
#include "game/ironrunner/objective_guide.h"

#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"

#include <cmath>
#include <string>

namespace Ironrunner {

using engine::Vec3;

void ObjectiveGuide::lateUpdate() {
    engine::SceneObject* from = car.get();
    const double now = world().time().unscaledTime;
    engine::SceneObject* to = target_.get();
    // A lost or inactive target triggers a search at once, so while there is none the callback
    // runs every frame, not once per interval.
    if (!to || !to->activeInHierarchy() || now - searchedAt_ >= searchInterval) {
        searchedAt_ = now;
        to = nullptr;
        if (from && nearestTarget) to = nearestTarget(world(), from->position());
        target_ = to ? to->ref() : engine::Ref<engine::SceneObject>();
    }
    const bool show = from && to;
    if (engine::SceneObject* c = card.get(); c && c->activeSelf() != show) c->setActive(show);
    if (!show) return;

    Vec3 heading = from->forward(), toward = to->position() - from->position();
    heading.y = 0;
    toward.y = 0;
    const float metres = toward.length();
    // With a vertical heading or the target directly above or below, no direction exists, so the
    // arrow keeps its last angle while the distance still updates.
    if (heading.lengthSquared() > 1e-6f && metres > 1e-3f) {
        // Positive to the right of the heading; the arrow turns clockwise on screen for that.
        const float angle = Vec3::signedAngle(heading, toward, Vec3::up());
        if (engine::UiElement* a = arrow.get()) a->object().setLocalRotation(engine::Quat::angleAxis(-angle, {0, 0, 1}));
    }
    if (engine::Text* t = distance.get()) {
        const std::string text = std::to_string(int(std::lround(metres))) + " m";
        if (t->text != text) t->text = text;
    }
}

}  // namespace Ironrunner
