/*
 * Switches the vehicle screen's pieces between their built places and a portrait arrangement.
 * Start records the built places before anything is moved, then runs the first check. Each late
 * update compares the canvas's height with its width and rearranges just when the shape has
 * changed. Moving the stick also rewrites its stored rest positions, so that it returns to the new
 * spot.
 */
#include "game/ironrunner/vehicle_layout.h"

#include "engine/ui/graphic.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/ui_element.h"
#include "game/ironrunner/simple_joystick.h"

namespace Ironrunner {

using engine::Vec2;
using engine::Vec3;

namespace {

// Portrait places, in canvas units from the safe area's corners.
constexpr float kMargin = 24;
constexpr float kInstrumentScale = 0.75f;
constexpr float kDialRadius = 130;      // as built: a 260-unit dial
constexpr float kGaugeRadius = 88;      // a 176-unit gauge
// The missile button reaches highest, to 164 + 134 = 298, which leaves 22 units.
constexpr float kInstrumentsBottom = 320;  // clear above the fire and brake buttons
constexpr float kStickRestHeight = 330;    // the base's centre, clear above the radar
constexpr float kZoneWidth = 0.5f, kZoneHeight = 0.45f;

void setPlace(engine::UiElement& r, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, float scale) {
    r.setAnchors(anchorMin, anchorMax);
    r.setPivot(pivot);
    r.setAnchoredPosition(position);
    r.object().setLocalScale({scale, scale, 1});
}

}  // namespace

// A missing rectangle gives a place that apply skips. The size is not recorded: the stick's zone
// is the one piece resized, and it is built with the same zero size.
VehicleLayout::Place VehicleLayout::remember(const engine::Ref<engine::UiElement>& rect) const {
    Place p;
    p.rect = rect;
    if (engine::UiElement* r = rect.get()) {
        p.anchorMin = r->anchorMin();
        p.anchorMax = r->anchorMax();
        p.pivot = r->pivot();
        p.position = r->anchoredPosition();
        p.scale = r->object().localScale();
    }
    return p;
}

void VehicleLayout::start() {
    // Has to come before the first arrangement, or the portrait places would be taken for the
    // built ones.
    for (const auto* rect : {&speedReadout, &guide, &speedometer, &attitude, &stickZone}) built_.push_back(remember(*rect));
    if (SimpleJoystick* j = joystick.get()) builtStickRest_ = j->_initialBasePosition;
    lateUpdate();
}

void VehicleLayout::lateUpdate() {
    engine::UiElement* c = canvas.get();
    if (!c) return;
    const Vec2 size = c->sizeDelta();
    const bool tall = size.y > size.x;
    // The initial -1 equals neither shape, so the first call with a canvas arranges the screen. A
    // square canvas counts as landscape.
    if (applied_ == (tall ? 1 : 0)) return;
    apply(tall);
    applied_ = tall ? 1 : 0;
}

void VehicleLayout::restStickAt(Vec2 position) {
    SimpleJoystick* j = joystick.get();
    if (!j) return;
    // All three stored positions change together with the two rectangles, so the stick does not
    // jump back to its old rest.
    j->_initialBasePosition = position;
    j->_initialStickPosition = position;
    j->_intermediateStickPosition = position;
    if (engine::UiElement* base = j->_baseTransform.get()) base->setAnchoredPosition(position);
    if (engine::UiElement* stick = j->_stickTransform.get()) stick->setAnchoredPosition(position);
}

void VehicleLayout::apply(bool tall) {
    if (!tall) {
        for (const Place& p : built_) {
            if (engine::UiElement* r = p.rect.get()) {
                r->setAnchors(p.anchorMin, p.anchorMax);
                r->setPivot(p.pivot);
                r->setAnchoredPosition(p.position);
                r->object().setLocalScale(p.scale);
            }
        }
        restStickAt(builtStickRest_);
        return;
    }
    // Under the ammunition card in the right-hand column (wallet, camera, ammunition).
    if (engine::UiElement* r = speedReadout.get()) setPlace(*r, {1, 1}, {1, 1}, {1, 1}, {-kMargin, -302}, 1);
    // The read-out starts at -302 and is 56 high, so this leaves a gap of 14 below it.
    if (engine::UiElement* r = guide.get()) setPlace(*r, {1, 1}, {1, 1}, {1, 1}, {-kMargin, -372}, 1);
    // The scaled radii are 97.5 and 66, and place the centres below.
    const float dial = kDialRadius * kInstrumentScale, gauge = kGaugeRadius * kInstrumentScale;
    if (engine::UiElement* r = speedometer.get()) {
        setPlace(*r, {1, 0}, {1, 0}, {0.5f, 0.5f}, {-kMargin - dial, kInstrumentsBottom + dial}, kInstrumentScale);
    }
    if (engine::UiElement* r = attitude.get()) {
        // Comes to -24 - 195 - 16 - 66 = -301, which leaves 16 units between the gauge and the
        // dial.
        setPlace(*r, {1, 0}, {1, 0}, {0.5f, 0.5f},
                 {-kMargin - 2 * dial - 16 - gauge, kInstrumentsBottom + dial}, kInstrumentScale);
    }
    if (engine::UiElement* r = stickZone.get()) {
        r->setAnchors({0, 0}, {kZoneWidth, kZoneHeight});
        r->setPivot({0, 0});
        // A zero size delta makes the rectangle fill its anchor span exactly.
        r->setSizeDelta({0, 0});
        r->setAnchoredPosition({0, 0});
        // A canvas 1080 wide gives a zone of 540 and a rest position at x = 270.
        const float zoneWidth = canvas ? canvas->sizeDelta().x * kZoneWidth : 480;
        restStickAt({zoneWidth * 0.5f, kStickRestHeight});
    }
}

}  // namespace Ironrunner
