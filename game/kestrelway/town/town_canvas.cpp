/*
 * Lays out the town's on-screen display: a clock, a speech bubble and a minimap corner, all under
 * one element that keeps to the screen's safe area. Each piece is created under its parent and
 * then placed by an anchor and an offset. The parts that change during play are handed back as
 * pointers in TownCanvas, while the zoom buttons are wired straight to the Minimap.
 */
#include "game/kestrelway/town/town_canvas.h"

#include "engine/render/textures.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/kestrelway/town/minimap.h"

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::UiElement;
using engine::Vec2;

namespace {

// The component's object must carry a UiElement, since the result is dereferenced without a check.
UiElement& rectOf(engine::Component& c) { return *c.object().getComponent<UiElement>(); }

constexpr Color kCard{0.05f, 0.06f, 0.09f, 0.72f};
constexpr Color kAccent{1.0f, 0.62f, 0.2f, 1};  // the speaker's name: the main action's orange

}  // namespace

// The map may be null: the frame and arrow are still built, only the zoom buttons are left out.
TownCanvas BuildTownCanvas(engine::World& world, Minimap* map) {
    TownCanvas out;
    engine::Canvas& canvas = engine::ui::createCanvas(world, "TownCanvas", 5);
    out.canvas = &canvas;
    UiElement& safe = engine::ui::createElement(canvas.object(), "Safe", {100, 100});
    safe.stretchToParent();
    // Everything below hangs from this element and not from the canvas, so it all follows the safe
    // area together.
    safe.object().addComponent<engine::SafeArea>();
    SceneObject& root = safe.object();

    // Clock, top centre.
    engine::UiImage& clock = engine::ui::createPanel(root, "Clock", {230, 112});
    clock.color = kCard;
    // Lets clicks and touches pass through to what lies behind, as with the other display-only
    // images here.
    clock.raycastTarget = false;
    engine::ui::place(rectOf(clock), {0.5f, 1}, {0, -16});
    out.timetext = &engine::ui::createText(clock.object(), "timetext", "08:00", {220, 62}, 52, engine::TextAnchor::MiddleCenter);
    out.timetext->bold = true;
    out.timetext->wrap = false;
    engine::ui::place(rectOf(*out.timetext), {0.5f, 1}, {0, -8});
    out.daytext = &engine::ui::createText(clock.object(), "daytext", "DAY 0", {220, 34}, 26, engine::TextAnchor::MiddleCenter);
    out.daytext->color = engine::ui::skin().textDim;
    out.daytext->wrap = false;
    engine::ui::place(rectOf(*out.daytext), {0.5f, 0}, {0, 10});

    // Speech bubble, low in the middle, clear of the corners where thumbs and sticks go.
    engine::UiImage& bubble = engine::ui::createPanel(root, "Panel_Speech", {940, 196});
    bubble.color = Color{0.05f, 0.06f, 0.09f, 0.84f};
    bubble.raycastTarget = false;
    engine::ui::place(rectOf(bubble), {0.5f, 0}, {0, 190});
    out.speechPanel = &bubble.object();
    out.speaker = &engine::ui::createText(bubble.object(), "Text_Speaker", "", {880, 44}, 32, engine::TextAnchor::MiddleLeft);
    out.speaker->bold = true;
    out.speaker->color = kAccent;
    out.speaker->wrap = false;
    engine::ui::place(rectOf(*out.speaker), {0.5f, 1}, {0, -14});
    out.speechText = &engine::ui::createText(bubble.object(), "Text_SpeechText", "", {880, 120}, 30, engine::TextAnchor::UpperLeft);
    engine::ui::place(rectOf(*out.speechText), {0.5f, 0}, {0, 16});
    // Starts hidden with both texts empty; whoever fills them also has to activate speechPanel.
    bubble.object().setActive(false);

    // The map, top right: a thin frame around the camera's rectangle, the player's arrow in the
    // middle and the zoom buttons below.
    const float side = 300;
    // The extra 90 below the map holds the 64-high buttons, 6 from the bottom, and leaves 20
    // between them and the map.
    UiElement& corner = engine::ui::createElement(root, "Minimap", {side, side + 90});
    engine::ui::place(corner, {1, 1}, {-24, -16});
    out.mapCorner = &corner.object();
    UiElement& frame = engine::ui::createElement(corner.object(), "MapView", {side, side});
    engine::ui::place(frame, {0.5f, 1}, {0, 0});
    out.mapFrame = &frame;
    const float edge = 5;
    struct Strip {
        Vec2 anchor, size, at;
    };
    // Each strip is pushed outwards by its own thickness, so the inside stays clear for the map.
    // The top and bottom ones are 310 long to cover the corners, the sides only 300.
    const Strip strips[] = {{{0.5f, 1}, {side + 2 * edge, edge}, {0, edge}},
                            {{0.5f, 0}, {side + 2 * edge, edge}, {0, -edge}},
                            {{0, 0.5f}, {edge, side}, {-edge, 0}},
                            {{1, 0.5f}, {edge, side}, {edge, 0}}};
    for (const Strip& s : strips) {
        engine::UiImage& strip = engine::ui::createImage(frame.object(), "Edge", s.size);
        strip.color = Color{0.05f, 0.06f, 0.09f, 0.9f};
        strip.raycastTarget = false;
        engine::ui::place(rectOf(strip), s.anchor, s.at);
    }
    engine::UiImage& me = engine::ui::createImage(frame.object(), "Player", {30, 30},
                                                  engine::Sprite(engine::textures::icon(engine::textures::Icon::Triangle)));
    me.color = kAccent;
    me.raycastTarget = false;
    engine::ui::place(rectOf(me), {0.5f, 0.5f}, {0, 0});

    if (map) {
        // Taking the action as a member pointer lets both buttons share one setup.
        auto zoom = [&](const char* name, const char* label, float x, void (Minimap::*action)()) {
            engine::Button& b = engine::ui::createButton(corner.object(), name, label, {64, 64});
            b.object().getComponent<engine::UiImage>()->color = engine::ui::skin().buttonSecondary;
            engine::ui::place(rectOf(b), {0.5f, 0}, {x, 6});
            // The pointer and the action are captured by value because the click comes long after
            // this function has returned.
            b.onClick.addListener(*map, [map, action] { (map->*action)(); });
        };
        // At 42 either side of the middle, the 64-wide buttons stand 20 apart.
        zoom("Button_ZoomIn", "+", -42, &Minimap::Click_ZoomIn);
        zoom("Button_ZoomOut", "-", 42, &Minimap::Click_ZoomOut);
    }
    return out;
}

}  // namespace Kestrelway
