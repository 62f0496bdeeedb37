// The advertising hook's start-up line, seen across scene loads as a player's log shows it.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/frontend/front_scenes.h"

#include <gtest/gtest.h>

namespace {

TEST(AdvertisingLog, ReadyIsSaidAtMostOnceHoweverManyScenesBringAHook) {
    engine::Log::clearHistory();
    engine::World world;
    for (const char* name : {"First", "Second"}) {
        world.scenes().registerScene(name, [](engine::World& w) { game::frontend::addAdvertisingHook(w); });
    }
    for (const char* name : {"First", "Second", "First", "Second"}) {
        ASSERT_TRUE(world.scenes().loadSceneNow(name));
        world.run(2, 1.0f / 60);
    }
    int said = 0;
    for (const auto& line : engine::Log::history()) said += line.text.rfind("Advertising ready", 0) == 0 ? 1 : 0;
    // Another test in this process may already have said it.
    EXPECT_LE(said, 1);
}

}  // namespace
