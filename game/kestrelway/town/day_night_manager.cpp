/*
 * Keeps the time of day in seconds and derives the light from it. Each ChangeTime call moves
 * `time` on by one frame, rolls the day over, sets the sun, and fades the sky and the ambient
 * colour towards day or night. `isDark` remembers which side it was on, so lamps and sunrise or
 * sunset events are handled only at a change. Since it uses deltaTime, ChangeTime should run once
 * per frame, after start() has set the clock.
 */
#include "game/kestrelway/town/day_night_manager.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/single_instance.h"
#include "engine/core/world.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace Kestrelway {

namespace {

constexpr float kFadeShare = 0.02f;  // of the way per frame, not per second

// Going from 0 to 1 gives 0.02, then 0.0396, and about half after 35 calls. The target is neared,
// not hit in one step.
float approach(float from, float to) { return from + (to - from) * kFadeShare; }

engine::Color approach(engine::Color from, engine::Color to) {
    return {approach(from.r, to.r), approach(from.g, to.g), approach(from.b, to.b), approach(from.a, to.a)};
}

engine::Color notNegative(engine::Color c) {
    return {std::max(0.0f, c.r), std::max(0.0f, c.g), std::max(0.0f, c.b), std::max(0.0f, c.a)};
}

}  // namespace

void DayNightManager::registerOperations(engine::OperationTableBuilder<DayNightManager>& ops) {
    ops.add("ChangeTime", &DayNightManager::ChangeTime);
    ops.add("Sleep", &DayNightManager::Sleep);
}

void DayNightManager::awake() { engine::setInstance(Instance, *this); }

void DayNightManager::start() {
    if (skyboxMaterial) skyboxMaterial->setFloat("_Exposure", 1);
    if (auto* render = world().service<engine::RenderService>()) render->settings().ambientIntensity = 1;
    // Only the day number is restored from the store; the clock begins at sunrise on each start.
    time = sunRiseHour / 24.0f * kSecondsPerDay;
    engine::Log::info("{}", time);
    day = world().settings().getInt(kDayKey, 0);
    showDay();
    refreshClock();
}

std::string DayNightManager::ClockText(float secondsOfDay) {
    // Whole seconds, as a time span's text would show them; a full day wraps to midnight.
    const long long whole = static_cast<long long>(std::floor(std::max(0.0f, secondsOfDay)));
    // 3661 seconds give "01:01", and 86400 give hour 24, which wraps to "00:00".
    const long long h = (whole / 3600) % 24;
    const long long m = (whole / 60) % 60;
    return fmt::format("{:02}:{:02}", h, m);
}

void DayNightManager::refreshClock() {
    currenttime = std::chrono::duration<double>(time);
    // Rounds as ClockText does, so the fields and the shown text agree.
    const long long whole = static_cast<long long>(std::floor(std::max(0.0f, time)));
    hour = static_cast<int>((whole / 3600) % 24);
    minutes = static_cast<int>((whole / 60) % 60);
    if (engine::Text* t = timetext.get()) t->text = ClockText(time);
}

void DayNightManager::showDay() {
    if (engine::Text* t = daytext.get()) t->text = "DAY " + std::to_string(day);
}

void DayNightManager::storeDay() {
    auto& store = world().settings();
    store.setInt(kDayKey, day);
    store.flush();
}

void DayNightManager::ChangeTime() {
    const float dt = world().time().deltaTime;
    time += dt * static_cast<float>(speed);
    if (time > kSecondsPerDay) {
        // What ran past midnight is dropped. The new day is stored at once, so a restart keeps it.
        time = 0;
        ++day;
        showDay();
        storeDay();
    }
    refreshClock();

    // Runs from 1 at noon to 2 at midnight, which leaves the sun 0.8 at noon and 0.3 at 06:00. It
    // is fully off before 02:24 and after 21:36.
    intensity = 1 + std::abs(43200.0f - time) / 43200.0f;
    // Past the evening the formula would go below zero; a light cannot be darker than off.
    const float sunIntensity = std::max(0.0f, 1.8f - intensity);
    engine::Light* sun = Sun.get();
    if (sun) sun->intensity = sunIntensity;
    const float sunNow = sun ? sun->intensity : sunIntensity;

    auto* render = world().service<engine::RenderService>();
    if (render) {
        if (const engine::MaterialRef& sky = render->settings().skybox) {
            sky->setFloat("_Rotation", sky->getFloat("_Rotation", 0) + dt * 0.5f);
        }
    }

    // The exact moment of sunrise already counts as day, which is where Sleep sets the clock.
    const bool night = time < sunRiseHour * 3600.0f || time > sunSetHour * 3600.0f;
    const float exposureTarget = night ? sunNow : 1.0f;
    if (skyboxMaterial) {
        skyboxMaterial->setFloat("_Exposure", std::max(0.0f, approach(skyboxMaterial->getFloat("_Exposure", 1), exposureTarget)));
    }
    if (render) {
        // A reference, so the assignment below writes straight into the render settings.
        engine::Color& ambient = render->settings().ambientColor;
        ambient = notNegative(approach(ambient, night ? ambienceColorNight : engine::Color(1, 1, 1, 1)));
    }

    if (night && !isDark) {
        for (auto& l : lights) {
            if (engine::Light* lamp = l.get()) lamp->setEnabled(true);
        }
        // Set before the event goes out, so a listener already finds the manager in its night
        // state.
        isDark = true;
        EventToInvokeWhenSunSet.invoke();
    } else if (!night && isDark) {
        for (auto& l : lights) {
            if (engine::Light* lamp = l.get()) lamp->setEnabled(false);
        }
        isDark = false;
        EventToInvokeWhenSunRise.invoke();
        // A carried box must stay droppable: its holder is the hero's target.
        const TownHooks& h = HooksOr(hooks);
        if (!h.HeroCarriesBox()) h.ClearHeroInteractable();
    }
}

void DayNightManager::Sleep() {
    const float sunrise = sunRiseHour * 3600.0f;
    // Sleeping at 22:00 leads into the next day. At 02:00 ChangeTime has already raised the number
    // at midnight, so it stays.
    if (!(time > 0 && time < sunrise)) ++day;
    storeDay();
    // Only the clock jumps; its text, the lamps and the sunrise event follow with the next
    // ChangeTime.
    time = sunrise;
    showDay();
    HooksOr(hooks).ClearHeroInteractable();
}

}  // namespace Kestrelway
