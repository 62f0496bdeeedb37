// The whole campaign as kestrelrun --scene Campaign --demo plays it: the game's own scene list,
// every service, the full cast of enemies and the screens. The demo accepts level 1's quest,
// drives to each objective, fights on the way and presses the completion popup's next button.

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/scenes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace {

struct DemoOn {
    DemoOn() { game::launchOptions() = {true, game::ControlsChoice::Auto}; }
    ~DemoOn() { game::launchOptions() = {}; }
};

int rewardGold(const std::string& title) {
    std::ifstream in(std::string(KR_ASSETS_DIR) + "/Quests/" + title + ".json");
    return nlohmann::json::parse(in).at("reward").at("gold").get<int>();
}

TEST(CampaignDemo, LevelOneIsCompletedPaidAndLeadsIntoLevelTwoWithinFiveMinutes) {
    DemoOn demo;
    engine::Log::clearHistory();
    engine::WorldOptions options;
    options.assetsDir = KR_ASSETS_DIR;
    engine::World world(options);
    game::installServices(world, {});
    game::registerScenes(world);
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));

    const std::string title = "Morning Patrol";
    const std::string next = "Market Square Siege";
    double seconds = 0;
    while (seconds < 300 && !engine::Log::contains("Квест начат: " + next)) {
        world.run(60, 1.0f / 60);
        seconds += 1;
    }
    SCOPED_TRACE("after " + std::to_string(int(seconds)) + " s of game time");

    EXPECT_EQ(engine::Log::count("Квест начат: " + title), 1);
    EXPECT_EQ(engine::Log::count("Цель выполнена: Roll out of the workshop and through the garage gate"), 1);
    EXPECT_EQ(engine::Log::count("Цель выполнена: Reach the practice range below the water tower"), 1);
    EXPECT_EQ(engine::Log::count("Квест завершён: " + title), 1);
    EXPECT_EQ(engine::Log::count("Квест начат: " + next), 1) << "the next button reloaded into level 2";
    EXPECT_EQ(world.settings().getInt("Money"), rewardGold(title));
    EXPECT_EQ(world.settings().getInt("Level"), 1);
    EXPECT_EQ(world.scenes().activeScene().name, "Campaign");
    EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error));
}

}  // namespace
