#pragma once
// Rain by chance: every interval the weather is drawn anew, rain in one draw of five.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {
class ParticleEffect;
}

namespace Kestrelway {

class WeatherManager : public engine::Component {
public:
    engine::Ref<engine::ParticleEffect> rainParticleSystem;
    float weatherChangeInterval = 10;

    void start() override;
    void update() override;

    void ChangeWeather();
    bool IsRaining() const;
    float TimeToNextChange() const { return weatherChangeTimer; }

    static void registerOperations(engine::OperationTableBuilder<WeatherManager>& ops);

private:
    float weatherChangeTimer = 0;
};

}  // namespace Kestrelway
