#include "game/scenes.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/campaign_levels/campaign_scene.h"
#include "game/demo/demo_menu_hook.h"
#include "game/frontend/front_scenes.h"
#include "game/kestrelway/demo/town_demo_hook.h"
#include "game/kestrelway/kestrelway_scenes.h"

namespace game {

namespace {

// A small scene that exercises the frame: a turntable that turns on game time and reports
// its heading every second through a routine.
struct Turntable : engine::Component {
    float degreesPerSecond = 45;
    void start() override { startRoutine(report()); }
    void update() override { object().rotate({0, degreesPerSecond * world().time().deltaTime, 0}); }
    engine::Routine report() {
        for (;;) {
            co_await engine::WaitSeconds{1.0f};
            engine::Log::info("Turntable heading {:.1f}", object().eulerAngles().y);
        }
    }
};

void buildSandbox(engine::World& world) {
    auto& table = world.createObject("Turntable");
    table.addComponent<Turntable>();
}

}  // namespace

void registerScenes(engine::World& world) {
    // --demo started on the menu gets its driver there (the campaign scene brings its own).
    if (!world.service<DemoMenuHook>()) world.addService<DemoMenuHook>();
    // ... and in town life, the hero lives its day by itself.
    if (!world.service<Kestrelway::TownDemoHook>()) world.addService<Kestrelway::TownDemoHook>();
    frontend::registerFrontScenes(world);
    Kestrelway::registerScenes(world);
    campaign_levels::registerCampaignScene(world);
    world.scenes().registerScene("Sandbox", buildSandbox);
}

}  // namespace game
