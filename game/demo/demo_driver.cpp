/*
 * Plays the game through the input service, in a fixed order each update. A throttled pass over
 * the scene fills lists of buttons, quest items, pickups and enemies, and the later steps recheck
 * those entries before using them. Driving and aiming only store their decisions in steer_,
 * throttle_ and firing_; applyControls then hands them to the input service. Button timing uses
 * unscaled time, while path and stuck timing use the world's ordinary time.
 */
#include "game/demo/demo_driver.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/navigation_service.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/selectable.h"
#include "game/campaign/quest_item.h"
#include "game/campaign/quest_manager.h"
#include "game/ironrunner/collactable_script.h"
#include "game/ironrunner/gasoline.h"
#include "game/ironrunner/gun_controller.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Vec3;

namespace {

// Signed angle in degrees around the up axis, with height dropped so that slopes and targets above
// or below do not affect steering or aim. A positive angle leads to positive steering.
float flatAngle(Vec3 forward, Vec3 to) {
    Vec3 f{forward.x, 0, forward.z};
    Vec3 t{to.x, 0, to.z};
    return Vec3::signedAngle(f, t, Vec3::up());
}

}  // namespace

void DemoDriver::start() { engine::Log::info("Demo mode: the car drives itself"); }

// Overrides and the injected button press are held by the input service, so they are withdrawn
// here; otherwise the controls would stay held with nobody driving. The button is released only if
// this driver pressed it.
void DemoDriver::onDisable() {
    if (auto* input = world().service<engine::InputService>()) {
        input->clearAxisOverrides();
        if (mouseHeld_) input->injectMouseButton(0, false);
    }
    mouseHeld_ = false;
}

void DemoDriver::refreshSeen() {
    const double now = world().time().unscaledTime;
    const size_t count = world().objects().size();
    if (seen_) {
        if (now < nextLook_) return;
        // Objects come and go all the time in a fight (shots, blasts), so the count alone can
        // stay level while a popup appears; a full look now and then catches that too.
        if (count == seenObjectCount_ && now < nextFullLook_) {
            nextLook_ = now + rescanPeriod;
            return;
        }
    }
    seen_ = true;
    seenObjectCount_ = count;
    nextLook_ = now + rescanPeriod;
    // With the default period of 0.25 s, a changed object count is noticed within about 0.25 s,
    // and an unchanged one still gets a full pass after 2 s.
    nextFullLook_ = now + 8 * rescanPeriod;
    buttons_.clear();
    questItems_.clear();
    pickups_.clear();
    enemies_.clear();
    car_.reset();
    for (engine::SceneObject* o : world().objects()) {
        if (o->isDestroyed()) continue;
        // Inactive enemies, buttons and items are listed too and filtered at use, so one that is
        // switched on later counts without waiting for another pass.
        if (o->compareTag("Enemy")) enemies_.emplace_back(o);
        if (!car_ && o->compareTag("Car") && o->activeInHierarchy()) car_ = o->ref();
        for (auto* b : o->getComponents<engine::Button>()) {
            if (std::find(buttonsToPress.begin(), buttonsToPress.end(), o->name) != buttonsToPress.end())
                buttons_.emplace_back(b);
        }
        for (auto* q : o->getComponents<Campaign::QuestItem>()) questItems_.emplace_back(q);
        for (auto* p : o->getComponents<Ironrunner::CollactableScript>()) pickups_.emplace_back(p);
    }
}

engine::SceneObject* DemoDriver::findCar() {
    engine::SceneObject* car = car_.get();
    if (car && car->activeInHierarchy() && car->compareTag("Car")) return car;
    // Gone or switched off: look again at once, as the old full scan would have.
    car = world().findWithTag("Car");
    car_ = car ? car->ref() : engine::Ref<engine::SceneObject>();
    return car;
}

namespace {

// A reference whose object has gone yields null, so this one test covers gone, disabled and
// switched-off components.
template <class T>
bool live(const T* c) {
    return c && c->enabled() && c->object().activeInHierarchy();
}

}  // namespace

