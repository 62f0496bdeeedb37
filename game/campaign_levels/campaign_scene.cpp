/*
 * Assembles the playable campaign out of the town layout and the concrete builders for enemies,
 * pickups, car and screens. CampaignBuilders wraps those builders in callbacks, and
 * buildCampaignScene hands them to BuildTown, then adds the advertising hook and the demo driver
 * as the options ask. The car and vehicle screen callbacks share one PlayerCar record, which the
 * first fills and the second reads. The registered scene turns the launch options into scene
 * options each time its builder runs.
 */
#include "game/campaign_levels/campaign_scene.h"

#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/demo/demo_driver.h"
#include "game/ironrunner/character_ai.h"
#include "game/frontend/ad_manager.h"
#include "game/frontend/front_scenes.h"
#include "game/ironrunner/car_builder.h"
#include "game/ironrunner/fire_target.h"
#include "game/ironrunner/combat_builders.h"
#include "game/ironrunner/game_canvas.h"
#include "game/ironrunner/objective_guide.h"
#include "game/campaign/quest_item.h"
#include "game/ironrunner/radar_system.h"
#include "game/ironrunner/vehicle_screen.h"
#include "game/ironrunner/world_builders.h"
#include "game/campaign_levels/quest_screens_for.h"
#include "game/campaign_levels/town_geometry.h"
#include "game/campaign_levels/town_scene.h"

#include <memory>
#include <string>

