/*
 * Builds the town's whole screen as one object tree under a single canvas and returns a TownScreen
 * of pointers to the pieces. BuildTownScreen runs from the bottom layer to the top, because what
 * is created later draws over what came before: blood flash, HUD, panels, map, eye blink. Small
 * functions make the styled labels, cards and buttons, and small components do the work that
 * repeats while the game runs, such as margins, pulses and the map marker. GameCanvas is added
 * first and receives its references as the pieces appear; the buttons then call back into it. The
 * panels, the map and its camera are built complete and switched off, so opening one later is just
 * a matter of activating it.
 */
#include "game/kestrelway/screen/town_screen.h"

#include "engine/anim/animation_player.h"
#include "game/common/clip_factory.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/frontend/button_click_sound.h"
#include "game/frontend/fit_width.h"
#include "game/frontend/ui_look.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/first_person_controller.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero/tool_belt.h"
#include "game/kestrelway/hero/touch_controls.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/low_poly.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/frontend/settings_script.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace Kestrelway {

using engine::Color;
using engine::SceneObject;
using engine::UiElement;
using engine::Vec2;
namespace ui = engine::ui;
using Icon = engine::textures::Icon;

namespace {

namespace look {
// HUD cards are see-through (205 of 255, about 80%), so the town stays visible behind them, while
// the panel colour below is nearly solid at 246 because it carries text to read.
constexpr Color card = Color::rgb8(16, 20, 28, 205);
constexpr Color panel = Color::rgb8(20, 24, 33, 246);
constexpr Color text = Color::rgb8(240, 243, 248);
constexpr Color textDim = Color::rgb8(176, 186, 200);
constexpr Color main = Color::rgb8(240, 132, 40);   // orange: the main action
constexpr Color second = Color::rgb8(60, 120, 220);  // blue: secondary
constexpr Color neutral = Color::rgb8(70, 78, 94);   // grey
constexpr Color danger = Color::rgb8(206, 62, 62);   // red
constexpr Color success = Color::rgb8(56, 170, 96);  // green
constexpr Color health = Color::rgb8(226, 70, 62);
constexpr Color stamina = Color::rgb8(240, 200, 60);
constexpr Color hunger = Color::rgb8(236, 140, 52);
constexpr Color thirst = Color::rgb8(64, 156, 236);
constexpr Color gold = Color::rgb8(250, 204, 66);
constexpr Color exp = Color::rgb8(150, 120, 250);
// The note's own pair of colours: the other panels put light text on dark, the note puts dark ink
// on light paper.
constexpr Color paper = Color::rgb8(246, 236, 212, 250);
constexpr Color ink = Color::rgb8(58, 46, 36);
}  // namespace look

// The lookup is dereferenced without a check, so the object must already carry a UiElement.
UiElement& rectOf(engine::Component& c) { return *c.object().getComponent<UiElement>(); }
UiElement& rectOf(SceneObject& o) { return *o.getComponent<UiElement>(); }

// The shape is requested at 64 whatever size it is shown at, from the 9-unit crosshair dot to the
// 96-unit placement buttons.
engine::Sprite iconSprite(Icon shape) { return engine::Sprite(engine::textures::icon(shape, 64)); }

// Makes the text but does not position it: callers follow up with ui::place or a stretch. The name
// matters too, because several callers fetch the label again with findChild.
engine::Text& label(SceneObject& parent, const char* name, std::string text, Vec2 size, float fontSize,
                    engine::TextAnchor alignment, Color color = look::text, bool bold = false) {
    engine::Text& t = ui::createText(parent, name, std::move(text), size, fontSize, alignment);
    t.color = color;
    t.bold = bold;
    return t;
}

// Cards take no presses, so a finger that lands on a read-out still reaches the look pad lying
// beneath it.
engine::UiImage& card(SceneObject& parent, const char* name, Vec2 size, Color color = look::card) {
    engine::UiImage& p = ui::createPanel(parent, name, size);
    p.color = color;
    p.raycastTarget = false;
    return p;
}

// A full-screen dimmer that also keeps touches from reaching the game behind a panel.
SceneObject& modal(SceneObject& parent, const char* name) {
    // The 100 x 100 size is only a starting value that the stretch replaces. Unlike the cards, the
    // image keeps its raycast target, which is what stops the touches. The returned object is the
    // parent of the panel's content, so switching it off hides everything at once.
    engine::UiImage& dim = ui::createImage(parent, name, {100, 100}, {}, Color{0.02f, 0.03f, 0.05f, 0.62f});
    rectOf(dim).stretchToParent();
    return dim.object();
}

// A centred panel as wide as it was designed, never wider than the screen allows.
engine::UiImage& centredPanel(SceneObject& parent, const char* name, Vec2 size, Color color = look::panel) {
    engine::UiImage& p = ui::createPanel(parent, name, size);
    p.color = color;
    p.object().addComponent<game::frontend::FitWidth>().maxWidth = size.x;
    ui::place(rectOf(p), {0.5f, 0.5f}, {0, 0});
    return p;
}

// Shared by the rectangular buttons. It leaves placing to the caller and ties the common click
// sound to the button next to its own action.
engine::Button& button(SceneObject& parent, const char* name, const char* caption, Vec2 size, Color color,
                       Campaign::ButtonClickSound& click, std::function<void()> action) {
    engine::Button& b = ui::createButton(parent, name, caption, size);
    b.object().getComponent<engine::UiImage>()->color = color;
    // Caption size follows the height up to a cap: a 76-high button gets 30.4, while a 92-high one
    // would get 36.8 and is held at 34.
    if (engine::Text* l = b.label()) l->fontSize = std::min(34.0f, size.y * 0.4f);
    game::frontend::BindClick(b, &click);
    b.onClick.addListener(std::move(action));
    return b;
}

// Turns an ordinary button into a disc with a symbol in the middle and an optional caption below
// it. The action is left to the caller, since some of these buttons react to a click and others to
// being held.
engine::Button& roundButton(SceneObject& parent, const char* name, const char* caption, float diameter, Color color,
                            Icon icon, Vec2 anchor, Vec2 position, Campaign::ButtonClickSound& click) {
    engine::Button& b = ui::createButton(parent, name, "", {diameter, diameter});
    auto* img = b.object().getComponent<engine::UiImage>();
    img->sprite = ui::skin().disc;
    // Slightly see-through, because these discs lie over the game picture.
    img->color = color.withAlpha(0.82f);
    auto& rim = b.object().addComponent<engine::Outline>();
    rim.effectColor = Color(1, 1, 1, 0.3f);
    ui::place(rectOf(b), anchor, position);
    if (engine::Text* l = b.label()) {
        l->text = caption;
        // The floor keeps small captions readable: a 150 disc gets 25.5, while anything under
        // about 106 across would fall below 18 and is raised to it.
        l->fontSize = std::max(18.0f, diameter * 0.17f);
        l->bold = true;
        UiElement& lr = rectOf(*l);
        // Pins the caption to a strip along the bottom of the disc. On a 150 disc the strip is 45
        // high and starts 18 above the lower edge.
        lr.setAnchors({0, 0}, {1, 0});
        lr.setPivot({0.5f, 0});
        lr.setSizeDelta({0, diameter * 0.3f});
        lr.setAnchoredPosition({0, diameter * 0.12f});
    }
    engine::UiImage& symbol =
        ui::createImage(b.object(), "Symbol", {diameter * 0.32f, diameter * 0.32f}, iconSprite(icon), look::text);
    symbol.raycastTarget = false;
    // With a caption the symbol moves up by a tenth of the diameter, 15 units on a 150 disc, to
    // make room. Without one, as on the pause button, it stays in the centre.
    ui::place(rectOf(symbol), {0.5f, 0.5f}, {0, caption[0] ? diameter * 0.1f : 0});
    game::frontend::BindClick(b, &click);
    return b;
}

// ---------------------------------------------------------------- helper components

// Relays a held button: down on press, up on release or when hidden.
class HoldRelay : public engine::Component {
public:
    // Called with true when the hold begins and false when it ends, once per change. It may be
    // left unset.
    std::function<void(bool)> held;
    void onPointerDown(const engine::PointerEvent&) override { set(true); }
    void onPointerUp(const engine::PointerEvent&) override { set(false); }
    // A button hidden under the finger may get no release event. Without this the hero could go on
    // working or interacting after the button is gone.
    void onDisable() override { set(false); }

private:
    // Passes on changes only, so a release followed by hiding the button reports a single false.
    // The state is stored before the callback runs, so a callback that hides the button comes back
    // in through onDisable with the state already up to date.
    void set(bool on) {
        if (on == down_) return;
        down_ = on;
        if (held) held(on);
    }
    bool down_ = false;
};

// Keeps the phone's controls and read-outs clear of the notch and rounded corners: the long
// edges of a tall screen, the short ends of a wide one.
class NotchMargins : public engine::Component {
public:
    engine::Ref<engine::Canvas> canvas;
    void lateUpdate() override {
        engine::Canvas* c = canvas.get();
        if (!c) return;
        const auto& d = world().display();
        const float w = float(d.width), h = float(d.height);
        engine::Margins m;
        // Only clearly long screens get margins. At 1080 x 2400 the top gets 108 and the bottom
        // 48; at 2400 x 1080 both sides get 108 and the bottom 32.4. With a ratio of 1.3 or less
        // neither branch runs and the default margins stand.
        if (h > w * 1.3f) {
            m.top = h * 0.045f;
            m.bottom = h * 0.02f;
        } else if (w > h * 1.3f) {
            m.left = m.right = w * 0.045f;
            m.bottom = h * 0.03f;
        }
        // Written again each frame, so turning the device swaps the margins without anyone having
        // to report it.
        c->safeMargins = m;
    }
};

// A counter that pulses briefly when its number changes.
class CountPulse : public engine::Component {
public:
    // The counter is watched by its text, so whoever writes a new amount need not tell this
    // component about it.
    engine::Ref<engine::Text> text;
    void lateUpdate() override {
        engine::Text* t = text.get();
        if (!t) return;
        if (t->text != last_) {
            // The first text seen is only remembered. Without this test both counters would pulse
            // as soon as the screen appears.
            if (!last_.empty()) clock_ = 0.35f;
            last_ = t->text;
        }
        // Half a sine wave over 0.35 s: the scale leaves 1, peaks at 1.25 when 0.175 s remain and
        // comes back to 1, so there is no jump at either end.
        const float k = clock_ > 0 ? 1 + 0.25f * std::sin(clock_ / 0.35f * engine::kPi) : 1;
        // Runs on unscaled time, so slowing or stopping game time does not freeze a counter half
        // grown. The clamp at zero lets the scale settle at exactly 1.
        clock_ = std::max(0.0f, clock_ - world().time().unscaledDeltaTime);
        t->object().setLocalScale({k, k, 1});
    }

private:
    std::string last_;
    float clock_ = 0;
};

// The map's camera fills the screen from above; its view is wide enough for the plot and the
// street whichever way the screen is held.
class MapView : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;
    void lateUpdate() override {
        engine::Camera* c = camera.get();
        if (!c) return;
        const float aspect = c->aspect();
        // The size is half the height of the view. On a 16:9 screen 19 / 1.78 is 10.7, so the 16
        // wins; at aspect 0.5 it becomes 38, which keeps 19 units visible to each side. The 0.1
        // floor prevents a division by zero and caps the size at 190.
        c->orthographicSize = std::max(16.0f, 19.0f / std::max(0.1f, aspect));
    }
};

