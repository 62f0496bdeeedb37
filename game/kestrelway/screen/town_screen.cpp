#include "game/kestrelway/screen/town_screen.h"

#include "engine/core/world.h"
#include "engine/render/textures.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero/tool_belt.h"
#include "game/kestrelway/hero/touch_controls.h"
#include "game/kestrelway/screen/game_canvas.h"

#include <functional>
#include <string>

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::UiElement;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

namespace look {
constexpr Color card = Color::rgb8(16, 20, 28, 200);
constexpr Color text = Color::rgb8(240, 243, 248);
constexpr Color textDim = Color::rgb8(176, 186, 200);
constexpr Color main = Color::rgb8(240, 132, 40);   // orange: the main action
constexpr Color second = Color::rgb8(60, 120, 220);  // blue: secondary
constexpr Color neutral = Color::rgb8(70, 78, 94);
}  // namespace look

UiElement& rectOf(engine::Component& c) { return *c.object().getComponent<UiElement>(); }

// Relays a held button to a function: down on press, up on release or when hidden.
class HoldRelay : public engine::Component {
public:
    std::function<void(bool)> held;
    void onPointerDown(const engine::PointerEvent&) override { set(true); }
    void onPointerUp(const engine::PointerEvent&) override { set(false); }
    void onDisable() override { set(false); }

private:
    void set(bool on) {
        if (on == down_) return;
        down_ = on;
        if (held) held(on);
    }
    bool down_ = false;
};

engine::Button& roundButton(SceneObject& parent, const char* name, const char* caption, float diameter, Color color,
                            engine::textures::Icon icon, Vec2 anchor, Vec2 position) {
    engine::Button& b = ui::createButton(parent, name, "", {diameter, diameter});
    auto* img = b.object().getComponent<engine::UiImage>();
    img->sprite = ui::skin().disc;
    img->color = color.withAlpha(0.8f);
    auto& rim = b.object().addComponent<engine::Outline>();
    rim.effectColor = Color(1, 1, 1, 0.3f);
    ui::place(rectOf(b), anchor, position);
    if (engine::Text* l = b.label()) {
        l->text = caption;
        l->fontSize = diameter * 0.17f;
        l->bold = true;
        UiElement& lr = rectOf(*l);
        lr.setAnchors({0, 0}, {1, 0});
        lr.setPivot({0.5f, 0});
        lr.setSizeDelta({0, diameter * 0.3f});
        lr.setAnchoredPosition({0, diameter * 0.13f});
    }
    engine::UiImage& symbol = ui::createImage(b.object(), "Symbol", {diameter * 0.34f, diameter * 0.34f},
                                              engine::Sprite(engine::textures::icon(icon, 64)), look::text);
    symbol.raycastTarget = false;
    ui::place(rectOf(symbol), {0.5f, 0.5f}, {0, diameter * 0.1f});
    return b;
}

SceneObject& crosshair(SceneObject& parent) {
    UiElement& root = ui::createElement(parent, "Crosshair", {40, 40});
    ui::place(root, {0.5f, 0.5f}, {0, 0});
    const Color shade{0, 0, 0, 0.45f};
    engine::UiImage& ring = ui::createImage(root.object(), "Ring", {30, 30},
                                            engine::Sprite(engine::textures::icon(engine::textures::Icon::Ring, 64)),
                                            shade);
    ring.raycastTarget = false;
    engine::UiImage& dot = ui::createImage(root.object(), "Dot", {9, 9},
                                           engine::Sprite(engine::textures::icon(engine::textures::Icon::Dot, 32)),
                                           Color(1, 1, 1, 0.92f));
    dot.raycastTarget = false;
    return root.object();
}

void keyHelp(TownScreen& s, SceneObject& parent) {
    engine::UiImage& card = ui::createPanel(parent, "KeyHelp", {520, 150});
    card.color = look::card;
    card.raycastTarget = false;
    ui::place(rectOf(card), {1, 0}, {-24, 24});
    engine::Text& t = ui::createText(card.object(), "Keys",
                                     "WASD  walk        Shift  sprint\nSpace  jump        Mouse  look\n1-4  tools          Left button  work",
                                     {480, 126}, 24, engine::TextAnchor::MiddleLeft);
    t.color = look::textDim;
    t.lineSpacing = 1.25f;
    ui::place(rectOf(t), {0.5f, 0.5f}, {0, 0});
    s.keyHelp = &card.object();
}

