// The campaign's screen with the quest under way, on a phone held upright, the same phone on its
// side and a desktop window: no two widgets share a pixel, the drawn stick lies inside the area
// that takes its touches, and every piece is on the screen.

#include "engine/ui/selectable.h"
#include "engine/ui/ui_element.h"
#include "game/common/services.h"
#include "game/ironrunner/simple_joystick.h"
#include "game/campaign_levels/campaign_scene.h"
#include "town_fixture.h"

#include <string>
#include <vector>

namespace towntest {
namespace {

// Loads the campaign scene at each parameterised display size and control scheme, presses the
// start button and measures the result as axis-aligned boxes. boxOf turns a UI object into a Box,
// and the test gathers the boxes of the active widgets, then compares each with the screen and
// with the others. Both Box checks forgive half a pixel of rounding: a box ending at x 100 does
// not overlap one starting at 99.6, but does overlap one starting at 99.4. The log history
// outlives a world, so it is cleared first and its errors are counted last.
struct Box {
    std::string name;
    float x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 - 0.5f && o.x0 < x1 - 0.5f && y0 < o.y1 - 0.5f && o.y0 < y1 - 0.5f; }
    bool inside(const Box& o) const { return x0 >= o.x0 - 0.5f && y0 >= o.y0 - 0.5f && x1 <= o.x1 + 0.5f && y1 <= o.y1 + 0.5f; }
};

// Starts from the first corner and widens to the lowest and highest x and y of all four, so
// neither corner order nor rotation matters. The object must carry a UiElement, because the
// pointer is used unchecked.
Box boxOf(engine::SceneObject& o) {
    engine::Vec2 c[4];
    o.getComponent<engine::UiElement>()->worldCorners(c);
    Box b{o.name, c[0].x, c[0].y, c[0].x, c[0].y};
    for (const auto& p : c) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

struct Screen {
    int width, height;
    Ironrunner::ControllerType scheme;
};

class ScreenLayout : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreenLayout, NoWidgetOverlapsAnother) {
    const Screen screen = GetParam();
    engine::Log::clearHistory();
    engine::World world(WithQuestFiles());
    game::installServices(world, {});
    // The size is set before the scene loads, so building the scene and running its first frames
    // both happen at the size under test.
    world.display().width = screen.width;
    world.display().height = screen.height;
    world.scenes().registerScene("Campaign", [screen](engine::World& w) {
        CampaignSceneOptions options;
        options.withSound = false;
        options.controllerType = screen.scheme;
        buildCampaignScene(w, options);
    });
    ASSERT_TRUE(world.scenes().loadSceneNow("Campaign"));
    // Two seconds of frames let the scene come up before the button is looked for; the ten frames
    // after the press let its effects reach the widgets before they are measured.
    world.run(120, 1.0f / 60);
    for (auto* b : world.findComponentsOfType<engine::Button>()) {
        if (b->object().name == "StartButton") b->press();
    }
    world.run(10, 1.0f / 60);

    // What the player sees during play, by object name; missing or switched-off ones are left out.
    const char* widgets[] = {"Status",          "Wallet",        "Button_Pause",     "Button_CameraChange",
                             "Ammo",            "SpeedReadout",  "ControlsHelp",     "RadarUI",
                             "JoystickBase",    "button_Machinegun", "button_Missile", "button_HandBrake",
                             "Speedometer",     "Attitude",      "QuestListToggle", "ObjectiveGuide"};
    std::vector<Box> shown;
    for (const char* name : widgets) {
        // Walks all objects rather than stopping at the first match, so two active objects with
        // the same name are both measured and checked against each other.
        for (engine::SceneObject* o : world.objects()) {
            if (o->name == name && !o->isDestroyed() && o->activeInHierarchy()) shown.push_back(boxOf(*o));
        }
    }
    engine::SceneObject* list = world.find("QuestList");
    ASSERT_NE(list, nullptr);
    for (engine::SceneObject* panel : list->children()) {
        if (panel->activeInHierarchy() && !panel->isDestroyed()) shown.push_back(boxOf(*panel));
    }
    // Names that match nothing are skipped silently above, so this floor keeps renamed or hidden
    // widgets from emptying the list and letting the pair checks pass on nothing.
    ASSERT_GE(shown.size(), 10u);

    const Box screenBox{"screen", 0, 0, float(screen.width), float(screen.height)};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i].inside(screenBox)) << shown[i].name << " leaves the screen";
        for (size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i].overlaps(shown[j])) << shown[i].name << " overlaps " << shown[j].name;
        }
    }
    if (screen.scheme == Ironrunner::ControllerType::Mobile) {
        auto* stick = Ironrunner::SimpleJoystick::Instance.get();
        ASSERT_NE(stick, nullptr);
        const Box zone = boxOf(stick->object());
        EXPECT_TRUE(boxOf(stick->JoystickBase->object()).inside(zone)) << "the drawn stick lies outside its touch area";
    }
    EXPECT_EQ(LoggedErrors(), 0) << LoggedProblems();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLayout,
                         ::testing::Values(Screen{1080, 2340, Ironrunner::ControllerType::Mobile},
                                           Screen{2340, 1080, Ironrunner::ControllerType::Mobile},
                                           Screen{1280, 720, Ironrunner::ControllerType::KeyboardMouse},
                                           Screen{1280, 720, Ironrunner::ControllerType::Mobile}),
                         [](const auto& p) {
                             // The size alone is not a unique test name, since 1280x720 runs under
                             // both schemes; the suffix gives 1280x720_touch and
                             // 1280x720_keyboard.
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height) +
                                    (p.param.scheme == Ironrunner::ControllerType::Mobile ? "_touch" : "_keyboard");
                         });

}  // namespace
}  // namespace towntest
