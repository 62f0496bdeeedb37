#pragma once
// Attract mode and end-to-end runs: drives the campaign car itself, along navigation paths, to
// each live quest item in turn, shoots at enemies in its way and presses the screens' buttons.
// It plays through the same controls a player uses (axes, mouse buttons, button presses).

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <string>
#include <vector>

namespace engine {
class Button;
}
namespace Campaign {
class QuestItem;
}
namespace Ironrunner {
class CollactableScript;
}

namespace game {

class DemoDriver : public engine::Component {
public:
    static constexpr int kExecutionOrder = -50;  // before the car reads its input

    // Buttons the demo presses when they are on screen, by object name, in this order of
    // preference (a start button before anything else, next level before replaying the last).
    // The advertisement's close button comes first: nothing else can be pressed under it. The menu's
    // play button leads in; a restart after a game over comes last, as a player tries again.
    std::vector<std::string> buttonsToPress = {"Close",      "ButtonStart", "Button_Start",    "StartButton",
                                               "Button_Next", "NextButton", "Next",            "Button_Continue",
                                               "RestartButton", "Button_Play", "Restart"};
    float pressDelay = 1.0f;   // seconds a button must have been on screen before it is pressed
    float lookAhead = 10.0f;   // metres along the path to aim at
    float cruiseKmh = 70.0f;   // speed on straights
    float cornerKmh = 30.0f;   // speed through sharp turns
    float fireRange = 45.0f;   // metres
    float fireCone = 12.0f;    // degrees either side of the car's heading
    int lowRounds = 40;        // fewer rounds than this: fetch an ammunition box nearby first
    float lowFuel = 15;        // less fuel than this: fetch a can nearby first
    float detourRange = 90;    // metres the demo goes out of its way for a pickup

    void start() override;
    void update() override;
    void onDisable() override;

    // What the demo does this frame, for tests and the log.
    float steering() const { return steer_; }
    float throttle() const { return throttle_; }
    bool firing() const { return firing_; }
    const std::vector<engine::Vec3>& path() const { return path_; }

    // Seconds between looks over the whole scene for buttons, quest items, pickups and enemies
    // that came or went; in between only what was found is checked.
    float rescanPeriod = 0.25f;

private:
    // What the demo looks at, found by one pass over the scene now and then rather than by
    // several full scans every frame (they were most of a campaign frame's cost).
    void refreshSeen();
    engine::SceneObject* findCar();
    engine::SceneObject* findTarget(engine::Vec3 from) const;
    void pressButtons();
    void planPath(engine::Vec3 from, engine::Vec3 to);
    engine::Vec3 aimPoint(engine::Vec3 from) const;
    void drive(engine::SceneObject& car);
    void aimGuns(engine::SceneObject& car);
    void applyControls();

    std::vector<engine::Ref<engine::Button>> buttons_;
    std::vector<engine::Ref<Campaign::QuestItem>> questItems_;
    std::vector<engine::Ref<Ironrunner::CollactableScript>> pickups_;
    std::vector<engine::Ref<engine::SceneObject>> enemies_;
    engine::Ref<engine::SceneObject> car_;
    bool seen_ = false;
    size_t seenObjectCount_ = 0;
    double nextLook_ = 0;
    double nextFullLook_ = 0;
    engine::Ref<engine::SceneObject> target_;
    engine::Ref<engine::Component> pendingButton_;
    double pendingSince_ = 0;
    std::vector<engine::Vec3> path_;
    size_t pathIndex_ = 0;
    double replanAt_ = 0;
    double stuckSince_ = -1;
    double reverseUntil_ = -1;
    engine::Vec3 lastPosition_{};
    float steer_ = 0, throttle_ = 0;
    bool firing_ = false;
    bool mouseHeld_ = false;
};

}  // namespace game