void phoneControls(TownScreen& s, SceneObject& parent, const HeroRig& hero) {
    using engine::textures::Icon;
    // The look pad takes the right of the screen and the stick's area the left; the buttons sit
    // on top of the pad, so they catch their own touches first.
    UiElement& lookRoot = ui::createElement(parent, "Panel_Look", {100, 100});
    lookRoot.stretchToParent();
    engine::TouchCatcher& padArea = ui::createTouchCatcher(lookRoot.object(), "Touchpad", {100, 100});
    rectOf(padArea).setAnchors({0.42f, 0}, {1, 0.86f});
    rectOf(padArea).setPivot({0, 0});
    rectOf(padArea).setSizeDelta({0, 0});
    rectOf(padArea).setAnchoredPosition({0, 0});
    s.touchpad = &padArea.object().addComponent<Touchpad>();
    s.panelsMobile.push_back(&lookRoot.object());

    UiElement& stickRoot = ui::createElement(parent, "Panel_Stick", {100, 100});
    stickRoot.stretchToParent();
    engine::TouchCatcher& zone = ui::createTouchCatcher(stickRoot.object(), "Joystick", {100, 100});
    UiElement& zr = rectOf(zone);
    zr.setAnchors({0, 0}, {0.42f, 0.7f});
    zr.setPivot({0, 0});
    zr.setSizeDelta({0, 0});
    zr.setAnchoredPosition({0, 0});
    engine::UiImage& base = ui::createImage(zone.object(), "JoystickBase", {240, 240}, ui::skin().ring,
                                            Color(1, 1, 1, 0.5f));
    base.raycastTarget = false;
    ui::place(rectOf(base), {0, 0}, {0, 0});
    rectOf(base).setPivot({0.5f, 0.5f});
    rectOf(base).setAnchoredPosition({220, 230});
    engine::UiImage& knob = ui::createImage(zone.object(), "Stick", {116, 116}, ui::skin().disc, Color(1, 1, 1, 0.82f));
    knob.raycastTarget = false;
    ui::place(rectOf(knob), {0, 0}, {0, 0});
    rectOf(knob).setPivot({0.5f, 0.5f});
    rectOf(knob).setAnchoredPosition({220, 230});
    auto& stick = zone.object().addComponent<SimpleJoystick>();
    stick.JoystickBase = &base;
    stick.Stick = &knob;
    stick.TouchZone = &zr;
    stick.MovementRange = 80;
    s.joystick = &stick;
    s.panelsMobile.push_back(&stickRoot.object());

    UiElement& buttons = ui::createElement(parent, "Panel_Buttons", {100, 100});
    buttons.stretchToParent();
    s.panelsMobile.push_back(&buttons.object());
    s.jumpButton = &roundButton(buttons.object(), "Button_Jump", "JUMP", 150, look::main, Icon::Triangle, {1, 0},
                                {-40, 40});
    s.workButton = &roundButton(buttons.object(), "Button_Work", "WORK", 124, look::second, Icon::Star, {1, 0},
                                {-220, 40});
    s.toolButton = &roundButton(buttons.object(), "Button_Tool", "TOOL", 124, look::neutral, Icon::Diamond, {1, 0},
                                {-70, 220});
    FirstPersonController* walk = hero.movement;
    s.jumpButton->onClick.addListener([walk] {
        if (FirstPersonController* w = FirstPersonController::Instance.get(); w && w == walk && w->isActiveAndEnabled())
            w->Jump();
    });
    ToolBelt* belt = hero.tools;
    s.toolButton->onClick.addListener([belt] {
        if (belt) belt->Cycle();
    });
    s.workButton->object().addComponent<HoldRelay>().held = [belt](bool on) {
        if (belt) belt->SetWorking(on);
    };
}

}  // namespace

TownScreen BuildTownScreen(engine::World& world, const HeroRig& hero, ControllerType controls) {
    TownScreen s;
    engine::Canvas& canvas = ui::createCanvas(world, "TownLifeCanvas", 10);
    canvas.referenceResolution = {1920, 1080};
    canvas.matchWidthOrHeight = 0.5f;
    s.canvas = &canvas;
    auto& screen = canvas.object().addComponent<GameCanvas>();
    s.gameCanvas = &screen;

    UiElement& gameUI = ui::createElement(canvas.object(), "Panel_GameUI", {100, 100});
    gameUI.stretchToParent();
    s.gameUI = &gameUI.object();
    UiElement& safe = ui::createElement(gameUI.object(), "Safe", {100, 100});
    safe.stretchToParent();
    safe.object().addComponent<engine::SafeArea>();

    phoneControls(s, safe.object(), hero);
    s.crosshair = &crosshair(gameUI.object());
    keyHelp(s, safe.object());

    const bool phone = controls == ControllerType::Mobile;
    for (SceneObject* panel : s.panelsMobile) panel->setActive(phone);
    s.keyHelp->setActive(!phone);

    screen.Panel_GameUI = s.gameUI;
    screen.Crosshair = s.crosshair;
    return s;
}

}  // namespace Kestrelway
