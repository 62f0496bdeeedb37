// The living town headless: twenty townspeople walking the navigation mesh, the clock with its
// sky and lamps, rain falling, the fountain, and a townsperson talking in the speech bubble.
// Measures one whole frame of everything but GPU drawing.

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/navigation_service.h"
#include "engine/render/effects.h"
#include "game/common/services.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/living_town.h"
#include "game/kestrelway/town/weather_manager.h"

namespace {

struct Town {
    engine::World world;
    Kestrelway::LivingTown town;
    engine::SceneObject* hero = nullptr;

    Town() {
        engine::Log::setEcho(false);
        engine::Random::seed(5);
        game::installServices(world, {});
        Kestrelway::LivingTownOptions options;
        options.townspeople = 20;
        town = Kestrelway::BuildLivingTown(world, options);
        hero = &world.createObject("Hero");
        hero->setTag("Player");
        hero->setPosition({0, 0.12f, 24});
        world.flushCreated();
        world.service<engine::NavigationService>()->build(world);
        // Rain for the whole run.
        town.weather->weatherChangeInterval = 1e6f;
        world.run(2, 1.0f / 60);
        town.weather->rainParticleSystem->play();
        world.run(600, 1.0f / 60);  // everyone out and walking
    }
};

void BM_LivingTownFrame(benchmark::State& state) {
    Town t;
    int frame = 0;
    for (auto _ : state) {
        // Someone near the hero speaks every few seconds, so the bubble types and checks distance.
        if (frame++ % 300 == 0) t.town.townsfolk[size_t(frame / 300) % t.town.townsfolk.size()]->SpeakwithHero();
        t.world.step(1.0f / 60);
    }
    int walking = 0;
    for (auto* c : t.town.townsfolk) walking += c->object().activeSelf() ? 1 : 0;
    state.counters["townspeople_out"] = walking;
    state.counters["rain_particles"] = t.town.weather->rainParticleSystem->particleCount();
}
BENCHMARK(BM_LivingTownFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
