// The whole campaign in demo mode, as `kestrelrun --headless --demo` plays it: from the main menu
// into level 1, through every level to the end of the last one, closing the advertisements and
// pressing the popups' buttons as a player would, and restarting after the car is lost.

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"
#include "game/common/launch_options.h"
#include "game/common/services.h"
#include "game/ironrunner/car_controller.h"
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

class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::clearHistory();
        engine::Random::seed(3);
        engine::WorldOptions options;
        options.assetsDir = KR_ASSETS_DIR;
        world = std::make_unique<engine::World>(options);
        game::installServices(*world, {});
        game::registerScenes(*world);
    }
    void TearDown() override { world.reset(); }

    // Plays in one-second slices until `line` is logged or `limit` seconds of frames have run.
    double playUntil(const std::string& line, double limit) {
        double seconds = 0;
        while (seconds < limit && !engine::Log::contains(line)) {
            world->run(60, 1.0f / 60);
            seconds += 1;
        }
        return seconds;
    }

    // The same, until `line` has been logged `times` times.
    double playUntilCount(const std::string& line, int times, double limit) {
        double seconds = 0;
        while (seconds < limit && engine::Log::count(line) < times) {
            world->run(60, 1.0f / 60);
            seconds += 1;
        }
        return seconds;
    }

    DemoOn demo;
    std::unique_ptr<engine::World> world;
};

const char* const kQuests[] = {"Morning Patrol", "Market Square Siege", "Dam Road Breakout"};

TEST_F(DemoRun, FromTheMenuThroughAllThreeLevels) {
    ASSERT_TRUE(world->scenes().loadSceneNow("MainMenu"));
    const double into = playUntil(std::string("Квест начат: ") + kQuests[0], 60);
    ASSERT_TRUE(engine::Log::contains(std::string("Квест начат: ") + kQuests[0]))
        << "the demo pressed its way from the menu into the campaign";
    const double seconds = playUntil(std::string("Квест завершён: ") + kQuests[2], 900);
    SCOPED_TRACE("level 1 began after " + std::to_string(int(into)) + " s; the last quest ended after " +
                 std::to_string(int(seconds)) + " s more");
    int gold = 0;
    for (const char* title : kQuests) {
        EXPECT_EQ(engine::Log::count(std::string("Квест завершён: ") + title), 1) << title;
        gold += rewardGold(title);
    }
    EXPECT_EQ(world->settings().getInt("Money"), gold);
    EXPECT_EQ(world->settings().getInt("Level"), 2);
    EXPECT_FALSE(engine::Log::contains("", engine::LogLevel::Error));
}

TEST_F(DemoRun, AfterTheCarIsLostTheDemoRestartsTheLevel) {
    ASSERT_TRUE(world->scenes().loadSceneNow("Campaign"));
    playUntil(std::string("Квест начат: ") + kQuests[0], 30);
    ASSERT_EQ(engine::Log::count(std::string("Квест начат: ") + kQuests[0]), 1);
    Ironrunner::CarController* car = Ironrunner::CarController::Instance.get();
    ASSERT_NE(car, nullptr);
    car->GetDamage(car->Health);
    ASSERT_TRUE(engine::Log::contains("Exploded!"));
    // Game over after 2 s, the restart pressed once the demo has read it, the advertisement
    // closed, and the level's offer accepted again.
    playUntilCount("Demo mode presses Restart", 1, 10);
    EXPECT_EQ(engine::Log::count("Demo mode presses Restart"), 1);
    playUntilCount(std::string("Квест начат: ") + kQuests[0], 2, 40);
    EXPECT_EQ(engine::Log::count(std::string("Квест начат: ") + kQuests[0]), 2);
    EXPECT_EQ(engine::Log::count("Loading scene Campaign"), 2);
    EXPECT_EQ(world->time().timeScale, 1);
}

}  // namespace
