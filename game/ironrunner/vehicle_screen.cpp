/*
 * Builds the whole vehicle screen in code: canvas, read-outs, touch controls, panels, camera rigs
 * and radar. Small builder functions each make one piece and leave pointers to it in the screen
 * struct; BuildVehicleScreen runs them in order and then hands those pointers to the components
 * that drive them. The order matters twice: later siblings draw over earlier ones, and the wiring
 * uses pieces that must already exist. A few helper components at the top handle held buttons,
 * pixel-sized scaling and the radar camera's visibility.
 */
#include "game/ironrunner/vehicle_screen.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/textures.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/skin.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/common/modal_panel.h"
#include "game/ironrunner/camera_wall_guard.h"
#include "game/ironrunner/car_controller.h"
#include "game/ironrunner/car_system_manager.h"
#include "game/ironrunner/follow_target_camera.h"
#include "game/ironrunner/damage_flash.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/gyroscope_view_controller.h"
#include "game/ironrunner/hud.h"
#include "game/ironrunner/objective_guide.h"
#include "game/ironrunner/play_cursor.h"
#include "game/ironrunner/vehicle_layout.h"
#include "game/ironrunner/wide_view.h"
#include "game/ironrunner/radar_system.h"
#include "game/ironrunner/settings_script.h"
#include "game/ironrunner/simple_joystick.h"
#include "game/ironrunner/speedometer_script.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace Ironrunner {

using engine::Color;
using engine::SceneObject;
using engine::UiElement;
using engine::Vec2;
using engine::Vec3;
namespace ui = engine::ui;

namespace {

// ---------------------------------------------------------------- helper components

// Press-and-hold for a button: the hand brake and the fire buttons act while held.
class HoldRelay : public engine::Component {
public:
    // Either callback may be left empty; an empty one is skipped.
    std::function<void()> down;
    std::function<void()> up;

    void onPointerDown(const engine::PointerEvent&) override {
        auto* button = object().getComponent<engine::Selectable>();
        // A press on a disabled button is dropped before the held flag is set, so the matching
        // release stays silent too. An object without a selectable takes every press.
        if (button && !button->isInteractable()) return;
        held_ = true;
        if (down) down();
    }
    void onPointerUp(const engine::PointerEvent&) override { release(); }
    // A button hidden while pressed, for instance by a panel taking over, may get no pointer-up;
    // releasing here keeps the brake or gun from staying on.
    void onDisable() override { release(); }

private:
    void release() {
        // The flag pairs every up with one accepted down, so a pointer-up followed by a disable
        // calls up once.
        if (!held_) return;
        held_ = false;
        if (up) up();
    }
    bool held_ = false;
};

// Keeps its object at one canvas unit per screen pixel, whatever the canvas scale: the radar's
// view is a fixed number of pixels, so the panel over it must be too.
class PixelSpace : public engine::Component {
public:
    engine::Ref<engine::Canvas> canvas;

    void start() override { apply(); }
    // Repeated every frame because the canvas scale changes when the window is resized.
    void lateUpdate() override { apply(); }

private:
    void apply() {
        engine::Canvas* c = canvas.get();
        // Written as a negated comparison so that zero, negative and not-a-number factors are all
        // turned away before the division. The object then keeps its last scale.
        if (!c || !(c->scaleFactor() > 0)) return;
        // At a canvas scale of 2, as on a 3840 x 2160 screen, the object is scaled by 0.5, so 200
        // of its units cover 200 pixels.
        const float s = 1.0f / c->scaleFactor();
        object().setLocalScale({s, s, 1});
    }
};

// The radar camera draws straight onto the screen, so it shows only while its panel does.
class RadarViewSwitch : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;
    engine::Ref<SceneObject> panel;

    void lateUpdate() override {
        engine::Camera* c = camera.get();
        if (!c) return;
        // A missing panel counts as hidden, which switches the camera off. Checking the hierarchy
        // also catches the case where a parent of the panel was switched off.
        const bool shown = panel && panel->activeInHierarchy();
        if (c->enabled() != shown) c->setEnabled(shown);
    }
};

// ---------------------------------------------------------------- look

namespace look {
// The fourth figure is the opacity out of 255, so the cards let about a sixth of the scene
// through.
constexpr Color panel = Color::rgb8(16, 20, 28, 214);
constexpr Color dim = Color::rgb8(6, 8, 12, 150);
constexpr Color text = Color::rgb8(240, 243, 248);
constexpr Color textDim = Color::rgb8(168, 178, 194);
constexpr Color health = Color::rgb8(222, 64, 58);
constexpr Color fuel = Color::rgb8(242, 170, 40);
constexpr Color coin = Color::rgb8(255, 206, 64);
constexpr Color accent = Color::rgb8(255, 140, 40);
constexpr Color gun = Color::rgb8(206, 62, 62);
constexpr Color missile = Color::rgb8(232, 120, 36);
constexpr Color brake = Color::rgb8(62, 70, 86);
constexpr Color radar = Color::rgb8(96, 230, 150);
constexpr Color needle = Color::rgb8(255, 84, 48);
}  // namespace look

// Dereferences without a check: the object must already have a rectangle, as the widgets created
// in this file do.
UiElement& rectOf(engine::Component& c) { return *c.object().getComponent<UiElement>(); }
UiElement& rectOf(SceneObject& o) { return *o.getComponent<UiElement>(); }

// Drawn white by default, so the colour given to the image shows unchanged as its tint.
engine::Sprite iconSprite(engine::textures::Icon shape, Color color = Color::white(), int size = 64) {
    return engine::Sprite(engine::textures::icon(shape, size, color));
}

// The anchor also serves as the card's own reference corner, so the position is an inset from that
// corner of the parent: {1, 1} with {-24, -24} sits 24 units in from the top right.
engine::UiImage& card(SceneObject& parent, std::string name, Vec2 size, Vec2 anchor, Vec2 position) {
    engine::UiImage& p = ui::createPanel(parent, std::move(name), size);
    p.color = look::panel;
    // Cards are backdrops; letting touches through keeps the controls underneath usable.
    p.raycastTarget = false;
    ui::place(rectOf(p), anchor, position);
    return p;
}

engine::Text& label(SceneObject& parent, std::string name, std::string text, Vec2 size, float fontSize,
                    engine::TextAnchor alignment, Vec2 anchor, Vec2 position, Color color = look::text,
                    bool bold = false) {
    engine::Text& t = ui::createText(parent, std::move(name), std::move(text), size, fontSize, alignment);
    t.color = color;
    t.bold = bold;
    // Values are rewritten during play, and wrapping would push a long one onto a second line
    // outside its box.
    t.wrap = false;
    ui::place(rectOf(t), anchor, position);
    return t;
}

engine::UiImage& picture(SceneObject& parent, std::string name, Vec2 size, engine::Sprite sprite, Color color,
                         Vec2 anchor, Vec2 position) {
    engine::UiImage& img = ui::createImage(parent, std::move(name), size, std::move(sprite), color);
    // Pictures are decoration, and one lying over a button would otherwise take its touches.
    img.raycastTarget = false;
    ui::place(rectOf(img), anchor, position);
    return img;
}

