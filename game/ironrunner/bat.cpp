/*
 * Deals a swing's damage to a car as its colliders enter the trigger, remembering them until
 * BeginSwing empties the list.
 */
#include "game/ironrunner/bat.h"

#include "engine/audio/audio.h"
#include "engine/physics/collider.h"
#include "game/ironrunner/car_controller.h"

namespace Campaign {

void Bat::BeginSwing() { struck_.clear(); }

void Bat::onTriggerEnter(engine::Collider& other) {
    Ironrunner::CarController* car = other.object().getComponent<Ironrunner::CarController>();
    if (!car) return;
    bool again = false, sameCar = false;
    for (const auto& c : struck_) {
        if (c.get() == &other) again = true;
        else if (c && &c->object() == &other.object()) sameCar = true;
    }
    // Stored even when the car was already struck through another collider, so entering this one
    // again does hurt.
    if (!again) struck_.emplace_back(&other);
    if (sameCar && !again) return;
    car->GetDamage(damage);
    if (engine::AudioSource* a = audio.get()) a->play();
}

}  // namespace Campaign