// Picks where to drive: a wanted pickup within detourRange if supplies are low, otherwise the
// nearest live quest item, or null when there is neither. A missing gun or tank counts as not low.
engine::SceneObject* DemoDriver::findTarget(Vec3 from) const {
    // Running low, a player fetches what is near before going on: rounds, then fuel.
    const Ironrunner::GunController* gun = Ironrunner::GunController::Instance.get();
    const Ironrunner::Gasoline* tank = Ironrunner::Gasoline::Instance.get();
    const bool lowOnRounds = gun && gun->Ammo_Machinegun < lowRounds;
    const bool lowOnFuel = tank && tank->CurrentFuel < lowFuel;
    if (lowOnRounds || lowOnFuel) {
        engine::SceneObject* pickup = nullptr;
        // Starting at the detour limit rejects anything at 90 m or beyond. When rounds and fuel
        // are both low, the nearer pickup wins, whichever kind it is.
        float nearest = detourRange;
        for (const auto& seen : pickups_) {
            const Ironrunner::CollactableScript* p = seen.get();
            if (!live(p)) continue;
            const bool wanted = (lowOnRounds && p->collactableType == Ironrunner::CollactableType::AmmoMachinegun) ||
                                (lowOnFuel && p->collactableType == Ironrunner::CollactableType::Gasoline);
            const float d = Vec3::distance(p->object().position(), from);
            if (wanted && d < nearest) {
                nearest = d;
                pickup = &p->object();
            }
        }
        if (pickup) return pickup;
    }
    engine::SceneObject* best = nullptr;
    float bestDistance = 1e30f;
    for (const auto& seen : questItems_) {
        const Campaign::QuestItem* item = seen.get();
        if (!live(item)) continue;
        float d = Vec3::distance(item->object().position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            best = &item->object();
        }
    }
    return best;
}

void DemoDriver::pressButtons() {
    // Prefer buttons by the order of the list; press only after they have been shown a while,
    // as a player would read the popup first.
    engine::Button* chosen = nullptr;
    // One past the last valid rank, so any listed button beats it and a lower index beats a higher
    // one.
    size_t rank = buttonsToPress.size();
    for (const auto& seen : buttons_) {
        engine::Button* button = seen.get();
        if (!live(button) || !button->interactable()) continue;
        auto it = std::find(buttonsToPress.begin(), buttonsToPress.end(), button->object().name);
        if (it == buttonsToPress.end()) continue;
        size_t r = static_cast<size_t>(it - buttonsToPress.begin());
        if (r < rank) {
            rank = r;
            chosen = button;
        }
    }
    double now = world().time().unscaledTime;
    if (!chosen) {
        pendingButton_.reset();
        return;
    }
    // A change of choice restarts the wait, so a button must stay the top choice for the whole of
    // pressDelay.
    if (pendingButton_.get() != chosen) {
        pendingButton_ = engine::Ref<engine::Component>(chosen);
        pendingSince_ = now;
        return;
    }
    if (now - pendingSince_ >= pressDelay) {
        engine::Log::info("Demo mode presses {}", chosen->object().name);
        // Cleared before pressing, so a button that stays on screen has to wait out the full delay
        // again before its next press.
        pendingButton_.reset();
        chosen->press();
    }
}

void DemoDriver::planPath(Vec3 from, Vec3 to) {
    path_.clear();
    pathIndex_ = 0;
    if (auto* nav = world().service<engine::NavigationService>(); nav && nav->hasNavigation()) {
        path_ = nav->findPath(from, to);
    }
    // Without navigation, or when no route is found, the car heads straight for the target, so
    // path_ is never left empty here.
    if (path_.empty()) path_ = {from, to};
    replanAt_ = world().time().time + 2.0;
}

Vec3 DemoDriver::aimPoint(Vec3 from) const {
    // Walk along the path from the nearest corner ahead until `lookAhead` metres are used up.
    float left = lookAhead;
    Vec3 at = from;
    for (size_t i = pathIndex_; i < path_.size(); ++i) {
        Vec3 next = path_[i];
        float d = Vec3::distance(at, next);
        // With 10 m to look ahead and a corner 4 m away, 6 m remain; on a 20 m leg after it the
        // aim point lies 0.3 of the way along. A path shorter than that yields its last point.
        if (d >= left) return at + (next - at) * (left / std::max(d, 1e-3f));
        left -= d;
        at = next;
    }
    return path_.empty() ? from : path_.back();
}