// A dimmed, touch-blocking layer over the whole screen with a centred card on it; returns the
// layer (the object to switch) and hands back the card.
SceneObject& overlay(SceneObject& parent, std::string name, Vec2 cardSize, Color tint, engine::UiImage*& cardOut,
                     bool partOfPauseMenu = false) {
    engine::UiImage& shade = ui::createImage(parent, std::move(name), {100, 100}, {}, tint);
    // The size of 100 given above is a placeholder; stretching replaces it with the parent's full
    // area.
    rectOf(shade).stretchToParent();
    shade.raycastTarget = true;  // the game below takes no touches while a panel is up
    // This marker is what PlayCursor's check for open panels looks for, so an overlay without it
    // would leave the cursor locked under the panel.
    shade.object().addComponent<game::ModalPanel>().partOfPauseMenu = partOfPauseMenu;
    engine::UiImage& c = ui::createPanel(shade.object(), "Card", cardSize);
    c.color = Color::rgb8(22, 27, 37, 244);
    ui::place(rectOf(c), {0.5f, 0.5f}, {0, 0});
    cardOut = &c;
    return shade.object();
}

// The position is measured from the card's top centre, so y is negative going down. The default
// colour is read from the skin at each call.
engine::Button& menuButton(SceneObject& parent, std::string name, std::string text, Vec2 size, Vec2 position,
                           Color color = ui::skin().button) {
    engine::Button& b = ui::createButton(parent, std::move(name), std::move(text), size);
    if (auto* img = b.object().getComponent<engine::UiImage>()) img->color = color;
    ui::place(rectOf(b), {0.5f, 1}, position);
    return b;
}

// A round on-screen control with a symbol and a caption.
engine::Button& roundButton(SceneObject& parent, std::string name, std::string caption, float diameter,
                            Color color, engine::Sprite symbol, Vec2 anchor, Vec2 position) {
    // Created with an empty label; the caption is filled in below, once the label can be moved to
    // the lower part of the disc.
    engine::Button& b = ui::createButton(parent, std::move(name), "", {diameter, diameter});
    auto* img = b.object().getComponent<engine::UiImage>();
    img->sprite = ui::skin().disc;
    img->color = color.withAlpha(0.82f);
    auto& rim = b.object().addComponent<engine::Outline>();
    rim.effectColor = Color(1, 1, 1, 0.35f);
    rim.effectDistance = {2, -2};
    ui::place(rectOf(b), anchor, position);
    if (engine::Text* l = b.label()) {
        l->text = std::move(caption);
        // Scales with the button down to a floor: a diameter of 184 gives 27.6, while 76 would
        // give 11.4 and is raised to 16.
        l->fontSize = std::max(16.0f, diameter * 0.15f);
        UiElement& lr = rectOf(*l);
        // Anchored to the bottom edge across the full width. For a diameter of 184 the strip is
        // about 55 high and begins about 26 above the edge, which leaves the middle to the symbol.
        lr.setAnchors({0, 0}, {1, 0});
        lr.setPivot({0.5f, 0});
        lr.setSizeDelta({0, diameter * 0.3f});
        lr.setAnchoredPosition({0, diameter * 0.14f});
    }
    // An empty sprite means no symbol, as for the pause button, which shows text instead.
    if (symbol) picture(b.object(), "Symbol", {diameter * 0.36f, diameter * 0.36f}, std::move(symbol), look::text,
                        {0.5f, 0.5f}, {0, diameter * 0.08f});
    return b;
}

// Relay for the hold buttons; fetches the screen at the time of the press, as the scene does.
void holdButton(engine::Button& button, void (GameCanvas::*down)(), void (GameCanvas::*up)()) {
    auto& relay = button.object().addComponent<HoldRelay>();
    // Captures just the member pointer, not a canvas, so the relay holds nothing that could go
    // stale. With no canvas at that moment the press has no effect.
    relay.down = [down] {
        if (GameCanvas* c = GameCanvas::Instance.get()) (c->*down)();
    };
    relay.up = [up] {
        if (GameCanvas* c = GameCanvas::Instance.get()) (c->*up)();
    };
}

void onClick(engine::Button& button, GameCanvas& canvas, void (GameCanvas::*handler)()) {
    // Unlike the hold relay, this keeps a reference to the canvas it was built with, so that
    // canvas must be alive whenever the button can be clicked.
    button.onClick.addListener(canvas, [&canvas, handler] { (canvas.*handler)(); });
}

// ---------------------------------------------------------------- pieces of the screen

void buildStatus(VehicleScreen& s, SceneObject& parent) {
    using engine::textures::Icon;
    engine::UiImage& status = card(parent, "Status", {460, 150}, {0, 1}, {24, -24});
    SceneObject& o = status.object();

    picture(o, "HealthIcon", {40, 40}, iconSprite(Icon::Plus), look::health, {0, 1}, {18, -18});
    s.healthText = &label(o, "HealthText", "HEALTH: 100", {360, 32}, 24, engine::TextAnchor::MiddleLeft, {0, 1},
                          {72, -14}, look::text, true);
    s.healthFill = &ui::createBar(o, "HealthBar", {368, 22}, look::health);
    // The bar call hands back the inner fill, so the piece to place is its parent, the bar itself.
    // Placing the fill would shift it inside its frame.
    ui::place(rectOf(*s.healthFill->object().parent()), {0, 1}, {72, -50});

    SceneObject& fuel = ui::createElement(o, "Fuel", {460, 64}).object();
    // The fuel pieces are grouped under one element, so a single switch hides them together. Their
    // positions are relative to it: the slider at -34 ends up 114 below the card's top.
    ui::place(rectOf(fuel), {0, 1}, {0, -80});
    s.gasolineUI = &fuel;
    picture(fuel, "FuelIcon", {40, 40}, iconSprite(Icon::Square), look::fuel, {0, 1}, {18, -12});
    picture(fuel, "FuelCap", {16, 16}, iconSprite(Icon::Dot), look::panel, {0, 1}, {30, -18});
    label(fuel, "FuelLabel", "FUEL", {120, 28}, 20, engine::TextAnchor::MiddleLeft, {0, 1}, {72, -4},
          look::textDim, true);
    // The range is 0 to 100 and starts full, in line with the "100" written beside it.
    engine::Slider& slider = ui::createSlider(fuel, "FuelSlider", {290, 22}, 0, 100, 100);
    ui::place(rectOf(slider), {0, 1}, {72, -34});
    // A read-out, not a control.
    slider.setInteractable(false);
    // A slider that takes no input is shown in its disabled colour; white keeps that state from
    // dimming the bar.
    slider.colors.disabled = Color::white();
    if (engine::UiElement* handle = slider.handleRect.get()) handle->object().setActive(false);
    // Interactable alone does not stop the slider's pictures from catching touches, so each
    // graphic is told to let them through.
    for (auto* g : slider.object().getComponentsInChildren<engine::Graphic>(true)) g->raycastTarget = false;
    if (engine::UiElement* fr = slider.fillRect.get()) {
        if (auto* img = fr->object().getComponent<engine::UiImage>()) img->color = look::fuel;
    }
    s.fuelSlider = &slider;
    s.fuelText = &label(fuel, "FuelText", "100", {80, 40}, 28, engine::TextAnchor::MiddleRight, {1, 1}, {-18, -22},
                        look::text, true);
}

