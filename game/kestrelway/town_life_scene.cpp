#include "game/kestrelway/town_life_scene.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/widgets.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/equipment_aim.h"
#include "game/kestrelway/economy/household.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero/hero_player_script.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/items/house_items.h"
#include "game/kestrelway/items/house_progress.h"
#include "game/kestrelway/items/item_script.h"
#include "game/kestrelway/tasks/task_list_screen.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/seller_script.h"
#include "game/kestrelway/screen/game_canvas.h"
#include "game/kestrelway/screen/town_screen.h"
#include "game/kestrelway/town/living_town.h"
#include "game/kestrelway/town/target_pointer.h"
#include "game/kestrelway/town/minimap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    engine::Ref<engine::SceneObject> clock, map, bubble, speaker, speech, tasks;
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
        // Sideways, a little smaller, so the warning panel over the crosshair stays clear of it.
        if (engine::SceneObject* m = map.get()) {
            const float s = portrait ? 1.0f : 0.84f;
            m->setLocalScale({s, s, 1});
        }
        // The task list under the status card (and under the clock when that moved there).
        place(tasks.get(), {0, 1}, portrait ? engine::Vec2{24, -432} : engine::Vec2{24, -304});
        // Narrow enough to stay left of the key help, or of the phone's buttons, bottom right.
        // A little lower on a phone held sideways, under the hints over the crosshair.
        const float width = portrait ? 900 : 860;
        const float height = portrait || !phone ? 196 : 180;
        size(bubble.get(), {width, height});
        size(speaker.get(), {width - 60, 44});
        size(speech.get(), {width - 60, height - 76});
        place(bubble.get(), {0.5f, 0},
              portrait ? engine::Vec2{0, 372} : phone ? engine::Vec2{-40, 12} : engine::Vec2{-60, 24});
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
    if (engine::SceneObject* tasks = hud->findChild("Panel_Task")) layout.tasks = tasks->ref();
    layout.lateUpdate();
}

// The large map panel shows the town's map camera in its free space below the title bar.
void UseTownMapInPanel(const TownScreen& screen, const LivingTown& town, TownCanvasFollowsHud& follow) {
    GameCanvas* canvas = screen.gameCanvas;
    if (!canvas || !town.minimap || !screen.mapPanel) return;
    // The whole screen, the title bar over it, as the panel's own camera had it.
    auto& frame = engine::ui::createElement(*screen.mapPanel, "MapFrame", {100, 100});
    frame.stretchToParent();
    // The panel's own camera gives way; its object still comes and goes with the panel.
    if (screen.mapCamera) {
        if (auto* own = screen.mapCamera->getComponent<engine::Camera>()) screen.mapCamera->world().destroy(*own);
    }
    engine::Ref<Minimap> map(*town.minimap);
    engine::Ref<engine::UiElement> large(frame);
    engine::Ref<TownCanvasFollowsHud> follows(follow);
    canvas->MapShown = [map, large, follows](bool on) {
        if (TownCanvasFollowsHud* f = follows.get()) f->largeMap = on;
        if (Minimap* m = map.get()) m->ShowIn(on ? large.get() : nullptr);
    };
}

// The townsfolk and the seller are used like any item: talking to them.
void MakeTownsfolkTalk(const LivingTown& town) {
    for (CivilianController* person : town.townsfolk) {
        if (!person) continue;
        auto& item = person->object().addComponent<ItemScript>();
        item.itemType = ItemType::NPC;
        item.Name = person->Name;
        item.interactionType = InteractionType::Talk;
    }
    if (town.seller) {
        auto& item = town.seller->object().addComponent<ItemScript>();
        item.itemType = ItemType::Seller;
        item.Name = "Seller";
        item.interactionType = InteractionType::Talk;
    }
}

// Sets the clock on the first frame, once the clock has read the stored day.
class ClockSetter : public engine::Component {
public:
    LivingTown town;
    float seconds = 0;
    void update() override {
        SettleTownAt(town, seconds);
        setEnabled(false);
    }
};

