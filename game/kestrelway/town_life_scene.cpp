#include "game/kestrelway/town_life_scene.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/household.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/screen/town_screen.h"
#include "game/kestrelway/town/living_town.h"
#include "game/kestrelway/town/minimap.h"

namespace Kestrelway {

namespace {

// The map corner's camera draws only while the corner is on screen (it goes with the heads-up
// display behind every panel), or into the large map panel.
class TownCanvasFollowsHud : public engine::Component {
public:
    static constexpr int kExecutionOrder = 950;  // after the screen has opened or closed panels
    engine::Ref<engine::SceneObject> hud;
    engine::Ref<engine::Camera> mapCamera;
    bool largeMap = false;

    void lateUpdate() override {
        engine::SceneObject* h = hud.get();
        const bool shown = (h && h->activeInHierarchy()) || largeMap;
        if (engine::Camera* cam = mapCamera.get(); cam && cam->enabled() != shown) cam->setEnabled(shown);
    }
};

TownHooks HeroAndScreenHooks() {
    TownHooks hooks;
    hooks.clearHeroInteractable = [] {
        if (HeroPlayerScript* h = HeroPlayerScript::Instance.get()) h->InteractableObject = {};
    };
    hooks.heroInteractable = []() -> engine::SceneObject* {
        HeroPlayerScript* h = HeroPlayerScript::Instance.get();
        return h ? h->InteractableObject.get() : nullptr;
    };
    hooks.heroCarriesBox = [] {
        HeroPlayerScript* h = HeroPlayerScript::Instance.get();
        return h && h->isHoldingBox;
    };
    hooks.showSellerShop = [] {
        if (GameCanvas* c = GameCanvas::Instance.get()) c->Show_Panel_SellerShop();
    };
    hooks.sellerShopIsOpen = [] {
        AdvancedGameManager* m = AdvancedGameManager::Instance.get();
        return m && m->CurrentMode == Mode::InSellerList;
    };
    hooks.hideSellerShop = [] {
        if (GameCanvas* c = GameCanvas::Instance.get()) c->Hide_Panel_SellerShop();
    };
    hooks.interactKeyReleased = [] {
        HeroPlayerScript* h = HeroPlayerScript::Instance.get();
        return h && h->InteractReleasedThisFrame();
    };
    return hooks;
}

// The town's clock, map corner and speech bubble join the heads-up display (drawn over the
// look pad, so the map's zoom buttons take touches, and hidden with it behind every panel), and
// find places clear of it, in canvas units of the shared 1920x1080 reference. Landscape: the clock
// top centre, the map left of the round buttons, the bubble along the bottom between the stick and
// the buttons (or left of the key help). Portrait: the clock under the status card, the map under
// the wallet, the bubble above the thumbs' controls. A phone turned over gets the other layout.
class TownScreenLayout : public engine::Component {
public:
    engine::Ref<engine::SceneObject> clock, map, bubble, speaker, speech;
    bool phone = false;