void buildWallet(VehicleScreen& s, SceneObject& parent, GameCanvas& canvas, bool weapons) {
    using engine::textures::Icon;
    // The right-hand column is stacked with gaps of 14: the wallet ends at -88, the camera button
    // runs from -102 to -162 and the ammunition card from -176 to -288. The portrait layout
    // continues it at -302, so a changed height here has to be carried on there.
    engine::UiImage& wallet = card(parent, "Wallet", {240, 64}, {1, 1}, {-24, -24});
    picture(wallet.object(), "CoinIcon", {40, 40}, iconSprite(Icon::Dot), look::coin, {0, 0.5f}, {16, 0});
    picture(wallet.object(), "CoinMark", {20, 20}, iconSprite(Icon::Star), Color::rgb8(196, 140, 20), {0, 0.5f},
            {26, 0});
    s.coinText = &label(wallet.object(), "CoinText", "0", {170, 48}, 32, engine::TextAnchor::MiddleRight, {1, 0.5f},
                        {-18, 0}, look::coin, true);

    // Sits left of the wallet: 24 of margin, 240 of wallet and a gap of 16 make 280.
    engine::Button& pause = roundButton(parent, "Button_Pause", "", 76, ui::skin().buttonSecondary, {}, {1, 1},
                                        {-280, -18});
    // The round button put its label in a strip near the bottom; the pause sign has no symbol
    // above it, so the label is stretched to fill the disc.
    if (engine::Text* l = pause.label()) {
        l->text = "II";
        l->fontSize = 32;
        rectOf(*l).stretchToParent();
    }
    s.pauseButton = &pause;
    onClick(pause, canvas, &GameCanvas::Click_ButtonPause);

    engine::Button& camera = ui::createButton(parent, "Button_CameraChange", "Camera", {240, 60});
    if (auto* img = camera.object().getComponent<engine::UiImage>()) img->color = ui::skin().buttonSecondary;
    ui::place(rectOf(camera), {1, 1}, {-24, -102});
    s.cameraButton = &camera;
    onClick(camera, canvas, &GameCanvas::Click_Button_CameraSwitch);

    engine::UiImage& ammo = card(parent, "Ammo", {240, 112}, {1, 1}, {-24, -176});
    picture(ammo.object(), "MachinegunIcon", {34, 34}, iconSprite(Icon::Diamond), look::coin, {0, 1}, {18, -14});
    label(ammo.object(), "MachinegunLabel", "GUN", {90, 34}, 20, engine::TextAnchor::MiddleLeft, {0, 1}, {62, -14},
          look::textDim, true);
    // The counters are created even for a level without weapons, so the screen controller gets
    // valid texts and just the card is hidden.
    s.ammoMachinegunText = &label(ammo.object(), "Text_Ammo_Machinegun", "0", {110, 40}, 30,
                                  engine::TextAnchor::MiddleRight, {1, 1}, {-18, -10}, look::text, true);
    picture(ammo.object(), "MissileIcon", {34, 34}, iconSprite(Icon::Triangle), look::missile, {0, 1}, {18, -64});
    label(ammo.object(), "MissileLabel", "MISSILE", {110, 34}, 20, engine::TextAnchor::MiddleLeft, {0, 1}, {62, -64},
          look::textDim, true);
    s.ammoMissileText = &label(ammo.object(), "Text_Ammo_Missile", "0", {110, 40}, 30,
                               engine::TextAnchor::MiddleRight, {1, 1}, {-18, -60}, look::text, true);
    // A level without weapons has no ammunition to count.
    ammo.object().setActive(weapons);
}

struct Instruments {
    SpeedometerScript* speedometer = nullptr;
    GyroscopeViewController* gyroscope = nullptr;
};

Instruments buildInstruments(VehicleScreen& s, SceneObject& parent, SceneObject& car, float topSpeed) {
    using engine::textures::Icon;
    // Both pointers are filled by the end. They are returned apart from the screen struct, and the
    // caller copies them into it.
    Instruments out;
    const float size = 260;
    const float radius = size * 0.5f;

    engine::UiImage& dial = picture(parent, "Speedometer", {size, size}, ui::skin().disc, look::panel, {0.5f, 0},
                                    {0, 12});
    // Place the dial's centre on its pivot so the needle turns about it.
    rectOf(dial).setPivot({0.5f, 0.5f});
    // Moving the pivot from the bottom edge to the centre has to be made up for by one radius: 12
    // + 130 = 142 keeps the dial's lower edge 12 above the screen's.
    rectOf(dial).setAnchoredPosition({0, 12 + radius});
    picture(dial.object(), "Rim", {size, size}, iconSprite(Icon::Ring, Color::white(), 256), Color(1, 1, 1, 0.16f),
            {0.5f, 0.5f}, {0, 0});

    // Ticks and figures along the needle's sweep (45 degrees down to -225, counter-clockwise
    // being positive): the sweep runs clockwise over the top.
    const int steps = 10;
    // These have to match the needle script's minRotation and maxRotation, whose defaults are the
    // same two angles. If one side changes alone, the needle no longer points at the figures.
    const float from = 45, to = -225;
    for (int i = 0; i <= steps; ++i) {
        // Step 0 gives 45 degrees, which points to the lower left; step 5 gives -90, straight up;
        // step 10 gives -225, the lower right.
        const float angle = from + (to - from) * static_cast<float>(i) / steps;
        // The needle points along -x at angle 0.
        const Vec2 dir{-std::cos(angle * engine::kDegToRad), -std::sin(angle * engine::kDegToRad)};
        // Even steps get a long tick and a figure, so a dial of ten steps carries six figures.
        const bool major = i % 2 == 0;
        const Vec2 tickSize = major ? Vec2{20, 5} : Vec2{12, 3};
        engine::UiImage& tick = picture(dial.object(), "Tick" + std::to_string(i), tickSize,
                                        engine::Sprite(engine::textures::white()),
                                        major ? look::text : look::textDim, {0.5f, 0.5f}, dir * (radius - 20));
        // Turned by the same angle as the needle, so the tick's long side lies along the radius.
        tick.object().setLocalRotation(engine::Quat::angleAxis(angle, {0, 0, 1}));
        if (major) {
            // Rounded to a whole number: for a top speed of 200, step 4 reads 80.
            const int figure = static_cast<int>(std::lround(topSpeed * static_cast<float>(i) / steps));
            label(dial.object(), "Figure" + std::to_string(i), std::to_string(figure), {70, 26}, 19,
                  engine::TextAnchor::MiddleCenter, {0.5f, 0.5f}, dir * (radius - 48), look::textDim);
        }
    }

    s.speedText = &label(dial.object(), "text_speed", "0", {150, 56}, 50, engine::TextAnchor::MiddleCenter,
                         {0.5f, 0.5f}, {0, -radius * 0.42f}, look::text, true);
    label(dial.object(), "SpeedUnit", "km/h", {100, 24}, 18, engine::TextAnchor::MiddleCenter, {0.5f, 0.5f},
          {0, -radius * 0.72f}, look::textDim);

    // About 107 units long, so with the dial's radius of 130 the tip ends just inside the ticks.
    engine::UiImage& needle = ui::createImage(dial.object(), "Needle", {radius * 0.82f, 8},
                                              ui::skin().roundedSmall, look::needle);
    needle.raycastTarget = false;
    UiElement& nr = rectOf(needle);
    nr.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    nr.setPivot({1, 0.5f});  // turns about its inner end, at the dial's centre
    nr.setAnchoredPosition({0, 0});
    // Starts at the standstill angle, so the needle is right before the first physics step and
    // stays so if there is no car.
    needle.object().setRotation(engine::Quat::euler(0, 0, from));
    out.speedometer = &needle.object().addComponent<SpeedometerScript>();
    // Created after the needle so that it covers the needle's inner end.
    picture(dial.object(), "Hub", {26, 26}, ui::skin().disc, look::needle, {0.5f, 0.5f}, {0, 0});

    // Attitude indicator beside the dial.
    const float g = 176;
    engine::UiImage& gauge = picture(parent, "Attitude", {g, g}, ui::skin().disc, look::panel, {0.5f, 0}, {0, 0});
    // Centred pivot: the bars below are placed by their local positions about it.
    rectOf(gauge).setPivot({0.5f, 0.5f});
    // The centre is 130 + 24 + 88 = 242 to the right, which leaves 24 between the dial's rim and
    // the gauge.
    rectOf(gauge).setAnchoredPosition({radius + 24 + g * 0.5f, 24 + g * 0.5f});
    picture(gauge.object(), "Rim", {g, g}, iconSprite(Icon::Ring, Color::white(), 256), Color(1, 1, 1, 0.16f),
            {0.5f, 0.5f}, {0, 0});
    engine::UiImage& horizon = picture(gauge.object(), "Horisontal", {g * 0.78f, 4},
                                       engine::Sprite(engine::textures::white()), look::radar, {0.5f, 0.5f}, {0, 0});
    // The controller turns and shifts this bar, so its pivot must be the middle for it to roll
    // about the gauge's centre.
    rectOf(horizon).setPivot({0.5f, 0.5f});
    rectOf(horizon).setAnchoredPosition({0, 0});
    engine::UiImage& pitchBar = picture(gauge.object(), "Vertical", {g * 0.34f, 6}, ui::skin().roundedSmall,
                                        look::accent, {0.5f, 0.5f}, {0, 0});
    rectOf(pitchBar).setPivot({0.5f, 0.5f});
    rectOf(pitchBar).setAnchoredPosition({0, 0});
    picture(gauge.object(), "Centre", {10, 10}, ui::skin().disc, look::text, {0.5f, 0.5f}, {0, 0});
    engine::Text& pitchText = label(gauge.object(), "VerticalAngle", "0*", {70, 24}, 18,
                                    engine::TextAnchor::MiddleCenter, {0.5f, 1}, {0, -16}, look::text, true);
    engine::Text& rollText = label(gauge.object(), "HorisontalAngle", "0*", {70, 24}, 18,
                                   engine::TextAnchor::MiddleCenter, {0.5f, 0}, {0, 16}, look::text, true);
    auto& gyro = gauge.object().addComponent<GyroscopeViewController>();
    // Needs the car itself and not its controller, so the gauge can work on a car without one.
    gyro.TargetPlayer = &car;
    gyro.VerticalAngle = &pitchText;
    gyro.HorisontalAngle = &rollText;
    gyro.Vertical = &rectOf(pitchBar);
    gyro.Horisontal = &rectOf(horizon);
    out.gyroscope = &gyro;
    return out;
}

