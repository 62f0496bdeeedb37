#include "game/kestrelway/town_life_scene.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero_house.h"
#include "game/kestrelway/screen/town_screen.h"

namespace Kestrelway {

namespace {

// Until the pause menu lands: Escape hands the cursor back, a click in the window takes it again.
class CursorKeeper : public engine::Component {
public:
    void start() override { capture(true); }
    void update() override {
        auto* input = world().service<engine::InputService>();
        if (!input || AdvancedGameManager::CurrentControllerType(world()) != ControllerType::PC) return;
        if (input->getKeyDown(engine::KeyCode::Escape)) capture(false);
        else if (input->getMouseButtonDown(0) && input->cursorState() != engine::CursorState::Locked) capture(true);
    }

private:
    void capture(bool on) {
        auto* input = world().service<engine::InputService>();
        if (!input) return;
        const bool pc = AdvancedGameManager::CurrentControllerType(world()) == ControllerType::PC;
        input->setCursorState(pc && on ? engine::CursorState::Locked : engine::CursorState::Confined);
    }
};

}  // namespace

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

    // The hero is registered before the manager reads it.
    engine::SceneObject& managers = world.createObject("Game Manager");
    auto& manager = managers.addComponent<AdvancedGameManager>();
    manager.controllerType = controls;
    manager.HungrinessActive = true;
    manager.ThirstActive = true;
    managers.addComponent<CursorKeeper>();

    BuildTownScreen(world, rig, controls);
}

}  // namespace Kestrelway
