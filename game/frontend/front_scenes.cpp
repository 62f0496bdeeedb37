/*
 * Builds the menu, loading, town and campaign scenes in code, each into the world it is given, and
 * registers the first three under their names. A builder first creates the advertising hook, then
 * whatever stands behind the interface, then the canvas and its controls. Controls are wired by
 * reference to the component that runs the screen, which sits on the same canvas: a press plays
 * the click sound and calls a method of that component. Panels that are not wanted at first are
 * built whole, switched off and handed over by reference.
 */
#include "game/frontend/front_scenes.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "engine/ui/widgets.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/save_manager.h"
#include "game/campaign/screens/quest_screen_look.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/ads_initializer.h"
#include "game/frontend/button_click_sound.h"
#include "game/frontend/fit_width.h"
#include "game/frontend/interstitial_ad.h"
#include "game/frontend/loader.h"
#include "game/frontend/street_backdrop.h"
#include "game/frontend/ui_look.h"
#include "game/kestrelway/main_menu_canvas.h"
#include "game/kestrelway/settings_script.h"
#include "game/kestrelway/town/stand_in_walker.h"  // TEMPORARY (town branch only): drop at merge

#include <memory>
#include <string>
#include <vector>

namespace game::frontend {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// The result is dereferenced unchecked, so pass only components whose object carries a UiElement,
// such as those made by the engine::ui helpers.
engine::UiElement& elementOf(engine::Component& c) { return *c.object().getComponent<engine::UiElement>(); }

// A title with a soft shadow under it.
engine::Text& shadowedText(SceneObject& parent, const char* name, std::string text, Vec2 size, float fontSize,
                           engine::TextAnchor alignment, Color color) {
    // The shadow is the outer object, named with "Shadow" added, and the front text is its child,
    // so placing the shadow moves both. The caller gets the front text back and has to go to its
    // parent to place the title.
    engine::Text& shadow = engine::ui::createText(parent, std::string(name) + "Shadow", text, size, fontSize, alignment);
    shadow.bold = true;
    shadow.wrap = false;
    shadow.color = Color{0, 0, 0, 0.5f};
    // Only this second use may move the string; the shadow above needed its own copy of the same
    // words.
    engine::Text& front = engine::ui::createText(shadow.object(), name, std::move(text), size, fontSize, alignment);
    front.bold = true;
    front.wrap = false;
    front.color = color;
    elementOf(front).stretchToParent();
    // Both rectangles are the same size, so shifting the front 3 left and 3 up leaves the dark
    // copy showing along the right and lower edges.
    elementOf(front).setAnchoredPosition({-3, 3});
    return front;
}

// Makes a 520 by 96 button with the click sound and one action. It does not position the button:
// the caller places it, and sets the size delta afterwards where another size is wanted. The sound
// is handed on by address, so it has to live as long as the button; here both belong to the same
// canvas.
engine::Button& menuButton(SceneObject& parent, const char* name, const char* label, Color color,
                           Campaign::ButtonClickSound& sound, std::function<void()> action) {
    engine::Button& b = engine::ui::createButton(parent, name, label, {520, 96});
    b.object().getComponent<engine::UiImage>()->color = color;
    BindClick(b, &sound);
    b.onClick.addListener(std::move(action));
    return b;
}

// Money the campaign has paid into the shared wallet, top right.
void moneyBadge(SceneObject& canvas, engine::World& world) {
    engine::UiImage& badge = engine::ui::createPanel(canvas, "Money", {300, 84});
    badge.color = Color{0.05f, 0.06f, 0.09f, 0.78f};
    engine::ui::place(elementOf(badge), {1, 1}, {-30, -30});
    engine::UiImage& coin = engine::ui::createImage(badge.object(), "Coin", {56, 56}, CoinImage());
    engine::ui::place(elementOf(coin), {0, 0.5f}, {16, 0});
    coin.raycastTarget = false;
    // Read once while the menu is being built, with 0 when nothing is stored. The badge keeps no
    // link to the setting, so a later change shows the next time the scene is built.
    int money = world.settings().getInt("Money", 0);
    engine::Text& amount = engine::ui::createText(badge.object(), "MoneyText", std::to_string(money), {200, 70}, 40,
                                                  engine::TextAnchor::MiddleRight);
    amount.bold = true;
    amount.color = palette::kGold;
    // The amount is 200 wide and ends 22 from the right of the 300 badge, so it starts at 78, just
    // clear of the coin, which ends at 16 + 56 = 72. A wider text box would run into the coin.
    engine::ui::place(elementOf(amount), {1, 0.5f}, {-22, 0});
}

// Builds the panel under the canvas, gives its controls to a SettingsScript on the panel itself
// and returns the panel through panelOut. The listeners keep using menu and sound after this
// function has returned, so both must be components that live as long as the panel.
void buildSettingsPanel(SceneObject& canvas, Kestrelway::MainMenuCanvas& menu, Campaign::ButtonClickSound& sound,
                        engine::Ref<SceneObject>& panelOut) {
    engine::UiImage& panel = engine::ui::createPanel(canvas, "Panel_Settings", {760, 640});
    panel.color = palette::kCard;
    // The cap has to be set along with the design width: FitWidth's default of 900 would otherwise
    // widen this 760 panel on a large screen.
    panel.object().addComponent<FitWidth>().maxWidth = 760;
    engine::ui::place(elementOf(panel), {0.5f, 0.5f}, {0, -70});  // clear of the title
    SceneObject& p = panel.object();

    engine::Text& title = engine::ui::createText(p, "Title", "SETTINGS", {600, 80}, 50);
    title.bold = true;
    engine::ui::place(elementOf(title), {0.5f, 1}, {0, -28});

    // Adds a caption whose text is also its object name, with y measured down from the panel's
    // top. Each caption is 40 high and its control starts just below: the first covers 130 to 170
    // and its slider begins at 180. Moving a row means changing both numbers.
    auto row = [&](const char* label, float y) {
        engine::Text& t = engine::ui::createText(p, label, label, {640, 40}, 28, engine::TextAnchor::MiddleLeft);
        t.color = engine::ui::skin().textDim;
        auto& e = elementOf(t);
        e.setAnchors({0, 1}, {1, 1});
        e.setPivot({0.5f, 1});
        // The anchors span the panel, so this is a difference and not a width: a 760 panel gives
        // 660, 50 free on each side, and the caption narrows with the panel when FitWidth shrinks
        // it.
        e.setSizeDelta({-100, 40});
        e.setAnchoredPosition({0, y});
    };
    row("Look sensitivity", -130);
    // The range starts at 0.1, so the slider cannot bring the sensitivity down to zero. The
    // initial value is 1.
    engine::Slider& slider = engine::ui::createSlider(p, "Slider_Mouse", {560, 48}, 0.1f, 3.0f, 1.0f);
    engine::ui::place(elementOf(slider), {0.5f, 1}, {0, -180});
    row("Sound", -260);
    engine::Toggle& toggle = engine::ui::createToggle(p, "Toggle_SoundFX", "Sound effects and music", {560, 56});
    engine::ui::place(elementOf(toggle), {0.5f, 1}, {0, -304});
    row("Difficulty", -384);
    // Created with an empty list; the difficulty names go to the settings component below,
    // together with the dropdown itself.
    engine::Dropdown& dropdown = engine::ui::createDropdown(p, "DropDown_Difficulty", {}, {560, 64});
    engine::ui::place(elementOf(dropdown), {0.5f, 1}, {0, -428});

    // The lambda outlives this function. Capturing the reference parameter by reference reaches
    // the component itself, not the parameter, so it stays valid while the menu component exists.
    engine::Button& back = menuButton(p, "Button_CloseSettings", "BACK", engine::ui::skin().buttonSecondary, sound,
                                      [&menu] { menu.Click_Close_Settings(); });
    elementOf(back).setSizeDelta({360, 88});
    engine::ui::place(elementOf(back), {0.5f, 0}, {0, 32});

    auto& settings = p.addComponent<Kestrelway::SettingsScript>();
    settings.Difficulties = {"Easy", "Normal", "Hard"};
    settings.Slider_Mouse = &slider;
    settings.Toggle_SoundFX = &toggle;
    settings.DropDown_Difficulty = &dropdown;
    // The toggle's click plays the click sound too.
    toggle.onValueChanged.addListener(sound, [s = &sound](bool) { s->Click(); });

    // The panel starts hidden, and the reference handed out is how the menu component reaches it
    // later.
    p.setActive(false);
    panelOut = p.ref();
}

// Builds the whole menu in one pass. The click sound and the menu component are added to the
// canvas before any button, because the button listeners capture them. The component's references
// to panels, bar, percentage and start button are filled in as those are made.
void buildMainMenu(engine::World& world) {
    addAdvertisingHook(world);
    BuildStreet(world);
    BuildOrbitCamera(world, {0.6f, 0, 0});

    engine::Canvas& canvas = engine::ui::createCanvas(world, "MainMenuCanvas");
    SceneObject& c = canvas.object();
    Campaign::ButtonClickSound& sound = AddClickSound(c);
    auto& menu = c.addComponent<Kestrelway::MainMenuCanvas>();
    // The campaign scene is named here, so the menu component gets its destination from this
    // builder.
    menu.SceneName_GamePlay = kCampaignScene;

    // Darkens the side the menu sits on so the text reads over the street.
    engine::UiImage& vignette = engine::ui::createImage(
        c, "Vignette", {0, 0}, SideGradientImage(Color{0.03f, 0.04f, 0.07f, 0.78f}, Color{0.03f, 0.04f, 0.07f, 0.0f}));
    elementOf(vignette).stretchToParent();
    // The image covers the whole canvas; as a raycast target it could take presses meant for
    // something else.
    vignette.raycastTarget = false;

    moneyBadge(c, world);

    // Title and tagline above the buttons.
    engine::UiElement& header = engine::ui::createElement(c, "Header", {900, 200});
    // On a landscape screen the header's top left corner sits 110 in and 90 down from the canvas
    // corner; upright it is centred, 220 down. FitWidth can share the object because it writes
    // only the size, while OrientationPlace writes only anchors, pivot and position.
    auto& headerPlace = header.object().addComponent<OrientationPlace>();
    headerPlace.landscapeAnchor = {0, 1};
    headerPlace.landscapePosition = {110, -90};
    headerPlace.portraitAnchor = {0.5f, 1};
    headerPlace.portraitPosition = {0, -220};
    header.object().addComponent<FitWidth>().maxWidth = 900;
    engine::Text& title = shadowedText(header.object(), "Title", "Kestrel Run", {900, 150}, 124,
                                       engine::TextAnchor::MiddleLeft, Color::white());
    // The title returned above is the front text, so its parent is the shadow. Stretching the
    // shadow ties both texts to the header's size, and the 900 by 150 given at creation no longer
    // decides it.
    elementOf(*title.object().parent()->getComponent<engine::Text>()).stretchToParent({0, 0, 50, 0});
    engine::Text& tagline = engine::ui::createText(header.object(), "Tagline", "ARMOURED CAMPAIGN  \u00b7  TOWN LIFE",
                                                   {900, 44}, 30, engine::TextAnchor::MiddleLeft);
    tagline.bold = true;
    tagline.color = palette::kAmber;
    auto& tl = elementOf(tagline);
    // The tagline spans the header's bottom edge. A size delta of 0 across means exactly the
    // header's width, so it follows the header when FitWidth narrows it.
    tl.setAnchors({0, 0}, {1, 0});
    tl.setPivot({0.5f, 0});
    tl.setSizeDelta({0, 44});
    tl.setAnchoredPosition({6, 0});

    // Four buttons of 96 and three gaps of 22 make a column 450 high. Adding a button means
    // changing this sum as well as placing the button one step lower.
    engine::UiElement& column = engine::ui::createElement(c, "Panel_MainMenu", {520, 4 * 96 + 3 * 22});
    auto& columnPlace = column.object().addComponent<OrientationPlace>();
    columnPlace.landscapeAnchor = {0, 0.5f};
    columnPlace.landscapePosition = {110, -120};
    columnPlace.portraitAnchor = {0.5f, 0};
    columnPlace.portraitPosition = {0, 260};
    SceneObject& col = column.object();
    // One button and one gap, 118 in all: the tops lie at 0, -118, -236 and -354, and the last
    // button ends at 354 + 96 = 450, the column's bottom edge.
    const float step = 96 + 22;
    engine::Button& play = menuButton(col, "Button_Play", "PLAY CAMPAIGN", palette::kAmber, sound,
                                      [&menu] { menu.Click_PlayGame(); });
    engine::ui::place(elementOf(play), {0.5f, 1}, {0, 0});
    engine::Button& town = menuButton(col, "Button_TownLife", "TOWN LIFE", engine::ui::skin().button, sound,
                                      [&menu] { menu.Loading(); });
    engine::ui::place(elementOf(town), {0.5f, 1}, {0, -step});
    engine::Button& settingsButton = menuButton(col, "Button_Settings", "SETTINGS", engine::ui::skin().buttonSecondary,
                                                sound, [&menu] { menu.Click_Settings(); });
    engine::ui::place(elementOf(settingsButton), {0.5f, 1}, {0, -2 * step});
    engine::Button& exit = menuButton(col, "Button_Exit", "EXIT", engine::ui::skin().buttonSecondary, sound,
                                      [&menu] { menu.Click_Exit(); });
    engine::ui::place(elementOf(exit), {0.5f, 1}, {0, -3 * step});
    // The menu component is given the column, not the single buttons, so the four can be shown or
    // hidden together.
    menu.Panel_MainMenu = col.ref();

    // The timed bar and the start button, shown by the play button.
    engine::UiImage& loading = engine::ui::createPanel(c, "Panel_Loading", {820, 300});
    loading.color = palette::kCard;
    loading.object().addComponent<FitWidth>().maxWidth = 820;
    // Both layouts keep the panel centred at the bottom; only its height above the edge differs,
    // 110 on a landscape screen and 260 upright.
    auto& loadingPlace = loading.object().addComponent<OrientationPlace>();
    loadingPlace.landscapeAnchor = {0.5f, 0};
    loadingPlace.landscapePosition = {0, 110};
    loadingPlace.portraitAnchor = {0.5f, 0};
    loadingPlace.portraitPosition = {0, 260};
    SceneObject& lp = loading.object();
    engine::Text& heading = engine::ui::createText(lp, "Heading", "GETTING THE CAR READY", {700, 50}, 34);
    heading.bold = true;
    engine::ui::place(elementOf(heading), {0.5f, 1}, {0, -30});
    engine::UiImage& bar = engine::ui::createBar(lp, "Bar", {700, 44}, palette::kAmber);
    // The bar returned above is the part that fills; its parent is the frame around it. The frame
    // is what gets placed, since moving the fill would shift it inside the frame.
    engine::ui::place(*bar.object().parent()->getComponent<engine::UiElement>(), {0.5f, 0.5f}, {0, 0});
    bar.setFillAmount(0);
    // The percentage sits in a holder of its own, so it can be placed in the panel without
    // touching the text component that the menu updates.
    engine::UiElement& textHolder = engine::ui::createElement(lp, "ProgressHolder", {300, 60});
    engine::ui::place(textHolder, {0.5f, 0}, {0, 34});
    engine::Text& percent = engine::ui::createText(textHolder.object(), "text_Progress", "%0", {300, 60}, 40);
    percent.bold = true;
    percent.color = palette::kGold;
    engine::Button& start = menuButton(lp, "ButtonStart", "START", palette::kGreen, sound,
                                       [&menu] { menu.Click_Start(); });
    elementOf(start).setSizeDelta({360, 90});
    engine::ui::place(elementOf(start), {0.5f, 0}, {0, 24});
    // START takes the same bottom centre spot as the percentage, so it begins inactive to keep the
    // two from covering each other.
    start.object().setActive(false);
    lp.setActive(false);
    menu.Panel_Loading = lp.ref();
    // The menu drives the fill part directly, so it gets the bar's image and not its frame.
    menu.image_Progress = &bar;
    menu.text_Progress = &percent;
    menu.ButtonStart = start.object().ref();

    // The last argument is the menu's own field, which the function fills with the reference to
    // the finished panel.
    buildSettingsPanel(c, menu, sound, menu.Panel_Settings);

    engine::Text& version = engine::ui::createText(c, "Version", "v0.1", {200, 36}, 22,
                                                   engine::TextAnchor::MiddleRight);
    version.color = Color{1, 1, 1, 0.45f};
    engine::ui::place(elementOf(version), {1, 0}, {-24, 18});
}

// Builds a plain camera and a canvas, then adds the loader once the bar and both progress texts
// exist for it to point at.
void buildLoading(engine::World& world) {
    addAdvertisingHook(world);
    SceneObject& camObject = world.createObject("Main Camera");
    auto& camera = camObject.addComponent<engine::Camera>();
    // There is no scenery in this scene, so the camera clears to a single colour behind the
    // canvas.
    camera.clearFlags = engine::CameraClear::SolidColor;
    camera.backgroundColor = palette::kNight;

    engine::Canvas& canvas = engine::ui::createCanvas(world, "LoadingCanvas");
    SceneObject& c = canvas.object();
    engine::UiImage& backdrop = engine::ui::createImage(
        c, "Backdrop", {0, 0}, GradientImage(Color{0.13f, 0.20f, 0.17f, 1}, Color{0.03f, 0.04f, 0.06f, 1}));
    elementOf(backdrop).stretchToParent();
    engine::UiImage& emblem = engine::ui::createImage(c, "Emblem", {260, 260},
                                                      engine::textures::icon(engine::textures::Icon::Diamond, 128),
                                                      Color{0.27f, 0.72f, 0.45f, 0.35f});
    engine::ui::place(elementOf(emblem), {0.5f, 0.5f}, {0, 270});
    emblem.raycastTarget = false;
    shadowedText(c, "Title", "TOWN LIFE", {900, 130}, 100, engine::TextAnchor::MiddleCenter, Color::white());
    // The title is placed through its outer object, which shadowedText named "Title" plus
    // "Shadow". This lookup is dereferenced directly, so a change to the name or to that suffix
    // has to be made here too.
    engine::UiElement& titleHolder = *c.findChild("TitleShadow")->getComponent<engine::UiElement>();
    engine::ui::place(titleHolder, {0.5f, 0.5f}, {0, 60});
    engine::Text& tip = engine::ui::createText(c, "Tip",
                                               "Keep an eye on your hunger and thirst. Sleep after sunset.",
                                               {900, 90}, 30);
    tip.color = engine::ui::skin().textDim;
    // On a canvas 720 wide the tip is narrowed to 640.
    tip.object().addComponent<FitWidth>().maxWidth = 900;
    engine::ui::place(elementOf(tip), {0.5f, 0.5f}, {0, -40});

    engine::Slider& progress = engine::ui::createSlider(c, "progressBar", {900, 40}, 0, 1, 0);
    // The slider serves as a progress display from 0 to 1: it takes no input, and its handle is
    // hidden when the named child is found.
    progress.setInteractable(false);
    if (SceneObject* handle = progress.object().findChild("Handle Slide Area/Handle")) handle->setActive(false);
    progress.object().addComponent<FitWidth>().maxWidth = 900;
    engine::ui::place(elementOf(progress), {0.5f, 0}, {0, 170});

    // Unlike the titles, this shadow is a sibling of the front text, not its parent. The loader
    // receives both, and their words have to be changed together or the shadow will show a
    // different percentage.
    engine::Text& shadow = engine::ui::createText(c, "progressText2", "LOADING...0%", {900, 60}, 40);
    shadow.bold = true;
    shadow.color = Color{0, 0, 0, 0.55f};
    engine::ui::place(elementOf(shadow), {0.5f, 0}, {3, 217});
    engine::Text& text = engine::ui::createText(c, "progressText", "LOADING...0%", {900, 60}, 40);
    text.bold = true;
    text.color = palette::kGold;
    // The shadow's place of 3 and 217 against 0 and 220 here puts it 3 to the right and 3 below.
    engine::ui::place(elementOf(text), {0.5f, 0}, {0, 220});

    auto& loader = c.addComponent<Campaign::Loader>();
    loader.progressBar = &progress;
    loader.progressText = &text;
    loader.progressText2 = &shadow;
    // This decides where the loading screen leads; the name must match one registered with the
    // world's scenes.
    loader.sceneName = kTownLifeScene;
}

// Back to the menu from the placeholder with a button or Escape.
class BackToMenuKey : public engine::Component {
public:
    void update() override {
        auto* input = world().service<engine::InputService>();
        if (input && input->getKeyDown(engine::KeyCode::Escape)) world().scenes().loadScene(kMainMenuScene);
    }
};

void buildTownLife(engine::World& world) {
    addAdvertisingHook(world);
    world.time().timeScale = 1;
    StreetOptions options;
    options.withCar = false;
    options.houses = 4;
    BuildStreet(world, options);
    auto assets = std::make_shared<engine::Material>("sign", Color{0.95f, 0.92f, 0.84f, 1});
    SceneObject& sign = world.createObject("Sign");
    sign.setPosition({0, 0, 6});
    auto post = std::make_shared<engine::Material>("sign_post", Color{0.30f, 0.22f, 0.16f, 1});
    for (float x : {-1.4f, 1.4f}) {
        SceneObject& leg = world.createObject("Post", &sign);
        leg.setLocalPosition({x, 1.1f, 0});
        leg.addComponent<engine::MeshRenderer>(engine::meshes::box({0.16f, 2.2f, 0.16f}), post);
    }
    SceneObject& board = world.createObject("Board", &sign);
    board.setLocalPosition({0, 2.4f, 0});
    board.addComponent<engine::MeshRenderer>(engine::meshes::box({3.6f, 1.4f, 0.12f}), assets);
    SceneObject& stripe = world.createObject("Stripe", &sign);
    stripe.setLocalPosition({0, 2.4f, -0.07f});
    stripe.addComponent<engine::MeshRenderer>(engine::meshes::box({3.2f, 0.3f, 0.02f}),
                                              std::make_shared<engine::Material>("stripe", palette::kGreen));

    SceneObject& camObject = world.createObject("Main Camera");
    camObject.setTag("MainCamera");
    camObject.setPosition({0, 1.7f, -2});
    camObject.lookAt({0, 2.0f, 6});
    auto& camera = camObject.addComponent<engine::Camera>();
    camera.fieldOfView = 60;
    camObject.addComponent<engine::AudioListener>();
    camObject.addComponent<BackToMenuKey>();

    engine::Canvas& canvas = engine::ui::createCanvas(world, "TownLifeCanvas");
    SceneObject& c = canvas.object();
    Campaign::ButtonClickSound& sound = AddClickSound(c);
    engine::UiImage& card = engine::ui::createPanel(c, "ComingSoon", {860, 250});
    card.color = Color{0.06f, 0.08f, 0.11f, 0.82f};
    card.object().addComponent<FitWidth>().maxWidth = 860;
    engine::ui::place(elementOf(card), {0.5f, 1}, {0, -40});
    engine::Text& title = engine::ui::createText(card.object(), "Title", "TOWN LIFE", {800, 90}, 70);
    title.bold = true;
    engine::ui::place(elementOf(title), {0.5f, 1}, {0, -24});
    engine::Text& line = engine::ui::createText(card.object(), "Line",
                                                "The town is still being built. Come back soon.", {780, 90}, 30);
    line.color = engine::ui::skin().textDim;
    engine::ui::place(elementOf(line), {0.5f, 0}, {0, 26});
    engine::Button& back = menuButton(c, "Button_MainMenu", "MAIN MENU", engine::ui::skin().buttonSecondary, sound,
                                      [w = &world] { w->scenes().loadScene(kMainMenuScene); });
    elementOf(back).setSizeDelta({380, 90});
    engine::ui::place(elementOf(back), {0.5f, 0}, {0, 60});
}

// A glowing post marking a quest item, with the trigger the car drives into.
Campaign::QuestItem& questItem(engine::World& world, SceneObject& level, const std::string& id, Vec3 position,
                               const engine::MaterialRef& glow) {
    // The item is a child of its level, so switching the level off takes its items with it.
    SceneObject& o = world.createObject("QuestItem " + id, &level);
    o.setPosition(position);
    auto& box = o.addComponent<engine::BoxCollider>(Vec3{6, 4, 6});
    box.setTrigger(true);
    // The box is 4 high, so raising its centre by 2 rests it on the object's origin and lets it
    // reach from 0 to 4 above it.
    box.setCenter({0, 2, 0});
    SceneObject& beacon = world.createObject("Beacon", &o);
    beacon.setLocalPosition({0, 1.5f, 0});
    beacon.addComponent<engine::MeshRenderer>(engine::meshes::cylinder(1.2f, 3.0f, 24), glow);
    auto& item = o.addComponent<Campaign::QuestItem>();
    // The id is copied from the quest's objective and is what ties this item to it.
    item.objectiveId = id;
    // The item starts switched off, so neither its beacon nor its trigger is live until something
    // turns it on.
    o.setActive(false);
    return item;
}

// Sets up the street, a fixed camera, the campaign managers on one shared object, the quest
// screens and three levels. The levels join the manager in the order of the titles, so "Level 1"
// is index 0.
void buildCampaignPlaceholder(engine::World& world) {
    addAdvertisingHook(world);
    StreetOptions options;
    options.houses = 5;
    BuildStreet(world, options);

    SceneObject& camObject = world.createObject("Main Camera");
    camObject.setTag("MainCamera");
    camObject.setPosition({0, 26, -46});
    camObject.lookAt({0, 0, 0});
    camObject.addComponent<engine::Camera>().fieldOfView = 55;
    camObject.addComponent<engine::AudioListener>();

    SceneObject& managers = world.createObject("Campaign");
    managers.addComponent<Campaign::QuestManager>();
    managers.addComponent<Campaign::SaveManager>();
    auto& levels = managers.addComponent<Campaign::LevelManager>();
    Campaign::BuildQuestScreens(world);

    // A single material is shared by every beacon in the three levels, so changing it changes them
    // all.
    auto glow = std::make_shared<engine::Material>("quest_glow", Color{0.35f, 0.85f, 1.0f, 0.55f});
    // The colour's alpha of 0.55 only shows through with transparent blending.
    glow->setBlendMode(engine::BlendMode::Transparent);
    glow->setColor("_EmissionColor", Color{0.3f, 0.8f, 1.0f, 1});
    glow->enableKeyword("_EMISSION");

    // Each title is turned into the path of its quest data, so it has to match the stored quest as
    // well as read well.
    const char* titles[] = {"Morning Patrol", "Market Square Siege", "Dam Road Breakout"};
    for (int i = 0; i < 3; ++i) {
        SceneObject& levelObject = world.createObject("Level " + std::to_string(i + 1));
        // Switched off before the Level component and its data are added, so the level is not
        // active while half filled in.
        levelObject.setActive(false);
        auto& level = levelObject.addComponent<Campaign::Level>();
        level.levelData.QuestData = Campaign::LoadQuestData(world, Campaign::QuestDataPath(titles[i]));
        // A level whose quest fails to load gets no items but is still added to the manager below.
        // That keeps the numbering: if the second quest is missing, the third level remains at
        // index 2.
        if (!level.levelData.QuestData) {
            engine::Log::warning("Campaign: the quest \"{}\" is missing; level {} offers nothing", titles[i], i + 1);
        } else {
            const auto& objectives = level.levelData.QuestData->objectives;
            for (size_t k = 0; k < objectives.size(); ++k) {
                // Items stand 12 apart along the street, alternating sides: the first three
                // objectives land at x -1.5, 1.5, -1.5 and z -24, -12, 0. The row grows with the
                // number of objectives.
                float z = -24.0f + float(k) * 12.0f;
                float x = (k % 2 == 0) ? -1.5f : 1.5f;
                // Items are added in the order of the objectives, so item k belongs to objective
                // k.
                level.levelData.QuestItems.push_back(&questItem(world, levelObject, objectives[k].id, {x, 0, z}, glow));
            }
        }
        levels.Levels.push_back(&level);
    }
}

}  // namespace