struct RadarPieces {
    SceneObject* panel = nullptr;
    engine::UiImage* background = nullptr;
    SceneObject* playerView = nullptr;
    SceneObject* root = nullptr;
};

RadarPieces buildRadarPanel(SceneObject& parent, engine::Canvas& canvas) {
    using engine::textures::Icon;
    RadarPieces out;
    // The size is in screen pixels because PixelSpace cancels the canvas scale; placed in the
    // corner, it then covers the same square as the radar camera's viewport.
    UiElement& panel = ui::createElement(parent, "RadarUI", {kRadarPixels, kRadarPixels});
    ui::place(panel, {0, 0}, {0, 0});
    panel.object().addComponent<PixelSpace>().canvas = &canvas;
    out.panel = &panel.object();
    SceneObject& p = panel.object();

    // Everything below is in screen pixels, the radar view's own units.
    engine::UiImage& bg = picture(p, "Background", {kRadarPixels, kRadarPixels}, ui::skin().roundedSmall,
                                  Color::rgb8(10, 40, 24, 70), {0, 0}, {0, 0});
    // RadarSystem reads this picture's width as the size of the view when it places icons, so it
    // has to stay equal to the viewport's side.
    out.background = &bg;
    picture(p, "Range", {kRadarPixels - 8, kRadarPixels - 8}, iconSprite(Icon::Ring, Color::white(), 256),
            look::radar.withAlpha(0.22f), {0.5f, 0.5f}, {0, 0});
    picture(p, "AxisX", {kRadarPixels - 16, 1}, engine::Sprite(engine::textures::white()),
            look::radar.withAlpha(0.25f), {0.5f, 0.5f}, {0, 0});
    picture(p, "AxisY", {1, kRadarPixels - 16}, engine::Sprite(engine::textures::white()),
            look::radar.withAlpha(0.25f), {0.5f, 0.5f}, {0, 0});
    engine::UiImage& view = picture(p, "PlayerView", {56, 76}, iconSprite(Icon::Triangle), Color(1, 1, 1, 0.22f),
                                    {0.5f, 0.5f}, {0, 0});
    // With the pivot at the bottom centre and the position at the panel's middle, the cone turns
    // about the car's mark and not about its own centre.
    rectOf(view).setPivot({0.5f, 0});  // fans out from the car
    rectOf(view).setAnchoredPosition({0, 0});
    out.playerView = &view.object();
    picture(p, "Player", {16, 20}, iconSprite(Icon::Triangle), look::text, {0.5f, 0.5f}, {0, 0});
    engine::UiImage& frame = picture(p, "Frame", {kRadarPixels, kRadarPixels}, ui::skin().roundedSmall,
                                     Color::clear(), {0, 0}, {0, 0});
    auto& edge = frame.object().addComponent<engine::Outline>();
    edge.effectColor = look::radar.withAlpha(0.6f);

    // Icons sit at ((sx - w) / 2, (sy - w) / 2) below the root: two pixels a unit, counted
    // from the view's top-right corner, puts each on its object's screen point.
    UiElement& root = ui::createElement(p, "Root", {0, 0});
    ui::place(root, {0, 0}, {kRadarPixels, kRadarPixels});
    // An object at screen point (150, 50) gets the icon position (-25, -75); doubled and counted
    // from (200, 200), that is (150, 50) again. The scale and the halving in RadarSystem belong
    // together, so change both or neither.
    root.object().setLocalScale({2, 2, 1});
    out.root = &root.object();
    return out;
}

// The recipe for one icon; RadarSystem makes one from it for each object it starts tracking and
// then sets the picture by type.
engine::ObjectTemplate radarPointTemplate() {
    return {"RadarPoint", [](SceneObject& o) {
                o.setLayer(5);
                // Shown larger than it reads: 6 units times the radar's icon scale of 1.5 and the
                // root's 2 make 18 pixels.
                o.addComponent<UiElement>().setSizeDelta({6, 6});
                o.addComponent<engine::UiImage>().raycastTarget = false;
            }};
}