// For captures and play-throughs from a given spot: KR_TOWNLIFE_HERO="x,z,heading[,pitch]" puts the
// hero there, KR_TOWNLIFE_HOUR="21.5" sets the clock. Unset, or unreadable, they change nothing.
void ApplyCaptureStart(const HeroRig& rig, LivingTown& town) {
    if (const char* at = std::getenv("KR_TOWNLIFE_HERO")) {
        float x = 0, z = 0, heading = 0, pitch = 0;
        const int n = std::sscanf(at, "%f,%f,%f,%f", &x, &z, &heading, &pitch);
        if (n >= 3 && rig.root && std::isfinite(x) && std::isfinite(z) && std::abs(x) < 200 && std::abs(z) < 200) {
            const bool indoors = std::abs(x) < 6.5f && z > -6.0f && z < 3.0f;
            rig.root->setPosition({x, indoors ? kHouseFloorHeight + 0.02f : 0.02f, z});
            // The look picks its heading and pitch up from its pivot when it starts.
            if (rig.look) rig.look->setEulerAngles({n >= 4 ? std::clamp(pitch, -60.0f, 60.0f) : 0.0f, heading, 0});
            if (rig.camera) {
                rig.camera->h = heading;
                rig.camera->v = n >= 4 ? std::clamp(pitch, -60.0f, 60.0f) : 0.0f;
            }
        } else {
            engine::Log::warning("KR_TOWNLIFE_HERO=\"{}\" is not x,z,heading[,pitch]; the hero starts at the gate", at);
        }
    }
    if (const char* hour = std::getenv("KR_TOWNLIFE_HOUR")) {
        char* end = nullptr;
        const float h = std::strtof(hour, &end);
        if (end != hour && std::isfinite(h) && h >= 0 && h < 24) {
            auto& set = town.root->addComponent<ClockSetter>();
            set.town = town;
            set.seconds = h * 3600.0f;
        } else {
            engine::Log::warning("KR_TOWNLIFE_HOUR=\"{}\" is not an hour of the day", hour);
        }
    }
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
    const HouseItems items = BuildHouseItems(world, screen.gameUI);
    world.createObject(kHouseProgressName).addComponent<HouseProgress>().Watch(items);
    if (engine::SceneObject* hud = screen.gameUI ? screen.gameUI->findChild("Safe") : nullptr)
        BuildTaskList(world, *hud, TownLifeTaskChain());
    if (rig.hero) {
        // The ray passes the hero's own body and what only the map or the screen shows.
        engine::LayerMask skip = (1u << unsigned(world.layers().define(kPlayerLayer))) |
                                 (1u << unsigned(world.layers().define(kMapOnlyLayer))) | (1u << 5u);
        rig.hero->LayersToCheck = engine::kAllLayers & ~skip;
    }
    // The phone's take-back and repair buttons act on the piece the hero has in view.
    equipment_aim::HeroGrable = []() -> engine::Ref<PhysicalEquipmentDetails>* {
        HeroPlayerScript* h = HeroPlayerScript::Instance.get();
        return h ? &h->GrableObject : nullptr;
    };
    BuildHousehold(world, screen, HeroHouseLayout());

    LivingTownOptions townOptions;
    townOptions.hooks = HeroAndScreenHooks();
    townOptions.pointerCamera = rig.mainCamera;
    townOptions.pointAtShop = false;  // the task list sets the arrow's target
    LivingTown town = BuildLivingTown(world, townOptions);
    if (rig.mainCamera && screen.gameCanvas) {
        if (auto* pointer = rig.mainCamera->getComponent<TargetPointer>()) {
            engine::Ref<GameCanvas> canvas(*screen.gameCanvas);
            pointer->hidden = [canvas] {
                const GameCanvas* c = canvas.get();
                return c && !c->InteractionAllowed();
            };
        }
    }
    if (town.mapCamera) town.mapCamera->cullingMask &= ~(1u << unsigned(world.layers().define(kRoofLayer)));
    MakeTownsfolkTalk(town);
    ApplyCaptureStart(rig, town);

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
