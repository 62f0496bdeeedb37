#pragma once
// A townsperson: appears at a random spawn point, wanders from one random target point to the
// next with pauses between, stops and turns to the hero when spoken to, and at night walks to a
// house door and is switched off until the morning.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/kestrelway/town/hero_lookup.h"
#include "game/kestrelway/town/town_hooks.h"

#include <string>
#include <vector>

namespace engine {
class Animator;
class NavAgent;
}  // namespace engine

namespace Kestrelway {

// Seconds a townsperson stands facing the hero after being spoken to.
inline constexpr float kTalkPause = 4.0f;
// How much farther than the agent's stopping distance still counts as arrived.
inline constexpr float kArrivalSlack = 0.3f;

class CivilianController : public engine::Component {
public:
    engine::Ref<engine::NavAgent> agent;
    std::string Name;
    engine::Ref<engine::Animator> animator;
    bool hasPath = false;
    engine::Ref<engine::SceneObject> target;
    float lastCheckTime = 0;
    std::vector<std::string> Conversations;
    float LastTimeSpeking = 0;
    bool isGoingHome = false;
    TownHooksRef hooks;

    void onEnable() override;
    void start() override;
    void update() override;
    void onTriggerExit(engine::Collider& other) override;

    void SpeakwithHero();
    void GoSomewhere();
    void GoToHome(engine::SceneObject* homeDoor);
    void SetTargetAndWalkToHome(engine::SceneObject* home);
    void OutFromHome();
    engine::Routine SetTargetAndWalk();

    // The walk routine, started as enabling, arriving and the hero leaving start it.
    void StartWalking();
    bool IsTalking() const;

    static void registerOperations(engine::OperationTableBuilder<CivilianController>& ops);

private:
    float now() const;
    void walkTo(engine::SceneObject& point, float minSpeed, float maxSpeed);
    void warnNoPoints(const char* what);

    HeroLookup hero_;
    bool warnedNoPoints_ = false;
};

}  // namespace Kestrelway