// Hides another object while this one is shown, and puts it back as it was.
class HideWhileShown : public engine::Component {
public:
    engine::Ref<SceneObject> target;
    void onEnable() override {
        // With no target nothing is remembered, so a later onDisable changes nothing.
        // BuildTownScreen adds the component first and sets the target afterwards.
        if (!target) return;
        // Reads the target's own flag before clearing it. A target that was already hidden is
        // therefore still hidden when this object closes.
        wasShown_ = target->activeSelf();
        target->setActive(false);
    }
    void onDisable() override {
        if (target && wasShown_) target->setActive(true);
        // Cleared after use, so an old answer cannot show the target again at a later disable.
        wasShown_ = false;
    }

private:
    bool wasShown_ = false;
};

// The hero's marker on the map: an arrow under the map camera's eye, over the hero.
class MapMarker : public engine::Component {
public:
    engine::Ref<SceneObject> hero;
    // Optional. When set, it gives the direction the player looks in; otherwise the arrow turns
    // with the hero's body.
    engine::Ref<SceneObject> look;
    void lateUpdate() override {
        SceneObject* h = hero.get();
        if (!h) return;
        const engine::Vec3 p = h->position();
        // The height is fixed instead of following the hero, so stairs or jumps do not move the
        // arrow. At 9.5 it lies 30.5 below the map camera, inside its 1 to 80 range.
        object().setPosition({p.x, 9.5f, p.z});
        const float heading = look ? look->eulerAngles().y : h->eulerAngles().y;
        // Only the turn around the vertical axis is kept; looking up or down would otherwise tilt
        // the flat arrow out of the map's view.
        object().setEulerAngles({0, heading, 0});
    }
};