void DemoDriver::drive(engine::SceneObject& car) {
    Vec3 p = car.position();
    double now = world().time().time;
    engine::SceneObject* target = findTarget(p);
    // Replans on a new target or when the timer runs out, which also picks up a target that has
    // moved.
    if (target != target_.get() || now >= replanAt_) {
        target_ = target ? target->ref() : engine::Ref<engine::SceneObject>();
        if (target) planPath(p, target->position());
    }
    if (!target) {
        steer_ = 0;
        throttle_ = 0;
        return;
    }
    while (pathIndex_ < path_.size() && Vec3::distance(p, path_[pathIndex_]) < 4.0f) ++pathIndex_;

    float speedKmh = 0;
    if (auto* body = car.getComponent<engine::Rigidbody>()) speedKmh = body->velocity().length() * 3.6f;

    Vec3 aim = aimPoint(p);
    float angle = flatAngle(car.forward(), aim - p);
    // Stuck against something: back off with the wheels turned the other way, then try again.
    if (now < reverseUntil_) {
        // Opposite lock while reversing swings the nose towards the aim point.
        steer_ = angle > 0 ? -1.0f : 1.0f;
        throttle_ = -1.0f;
        return;
    }
    // throttle_ still holds the previous update's value, so only a car that was already pushing
    // forward counts as stuck. Right after reversing it is -1, which keeps the stuck timer from
    // starting at once.
    if (speedKmh < 3.0f && throttle_ > 0.5f) {
        if (stuckSince_ < 0) stuckSince_ = now;
        if (now - stuckSince_ > 2.0) {
            reverseUntil_ = now + 1.5;
            stuckSince_ = -1;
            // The new path is due just as the reversing ends, so it starts from where the car has
            // backed to.
            replanAt_ = now + 1.5;
        }
    } else {
        stuckSince_ = -1;
    }
    steer_ = engine::mathf::clamp(angle / 35.0f, -1.0f, 1.0f);
    float sharp = engine::mathf::clamp01(std::fabs(angle) / 60.0f);
    // At 30 degrees off, sharp is 0.5 and the wanted speed 50 km/h: full throttle below 50, a
    // light 0.2 from 50 to 65, braking above 65. The gap stops the car from switching between
    // throttle and brake.
    float wanted = engine::mathf::lerp(cruiseKmh, cornerKmh, sharp);
    if (speedKmh < wanted) {
        throttle_ = 1.0f;
    } else if (speedKmh > wanted + 15.0f) {
        throttle_ = -0.6f;  // brake: above 5 km/h pulling back brakes rather than reversing
    } else {
        throttle_ = 0.2f;
    }
    lastPosition_ = p;
}

// Decides only whether to fire; one enemy inside both range and cone is enough. Range counts
// height, the cone does not.
void DemoDriver::aimGuns(engine::SceneObject& car) {
    firing_ = false;
    Vec3 p = car.position();
    for (const auto& seen : enemies_) {
        const engine::SceneObject* enemy = seen.get();
        if (!enemy || !enemy->activeInHierarchy() || !enemy->compareTag("Enemy")) continue;
        Vec3 to = enemy->position() - p;
        if (to.length() > fireRange) continue;
        if (std::fabs(flatAngle(car.forward(), to)) <= fireCone) {
            firing_ = true;
            break;
        }
    }
}

void DemoDriver::applyControls() {
    auto* input = world().service<engine::InputService>();
    if (!input) return;
    input->setAxisOverride("Horizontal", steer_);
    input->setAxisOverride("Vertical", throttle_);
    // The mouse button is injected only when its state changes, whereas the axes are set on every
    // update.
    if (firing_ != mouseHeld_) {
        input->injectMouseButton(0, firing_);
        mouseHeld_ = firing_;
    }
}

void DemoDriver::update() {
    refreshSeen();
    pressButtons();
    if (auto* car = findCar()) {
        drive(*car);
        aimGuns(*car);
    } else {
        // Zeroed rather than left alone, so applyControls releases whatever the last car was being
        // told to do.
        steer_ = throttle_ = 0;
        firing_ = false;
    }
    applyControls();
}

}  // namespace game
