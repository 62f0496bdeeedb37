#include "game/ironrunner/bat.h"

#include "engine/audio/audio.h"
#include "engine/physics/collider.h"
#include "game/ironrunner/car_controller.h"

namespace Campaign {

void Bat::onTriggerEnter(engine::Collider& other) {
    Ironrunner::CarController* car = other.object().getComponent<Ironrunner::CarController>();
    if (!car) return;
    car->GetDamage(damage);
    if (engine::AudioSource* a = audio.get()) a->play();
}

}  // namespace Campaign