void buildTouchControls(VehicleScreen& s, SceneObject& parent) {
    using engine::textures::Icon;
    // The stick and the fire buttons go together: the keyboard scheme switches them off as one.
    UiElement& controls = ui::createElement(parent, "TouchControls", {100, 100});
    controls.stretchToParent();
    s.joystickRoot = &controls.object();

    // The stick's touch area: the lower left of the screen, where nothing else takes touches.
    engine::TouchCatcher& zone = ui::createTouchCatcher(controls.object(), "Joystick", {100, 100});
    UiElement& zr = rectOf(zone);
    // The anchors are shares of the safe area, so the zone follows the screen: with no insets on a
    // 1920 x 1080 canvas it is about 806 by 756 units.
    zr.setAnchors({0, 0}, {0.42f, 0.7f});
    zr.setPivot({0, 0});
    zr.setSizeDelta({0, 0});
    zr.setAnchoredPosition({0, 0});
    engine::UiImage& base = picture(zone.object(), "JoystickBase", {230, 230}, ui::skin().ring,
                                    Color(1, 1, 1, 0.55f), {0, 0}, {0, 0});
    // The base is 230 wide and centred at x = 470, so its left edge is at 355. The radar's 200
    // pixels stay clear of it while the canvas scale is above about 0.56.
    rectOf(base).setPivot({0.5f, 0.5f});
    // At rest right of the radar, which keeps 200 screen pixels however small the canvas scale.
    rectOf(base).setAnchoredPosition({470, 290});
    engine::UiImage& stick = picture(zone.object(), "Stick", {112, 112}, ui::skin().disc, Color(1, 1, 1, 0.8f),
                                     {0, 0}, {0, 0});
    rectOf(stick).setPivot({0.5f, 0.5f});
    // The same point as the base, so the stick rests in its centre. The two have to be changed
    // together.
    rectOf(stick).setAnchoredPosition({470, 290});
    // Lives on the zone's own object, which is why the layout can later find the zone's rectangle
    // through the joystick.
    auto& joystick = zone.object().addComponent<SimpleJoystick>();
    joystick.JoystickBase = &base;
    joystick.Stick = &stick;
    joystick.TouchZone = &zr;
    s.joystick = &joystick;

    s.machineGunButton = &roundButton(controls.object(), "button_Machinegun", "GUN", 184, look::gun,
                                      iconSprite(Icon::Diamond), {1, 0}, {-44, 44});
    s.missileButton = &roundButton(controls.object(), "button_Missile", "MISSILE", 134, look::missile,
                                   iconSprite(Icon::Triangle), {1, 0}, {-252, 164});
    // Hangs under the parent and not under the touch controls, so switching the stick and fire
    // buttons off leaves the brake on the screen.
    s.handBrakeButton = &roundButton(parent, "button_HandBrake", "BRAKE", 124, look::brake, iconSprite(Icon::Square),
                                     {1, 0}, {-258, 26});
    // Both fire buttons share one release handler, so letting go of either reports the guns as
    // released.
    holdButton(*s.machineGunButton, &GameCanvas::Click_Button_MachineGun_Down, &GameCanvas::Click_Button_Guns_Up);
    holdButton(*s.missileButton, &GameCanvas::Click_Button_Missle_Down, &GameCanvas::Click_Button_Guns_Up);
    holdButton(*s.handBrakeButton, &GameCanvas::Click_Button_HandBrake_Down, &GameCanvas::Click_Button_HandBrake_Up);
}

// Returns the component that sits on the pill, so the caller can reach the pill's rectangle
// through it. The car may be null; the pointer is passed on as it is.
HUD& buildSpeedReadout(SceneObject& parent, CarController* car, bool keyboard) {
    engine::UiImage& pill = card(parent, "SpeedReadout", {220, 56}, {0.5f, 1}, {0, -24});
    engine::Text& text = label(pill.object(), "SpeedText", "0 KPH", {200, 48}, 30, engine::TextAnchor::MiddleCenter,
                               {0.5f, 0.5f}, {0, 0}, look::text, true);

    // Bottom right: the top left belongs to the read-outs and the quest list.
    engine::UiImage& help = card(parent, "ControlsHelp", {460, 236}, {1, 0}, {-24, 24});
    label(help.object(), "Title", "CONTROLS", {400, 30}, 20, engine::TextAnchor::MiddleLeft, {0, 1}, {20, -12},
          look::accent, true);
    const char* lines[] = {"W A S D / arrows   drive", "Space   hand brake", "Left mouse   machine gun",
                           "Right mouse (release)   missile", "C   camera", "Esc   pause and settings"};
    // Six lines, 30 apart: the last starts at -196 and ends at -224, inside the card's height of
    // 236. A seventh line would need a taller card.
    float y = -46;
    for (const char* line : lines) {
        label(help.object(), "Line", line, {420, 28}, 19, engine::TextAnchor::MiddleLeft, {0, 1}, {20, y},
              look::textDim);
        y -= 30;
    }
    // The settings toggle for this card is created with the same flag, so the two agree from the
    // start.
    help.object().setActive(keyboard);

    auto& hud = pill.object().addComponent<HUD>();
    hud._speedText = &text;
    hud._carController = car;
    hud._speedTextPanel = &pill.object();
    hud._controlsUiPanel = &help.object();
    return hud;
}

void buildPausePanel(VehicleScreen& s, SceneObject& parent, GameCanvas& canvas) {
    engine::UiImage* c = nullptr;
    // Marked as part of the pause menu, as is the settings panel; the game over panel is not.
    SceneObject& panel = overlay(parent, "Panel_Pause", {560, 520}, look::dim, c, true);
    label(c->object(), "Title", "PAUSED", {480, 70}, 52, engine::TextAnchor::MiddleCenter, {0.5f, 1}, {0, -30},
          look::text, true);
    // The buttons are 78 high and 92 apart, which leaves gaps of 14. The last one ends at -474 on
    // a card 520 high.
    s.continueButton = &menuButton(c->object(), "Continue", "Continue", {400, 78}, {0, -120});
    s.settingsButton = &menuButton(c->object(), "Settings", "Settings", {400, 78}, {0, -212},
                                   ui::skin().buttonSecondary);
    s.restartButton = &menuButton(c->object(), "Restart", "Restart", {400, 78}, {0, -304},
                                  ui::skin().buttonSecondary);
    s.menuButton = &menuButton(c->object(), "MainMenu", "Main Menu", {400, 78}, {0, -396},
                               ui::skin().buttonSecondary);
    onClick(*s.continueButton, canvas, &GameCanvas::Click_Continue);
    onClick(*s.settingsButton, canvas, &GameCanvas::Click_Settings);
    onClick(*s.restartButton, canvas, &GameCanvas::Click_Restart);
    onClick(*s.menuButton, canvas, &GameCanvas::Click_BacktoMenu);
    // Hidden once its buttons are wired; showing it is left to the screen controller, which gets
    // the pointer later.
    panel.setActive(false);
    s.pausePanel = &panel;
}

