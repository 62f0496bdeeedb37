/*
 * Counts a timer down by frame time and redraws the weather when it runs out, with a first draw at
 * start so the rain does not wait out an interval.
 */
#include "game/kestrelway/town/weather_manager.h"

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/effects.h"

namespace Kestrelway {

void WeatherManager::registerOperations(engine::OperationTableBuilder<WeatherManager>& ops) {
    ops.add("ChangeWeather", &WeatherManager::ChangeWeather);
}

void WeatherManager::start() {
    weatherChangeTimer = weatherChangeInterval;
    ChangeWeather();
}

void WeatherManager::update() {
    weatherChangeTimer -= world().time().deltaTime;
    if (weatherChangeTimer <= 0) {
        ChangeWeather();
        // Restarts from the full interval, so time past zero is dropped: ending at -0.02 with an
        // interval of 10 still gives 10.
        weatherChangeTimer = weatherChangeInterval;
    }
}

void WeatherManager::ChangeWeather() {
    engine::ParticleEffect* rain = rainParticleSystem.get();
    const bool raining = engine::Random::range(0, 5) == 0;
    // The draw above is made even without a rain effect.
    if (!rain) return;
    if (raining) {
        if (!rain->isPlaying()) rain->play();
    } else {
        rain->stop();
    }
}

bool WeatherManager::IsRaining() const {
    engine::ParticleEffect* rain = rainParticleSystem.get();
    return rain && rain->isPlaying();
}

}  // namespace Kestrelway