// ---------------------------------------------------------------- HUD pieces

struct Bars {
    // The four images are the moving fills. The two rows below them are whole lines with icon and
    // caption, kept apart because GameCanvas holds hunger and thirst as panels too.
    engine::UiImage *health = nullptr, *stamina = nullptr, *hunger = nullptr, *thirst = nullptr;
    SceneObject *hungerRow = nullptr, *thirstRow = nullptr;
};

// Builds one line of the status card and returns it unplaced; the fill image comes back through
// the last parameter. The 380 width is tight: the caption ends at 150 and the 226-wide bar begins
// at 154.
SceneObject& barRow(SceneObject& parent, const char* name, const char* caption, Icon icon, Color color,
                    engine::UiImage*& fill) {
    UiElement& row = ui::createElement(parent, name, {380, 40});
    engine::UiImage& symbol = ui::createImage(row.object(), "Icon", {30, 30}, iconSprite(icon), color);
    symbol.raycastTarget = false;
    ui::place(rectOf(symbol), {0, 0.5f}, {0, 0});
    label(row.object(), "Caption", caption, {110, 36}, 22, engine::TextAnchor::MiddleLeft, look::textDim);
    // The label is found again by the name given just above. The two strings must match, because
    // the result is dereferenced unchecked; the other findChild calls on labels in this code
    // follow the same rule.
    ui::place(rectOf(*row.object().findChild("Caption")), {0, 0.5f}, {40, 0});
    fill = &ui::createBar(row.object(), std::string(name) + "Bar", {226, 22}, color);
    // createBar hands back the fill, which sits inside the bar's background, so it is the parent
    // that has to be placed. Moving the fill itself would pull it out of its frame.
    ui::place(*fill->object().parent()->getComponent<UiElement>(), {1, 0.5f}, {0, 0});
    return row.object();
}

Bars buildBars(SceneObject& safe) {
    Bars b;
    engine::UiImage& c = card(safe, "Panel_Status", {420, 196});
    ui::place(rectOf(c), {0, 1}, {24, -24});
    UiElement& column = ui::createElement(c.object(), "Rows", {380, 176});
    ui::place(column, {0.5f, 0.5f}, {0, 0});
    // These five arrays are read with one index, so a stat must keep the same position in each of
    // them.
    const char* names[] = {"Health", "Stamina", "Hunger", "Thirst"};
    // Addresses of the fields in b, so barRow can write each fill straight into the result.
    engine::UiImage** fills[] = {&b.health, &b.stamina, &b.hunger, &b.thirst};
    const Icon icons[] = {Icon::Plus, Icon::Star, Icon::Dot, Icon::Diamond};
    const Color colors[] = {look::health, look::stamina, look::hunger, look::thirst};
    const char* captions[] = {"HEALTH", "STAMINA", "FOOD", "WATER"};
    for (int i = 0; i < 4; ++i) {
        SceneObject& row = barRow(column.object(), names[i], captions[i], icons[i], colors[i], *fills[i]);
        // Rows are 40 high and 44 apart. The fourth starts at -132 and ends at -172, just inside
        // the 176-high column; a fifth would need a taller card.
        ui::place(rectOf(row), {0.5f, 1}, {0, -float(i) * 44});
        // Index 2 is hunger and 3 is thirst, as ordered in the arrays above. Reordering the stats
        // means changing these two tests as well.
        if (i == 2) b.hungerRow = &row;
        if (i == 3) b.thirstRow = &row;
    }
    return b;
}

}  // namespace

