/*
 * Rain and scrolling water are run in a small world built by hand, with time stepped by the test.
 * The rain test works out the manager's decisions beforehand by replaying a seeded random
 * sequence, then compares them with whether the effect is playing. This holds only while nothing
 * else draws from engine::Random during the run. The water test compares the component's offset
 * with its own material and with the one shared by two ponds.
 */
#include "engine/render/effects.h"
#include "engine/render/mesh.h"
#include "engine/render/renderers.h"
#include "game/kestrelway/town/water_script.h"
#include "game/kestrelway/town/weather_manager.h"
#include "town_fixture.h"

namespace towntest {
namespace {

class Weather : public TownWorld {
protected:
    WeatherManager& build(engine::ParticleEffect*& rain) {
        SceneObject& r = world->createObject("Rain");
        rain = &r.addComponent<engine::ParticleEffect>();
        // Otherwise the effect could start by itself and be taken for a decision of the manager.
        rain->playOnAwake = false;
        SceneObject& o = world->createObject("Weather");
        auto& w = o.addComponent<WeatherManager>();
        w.rainParticleSystem = engine::Ref<engine::ParticleEffect>(rain);
        world->flushCreated();
        return w;
    }
};

TEST_F(Weather, RainIsDrawnAnewEveryIntervalOneTimeInFive) {
    // The same seed gives the draws the manager will make, one per decision.
    engine::Random::seed(77);
    std::vector<bool> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(engine::Random::range(0, 5) == 0);
    engine::Random::seed(77);

    engine::ParticleEffect* rain = nullptr;
    WeatherManager& weather = build(rain);
    frames(1);  // the first frame decides once
    seconds(5);  // then look in the middle of every interval
    std::vector<bool> seen;
    // Decisions fall near 0, 10 and 20 s. The looks come at about 5 s, then 9 s, and the next
    // round starts at 15 s, so each round covers one interval.
    for (int i = 0; i < 40; ++i) {
        seen.push_back(rain->isPlaying());
        seconds(4);
        EXPECT_EQ(rain->isPlaying(), seen.back()) << "no change within an interval";
        seconds(6);
    }
    EXPECT_EQ(seen, expected);
    int rainy = 0;
    for (bool b : seen) rainy += b ? 1 : 0;
    EXPECT_GT(rainy, 0);
    EXPECT_LT(rainy, 40);
    EXPECT_GT(weather.TimeToNextChange(), 0.0f);
    EXPECT_LE(weather.TimeToNextChange(), 10.0f);
}

TEST_F(Weather, WaterScrollsHalfATextureASecondOnItsOwnMaterial) {
    auto shared = std::make_shared<engine::Material>("water");
    SceneObject& pond = world->createObject("Pond");
    pond.addComponent<engine::MeshRenderer>(engine::meshes::plane({4, 4}), shared);
    SceneObject& other = world->createObject("Other pond");
    other.addComponent<engine::MeshRenderer>(engine::meshes::plane({4, 4}), shared);
    auto& water = pond.addComponent<WaterScript>();
    world->flushCreated();
    frames(1);
    // The first frame may already have scrolled, so the distance is measured from here: 2 s at 0.5
    // gives 1.0.
    const float first = water.Offset().x;
    seconds(2);
    EXPECT_NEAR(water.Offset().x - first, 1.0f, 0.02f);
    EXPECT_EQ(water.Offset().y, 0.0f);
    EXPECT_EQ(water.Material()->getTextureOffset("_MainTex").x, water.Offset().x);
    EXPECT_EQ(shared->getTextureOffset("_MainTex").x, 0.0f) << "the other pond keeps still";
    // The offset keeps growing; it is not wrapped.
    seconds(4);
    // Six seconds give about 3.0, while a wrapped offset would stay below 1.
    EXPECT_GT(water.Offset().x, 2.9f);
}

}  // namespace
}  // namespace towntest