namespace game::campaign_levels {

namespace {

// The live quest item nearest the car, for the vehicle screen's guide arrow.
engine::SceneObject* nearestQuestItem(engine::World& world, const engine::Vec3& from) {
    // Compares straight-line distances and returns null when no item is found. On a tie the item
    // found first stays, since only a strictly smaller distance replaces it.
    engine::SceneObject* nearest = nullptr;
    float best = 1e30f;
    for (Campaign::QuestItem* item : world.findComponentsOfType<Campaign::QuestItem>()) {
        const float d = engine::Vec3::distance(item->object().position(), from);
        if (d < best) {
            best = d;
            nearest = &item->object();
        }
    }
    return nearest;
}

}  // namespace

// The callbacks can outlive the options passed in, so the values they need are copied into locals
// and captured by value. Without a screen, vehicleScreen and questScreens are left unset.
TownBuilders CampaignBuilders(const CampaignSceneOptions& options) {
    TownBuilders b;
    b.melee = [](engine::World& w, Vec3 p, float yaw, const Ironrunner::MeleeEnemyOptions& o) -> engine::SceneObject& {
        return Ironrunner::BuildMeleeEnemy(w, p, yaw, o);
    };
    b.shooter = [](engine::World& w, Vec3 p, float yaw,
                   const Ironrunner::ShooterEnemyOptions& o) -> engine::SceneObject& {
        engine::SceneObject& enemy = Ironrunner::BuildShooterEnemy(w, p, yaw, o);
        // Soldiers on foot must fall to the player's guns like the trucks do, blasts included.
        if (o.onFoot) {
            // An enemy built without a CharacterAI gets no FireTarget and is returned as it is.
            if (auto* ai = enemy.getComponent<Campaign::CharacterAI>()) {
                // The callback holds a Ref rather than a bare pointer, so damage that arrives
                // after the soldier's component has gone is dropped.
                engine::Ref<Campaign::CharacterAI> soldier(ai);
                enemy.addComponent<Ironrunner::FireTarget>().onDamage = [soldier](int damage) {
                    if (Campaign::CharacterAI* s = soldier.get()) s->GetDamage(damage);
                };
            }
        }
        return enemy;
    };
    b.pickup = [](engine::World& w, Vec3 p, Ironrunner::CollactableType type, float amount) -> engine::SceneObject& {
        return Ironrunner::BuildPickup(w, p, type, amount);
    };
    b.breakable = [](engine::World& w, Ironrunner::BreakableKind kind, Vec3 p, float yaw,
                     Vec3 size) -> engine::SceneObject& { return Ironrunner::BuildBreakable(w, kind, p, yaw, size); };
    b.radar = [](engine::SceneObject& o, Ironrunner::RadarTargetType type) {
        o.addComponent<Ironrunner::RadarItem>().TargetType = type;
    };
    bool withSound = options.withSound, withScreen = options.withScreen;
    // The vehicle screen wants the car's driver's-seat rig, which only the car builder knows.
    auto built = std::make_shared<Ironrunner::PlayerCar>();
    // Has to run before the vehicleScreen callback, which finds the interior camera mount in the
    // record stored here. A second call would overwrite the record with the newer car.
    b.car = [withSound, withScreen, built](engine::World& w, Vec3 p, float yaw) -> engine::SceneObject& {
        Ironrunner::CarBuildOptions carOptions;
        carOptions.withSound = withSound;
        // The interior camera is needed only by the vehicle screen, so a scene without the screen
        // builds the car without it.
        carOptions.withInteriorCamera = withScreen;
        Ironrunner::PlayerCar car = Ironrunner::BuildPlayerCar(w, p, yaw, carOptions);
        Ironrunner::ArmPlayerCar(w, car, {withSound});
        *built = car;
        return *car.root;
    };
    if (options.withScreen) {
        std::optional<Ironrunner::ControllerType> controllerType = options.controllerType;
        b.vehicleScreen = [controllerType, built](engine::World& w, engine::SceneObject& car) {
            Ironrunner::VehicleScreenOptions screen;
            screen.controllerType = controllerType;
            screen.cameraBlockers = w.layers().mask(kStaticLayer);
            // The mount belongs to the car recorded by the car callback. For any other car the
            // screen is given null instead of a mount on the wrong vehicle.
            engine::SceneObject* mount = built->root == &car ? built->interiorCameraMount : nullptr;
            Ironrunner::BuildVehicleScreen(w, car, mount, screen);
            // The search comes after the screen is built, so guides created with it are included.
            // It covers the whole world, so guides that were there before are pointed at quest
            // items as well.
            for (Ironrunner::ObjectiveGuide* guide : w.findComponentsOfType<Ironrunner::ObjectiveGuide>())
                guide->nearestTarget = nearestQuestItem;
        };
        b.questScreens = [](engine::World& w) { buildQuestScreensFor(w); };
    }
    return b;
}

void buildCampaignScene(engine::World& world, const CampaignSceneOptions& options) {
    TownOptions town;
    town.withSound = options.withSound;
    BuildTown(world, CampaignTown(), CampaignBuilders(options), town);
    if (options.withScreen) {
        // The campaign can be the first scene (kestrelrun --scene Campaign), so it brings the
        // advertising hook too; the restart button shows its card when one is there.
        frontend::addAdvertisingHook(world);
        // This is a static hook that stays set beyond this call. It captures nothing and looks up
        // the AdManager each time it runs, so it does nothing when there is none.
        Ironrunner::GameCanvas::ShowInterstitial = [] {
            if (Campaign::AdManager* ads = Campaign::AdManager::Instance.get()) ads->ShowInterstitial();
        };
    }
    if (options.withDemoDriver) world.createObject("Demo Driver").addComponent<DemoDriver>();
}

void registerCampaignScene(engine::World& world) {
    world.scenes().registerScene(std::string(kCampaignSceneName), [](engine::World& w) {
        // Read when the scene is built, not when it is registered, so the options in force at
        // loading time count.
        const LaunchOptions& launch = launchOptions();
        CampaignSceneOptions options;
        options.withDemoDriver = launch.demo;
        // The demo comes first: with both the demo and touch controls chosen, the keyboard scheme
        // is used. With neither a demo nor a matching choice, the controller type stays unset.
        if (launch.demo || launch.controls == ControlsChoice::Keyboard) {
            // The demo plays through the keyboard scheme's axes.
            options.controllerType = Ironrunner::ControllerType::KeyboardMouse;
        } else if (launch.controls == ControlsChoice::Touch) {
            options.controllerType = Ironrunner::ControllerType::Mobile;
        }
        buildCampaignScene(w, options);
    });
}

}  // namespace game::campaign_levels