// Takes the HUD as a reference because three of the toggles act on it, so the speed read-out has
// to be built before this panel.
void buildSettingsPanel(VehicleScreen& s, SceneObject& parent, GameCanvas& canvas, HUD& hud, bool keyboard) {
    engine::UiImage* c = nullptr;
    SceneObject& panel = overlay(parent, "Panel_Settings", {680, 760}, look::dim, c, true);
    SceneObject& box = c->object();
    label(box, "Title", "SETTINGS", {600, 64}, 46, engine::TextAnchor::MiddleCenter, {0.5f, 1}, {0, -26},
          look::text, true);

    const float left = 50;
    label(box, "QualityLabel", "Quality", {240, 40}, 26, engine::TextAnchor::MiddleLeft, {0, 1}, {left, -122});
    engine::Dropdown& quality = ui::createDropdown(box, "DropDown_Quality", {}, {300, 60});
    // Anchored to the right edge with the left margin negated, which gives equal margins of 50 on
    // both sides.
    ui::place(rectOf(quality), {1, 1}, {-left, -112});

    // The tick given here is provisional: the settings script replaces it with the stored value
    // when it starts.
    engine::Toggle& sound = ui::createToggle(box, "Toggle_SoundFX", "Sound", {580, 56}, true);
    ui::place(rectOf(sound), {0, 1}, {left, -200});

    label(box, "MouseLabel", "Look sensitivity", {300, 40}, 26, engine::TextAnchor::MiddleLeft, {0, 1},
          {left, -276});
    // The starting value of 1.0 is also the default the settings script uses when nothing is
    // stored.
    engine::Slider& mouse = ui::createSlider(box, "Slider_Mouse", {580, 44}, 0.1f, 3.0f, 1.0f);
    ui::place(rectOf(mouse), {0, 1}, {left, -322});

    label(box, "UnitsLabel", "Speed read-out", {300, 40}, 26, engine::TextAnchor::MiddleLeft, {0, 1},
          {left, -392});
    // The two units start as opposites, KPH on and MPH off. They are separate toggles, and both
    // are handed to the HUD below along with their handlers.
    engine::Toggle& kph = ui::createToggle(box, "Toggle_KPH", "KPH", {200, 56}, true);
    ui::place(rectOf(kph), {0, 1}, {left, -440});
    engine::Toggle& mph = ui::createToggle(box, "Toggle_MPH", "MPH", {200, 56}, false);
    ui::place(rectOf(mph), {0, 1}, {left + 240, -440});

    engine::Toggle& controls = ui::createToggle(box, "Toggle_Controls", "Show keyboard controls", {580, 56},
                                                keyboard);
    ui::place(rectOf(controls), {0, 1}, {left, -520});

    s.closeSettingsButton = &menuButton(box, "Close", "Back", {400, 78}, {0, -640});
    onClick(*s.closeSettingsButton, canvas, &GameCanvas::Click_Close_Settings);

    s.hud = &hud;
    s.kphToggle = &kph;
    s.mphToggle = &mph;
    s.controlsToggle = &controls;
    // Read from the HUD, which was given the card when the speed read-out was built.
    s.controlsHelp = hud._controlsUiPanel.get();
    hud._kphToggle = &kph;
    hud._mphToggle = &mph;
    kph.onValueChanged.addListener(hud, [&hud](bool on) { hud.UseKPHToggle(on); });
    mph.onValueChanged.addListener(hud, [&hud](bool on) { hud.UseMPHToggle(on); });
    controls.onValueChanged.addListener(hud, [&hud](bool on) { hud.ToggleControlsUi(on); });

    // Added to the panel itself, and its three controls are set before the panel is switched off.
    // A control left unset would just log a warning.
    auto& settings = panel.addComponent<SettingsScript>();
    settings.DropDown_Quality = &quality;
    settings.Toggle_SoundFX = &sound;
    settings.Slider_Mouse = &mouse;
    panel.setActive(false);

    s.settingsPanel = &panel;
    s.settings = &settings;
    s.qualityDropdown = &quality;
    s.soundToggle = &sound;
    s.sensitivitySlider = &mouse;
}

void buildGameOverPanel(VehicleScreen& s, SceneObject& parent, GameCanvas& canvas) {
    engine::UiImage* c = nullptr;
    // Its red tint sets it apart from the dim shade of the pause and settings overlays.
    SceneObject& panel = overlay(parent, "Panel_GameOver", {620, 400}, Color::rgb8(40, 6, 6, 170), c);
    label(c->object(), "Title", "GAME OVER", {560, 80}, 62, engine::TextAnchor::MiddleCenter, {0.5f, 1}, {0, -34},
          look::health, true);
    label(c->object(), "Subtitle", "Your car was destroyed", {560, 40}, 28, engine::TextAnchor::MiddleCenter,
          {0.5f, 1}, {0, -124}, look::textDim);
    // Each button is 250 wide and centred 140 from the middle, so they run from 15 to 265 on
    // either side with 30 between them.
    s.gameOverRestartButton = &menuButton(c->object(), "Restart", "Restart", {250, 80}, {-140, -230});
    s.gameOverMenuButton = &menuButton(c->object(), "MainMenu", "Main Menu", {250, 80}, {140, -230},
                                       ui::skin().buttonSecondary);
    // Uses the same handlers as the pause panel, so a change to restarting or leaving affects
    // both.
    onClick(*s.gameOverRestartButton, canvas, &GameCanvas::Click_Restart);
    onClick(*s.gameOverMenuButton, canvas, &GameCanvas::Click_BacktoMenu);
    panel.setActive(false);
    s.gameOverPanel = &panel;
}

// ---------------------------------------------------------------- camera rigs

SceneObject& buildFollowRig(VehicleScreen& s, engine::World& world, SceneObject& parent, SceneObject& car,
                            Vec3 offset, engine::LayerMask blockers) {
    SceneObject& rig = world.createObject("CameraRig_Outside", &parent);
    Vec3 heading = car.forward();
    // Drops the slope so that the rig starts level: a car pointing 30 degrees uphill still gives a
    // horizontal heading.
    heading.y = 0;
    heading = heading.normalized();
    // A car standing on its nose or tail leaves nothing after flattening, and a zero vector has no
    // direction to look along.
    if (heading == Vec3{}) heading = Vec3::forward();
    rig.setPositionAndRotation(car.position(), engine::Quat::lookRotation(heading));
    auto& follow = rig.addComponent<FollowTargetCamera>();
    follow.Target = &car;

    SceneObject& eye = world.createObject("FollowCamera", &rig);
    eye.setLocalPosition(offset);
    // Has to follow the placement above, since the direction depends on where the eye is. It aims
    // at a point 1.2 above and 2.5 ahead of the rig, so the car sits a little below the centre of
    // the picture.
    eye.lookAt(rig.transformPoint({0, 1.2f, 2.5f}));
    eye.setTag("MainCamera");
    auto& camera = eye.addComponent<engine::Camera>();
    camera.fieldOfView = 62;
    camera.nearClipPlane = 0.2f;
    camera.farClipPlane = 1200;
    eye.addComponent<WideView>();
    eye.addComponent<engine::AudioListener>();
    // An empty mask means nothing can block the view, so no guard is added and the camera keeps
    // its offset.
    if (blockers != 0) {
        auto& guard = eye.addComponent<CameraWallGuard>();
        // The same offset the eye was given, so the guard's place of rest is where the camera
        // starts.
        guard.restOffset = offset;
        guard.blockers = blockers;
    }
    s.follow = &follow;
    s.followCamera = &camera;
    return rig;
}