    void lateUpdate() override {
        const engine::Display& d = world().display();
        const bool portrait = d.height > d.width;
        if (placed_ && portrait == portrait_) return;
        placed_ = true;
        portrait_ = portrait;
        place(clock.get(), portrait ? engine::Vec2{0, 1} : engine::Vec2{0.5f, 1},
              portrait ? engine::Vec2{24, -304} : engine::Vec2{0, -16});
        place(map.get(), {1, 1}, portrait ? engine::Vec2{-24, -324} : engine::Vec2{-366, -24});
        // Narrower on a desktop, so it stays left of the key help in the bottom-right corner.
        // A little lower on a phone held sideways, under the hints over the crosshair.
        const float width = portrait ? 900 : phone ? 940 : 860;
        const float height = portrait || !phone ? 196 : 180;
        size(bubble.get(), {width, height});
        size(speaker.get(), {width - 60, 44});
        size(speech.get(), {width - 60, height - 76});
        place(bubble.get(), {0.5f, 0},
              portrait ? engine::Vec2{0, 372} : phone ? engine::Vec2{0, 12} : engine::Vec2{-60, 24});
    }

private:
    static void place(engine::SceneObject* o, engine::Vec2 anchor, engine::Vec2 at) {
        if (auto* r = o ? o->getComponent<engine::UiElement>() : nullptr) engine::ui::place(*r, anchor, at);
    }
    static void size(engine::SceneObject* o, engine::Vec2 s) {
        if (auto* r = o ? o->getComponent<engine::UiElement>() : nullptr) r->setSizeDelta(s);
    }
    bool placed_ = false;
    bool portrait_ = false;
};

void ArrangeTownScreen(const TownCanvas& town, const TownScreen& screen, ControllerType controls) {
    engine::SceneObject* hud = screen.gameUI ? screen.gameUI->findChild("Safe") : nullptr;
    if (!hud || !town.timetext) return;
    auto& layout = hud->addComponent<TownScreenLayout>();
    layout.phone = controls == ControllerType::Mobile;
    auto adopt = [&](engine::SceneObject* o) -> engine::Ref<engine::SceneObject> {
        if (!o) return {};
        o->setParent(hud, false);
        return o->ref();
    };
    layout.clock = adopt(town.timetext->object().parent());
    layout.map = adopt(town.mapCorner);
    layout.bubble = adopt(town.speechPanel);
    if (town.speaker) layout.speaker = town.speaker->object().ref();
    if (town.speechText) layout.speech = town.speechText->object().ref();
    layout.lateUpdate();
}

// The large map panel shows the town's map camera in its free space below the title bar.
void UseTownMapInPanel(const TownScreen& screen, const LivingTown& town, TownCanvasFollowsHud& follow) {
    GameCanvas* canvas = screen.gameCanvas;
    if (!canvas || !town.minimap || !screen.mapPanel) return;
    // The whole screen, the title bar over it, as the panel's own camera had it.
    auto& frame = engine::ui::createElement(*screen.mapPanel, "MapFrame", {100, 100});
    frame.stretchToParent();
    if (screen.mapCamera) screen.mapCamera->world().destroy(*screen.mapCamera);
    canvas->MapPanelCamera = {};
    engine::Ref<Minimap> map(*town.minimap);
    engine::Ref<engine::UiElement> large(frame);
    engine::Ref<TownCanvasFollowsHud> follows(follow);
    canvas->MapShown = [map, large, follows](bool on) {
        if (TownCanvasFollowsHud* f = follows.get()) f->largeMap = on;
        if (Minimap* m = map.get()) m->ShowIn(on ? large.get() : nullptr);
    };
}

}  // namespace

void BuildTownLifeScene(engine::World& world) {
    world.time().timeScale = 1;
    const ControllerType controls = AdvancedGameManager::ControllerTypeFor(world);

    BuildHeroHouse(world);

    HeroOptions hero;
    hero.position = {-2.0f, 0.02f, 9.0f};
    hero.headingDegrees = 180;  // looking up the path at the front door
    hero.phoneLook = controls == ControllerType::Mobile;
    HeroRig rig = BuildHero(world, hero);

    TownScreen screen = BuildTownScreen(world, rig, controls);
    BuildHousehold(world, screen, HeroHouseLayout());

    LivingTownOptions townOptions;
    townOptions.hooks = HeroAndScreenHooks();
    townOptions.pointerCamera = rig.mainCamera;
    townOptions.pointAtShop = false;  // the task list sets the arrow's target
    LivingTown town = BuildLivingTown(world, townOptions);
    if (town.mapCamera) town.mapCamera->cullingMask &= ~(1u << unsigned(world.layers().define(kRoofLayer)));

    auto& follow = world.createObject("Town Screen Follows HUD").addComponent<TownCanvasFollowsHud>();
    follow.hud = screen.gameUI ? screen.gameUI->ref() : engine::Ref<engine::SceneObject>{};
    if (town.mapCamera) follow.mapCamera = engine::Ref<engine::Camera>(*town.mapCamera);
    ArrangeTownScreen(town.canvas, screen, controls);
    UseTownMapInPanel(screen, town, follow);

    // After the hero, whose health the manager reads when it is created.
    engine::SceneObject& managers = world.createObject("Game Manager");
    auto& manager = managers.addComponent<AdvancedGameManager>();
    manager.controllerType = controls;
    manager.HungrinessActive = true;
    manager.ThirstActive = true;
    manager.CameraMain = rig.mainCamera ? rig.mainCamera->ref() : engine::Ref<engine::SceneObject>{};
}

}  // namespace Kestrelway
