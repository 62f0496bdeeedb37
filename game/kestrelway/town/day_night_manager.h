#pragma once
// The town's accelerated clock: 128 game seconds pass per real second, so a day lasts a little
// over eleven minutes. It counts the days (stored under "Day"), shows the clock and the day,
// fades the sun, the sky and the ambient light with the time, and switches the lamps at sunset
// and sunrise. Every scene start begins at sunrise of the stored day.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"
#include "engine/ui/ui_event.h"
#include "game/kestrelway/town/town_hooks.h"

#include <chrono>
#include <vector>

namespace engine {
class Light;
class Text;
}  // namespace engine

namespace Kestrelway {

inline constexpr const char* kDayKey = "Day";
inline constexpr float kSecondsPerDay = 86400.0f;

class DayNightManager : public engine::Component {
public:
    static inline engine::Ref<DayNightManager> Instance;
    // Ahead of whatever reads the clock in the same frame.
    static constexpr int kExecutionOrder = -50;

    float time = 0;  // seconds since midnight, 0 to 86400
    std::chrono::duration<double> currenttime{0};
    engine::Ref<engine::Light> Sun;
    engine::Ref<engine::Text> timetext;
    engine::Ref<engine::Text> daytext;
    int day = 0;
    engine::Color ambienceColorNight = engine::Color(0.10f, 0.12f, 0.22f, 1);
    float sunRiseHour = 8;
    float sunSetHour = 20;
    engine::MaterialRef skyboxMaterial;
    bool isDark = false;
    std::vector<engine::Ref<engine::Light>> lights;
    engine::UiEvent<> EventToInvokeWhenSunRise;
    engine::UiEvent<> EventToInvokeWhenSunSet;
    // Set by the scene; the clock never moves it.
    engine::Ref<engine::SceneObject> sunTransform;
    TownHooksRef hooks;

    void awake() override;
    void start() override;
    void update() override { ChangeTime(); }

    void ChangeTime();
    void Sleep();

    int Hour() const { return hour; }
    int Minutes() const { return minutes; }
    float Intensity() const { return intensity; }
    int Speed() const { return speed; }
    // "HH:MM" for a time of day; 86400 itself reads 00:00.
    static std::string ClockText(float secondsOfDay);

    static void registerOperations(engine::OperationTableBuilder<DayNightManager>& ops);

private:
    void showDay();
    void storeDay();
    void refreshClock();

    float intensity = 0;
    int speed = 128;
    int hour = 0;
    int minutes = 0;
};

}  // namespace Kestrelway
