// The household's two costs that grow with play. Rebuilding the stored placements when the scene
// starts, with 200 pieces stored across the catalogue (goal: under 20 ms for all of them), and one
// frame of placing: the aim ray, the hologram following it and its validity sample (goal: under
// 0.1 ms a frame).

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/common/services.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/economy/equipment_catalogue.h"
#include "game/kestrelway/economy/household.h"
#include "game/kestrelway/economy/inventory_manager.h"
#include "game/kestrelway/economy/object_placing.h"
#include "game/kestrelway/hero/camera_script.h"
#include "game/kestrelway/hero/hero_builder.h"
#include "game/kestrelway/hero_house.h"

#include <chrono>
#include <string>

using namespace engine;
using namespace Kestrelway;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The world is declared first and so destroyed last; the raw pointers and the rig below refer to
// objects living in it and must not outlast it.
struct House {
    World world;
    InventoryManager* inventory = nullptr;
    AdvancedGameManager* manager = nullptr;
    HeroRig rig;

    House() {
        Log::setEcho(false);
        game::installServices(world, {});
        BuildHeroHouse(world);
        HeroOptions options;
        options.position = {-0.5f, 0.34f, 2.3f};
        options.headingDegrees = 180;
        options.withSound = false;
        rig = BuildHero(world, options);
        BuildHouseholdSpaces(world, HeroHouseLayout());
        SceneObject& placed = world.createObject("Placed Equipment");
        auto& m = world.createObject("Inventory Manager").addComponent<InventoryManager>();
        // The catalogue's pieces are built as objects in this world, and the manager's list refers
        // to them, so this must come before anything is loaded or used.
        for (PhysicalEquipmentDetails* d : BuildEquipmentCatalogue(world, DefaultCatalogue())) m.Equipments.emplace_back(d);
        m.shop = placed.ref();
        m.layermask = world.layers().mask(kPlaceSurfaceLayer, kWallFaceLayer);
        m.Container_Decoration = world.createObject("Decorations").ref();
        m.Container_Poster = world.createObject("Posters").ref();
        m.EquipmentUITemplate = {"Entry", [](SceneObject& o) { o.addComponent<EquipmentScript>(); }};
        inventory = &m;
        manager = &world.createObject("Game Manager").addComponent<AdvancedGameManager>();
        // Flushing and then running three frames lets the new components get through their
        // start-up before a benchmark touches them.
        world.flushCreated();
        world.run(3, kFrame);
    }
};

// Writes the placements straight into the settings store, then repeatedly rebuilds them from it
// and tears them down again. The store is filled once, so each run reads the same keys.
void BM_RebuildStoredPlacements(benchmark::State& state) {
    House house;
    SettingsStore& store = house.world.settings();
    const auto& catalogue = DefaultCatalogue();
    // Integer division, so the total can fall short of 200: a catalogue of 12 would give 16 copies
    // each, 192 in all. The pieces counter reports what was really built.
    const int perPiece = 200 / int(catalogue.size());
    for (const CatalogueItem& item : catalogue) {
        for (int n = 0; n < perPiece; ++n) {
            // Keys are the item's name, the copy's index and a suffix, so the third Armchair has
            // its x under Armchair2_PosX. The loader depends on this spelling.
            const std::string k = item.name + std::to_string(n);
            store.setFloat(k + "_PosX", -5.0f + float(n) * 0.5f);
            store.setFloat(k + "_PosY", 0.32f);
            // The item's index comes from its address within the contiguous catalogue, giving each
            // item its own row: index 3 lands at z = -4 + 1.8 = -2.2, with its copies 0.5 apart
            // along x.
            store.setFloat(k + "_PosZ", -4.0f + float(&item - catalogue.data()) * 0.6f);
            for (const char* s : {"_RotX", "_RotZ"}) store.setFloat(k + s, 0);
            store.setFloat(k + "_RotY", float(n * 17 % 360));
            for (const char* s : {"_ScaleX", "_ScaleY", "_ScaleZ"}) store.setFloat(k + s, 1);
            store.setInt(k + "_Health", 50);
        }
        // Stores the highest index written, not the number of copies: 16 copies are numbered 0 to
        // 15 and store 15.
        store.setInt(item.name + "_Count", perPiece - 1);
    }
    double seconds = 0;
    int runs = 0;
    size_t built = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        house.inventory->LoadBuiltObjects();
        // The flush belongs to the measured work, because objects created by the load are only
        // completed there.
        house.world.flushCreated();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        built = house.inventory->CurrentEquipmentList.size();
        // Clean-up is kept off both clocks. The pieces are destroyed and the list emptied so that
        // they don't pile up from run to run; the size was read before this for the same reason.
        state.PauseTiming();
        for (auto& o : house.inventory->CurrentEquipmentList)
            if (o) house.world.destroyImmediate(*o);
        house.inventory->CurrentEquipmentList.clear();
        house.world.step(kFrame);
        state.ResumeTiming();
    }
    state.counters["rebuild_ms"] = benchmark::Counter(seconds * 1000.0 / double(runs));
    state.counters["pieces"] = double(built);
}

// Puts one armchair in the inventory, uses it to bring up the hologram, then drives the camera,
// inventory and placing script by hand instead of stepping the whole world.
void BM_HologramFrame(benchmark::State& state) {
    House house;
    house.world.settings().setInt("Armchair", 1);
    house.inventory->LoadMyInventory();
    house.inventory->Use(*house.inventory->EntryNamed("Armchair"));
    house.world.run(5, kFrame);
    ObjectPlacing* placing = house.inventory->PlacingScript();
    auto* physics = house.world.service<PhysicsService>();
    // Without a hologram there is nothing to measure, so the run is reported as an error rather
    // than as a very fast frame.
    if (!placing || !physics) {
        state.SkipWithError("no hologram");
        return;
    }
    physics->fixedStep(house.world, 0.02f);
    int frame = 0;
    double seconds = 0;
    for (auto _ : state) {
        // The view sweeps slowly across the living room floor.
        house.rig.camera->h = 160.0f + 40.0f * float((frame / 2) % 60) / 60.0f;
        // The heading above moves every second frame: frame 60 gives 160 + 40 * 30 / 60 = 180
        // degrees, and frame 120 jumps back to 160. The pitch stays fixed.
        house.rig.camera->v = 30.0f;
        house.rig.camera->lateUpdate();
        // No world step runs in this loop, so the clock has to be advanced here for the scripts to
        // see time pass.
        Time& time = house.world.time();
        time.deltaTime = kFrame;
        time.time += kFrame;
        // Only the two updates fall inside this stopwatch. The camera and physics steps still
        // count in the benchmark's own time column, so hologram_ms is the figure to hold against
        // the goal.
        const auto t0 = std::chrono::steady_clock::now();
        house.inventory->update();
        placing->update();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        physics->fixedStep(house.world, 0.02f);
        ++frame;
    }
    state.counters["hologram_ms"] = benchmark::Counter(seconds * 1000.0 / double(frame));
    // Shows 1 if the hologram still existed and was active at the end; a 0 means the timing may
    // not describe real placing.
    state.counters["active"] = house.inventory->CreatedObject && house.inventory->CreatedObject->activeSelf() ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_RebuildStoredPlacements)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HologramFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK_MAIN();