SceneObject& interiorRig(engine::World& world, SceneObject& car) {
    // A child of the car, so it moves and tilts with the body without any script of its own.
    SceneObject& mount = world.createObject("CameraMount_Interior", &car);
    mount.setLocalPosition({0, 1.25f, 0.1f});
    mount.setTag("MainCamera");
    auto& camera = mount.addComponent<engine::Camera>();
    camera.fieldOfView = 72;
    // Much nearer than the outside camera's 0.2, because bodywork close to the eye would otherwise
    // be cut away.
    camera.nearClipPlane = 0.05f;
    camera.farClipPlane = 1200;
    mount.addComponent<engine::AudioListener>();
    // Starts switched off, like the outside rig. Each rig has its own camera and listener, so just
    // one of them should be on at a time.
    mount.setActive(false);
    return mount;
}

}  // namespace

engine::Sprite RadarIcon(RadarTargetType type) {
    using engine::textures::Icon;
    struct Look {
        Icon shape;
        Color color;
    };
    // Shape and colour both differ from type to type, so icons can be told apart by either.
    auto lookOf = [](RadarTargetType t) -> Look {
        switch (t) {
            case RadarTargetType::Rock: return {Icon::Dot, Color::rgb8(150, 150, 156)};
            case RadarTargetType::Building: return {Icon::Square, Color::rgb8(120, 170, 230)};
            case RadarTargetType::Collactable_Ammo: return {Icon::Diamond, Color::rgb8(255, 214, 60)};
            case RadarTargetType::Collactable_Gas: return {Icon::Plus, Color::rgb8(80, 230, 110)};
            case RadarTargetType::Enemy: return {Icon::Triangle, Color::rgb8(255, 64, 52)};
            case RadarTargetType::Natural: return {Icon::Cross, Color::rgb8(200, 140, 80)};
            case RadarTargetType::QuestItem: return {Icon::Star, Color::rgb8(255, 170, 30)};
        }
        // Reached just by a value outside the enumeration, such as an integer cast to it; it then
        // shows as a white dot.
        return {Icon::Dot, Color::white()};
    };
    const Look l = lookOf(type);
    // The colour goes into the picture itself here, unlike the white icons elsewhere in this file,
    // which are tinted by their image.
    return engine::Sprite(engine::textures::icon(l.shape, 32, l.color));
}

