#pragma once
// Attract mode and end-to-end runs of town life: plays the task chain through the player's own
// controls. It walks with the movement axes and turns with the look axes, along the house's
// rooms and the town's navigation paths, aims the crosshair at what a task asks for and uses it
// with the use key (held for the broom), picks tools with the number keys, opens the tools and
// the bag with Tab, presses the shop's and the bag's buttons, places with the mouse button,
// repairs with the repair key, eats and drinks from the bag when a bar runs low, and goes to bed
// once the sun is down. It reads what is on the screen and in the scene, as a player sees it; it
// never calls the task list or an item itself.

#include "engine/input/key_code.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Button;
}

namespace Kestrelway {

class DoorScript;
class ItemScript;

class TownDemoDriver : public engine::Component {
public:
    static constexpr int kExecutionOrder = -50;  // before the hero reads its input

    float lowBar = 40;          // fullness or hydration below this: eat or drink from the bag
    float maxTurnPerFrame = 9;  // degrees the look turns in one frame
    float pressDelay = 0.4f;    // seconds a panel is on screen before its button is pressed

    void start() override;
    void update() override;
    void onDisable() override;

    // The task the demo works on (0: none on the list), and what it is doing, for tests and the log.
    int currentTask() const { return task_; }
    const std::string& doing() const { return doing_; }

private:
    // One thing to do; run every frame until it says it is finished.
    struct Step {
        std::string what;
        std::function<bool()> run;
        double startedAt = -1;
        float timeout = 60;
    };

    int openTask() const;
    void plan(int task);
    void add(std::string what, std::function<bool()> run, float timeout = 60);

    // Building blocks of a plan.
    void walkTo(engine::Vec3 to, float radius = 0.7f);
    void useThing(std::function<engine::SceneObject*()> find, const std::string& what, float holdSeconds = 0);
    void tap(engine::KeyCode key, const std::string& what);
    void wait(float seconds);
    void waitUntil(std::function<bool()> done, const std::string& what, float timeout = 60);
    void pressButton(std::function<engine::Button*()> find, const std::string& what);
    void openBagAndEat(bool food, bool drink);
    void closeEveryPanel();

    // Controls.
    bool walking(engine::Vec3 to, float radius);
    bool aimAt(engine::Vec3 point);
    // Stands at reach from the object and aims at it; true once the crosshair is on it.
    bool standOffAndAim(engine::SceneObject& o);
    bool standOffAndAim(engine::Vec3 point);
    void lookTowards(engine::Vec3 point);
    void routeTo(engine::Vec3 from, engine::Vec3 to);
    void applyControls();

    engine::SceneObject* hero() const;
    engine::Vec3 eye() const;

    std::vector<Step> steps_;
    int task_ = -1;
    int plannedFor_ = -1;
    double replanAt_ = 0;
    std::string doing_;

    // This frame's controls.
    float forward_ = 0, strafe_ = 0, lookX_ = 0, lookY_ = 0;
    bool holdUse_ = false, heldUse_ = false;
    std::vector<engine::KeyCode> tapNow_, releaseNext_;
    bool clickNow_ = false, clickRelease_ = false;

    // Walking.
    std::vector<engine::Vec3> route_;
    std::vector<DoorScript*> routeDoors_;
    size_t routeIndex_ = 0;
    size_t routeShut_ = size_t(-1);
    bool keepDoorsOpen_ = false;  // before heading for this point, shut the kitchen door
    engine::Vec3 routeGoal_{};
    bool routed_ = false;
    engine::Vec3 lastPos_{};
    double lastMoveAt_ = 0;
    double sideStepUntil_ = 0;
    bool sideStepLeft_ = false;
    double doorTriedAt_ = -10;
    engine::Vec3 standPos_{};
    double standMovedAt_ = 0;
    double standBlockedUntil_ = 0;
    uint64_t standPushFrame_ = 0;

    double lastTapAt_ = -10;
    double lastMealAt_ = -100;
    bool eatingNow_ = false;
    double gameOverSince_ = -1;
};

}  // namespace Kestrelway
