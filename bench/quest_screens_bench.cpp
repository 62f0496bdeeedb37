// What the quest screens cost: rebuilding the quest list after a quest item is reached (the
// frame in which it happens), and a frame of the main menu with its street behind it.

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_service.h"
#include "game/campaign/level.h"
#include "game/campaign/quest_manager.h"
#include "game/campaign/screens/quest_screen_look.h"
#include "game/campaign/screens/quest_ui.h"
#include "game/common/services.h"
#include "game/frontend/front_scenes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::shared_ptr<const Campaign::QuestData> quest(int n, int objectives) {
    auto q = std::make_shared<Campaign::QuestData>();
    q->questTitle = "Quest " + std::to_string(n);
    q->description = "Break through the barricade, hold the square and reach the depot before dark.";
    for (int i = 0; i < objectives; ++i) {
        q->objectives.push_back({"id" + std::to_string(i), "Drive to the checkpoint number " + std::to_string(i)});
    }
    return q;
}

// A running campaign with `quests` quests of five objectives each in the list.
void BM_QuestListRefresh(benchmark::State& state) {
    engine::World world;
    world.addService<engine::InputService>();
    world.addService<engine::UiService>();
    auto& managers = world.createObject("Campaign");
    auto& manager = managers.addComponent<Campaign::QuestManager>();
    managers.addComponent<Campaign::LevelManager>();
    Campaign::QuestUI& ui = Campaign::BuildQuestScreens(world);
    world.flushCreated();
    for (int i = 0; i < state.range(0); ++i) manager.activeQuests.push_back(std::make_unique<Campaign::QuestInstance>(quest(i, 5)));
    world.step(1.0f / 60.0f);
    for (auto _ : state) {
        ui.Refresh();
        world.step(1.0f / 60.0f);  // lays the new list out, draws it, and lets the old one go
    }
}
BENCHMARK(BM_QuestListRefresh)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// For comparison: the same frame without a rebuild.
void BM_QuestListSteadyFrame(benchmark::State& state) {
    engine::World world;
    world.addService<engine::InputService>();
    world.addService<engine::UiService>();
    auto& managers = world.createObject("Campaign");
    auto& manager = managers.addComponent<Campaign::QuestManager>();
    managers.addComponent<Campaign::LevelManager>();
    Campaign::QuestUI& ui = Campaign::BuildQuestScreens(world);
    world.flushCreated();
    for (int i = 0; i < 3; ++i) manager.activeQuests.push_back(std::make_unique<Campaign::QuestInstance>(quest(i, 5)));
    ui.Refresh();
    world.step(1.0f / 60.0f);
    for (auto _ : state) world.step(1.0f / 60.0f);
}
BENCHMARK(BM_QuestListSteadyFrame)->Unit(benchmark::kMicrosecond);

// A headless frame of the main menu: the orbiting camera, the menu's layout and draw lists.
void BM_MainMenuFrame(benchmark::State& state) {
    engine::World world;
    game::installServices(world, {});
    game::frontend::registerFrontScenes(world);
    world.scenes().loadSceneNow("MainMenu");
    world.run(5);
    for (auto _ : state) world.step(1.0f / 60.0f);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