// The interior mount may be null, in which case a plain one is built on the car. The car must
// exist; a missing controller is tolerated and logged. The returned struct refers to objects that
// live in the world.
VehicleScreen BuildVehicleScreen(engine::World& world, SceneObject& car, SceneObject* interiorCameraMount,
                                 const VehicleScreenOptions& options) {
    VehicleScreen s;
    CarController* controller = car.getComponent<CarController>();
    if (!controller) engine::Log::warning("Vehicle screen: \"{}\" has no CarController; read-outs stay blank", car.name);
    // An explicit scheme in the options wins; otherwise the manager decides for this world.
    const ControllerType scheme = options.controllerType.value_or(CarSystemManager::ControllerTypeFor(world));
    const bool keyboard = scheme == ControllerType::KeyboardMouse;

    SceneObject& root = world.createObject("VehicleScreen");
    s.root = &root;

    // ---- the canvas and the screen controller
    engine::Canvas& canvas = ui::createCanvas(world, "VehicleCanvas", 10);
    // A 1920 x 1080 screen gets a scale of 1 and a 3840 x 2160 screen a scale of 2, with width and
    // height weighing equally when the proportions differ.
    canvas.referenceResolution = {1920, 1080};
    canvas.matchWidthOrHeight = 0.5f;
    s.canvas = &canvas;
    auto& screen = canvas.object().addComponent<GameCanvas>();
    s.gameCanvas = &screen;

    UiElement& gameUI = ui::createElement(canvas.object(), "GameUI", {100, 100});
    gameUI.stretchToParent();
    s.gameUI = &gameUI.object();

    // The radar sits in the screen's very corner, where its camera draws, and first, so the rest
    // draws over it; everything else keeps clear of notches and rounded corners.
    RadarPieces radarPanel = buildRadarPanel(gameUI.object(), canvas);
    s.radarUI = radarPanel.panel;
    // The safe area is a child of the full-screen group, so hiding that group hides the radar and
    // the read-outs together.
    UiElement& safe = ui::createElement(gameUI.object(), "Safe", {100, 100});
    safe.stretchToParent();
    safe.object().addComponent<engine::SafeArea>();
    SceneObject& hudRoot = safe.object();
    buildStatus(s, hudRoot);
    buildWallet(s, hudRoot, screen, options.isWeaponsActive);
    // The dial needs a positive top speed for its figures; without one they run from 0 to 200.
    const float topSpeed = controller && controller->_topSpeed > 0 ? controller->_topSpeed : 200.0f;
    Instruments instruments = buildInstruments(s, hudRoot, car, topSpeed);
    s.speedometer = instruments.speedometer;
    s.gyroscope = instruments.gyroscope;
    buildTouchControls(s, hudRoot);
    HUD& hud = buildSpeedReadout(hudRoot, controller, keyboard);
    // Under the speed read-out: which way, and how far, to the objective.
    engine::UiImage& guideCard = card(hudRoot, "ObjectiveGuide", {200, 64}, {0.5f, 1}, {0, -92});
    engine::UiImage& guideArrow = picture(guideCard.object(), "Arrow", {40, 40}, iconSprite(engine::textures::Icon::Triangle),
                                          look::accent, {0, 0.5f}, {0, 0});
    // Centred so that the arrow turns in place. At x = 38 and 40 wide, it starts 18 in from the
    // card's edge.
    rectOf(guideArrow).setPivot({0.5f, 0.5f});
    rectOf(guideArrow).setAnchoredPosition({38, 0});
    engine::Text& guideText = label(guideCard.object(), "Distance", "", {128, 48}, 30, engine::TextAnchor::MiddleRight,
                                    {1, 0.5f}, {-16, 0}, look::text, true);
    // Sits on the canvas and not on the card, which starts switched off and is shown or hidden as
    // a whole.
    auto& guide = canvas.object().addComponent<ObjectiveGuide>();
    guide.car = &car;
    guide.arrow = &rectOf(guideArrow);
    guide.distance = &guideText;
    guide.card = &guideCard.object();
    guideCard.object().setActive(false);

    auto& layout = canvas.object().addComponent<VehicleLayout>();
    layout.guide = &rectOf(guideCard);
    layout.canvas = &canvas;
    layout.speedReadout = &rectOf(hud);
    // The script is on the needle, so the dial to move is its parent. Passing the needle's own
    // rectangle would take it off the dial.
    if (s.speedometer && s.speedometer->object().parent()) layout.speedometer = &rectOf(*s.speedometer->object().parent());
    if (s.gyroscope) layout.attitude = &rectOf(*s.gyroscope);
    if (s.joystick) {
        layout.stickZone = &rectOf(*s.joystick);
        layout.joystick = s.joystick;
    }

    // The red edge of a hit, over the read-outs and under the panels.
    engine::UiImage& edge = ui::createImage(canvas.object(), "DamageFlash", {100, 100},
                                            engine::Sprite(DamageFlash::EdgePicture()), look::health.withAlpha(0));
    rectOf(edge).stretchToParent();
    // The picture covers the whole screen, so as a touch target it would block every control
    // beneath it, even while fully transparent.
    edge.raycastTarget = false;
    auto& hurt = edge.object().addComponent<DamageFlash>();
    hurt.glow = &edge;

    // Built after the read-outs and the flash so that the panels cover both; the game over panel
    // comes last and lies over the other two.
    buildPausePanel(s, canvas.object(), screen);
    buildSettingsPanel(s, canvas.object(), screen, hud, keyboard);
    buildGameOverPanel(s, canvas.object(), screen);

    // The controller is created early, because the click handlers need it, but gets its pieces
    // here, once they all exist.
    screen.button_Missile = s.missileButton;
    screen.button_HandBrake = s.handBrakeButton;
    screen.button_Machinegun = s.machineGunButton;
    // This is the group holding the stick and both fire buttons, not the stick alone.
    screen.joystick = s.joystickRoot;
    screen.button_CameraChange = s.cameraButton;
    screen.Slider_CurrentFuel = s.fuelSlider;
    screen.Text_CurrentFuel = s.fuelText;
    screen.Text_Ammo_Machinegun = s.ammoMachinegunText;
    screen.Text_Ammo_Missile = s.ammoMissileText;
    screen.GameUI = s.gameUI;
    screen.RadarUI = s.radarUI;
    screen.GasolineUI = s.gasolineUI;
    screen.text_health = s.healthText;
    screen.text_speed = s.speedText;
    screen.Panel_Pause = s.pausePanel;
    screen.Panel_GameOver = s.gameOverPanel;
    screen.Button_Pause = &s.pauseButton->object();
    screen.Panel_Settings = s.settingsPanel;
    screen.health = s.healthFill;
    screen.CoinText = s.coinText;

    // ---- camera rigs
    s.cameraFPS = interiorCameraMount ? interiorCameraMount : &interiorRig(world, car);
    // Whichever rig is on is the player's main view, never the radar's.
    for (engine::Camera* c : s.cameraFPS->getComponentsInChildren<engine::Camera>(true)) {
        // Just cameras without a tag are given one; a mount that brings its own tags keeps them.
        if (c->object().compareTag("Untagged")) c->object().setTag("MainCamera");
        // A mount passed in may already have this component, so it is checked first to avoid
        // adding a second.
        if (!c->object().getComponent<WideView>()) c->object().addComponent<WideView>();
    }
    s.cameraTPS = &buildFollowRig(s, world, root, car, options.followCameraOffset, options.cameraBlockers);
    s.cameraTPS->setActive(false);
    // The radar's ground plan is for the radar alone.
    const int radarLayer = world.layers().define(kRadarLayer);
    for (SceneObject* rig : {s.cameraFPS, s.cameraTPS}) {
        for (engine::Camera* c : rig->getComponentsInChildren<engine::Camera>(true)) {
            // Clears a single bit, so whatever else each camera was set to draw or skip stays as
            // it was. This covers the cameras of a mount passed in as well.
            c->cullingMask &= ~engine::Layers::bit(radarLayer);
        }
    }

    // ---- the radar camera, under a holder of its own (switching the holder switches the radar)
    SceneObject& radarHolder = world.createObject("Radar", &root);
    // RadarSystem switches its parent when the player is set or removed, so this object needs a
    // holder with nothing else under it.
    SceneObject& radarObject = world.createObject("RadarCamera", &radarHolder);
    radarObject.setPositionAndRotation(car.position() + Vec3{0, options.radarDistance, 0},
                                       engine::Quat::euler(90, car.eulerAngles().y, 0));
    auto& radarCamera = radarObject.addComponent<engine::Camera>();
    radarCamera.orthographic = true;
    // The reach (a third of the distance around the car) just fits inside the view.
    radarCamera.orthographicSize = options.radarDistance * 0.34f;
    radarCamera.nearClipPlane = 0.3f;
    // For a distance of 100 this is 300, so the ground is still drawn when it lies well below the
    // height the camera is measured from.
    radarCamera.farClipPlane = options.radarDistance * 2 + 100;
    radarCamera.depth = 10;
    radarCamera.clearFlags = engine::CameraClear::SolidColor;
    radarCamera.backgroundColor = Color::rgb8(12, 34, 22);
    // A top-down pass of its own: the town's ground plan and nothing else; the icons over it
    // are the panel's pictures.
    radarCamera.cullingMask = engine::Layers::bit(radarLayer);
    radarCamera.drawFog = false;
    // A display that does not report a size yet would divide by zero, so at least 1 is used;
    // RadarSystem works the viewport out again on its steps.
    radarCamera.rect = {0, 0, kRadarPixels / static_cast<float>(std::max(world.display().width, 1)),
                        kRadarPixels / static_cast<float>(std::max(world.display().height, 1))};
    auto& radar = radarObject.addComponent<RadarSystem>();
    radar.PlayerTarget = &car;
    radar.RadarDistance = options.radarDistance;
    // These are the pieces buildRadarPanel made, which is why the panel has to be built before the
    // radar.
    radar.Background = radarPanel.background;
    radar.PlayerView = radarPanel.playerView;
    radar.RadarPoint = radarPointTemplate();
    radar.Root = radarPanel.root;
    // Relies on the types being numbered from 0 without gaps and on QuestItem being the last. A
    // type added after it needs a new bound here, or its objects get the first entry's icon, that
    // of a rock.
    for (int t = 0; t <= static_cast<int>(RadarTargetType::QuestItem); ++t) {
        const auto type = static_cast<RadarTargetType>(t);
        radar.RadarTypeInfo.push_back({type, RadarIcon(type)});
    }
    // Placed beside the camera and not on the panel, so it goes on checking, and can switch the
    // camera off, while the panel is hidden.
    auto& viewSwitch = radarObject.addComponent<RadarViewSwitch>();
    viewSwitch.camera = &radarCamera;
    viewSwitch.panel = s.radarUI;
    s.radar = &radar;
    s.radarCamera = &radarCamera;

    // ---- the level's configuration
    auto& system = root.addComponent<CarSystemManager>();
    // The same value that decided the help card and its toggle, so the manager and the screen
    // agree. PlayCursor reads it from the manager each frame.
    system.controllerType = scheme;
    system.cameraType = options.cameraType;
    system.ShowRadar = options.ShowRadar;
    system.isWeaponsActive = options.isWeaponsActive;
    // Set after both rigs exist, so the manager has either view at hand whichever camera type the
    // options ask for.
    system.cameraFPS = s.cameraFPS;
    system.cameraTPS = s.cameraTPS;
    s.carSystem = &system;
    root.addComponent<PlayCursor>();

    // Look sensitivity is offered here; the simulation's camera is the one that reads it.
    s.settings->GetMouseSlider();

    // Comes last, when the references between the pieces have been set.
    world.flushCreated();
    return s;
}

}  // namespace Ironrunner
