#pragma once
// The car's fuel tank: drained by the drive, shown on the vehicle screen, refilled by pickups.
// Fuel never limits the drive; an empty tank only sounds its warning.

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"

namespace engine {
class AudioSource;
}

namespace Ironrunner {

class Gasoline : public engine::Component {
public:
    // After the drive has taken this step's fuel, so the tank never reads below empty.
    static constexpr int kExecutionOrder = 10;

    float FuelCapacity = 100;
    float CurrentFuel = 100;
    // Per unit of per-wheel drive torque per second.
    float FuelConsumptionRate = 0.05f;
    engine::Ref<engine::AudioSource> audioSource_Gasoline;
    static inline engine::Ref<Gasoline> Instance;

    void awake() override;
    void start() override;
    void fixedUpdate() override;

    void Add_Gassoline(float Amount, engine::AudioClipRef clip);
    void UpdateGasolineIndicators();
    void Warning_Gasoline_Empty();

private:
    // The tank on the vehicle screen: the number, and the bar too when `withBar`.
    void ShowFuel(bool withBar);
};

}  // namespace Ironrunner
