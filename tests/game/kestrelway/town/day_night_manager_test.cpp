/*
 * Runs a real clock component in a headless world, with a sun, two lamps and two texts wired to
 * it, and checks what a day does to them. The tests write the clock's time directly, a little
 * before the moment of interest, then run frames so that it crosses that moment by itself. Lamps,
 * texts, stored settings and counters filled by the sunset and sunrise events show the result. The
 * numbers rest on one rate: 128 game seconds per real second, so a frame of 1/60 s moves the clock
 * by about 2.13 s.
 */
#include "town_fixture.h"

namespace towntest {
namespace {

class DayNight : public TownWorld {
protected:
    // The pointers refer to objects the world owns, so they are good only while those objects
    // live. The two counters are written by the event listeners that build() adds.
    struct Lit {
        DayNightManager* clock = nullptr;
        engine::Light* sun = nullptr;
        std::vector<engine::Light*> lamps;
        engine::Text* timeText = nullptr;
        engine::Text* dayText = nullptr;
        int sunsets = 0;
        int sunrises = 0;
    };

    // A clock with a sun, two lamps (off by day), both texts and the sky material.
    Lit build(TownHooksRef hooks = {}) {
        Lit l;
        engine::Canvas& canvas = engine::ui::createCanvas(*world, "Canvas");
        l.timeText = &engine::ui::createText(canvas.object(), "timetext", "", {200, 50});
        l.dayText = &engine::ui::createText(canvas.object(), "daytext", "", {200, 50});
        SceneObject& sunObject = world->createObject("Sun");
        l.sun = &sunObject.addComponent<engine::Light>();
        l.sun->type = engine::LightType::Directional;
        for (int i = 0; i < 2; ++i) {
            SceneObject& lamp = world->createObject("Lamp");
            l.lamps.push_back(&lamp.addComponent<engine::Light>());
            l.lamps.back()->setEnabled(false);
        }
        render().settings().skybox = engine::RenderSettings::makeProceduralSky();
        l.clock = &clock(std::move(hooks));
        l.clock->Sun = engine::Ref<engine::Light>(l.sun);
        l.clock->timetext = engine::Ref<engine::Text>(l.timeText);
        l.clock->daytext = engine::Ref<engine::Text>(l.dayText);
        // The clock gets the same material the render settings use, so what it changes is the
        // visible sky and not a copy.
        l.clock->skyboxMaterial = render().settings().skybox;
        for (auto* lamp : l.lamps) l.clock->lights.emplace_back(lamp);
        l.clock->EventToInvokeWhenSunSet.addListener([p = &l.sunsets] { ++*p; });
        l.clock->EventToInvokeWhenSunRise.addListener([p = &l.sunrises] { ++*p; });
        return l;
    }
    // This is not the opposite of lampsOff: with one lamp of two lit, both return false. A
    // half-finished switch therefore fails whichever state a test expects.
    static bool lampsOn(const Lit& l) {
        for (auto* lamp : l.lamps) {
            if (!lamp->enabled()) return false;
        }
        return true;
    }
    static bool lampsOff(const Lit& l) {
        for (auto* lamp : l.lamps) {
            if (lamp->enabled()) return false;
        }
        return true;
    }
};

TEST_F(DayNight, FirstFrameStartsAtSunriseOfTheStoredDay) {
    Lit fresh = build();
    frames(1);
    // The first frame also runs the clock once.
    EXPECT_NEAR(fresh.clock->time, 28800.0f, 128.0f / 60.0f + 0.01f);
    EXPECT_TRUE(engine::Log::contains("28800", engine::LogLevel::Info));
    EXPECT_EQ(fresh.dayText->text, "DAY 0");
    EXPECT_EQ(fresh.timeText->text, "08:00");

    // The day goes into the settings before the second clock is built, so that its start finds 6
    // there instead of the 0 the first clock began with.
    world->settings().setInt("Day", 6);
    Lit stored = build();
    frames(1);
    EXPECT_EQ(stored.clock->day, 6);
    EXPECT_EQ(stored.dayText->text, "DAY 6");
}

TEST_F(DayNight, OneRealSecondIs128GameSeconds) {
    Lit l = build();
    frames(1);
    const float before = l.clock->time;
    frames(60);
    // Sixty frames of 1/60 s make one real second. The small tolerance takes up the rounding of
    // sixty float additions to a number near 28800.
    EXPECT_NEAR(l.clock->time - before, 128.0f, 0.05f);
    // A paused game stops the clock.
    world->time().timeScale = 0;
    const float paused = l.clock->time;
    frames(30);
    EXPECT_EQ(l.clock->time, paused);
}

TEST_F(DayNight, ClockText) {
    struct Case {
        float time;
        const char* text;
    };
    // Seconds are cut off, not rounded: 43199.9 is still 11:59. 3661 s is one hour, one minute and
    // one second, hence 01:01, and a full 86400 wraps to 00:00.
    const Case cases[] = {{0, "00:00"},     {59.9f, "00:00"},    {3661, "01:01"},      {28800, "08:00"},
                          {43199.9f, "11:59"}, {72000, "20:00"}, {86399.5f, "23:59"}, {86400, "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(DayNightManager::ClockText(c.time), c.text) << c.time;
}

TEST_F(DayNight, SunFollowsTheTimeAndNeverGoesNegative) {
    Lit l = build();
    frames(1);
    struct Case {
        float time;
        float sun;
    };
    // The values fit 0.8 minus the distance from noon divided by 43200, held at 0. For 72000 that
    // is 0.8 - 28800/43200 = 0.1333; for 0 it would be -0.2, so the limit gives 0.
    const Case cases[] = {{43200, 0.8f}, {72000, 0.1333f}, {28800, 0.4667f}, {0, 0.0f}, {82000, 0.0f}};
    world->time().timeScale = 0;  // the clock stands on the time set
    for (const Case& c : cases) {
        l.clock->time = c.time;
        l.clock->ChangeTime();
        EXPECT_NEAR(l.sun->intensity, c.sun, 1e-3f) << c.time;
        EXPECT_GE(l.sun->intensity, 0.0f);
    }
    // Deep in the night the sky and the ambient light settle on the night's values, never below 0.
    l.clock->time = 200;
    // No frame runs between these calls, so the sky and ambient colour have to move closer to
    // their night values with each call. Six hundred calls leave less than the tolerance.
    for (int i = 0; i < 600; ++i) l.clock->ChangeTime();
    EXPECT_NEAR(l.clock->skyboxMaterial->getFloat("_Exposure", 1), 0.0f, 1e-3f);
    const engine::Color night = l.clock->ambienceColorNight;
    const engine::Color ambient = render().settings().ambientColor;
    EXPECT_NEAR(ambient.r, night.r, 1e-3f);
    EXPECT_NEAR(ambient.b, night.b, 1e-3f);
}

TEST_F(DayNight, SunsetAndSunriseSwitchTheLampsOnceEach) {
    HookProbe probe;
    Lit l = build(probe.hooks());
    frames(1);
    EXPECT_TRUE(lampsOff(l));
    l.clock->time = 20 * 3600 - 64;  // half a real second before sunset
    // Twenty frames add about 42.7 game seconds, which leaves the clock some 21 s short of 20:00.
    // The next twenty carry it about 21 s past.
    frames(20);
    EXPECT_TRUE(lampsOff(l)) << "20:00 itself is still day";
    frames(20);
    EXPECT_TRUE(l.clock->isDark);
    EXPECT_TRUE(lampsOn(l));
    // Two more seconds of darkness show that sunset fires on the change and not on each dark
    // frame.
    frames(120);
    EXPECT_EQ(l.sunsets, 1);
    // Starting the game at 08:00 does not count as a sunrise.
    EXPECT_EQ(l.sunrises, 0);

    // The time jumps straight from evening to morning without passing midnight. The clock is still
    // dark from before, and that is what makes crossing 08:00 a sunrise.
    l.clock->time = 8 * 3600 - 64;
    frames(60);
    EXPECT_FALSE(l.clock->isDark);
    EXPECT_TRUE(lampsOff(l));
    frames(60);
    EXPECT_EQ(l.sunrises, 1);
    EXPECT_EQ(l.sunsets, 1);
    EXPECT_EQ(probe.cleared, 1) << "sunrise forgets what the hero aimed at";
}

TEST_F(DayNight, SunriseKeepsTheTargetOfAHeroCarryingABox) {
    HookProbe probe;
    probe.carrying = true;
    Lit l = build(probe.hooks());
    frames(1);
    l.clock->time = 23 * 3600;
    // The clock needs frames at 23:00 to become dark first; without them there would be no night
    // for the sunrise to end.
    frames(2);
    l.clock->time = 8 * 3600 - 10;
    frames(10);
    EXPECT_EQ(l.sunrises, 1);
    EXPECT_EQ(probe.cleared, 0);
}

TEST_F(DayNight, MidnightStartsANewStoredDay) {
    Lit l = build();
    frames(1);
    l.clock->time = 86400 - 1;
    // One frame would bring the clock to about 86401.1, past the end of the day.
    frames(1);
    EXPECT_EQ(l.clock->time, 0.0f) << "the roll-over starts from midnight, not from the overshoot";
    EXPECT_EQ(l.clock->day, 1);
    EXPECT_EQ(l.dayText->text, "DAY 1");
    EXPECT_EQ(world->settings().getInt("Day", -1), 1);
    EXPECT_EQ(world->settings().dirtyCount(), 0u) << "the day is flushed at once";
    EXPECT_EQ(l.timeText->text, "00:00");
}

TEST_F(DayNight, SleepingWakesAtTheNextSunrise) {
    struct Case {
        float at;
        int dayAfter;
    };
    // Sleep before midnight moves to the next day, so 23:00 and 12:00 on day 2 wake on day 3. At
    // 03:00 the new day has already begun and the number stays 2. Exactly 0 still counts on to day
    // 3.
    const Case cases[] = {{23 * 3600, 3}, {3 * 3600, 2}, {12 * 3600, 3}, {0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        world->settings().setInt("Day", 2);
        HookProbe probe;
        Lit l = build(probe.hooks());
        frames(1);
        l.clock->time = c.at;
        // This frame lets the clock find out whether it is dark at that hour. It also moves the
        // time by about 2 s, so the time is set again before Sleep().
        frames(1);
        const int sunrisesBefore = l.sunrises;
        const bool darkBefore = l.clock->isDark;
        l.clock->time = c.at;
        l.clock->Sleep();
        EXPECT_EQ(l.clock->day, c.dayAfter);
        EXPECT_EQ(world->settings().getInt("Day", -1), c.dayAfter);
        EXPECT_EQ(world->settings().dirtyCount(), 0u);
        EXPECT_EQ(l.clock->time, 8.0f * 3600);
        EXPECT_EQ(l.dayText->text, "DAY " + std::to_string(c.dayAfter));
        // Checked before another frame runs, so the hero's target must already be forgotten when
        // Sleep() returns, also after a nap at noon.
        EXPECT_EQ(probe.cleared, 1);
        frames(1);
        EXPECT_TRUE(lampsOff(l));
        // Waking counts as a sunrise only if it was dark; sleeping from noon to 08:00 fires no
        // event.
        EXPECT_EQ(l.sunrises, sunrisesBefore + (darkBefore ? 1 : 0));
        // The clock holds callbacks into this pass's probe and counters, which end with the pass,
        // so it has to be gone before the next one.
        world->destroyImmediate(l.clock->object());
    }
}

}  // namespace
}  // namespace towntest
