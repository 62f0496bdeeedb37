#include "game/kestrelway/town_life_scene.h"

#include "engine/core/world.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/household.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/screen/town_screen.h"

namespace Kestrelway {

void BuildTownLifeScene(engine::World& world) {
    world.time().timeScale = 1;
    const ControllerType controls = AdvancedGameManager::ControllerTypeFor(world);

    BuildSurroundings(world);
    BuildHeroHouse(world);
    BuildFrontStreet(world);

    HeroOptions hero;
    hero.position = {-2.0f, 0.02f, 9.0f};
    hero.headingDegrees = 180;  // looking up the path at the front door
    hero.phoneLook = controls == ControllerType::Mobile;
    HeroRig rig = BuildHero(world, hero);

    TownScreen screen = BuildTownScreen(world, rig, controls);
    BuildHousehold(world, screen, HeroHouseLayout());

    // After the hero, whose health the manager reads when it is created.
    engine::SceneObject& managers = world.createObject("Game Manager");
    auto& manager = managers.addComponent<AdvancedGameManager>();
    manager.controllerType = controls;
    manager.HungrinessActive = true;
    manager.ThirstActive = true;
    manager.CameraMain = rig.mainCamera ? rig.mainCamera->ref() : engine::Ref<engine::SceneObject>{};
    (void)screen;
}

}  // namespace Kestrelway