// Call it once the hero exists, since the touch buttons and the map marker are tied to the rig
// here. Both control schemes get the same tree: the phone flag changes only the notch margins, the
// key card and the captions of two close buttons, and the touch groups are handed on in a list.
// The button lambdas hold GameCanvas by reference, so the buttons must not outlive it.
TownScreen BuildTownScreen(engine::World& world, const HeroRig& hero, ControllerType controls) {
    TownScreen s;
    const bool phone = controls == ControllerType::Mobile;
    engine::Canvas& canvas = ui::createCanvas(world, "TownLifeCanvas", 10);
    // Sizes and offsets below are in units of this 1920 x 1080 layout. The 0.5 weighs width and
    // height equally when the layout is scaled to the real screen.
    canvas.referenceResolution = {1920, 1080};
    canvas.matchWidthOrHeight = 0.5f;
    s.canvas = &canvas;
    SceneObject& root = canvas.object();
    Campaign::ButtonClickSound& click = game::frontend::AddClickSound(root);
    if (phone) root.addComponent<NotchMargins>().canvas = &canvas;
    // Needed this early because the lambdas below capture it. Its fields fill up step by step, the
    // last of them just before the return, so it is not ready for use until this function ends.
    auto& screen = root.addComponent<GameCanvas>();
    s.gameCanvas = &screen;

    // ---- effects under everything: the blood flash and the eye blink
    engine::UiImage& blood = ui::createImage(root, "Image_Sprite_Blood", {100, 100},
                                             engine::Sprite(game::frontend::GradientImage(
                                                 Color{0.75f, 0.02f, 0.02f, 0.55f}, Color{0.55f, 0.0f, 0.0f, 0.9f})),
                                             Color{1, 1, 1, 0});
    rectOf(blood).stretchToParent();
    blood.raycastTarget = false;
    // The tint above starts at alpha 0, so the gradient cannot be seen until something raises the
    // alpha, even with the object active.
    blood.object().addComponent<engine::AnimationPlayer>().addClip(game::ClipFactory::bloodEffect());
    blood.object().setActive(false);
    screen.Image_Sprite_Blood = &blood;

    // ---- the HUD
    UiElement& gameUI = ui::createElement(root, "Panel_GameUI", {100, 100});
    gameUI.stretchToParent();
    s.gameUI = &gameUI.object();
    // Read-outs and buttons go in this inner rectangle, clear of the screen's edges. The
    // crosshair, prompt, hints and warning panel hang on gameUI itself, so they stay on the true
    // centre of the picture even when the margins are uneven.
    UiElement& safeRect = ui::createElement(gameUI.object(), "Safe", {100, 100});
    safeRect.stretchToParent();
    safeRect.object().addComponent<engine::SafeArea>();
    SceneObject& safe = safeRect.object();

    // The phone's controls first, so every read-out and button draws over the look pad.
    {
        UiElement& lookRoot = ui::createElement(safe, "Panel_Look", {100, 100});
        lookRoot.stretchToParent();
        engine::TouchCatcher& padArea = ui::createTouchCatcher(lookRoot.object(), "Touchpad", {100, 100});
        // The look pad takes the right 58% at full height, and the stick zone below takes the left
        // 42% up to 60% of the height. They share the 0.42 edge; move one and the other has to
        // follow, or the two will overlap or leave a dead strip.
        rectOf(padArea).setAnchors({0.42f, 0}, {1, 1});
        rectOf(padArea).setPivot({0, 0});
        rectOf(padArea).setSizeDelta({0, 0});
        rectOf(padArea).setAnchoredPosition({0, 0});
        s.touchpad = &padArea.object().addComponent<Touchpad>();
        // Look, stick and buttons each have their own root, so they can be shown or hidden
        // separately.
        s.panelsMobile.push_back(&lookRoot.object());

        UiElement& stickRoot = ui::createElement(safe, "Panel_Stick", {100, 100});
        stickRoot.stretchToParent();
        engine::TouchCatcher& zone = ui::createTouchCatcher(stickRoot.object(), "Joystick", {100, 100});
        UiElement& zr = rectOf(zone);
        zr.setAnchors({0, 0}, {0.42f, 0.6f});
        zr.setPivot({0, 0});
        zr.setSizeDelta({0, 0});
        zr.setAnchoredPosition({0, 0});
        engine::UiImage& base =
            ui::createImage(zone.object(), "JoystickBase", {240, 240}, ui::skin().ring, Color(1, 1, 1, 0.5f));
        // Ring and knob are only drawn. The whole zone catches the touch, so a thumb need not land
        // on the ring.
        base.raycastTarget = false;
        ui::place(rectOf(base), {0, 0}, {0, 0});
        // The pivot moves to the middle, so the position that follows is the centre of the ring.
        // The knob gets the same pivot and position and so rests exactly in the middle.
        rectOf(base).setPivot({0.5f, 0.5f});
        rectOf(base).setAnchoredPosition({210, 220});
        engine::UiImage& knob =
            ui::createImage(zone.object(), "Stick", {116, 116}, ui::skin().disc, Color(1, 1, 1, 0.82f));
        knob.raycastTarget = false;
        ui::place(rectOf(knob), {0, 0}, {0, 0});
        rectOf(knob).setPivot({0.5f, 0.5f});
        rectOf(knob).setAnchoredPosition({210, 220});
        auto& stick = zone.object().addComponent<SimpleJoystick>();
        stick.JoystickBase = &base;
        stick.Stick = &knob;
        stick.TouchZone = &zr;
        stick.MovementRange = 80;
        s.joystick = &stick;
        s.panelsMobile.push_back(&stickRoot.object());

        UiElement& buttons = ui::createElement(safe, "Panel_Buttons", {100, 100});
        buttons.stretchToParent();
        s.panelsMobile.push_back(&buttons.object());
        // Offsets run from the bottom right corner. Jump covers 36 to 186 and work starts at 216,
        // which leaves 30 units between them; a larger diameter needs new offsets for its
        // neighbours.
        s.jumpButton = &roundButton(buttons.object(), "Button_Jump", "JUMP", 150, look::main, Icon::Triangle, {1, 0},
                                    {-36, 36}, click);
        s.workButton = &roundButton(buttons.object(), "Button_Work", "WORK", 124, look::second, Icon::Star, {1, 0},
                                    {-216, 36}, click);
        s.toolButton = &roundButton(buttons.object(), "Button_Tool", "TOOL", 124, look::neutral, Icon::Diamond,
                                    {1, 0}, {-60, 216}, click);
        s.interactButton = &roundButton(buttons.object(), "Button_Interact", "USE", 136, look::success, Icon::Dot,
                                        {1, 0}, {-222, 206}, click);
        // Interaction counts as long as the button is held, so it goes through HoldRelay and not
        // through a click. The hero is looked up at each change, and a press without one does
        // nothing.
        s.interactButton->object().addComponent<HoldRelay>().held = [](bool on) {
            if (HeroPlayerScript* h = HeroPlayerScript::Instance.get()) h->isButtonInteractHeld = on;
        };
        // Starts hidden. Hiding it again during play also ends a hold in progress, through
        // HoldRelay's onDisable.
        s.interactButton->object().setActive(false);
        FirstPersonController* walk = hero.movement;
        s.jumpButton->onClick.addListener([walk] {
            // The captured pointer serves only for comparison; the jump goes to the live instance,
            // and only if it is still the hero this screen was built for. With the movement
            // component switched off the button does nothing.
            if (FirstPersonController* w = FirstPersonController::Instance.get(); w && w == walk && w->isActiveAndEnabled())
                w->Jump();
        });
        // Captured as a plain pointer and tested for null only, so the belt has to live as long as
        // the buttons that use it.
        ToolBelt* belt = hero.tools;
        s.toolButton->onClick.addListener([belt] {
            if (belt) belt->Cycle();
        });
        // Work lasts from press to release, whereas the tool button above moves on one step per
        // click.
        s.workButton->object().addComponent<HoldRelay>().held = [belt](bool on) {
            if (belt) belt->SetWorking(on);
        };
    }

    // Crosshair, with the prompt and the hints under it.
    {
        // A dark ring around a white dot, so that one of the two stands out against a bright sky
        // as well as a dark room.
        UiElement& cross = ui::createElement(gameUI.object(), "Crosshair", {40, 40});
        ui::place(cross, {0.5f, 0.5f}, {0, 0});
        engine::UiImage& ring = ui::createImage(cross.object(), "Ring", {30, 30}, iconSprite(Icon::Ring),
                                                Color{0, 0, 0, 0.45f});
        ring.raycastTarget = false;
        engine::UiImage& dot =
            ui::createImage(cross.object(), "Dot", {9, 9}, iconSprite(Icon::Dot), Color(1, 1, 1, 0.92f));
        dot.raycastTarget = false;
        s.crosshair = &cross.object();
        cross.object().setActive(false);  // the manager shows it when the day starts

        engine::Text& info = label(gameUI.object(), "Text_Info", "", {860, 110}, 32, engine::TextAnchor::UpperCenter,
                                   look::text, true);
        info.object().addComponent<engine::Outline>().effectColor = Color{0, 0, 0, 0.6f};
        info.object().addComponent<game::frontend::FitWidth>().maxWidth = 860;
        ui::place(rectOf(info), {0.5f, 0.5f}, {0, -50});
        // Hung from its top edge, so a longer prompt grows downwards and does not creep up into
        // the crosshair.
        rectOf(info).setPivot({0.5f, 1});
        screen.Text_Info = &info;
        engine::Text& grab = label(gameUI.object(), "Text_GrabHint", "", {600, 44}, 26, engine::TextAnchor::MiddleCenter,
                                   look::gold, true);
        ui::place(rectOf(grab), {0.5f, 0.5f}, {0, -176});
        grab.object().addComponent<engine::Outline>().effectColor = Color{0, 0, 0, 0.75f};
        engine::Text& repair = label(gameUI.object(), "Text_RepairHint", "", {600, 44}, 26,
                                     engine::TextAnchor::MiddleCenter, look::thirst, true);
        // 44 below the grab hint, which is exactly one line height, so both hints can be shown
        // together without touching.
        ui::place(rectOf(repair), {0.5f, 0.5f}, {0, -220});
        repair.object().addComponent<engine::Outline>().effectColor = Color{0, 0, 0, 0.75f};
        screen.Text_GrabHint = &grab;
        screen.Text_RepairHint = &repair;
    }

    // Survival bars, top left; food and drink under them.
    Bars bars = buildBars(safe);
    screen.Image_Health = bars.health;
    screen.Image_Stamina = bars.stamina;
    screen.Image_Hungriness = bars.hunger;
    screen.Image_Thirst = bars.thirst;
    // The whole row is handed over, so hiding it takes the icon and caption away along with the
    // bar.
    screen.Panel_Hungriness = bars.hungerRow->ref();
    screen.Panel_Thirst = bars.thirstRow->ref();
    {
        engine::UiImage& food = card(safe, "Panel_FoodDrink", {420, 56});
        // The status card ends at 24 + 196 = 220, so this one starts 12 units below it. Change the
        // height of one and the offset of the other must change too.
        ui::place(rectOf(food), {0, 1}, {24, -232});
        label(food.object(), "Title", "FOOD & DRINK", {380, 40}, 22, engine::TextAnchor::MiddleLeft, look::textDim);
        ui::place(rectOf(*food.object().findChild("Title")), {0, 0.5f}, {20, 0});
        UiElement& container = ui::createElement(food.object(), "Container_FoodDrink", {380, 10});
        ui::place(container, {0.5f, 0}, {0, 0});
        screen.Panel_FoodDrink = food.object().ref();
        screen.Container_FoodDrink = container.object().ref();
    }

    // Wallet and the two round buttons, top right.
    {
        s.pauseButton = &roundButton(safe, "Button_Pause", "", 92, look::neutral, Icon::Square, {1, 1}, {-24, -24}, click);
        // "Symbol" is the name roundButton gives its icon.
        if (auto* sym = s.pauseButton->object().findChild("Symbol")) {
            // Two bars of a pause sign instead of a square.
            sym->setActive(false);
            // Each bar is 12 wide and centred 11 from the middle, which leaves a gap of 10 between
            // them.
            for (float x : {-11.0f, 11.0f}) {
                engine::UiImage& bar = ui::createImage(s.pauseButton->object(), "Bar", {12, 34}, {}, look::text);
                bar.raycastTarget = false;
                ui::place(rectOf(bar), {0.5f, 0.5f}, {x, 0});
            }
        }
        s.pauseButton->onClick.addListener([&screen] { screen.Click_ButtonPause(); });
        engine::Button& map = button(safe, "Button_Map", "Map", {170, 92}, look::second, click,
                                     [&screen] { screen.ToogleMap(); });
        // The pause button covers 24 to 116 from the right edge, so the map button begins 16 units
        // beyond it.
        ui::place(rectOf(map), {1, 1}, {-132, -24});
        s.mapButton = &map;
        // The button's own label goes to GameCanvas, which can then change the caption without
        // knowing the button.
        screen.Text_Map = map.label();

        engine::UiImage& wallet = card(safe, "Panel_Wallet", {318, 112});
        // Stacked by hand: the buttons end at 116, the wallet runs from 132 to 244, and the pop-up
        // below starts at 256.
        ui::place(rectOf(wallet), {1, 1}, {-24, -132});
        engine::UiImage& coin = ui::createImage(wallet.object(), "Coin", {40, 40}, game::frontend::CoinImage());
        coin.raycastTarget = false;
        ui::place(rectOf(coin), {0, 1}, {18, -10});
        engine::Text& money = label(wallet.object(), "Text_Money", "0", {230, 44}, 32, engine::TextAnchor::MiddleRight,
                                    look::gold, true);
        ui::place(rectOf(money), {1, 1}, {-20, -8});
        // Sits on the number itself, so the coin and the card keep their size while the amount
        // pulses.
        money.object().addComponent<CountPulse>().text = &money;
        engine::UiImage& star = ui::createImage(wallet.object(), "Star", {36, 36}, iconSprite(Icon::Star), look::exp);
        star.raycastTarget = false;
        ui::place(rectOf(star), {0, 0}, {20, 12});
        engine::Text& xp = label(wallet.object(), "Text_Experience", "0", {230, 40}, 28,
                                 engine::TextAnchor::MiddleRight, look::exp, true);
        ui::place(rectOf(xp), {1, 0}, {-20, 10});
        xp.object().addComponent<CountPulse>().text = &xp;
        screen.Text_Money = &money;
        screen.Text_Experience = &xp;

        // The spend/get pop-up rises from under the wallet and fades.
        UiElement& pop = ui::createElement(safe, "Panel_SpendGetNotification", {300, 56});
        ui::place(pop, {1, 1}, {-24, -256});
        // Lets one alpha value fade the pop-up's text and outline together.
        pop.object().addComponent<engine::CanvasGroup>();
        // Fades where it stands: a pop-up that rose would climb into the wallet on a narrow screen.
        auto fade = std::make_shared<engine::AnimationClip>("MoneyPopupFade");
        // Fully visible for 0.8 s, then a straight fade to nothing at 1.6 s; at 1.2 s it is half
        // gone. Anything that hides the pop-up on a timer should wait at least that long.
        fade->floatProperty("", game::ClipFactory::kAlpha, {{0, 1}, {0.8f, 1}, {1.6f, 0}}, engine::Interpolation::Linear);
        pop.object().addComponent<engine::AnimationPlayer>().addClip(fade);
        engine::Text& popText = label(pop.object(), "Text_SpendGetNotification", "", {300, 56}, 40,
                                      engine::TextAnchor::MiddleRight, look::gold, true);
        popText.object().addComponent<engine::Outline>().effectColor = Color{0, 0, 0, 0.7f};
        rectOf(popText).stretchToParent();
        pop.object().setActive(false);
        screen.Panel_SpendGetNotification = pop.object().ref();
        screen.Text_SpendGetNotification = &popText;
    }

    // The warning panel, over the crosshair where it is read at once.
    {
        engine::UiImage& warn = ui::createPanel(gameUI.object(), "Panel_WarningPanel", {640, 92});
        warn.raycastTarget = false;
        warn.object().addComponent<game::frontend::FitWidth>().maxWidth = 640;
        // Raised 170 above the centre, while the prompt and hints hang below it, so a warning does
        // not cover them.
        ui::place(rectOf(warn), {0.5f, 0.5f}, {0, 170});
        // GameCanvas is given the panel but not this label, which can be reached through the panel
        // under the name "Text".
        engine::Text& t = label(warn.object(), "Text", "", {600, 80}, 30, engine::TextAnchor::MiddleCenter, look::text,
                                true);
        rectOf(t).stretchToParent({20, 20, 6, 6});
        warn.object().setActive(false);
        screen.Panel_WarningPanel = warn.object().ref();
    }

    // Keys, bottom right on a desktop.
    {
        engine::UiImage& keys = card(safe, "KeyHelp", {560, 150});
        ui::place(rectOf(keys), {1, 0}, {-24, 24});
        engine::Text& t = label(keys.object(), "Keys",
                                "WASD  walk        Shift  sprint      Space  jump\n1-4  tools          Left button  work\n"
                                "Esc  pause          M  map          Tab  tools & bag",
                                {520, 126}, 23, engine::TextAnchor::MiddleLeft, look::textDim);
        t.lineSpacing = 1.25f;
        ui::place(rectOf(t), {0.5f, 0.5f}, {0, 0});
        s.keyHelp = &keys.object();
        // On a phone this corner belongs to the jump and work buttons, so the card is built but
        // left off.
        keys.object().setActive(!phone);
    }

    // The placement buttons the placement keeper uses; hidden until it does.
    {
        engine::UiImage& build = ui::createImage(safe, "Button_Build", {96, 96}, iconSprite(Icon::Plus), look::main);
        engine::UiImage& rotate = ui::createImage(safe, "Button_Rotate", {96, 96}, iconSprite(Icon::Arrow), look::second);
        // The two icons are 96 high with centres 120 apart, one on each side of the middle line,
        // leaving 24 between them.
        ui::place(rectOf(build), {1, 0.5f}, {-40, 60});
        ui::place(rectOf(rotate), {1, 0.5f}, {-40, -60});
        build.object().setActive(false);
        rotate.object().setActive(false);
        screen.Button_Build = &build;
        screen.Button_Rotate = &rotate;
        screen.Sprite_Touch = ui::skin().disc;
    }

    // ---- panels over the HUD
    // Pause.
    {
        // The panels hang on the canvas root and not in the HUD, so the dimmer reaches the real
        // screen edges and a panel can stay up while the HUD is hidden.
        SceneObject& dim = modal(root, "Panel_Pause");
        engine::UiImage& p = centredPanel(dim, "Card", {620, 560});
        engine::Text& title = label(p.object(), "Title", "PAUSED", {560, 80}, 54, engine::TextAnchor::MiddleCenter,
                                    look::text, true);
        ui::place(rectOf(title), {0.5f, 1}, {0, -26});
        // Four buttons of 92 with gaps of 16 give steps of 108: -124, -232, -340, -448. The last
        // ends at 540 in a card 560 high, so another button needs a taller card.
        const Vec2 size{480, 92};
        s.continueButton = &button(p.object(), "Button_Continue", "CONTINUE", size, look::main, click,
                                   [&screen] { screen.Click_Continue(); });
        ui::place(rectOf(*s.continueButton), {0.5f, 1}, {0, -124});
        s.settingsButton = &button(p.object(), "Button_Settings", "SETTINGS", size, look::second, click,
                                   [&screen] { screen.Click_Settings(); });
        ui::place(rectOf(*s.settingsButton), {0.5f, 1}, {0, -232});
        s.restartButton = &button(p.object(), "Button_Restart", "RESTART DAY", size, look::neutral, click,
                                  [&screen] { screen.Click_Restart(); });
        ui::place(rectOf(*s.restartButton), {0.5f, 1}, {0, -340});
        s.quitButton = &button(p.object(), "Button_BacktoMenu", "QUIT GAME", size, look::danger, click,
                               [&screen] { screen.Click_BacktoMenu(); });
        ui::place(rectOf(*s.quitButton), {0.5f, 1}, {0, -448});
        for (engine::Button* b : {s.continueButton, s.settingsButton, s.restartButton, s.quitButton})
            rectOf(*b).setAnchors({0.5f, 1}, {0.5f, 1});
        dim.setActive(false);
        s.pausePanel = &dim;
        screen.Panel_Pause = dim.ref();
    }
    // Settings.
    {
        SceneObject& dim = modal(root, "Panel_Settings");
        engine::UiImage& p = centredPanel(dim, "Card", {760, 760});
        SceneObject& c = p.object();
        label(c, "Title", "SETTINGS", {600, 70}, 48, engine::TextAnchor::MiddleCenter, look::text, true);
        ui::place(rectOf(*c.findChild("Title")), {0.5f, 1}, {0, -24});
        // Writes one section heading, using the text as the object's name. It is tied to both
        // sides of the card with 50 units off each, so it narrows with the card on a small screen.
        const auto row = [&](const char* text, float y) {
            engine::Text& t = label(c, text, text, {620, 40}, 26, engine::TextAnchor::MiddleLeft, look::textDim);
            auto& e = rectOf(t);
            e.setAnchors({0, 1}, {1, 1});
            e.setPivot({0.5f, 1});
            e.setSizeDelta({-100, 40});
            e.setAnchoredPosition({0, y});
        };
        row("Your name", -110);
        engine::InputField& name = ui::createInputField(c, "InputField_ProfileName", {560, 68}, "Type your name");
        name.characterLimit = int(kProfileNameLimit);
        ui::place(rectOf(name), {0.5f, 1}, {0, -156});
        // The name is stored when editing ends, not at every keystroke. If there is no manager at
        // that moment, the text stays in the field and goes nowhere else.
        name.onEndEdit.addListener([](const std::string& text) {
            if (AdvancedGameManager* m = AdvancedGameManager::Instance.get()) m->Set_ProfileName(text);
        });
        s.profileName = &name;
        row("Look sensitivity", -250);
        // Runs from 0.1 to 3 and starts at 1. The lower end is above zero, so the player cannot
        // turn looking off altogether.
        engine::Slider& slider = ui::createSlider(c, "Slider_Mouse", {560, 48}, 0.1f, 3.0f, 1.0f);
        ui::place(rectOf(slider), {0.5f, 1}, {0, -298});
        row("Sound", -372);
        engine::Toggle& toggle = ui::createToggle(c, "Toggle_SoundFX", "Sound effects", {560, 60});
        ui::place(rectOf(toggle), {0.5f, 1}, {0, -418});
        row("Difficulty", -500);
        // Made without options: the difficulty names are given to SettingsScript below, together
        // with this dropdown.
        engine::Dropdown& dropdown = ui::createDropdown(c, "DropDown_Difficulty", {}, {560, 68});
        ui::place(rectOf(dropdown), {0.5f, 1}, {0, -546});
        s.closeSettingsButton = &button(c, "Button_CloseSettings", "BACK", {360, 92}, look::neutral, click,
                                        [&screen] { screen.Click_Close_Settings(); });
        ui::place(rectOf(*s.closeSettingsButton), {0.5f, 0}, {0, 30});
        auto& settings = c.addComponent<SettingsScript>();
        settings.Difficulties = {"Easy", "Normal", "Hard"};
        settings.Slider_Mouse = &slider;
        settings.Toggle_SoundFX = &toggle;
        settings.DropDown_Difficulty = &dropdown;
        s.settings = &settings;
        s.settingsPanel = &dim;
        dim.setActive(false);
        screen.Panel_Settings = dim.ref();
        // Fills in the stored name without telling the listeners, so that loading it does not
        // count as an edit by the player.
        name.setTextWithoutNotify(world.settings().getString(kProfileNameKey, ""));
    }
    // Inventory and the seller's shop (their lists come with the household).
    {
        // One panel serves both the player's bag and the seller's shop, which is why its close
        // button has to find out which of them is open.
        SceneObject& dim = modal(root, "Panel_Inventory");
        engine::UiImage& p = centredPanel(dim, "Card", {900, 720});
        label(p.object(), "Title", "SHOP & INVENTORY", {800, 70}, 44, engine::TextAnchor::MiddleCenter, look::text, true);
        ui::place(rectOf(*p.object().findChild("Title")), {0.5f, 1}, {0, -24});
        UiElement& list = ui::createElement(p.object(), "Container", {820, 470});
        ui::place(list, {0.5f, 1}, {0, -110});
        label(list.object(), "Empty", "Nothing here yet.", {800, 60}, 28, engine::TextAnchor::MiddleCenter,
              look::textDim);
        ui::place(rectOf(*list.object().findChild("Empty")), {0.5f, 0.5f}, {0, 0});
        s.closeInventoryButton = &button(p.object(), "Button_CloseInventory", "CLOSE", {360, 92}, look::neutral, click,
                                         [&screen] {
                                             const AdvancedGameManager* m = AdvancedGameManager::Instance.get();
                                             // The shop and the inventory each have their own way
                                             // to close, so the current mode decides between them.
                                             // Without a manager it counts as the plain inventory.
                                             if (m && m->CurrentMode == Mode::InSellerList) screen.Hide_Panel_SellerShop();
                                             else screen.Hide_Inventory();
                                         });
        ui::place(rectOf(*s.closeInventoryButton), {0.5f, 0}, {0, 30});
        s.inventoryPanel = &dim;
        dim.setActive(false);
        screen.Panel_Inventory = dim.ref();
    }
    // A note.
    {
        SceneObject& dim = modal(root, "Panel_Note");
        engine::UiImage& p = centredPanel(dim, "Paper", {720, 820}, look::paper);
        engine::Text& t = label(p.object(), "Text", "", {640, 640}, 32, engine::TextAnchor::UpperLeft, look::ink);
        // The 140 margin keeps long notes off the close button, which takes up 30 + 92 = 122 units
        // at the bottom of the paper.
        rectOf(t).stretchToParent({40, 40, 140, 40});
        s.closeNoteButton = &button(p.object(), "Button_CloseNote", phone ? "CLOSE" : "CLOSE (E)", {360, 92},
                                    look::neutral, click, [&screen] { screen.Hide_Note(); });
        ui::place(rectOf(*s.closeNoteButton), {0.5f, 0}, {0, 30});
        s.notePanel = &dim;
        dim.setActive(false);
        screen.Panel_Note = dim.ref();
        screen.Panel_Note_Text = t.object().ref();
    }
    // Game over.
    {
        SceneObject& dim = modal(root, "Panel_GameOver");
        // Replaces the usual blue-black dimmer with a dark red one, which sets this panel apart
        // from the pause screen.
        dim.getComponent<engine::UiImage>()->color = Color{0.18f, 0.02f, 0.02f, 0.72f};
        engine::UiImage& p = centredPanel(dim, "Card", {640, 560});
        label(p.object(), "Title", "YOU PASSED OUT", {600, 80}, 50, engine::TextAnchor::MiddleCenter, look::danger, true);
        ui::place(rectOf(*p.object().findChild("Title")), {0.5f, 1}, {0, -30});
        label(p.object(), "Line", "Hunger, thirst or a hard knock got the better of you.", {560, 80}, 26,
              engine::TextAnchor::MiddleCenter, look::textDim);
        ui::place(rectOf(*p.object().findChild("Line")), {0.5f, 1}, {0, -112});
        const Vec2 size{480, 92};
        s.gameOverRestart = &button(p.object(), "Button_Restart", "START A NEW DAY", size, look::main, click,
                                    [&screen] { screen.Click_Restart(); });
        ui::place(rectOf(*s.gameOverRestart), {0.5f, 1}, {0, -226});
        // The map is built after this panel and so opens on top of it; closing it brings the
        // player back to these buttons.
        s.gameOverMap = &button(p.object(), "Button_Map", "MAP", size, look::second, click, [&screen] { screen.ToogleMap(); });
        ui::place(rectOf(*s.gameOverMap), {0.5f, 1}, {0, -334});
        s.gameOverQuit = &button(p.object(), "Button_BacktoMenu", "QUIT GAME", size, look::danger, click,
                                 [&screen] { screen.Click_BacktoMenu(); });
        ui::place(rectOf(*s.gameOverQuit), {0.5f, 1}, {0, -442});
        s.gameOverPanel = &dim;
        dim.setActive(false);
        screen.Panel_GameOver = dim.ref();
    }
    // The map: a frame the map camera draws into, over everything else.
    {
        UiElement& mapRoot = ui::createElement(root, "MapPanel", {100, 100});
        mapRoot.stretchToParent();
        // Clears the HUD away while the map is up and brings it back afterwards, unless it was
        // already hidden when the map opened, as it may be after a game over.
        mapRoot.object().addComponent<HideWhileShown>().target = s.gameUI->ref();
        UiElement& mapSafe = ui::createElement(mapRoot.object(), "Safe", {100, 100});
        mapSafe.stretchToParent();
        mapSafe.object().addComponent<engine::SafeArea>();
        engine::UiImage& bar = card(mapSafe.object(), "TitleBar", {620, 96});
        bar.object().addComponent<game::frontend::FitWidth>().maxWidth = 620;
        ui::place(rectOf(bar), {0.5f, 1}, {0, -24});
        label(bar.object(), "Title", "MAP", {200, 60}, 40, engine::TextAnchor::MiddleLeft, look::text, true);
        ui::place(rectOf(*bar.object().findChild("Title")), {0, 0.5f}, {28, 0});
        engine::UiImage& you = ui::createImage(bar.object(), "You", {28, 28}, iconSprite(Icon::Triangle), look::main);
        you.raycastTarget = false;
        ui::place(rectOf(you), {0, 0.5f}, {140, 0});
        label(bar.object(), "YouText", "You", {120, 50}, 26, engine::TextAnchor::MiddleLeft, look::textDim);
        ui::place(rectOf(*bar.object().findChild("YouText")), {0, 0.5f}, {176, 0});
        // The HUD's map button is hidden along with the HUD, so the map needs its own way out. It
        // calls the same toggle, which closes the map when it is open.
        s.closeMapButton = &button(bar.object(), "Button_CloseMap", phone ? "CLOSE" : "CLOSE (M)", {240, 76},
                                   look::neutral, click, [&screen] { screen.ToogleMap(); });
        ui::place(rectOf(*s.closeMapButton), {1, 0.5f}, {-12, 0});

        // The camera is an object of the world and not a child of the panel, so hiding the panel
        // does not switch it off. GameCanvas gets both and has to switch them together.
        SceneObject& camObject = world.createObject("MapPanelCamera");
        camObject.setPosition({0, 40, 3});
        // Pitched straight down. With the near and far planes below, it sees heights from 39 down
        // to -40.
        camObject.setEulerAngles({90, 0, 0});
        auto& camera = camObject.addComponent<engine::Camera>();
        camera.orthographic = true;
        // Only a starting value; MapView replaces it to suit the screen's shape once the camera is
        // active.
        camera.orthographicSize = 17;
        camera.depth = 5;
        camera.nearClipPlane = 1;
        camera.farClipPlane = 80;
        camera.clearFlags = engine::CameraClear::SolidColor;
        camera.backgroundColor = Color::rgb8(60, 84, 56);
        const int mapOnly = world.layers().define(kMapOnlyLayer);
        const int roofs = world.layers().define(kRoofLayer);
        // Clears the one bit that belongs to the roof layer, so the map looks into the rooms
        // instead of onto the roofs.
        camera.cullingMask = engine::kAllLayers & ~(1u << unsigned(roofs));
        if (hero.mainCamera) {
            // The opposite step for the hero's own camera: it loses the map-only layer, or the
            // player would see the arrow hanging in the air overhead.
            if (auto* main = hero.mainCamera->getComponent<engine::Camera>())
                main->cullingMask &= ~(1u << unsigned(mapOnly));
        }
        camObject.addComponent<MapView>().camera = &camera;
        camObject.setActive(false);
        s.mapCamera = &camObject;

        // The hero's arrow, seen only by the map.
        SceneObject& marker = world.createObject("Map Marker");
        marker.setLayer(mapOnly);
        auto arrow = std::make_shared<engine::Material>("map_marker", look::main);
        // Unlit, so the arrow keeps its bright colour on the map at night as well.
        arrow->unlit = true;
        arrow->doubleSided = true;
        auto shape = std::make_shared<engine::Mesh>();
        shape->name = "map_arrow";
        // A flat arrowhead pointing along +z, seen from above.
        shape->positions = {{0, 0, 1.6f}, {1.1f, 0, -1.0f}, {0, 0, -0.4f}, {-1.1f, 0, -1.0f}};
        shape->normals.assign(4, engine::Vec3::up());
        // Two triangles share the edge from the tip (0) to the notch (2), giving a flat arrowhead
        // 2.2 wide and 2.6 long.
        shape->indices = {0, 1, 2, 0, 2, 3};
        shape->finish();
        auto& drawn = world.createObject("Arrow", &marker);
        // The mesh sits on this child, so the child needs the map-only layer itself.
        drawn.setLayer(mapOnly);
        // Without this the floating arrow could throw a shadow onto the town below, giving itself
        // away to the hero's camera.
        drawn.addComponent<engine::MeshRenderer>(shape, arrow).castShadows = false;
        auto& follow = marker.addComponent<MapMarker>();
        // A rig without a root or a look object gives empty references, and MapMarker copes with
        // both: it stays where it is, or follows the body's heading.
        follow.hero = hero.root ? hero.root->ref() : engine::Ref<SceneObject>{};
        follow.look = hero.look ? hero.look->ref() : engine::Ref<SceneObject>{};

        mapRoot.object().setActive(false);
        s.mapPanel = &mapRoot.object();
        screen.MapPanel = mapRoot.object().ref();
        screen.MapPanelCamera = camObject.ref();
    }
    // The eye blink over everything: the new day opens the eyes.
    {
        engine::UiImage& blink = ui::createImage(root, "image_Blinking", {100, 100}, {}, Color{0.01f, 0.01f, 0.02f, 1});
        rectOf(blink).stretchToParent();
        // The image covers the whole screen on top of everything else, so it must not take presses
        // while a blink is playing.
        blink.raycastTarget = false;
        // One player holds the three eye clips, so waking, going to bed and blinking share a
        // single image. Its colour is fully opaque: once active, it blacks out the view until a
        // clip changes that.
        auto& player = blink.object().addComponent<engine::AnimationPlayer>();
        player.addClip(game::ClipFactory::eyeOpening());
        player.addClip(game::ClipFactory::gotoSleep());
        player.addClip(game::ClipFactory::blink());
        blink.object().setActive(false);
        screen.image_Blinking = &blink;
    }

    screen.Panel_GameUI = s.gameUI->ref();
    screen.Crosshair = s.crosshair->ref();
    screen.Button_Interact = s.interactButton->object().ref();
    // GameCanvas gets its own list of the three touch groups, so it can switch them without going
    // through TownScreen.
    for (SceneObject* panel : s.panelsMobile) screen.Panels_Mobile.push_back(panel->ref());
    return s;
}

}  // namespace Kestrelway