void buildMainMenuScene(engine::World& world) { buildMainMenu(world); }
void buildLoadingScene(engine::World& world) { buildLoading(world); }
void buildCampaignPlaceholderScene(engine::World& world) { buildCampaignPlaceholder(world); }
void buildTownLifePlaceholderScene(engine::World& world) { addAdvertisingHook(world); Kestrelway::BuildTownWithStandInWalker(world); (void)&buildTownLife; }  // TEMPORARY (town branch only): drop at merge

void addAdvertisingHook(engine::World& world) {
    SceneObject& o = world.createObject("AdManager");
    auto& init = o.addComponent<Campaign::AdsInitializer>();
    auto& interstitial = o.addComponent<Campaign::InterstitialAd>();
    // The interstitial and the manager must share this one initializer: ShowAd refuses until the
    // initializer it points to has been asked to initialise, and each hook's initializer keeps its
    // own flag.
    interstitial.initializer = &init;
    auto& ads = o.addComponent<Campaign::AdManager>();
    ads._initializer = &init;
    ads._interstitial = &interstitial;
}

void registerFrontScenes(engine::World& world) {
    auto& scenes = world.scenes();
    scenes.registerScene(kMainMenuScene, buildMainMenuScene);
    scenes.registerScene(kLoadingScene, buildLoadingScene);
    // The loading screen passes this same constant to its loader, so the two must stay in step.
    scenes.registerScene(kTownLifeScene, buildTownLifePlaceholderScene);
}

}  // namespace game::frontend
