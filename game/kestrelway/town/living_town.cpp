/*
 * Builds the whole town in code from tables of positions: ground and streets, pond, houses, lamps
 * and trees, the shop, the people and the managers that run them. A Context travels through the
 * build steps, which add objects to the world, draw what shows from above into a shared map plan,
 * and leave pointers in the LivingTown result for later steps, so the order in BuildLivingTown
 * matters. The small components near the top then work frame by frame, turning the state of the
 * clock and the weather into fog, light, sound and rain. SettleTownAt puts a built town straight
 * into the state of a given hour.
 */
#include "game/kestrelway/town/living_town.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/audio/clip_library.h"
#include "game/common/clip_factory.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/textures.h"
#include "game/common/game_assets.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "game/kestrelway/town/city_points_manager.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/day_night_manager.h"
#include "game/kestrelway/town/hero_lookup.h"
#include "game/kestrelway/town/minimap.h"
#include "game/kestrelway/town/npc_manager.h"
#include "game/kestrelway/town/seller_script.h"
#include "game/kestrelway/town/speech_manager.h"
#include "game/kestrelway/town/target_pointer.h"
#include "game/kestrelway/town/town_art.h"
#include "game/kestrelway/town/water_script.h"
#include "game/kestrelway/town/weather_manager.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Kestrelway {

namespace meshes = engine::meshes;
using engine::MaterialRef;

namespace {

// ------------------------------------------------------------------ layout (metres; x east, z north)

struct Area {
    // Two corners on the ground with x0 < x1 and z0 < z1. The sizes go unchecked into meshes,
    // colliders and the map plan, so swapped corners would turn them negative.
    float x0, z0, x1, z1;
    // A Vec2 on the ground carries z in its y. For the square, {-20, 20, 20, 56}, the centre is
    // (0, 38) and the size (40, 36).
    Vec2 center() const { return {(x0 + x1) * 0.5f, (z0 + z1) * 0.5f}; }
    Vec2 size() const { return {x1 - x0, z1 - z0}; }
};

// Rain sits on its own layer so the map, looking down through it, leaves it out.
constexpr int kWeatherLayer = 1;  // "TransparentFX"

constexpr float kTownHalfWidth = 64;  // pavements and walkable ground end here
constexpr float kPavementTop = 0.12f;
// Two centimetres above the grass at 0, so road and grass do not share a plane. The pavement
// stands another ten centimetres above this.
constexpr float kRoadTop = 0.02f;
constexpr float kPavementWidth = 1.5f;

// Carriageways running east-west (z ranges) and north-south (x ranges, split at the crossings).
constexpr Area kFrontStreet{-110, 13.5f, 110, 18.5f};
constexpr Area kMarketRow{-110, 57.5f, 110, 62.5f};
constexpr Area kBackLane{-110, -28.5f, 110, -23.5f};
// The lanes give only their x range; buildGroundAndStreets works out the z pieces between the
// streets.
constexpr float kWestLaneX0 = -45.5f, kWestLaneX1 = -40.5f;
constexpr float kEastLaneX0 = 40.5f, kEastLaneX1 = 45.5f;
// Fits exactly between two pavements: 18.5 + 1.5 = 20 in the south and 57.5 - 1.5 = 56 in the
// north. Moving either street or changing the pavement width means changing this too.
constexpr Area kSquare{-20, 20, 20, 56};
constexpr Area kPond{-7, 34, 7, 42};

// Facing is in degrees about the vertical: 0 looks north, 90 east, 180 south and -90 west. Size is
// in the house's own frame, width along the front first, so the café's {12, 9} at -90 covers 12 m
// along z and 9 m along x.
struct HouseAt {
    Vec2 at;
    float facing;
    Vec2 size;
    int storeys;
};

// Fronts stand half a metre behind the pavement: north of Front Street 24.5 - 4 = 20.5, where the
// pavement ends at 20. The café is a metre off the square. The order counts as well, since a
// house's index goes into its name, its seed and its door's place in the list.
const HouseAt kHouses[] = {
    // Facing Front Street from the north.
    {{-34, 24.5f}, 180, {9, 8}, 2},
    {{-25, 24.5f}, 180, {8, 8}, 2},
    {{25, 24.5f}, 180, {8, 8}, 3},
    {{34, 24.5f}, 180, {9, 8}, 2},
    // Facing Front Street from the south, beside the hero's plot.
    {{-34, 7.5f}, 0, {9, 8}, 2},
    {{-23.5f, 7.5f}, 0, {8, 8}, 1},
    {{23.5f, 7.5f}, 0, {8, 8}, 2},
    {{34, 7.5f}, 0, {9, 8}, 2},
    // Facing Market Row from the north.
    {{-30, 68.5f}, 180, {10, 8}, 2},
    {{-10, 68.5f}, 180, {10, 8}, 3},
    {{10, 68.5f}, 180, {10, 8}, 2},
    {{30, 68.5f}, 180, {10, 8}, 2},
    // Along the Back Lane.
    {{-30, -17.5f}, 180, {10, 8}, 2},
    {{30, -17.5f}, 180, {10, 8}, 2},
    {{-22, -34.5f}, 0, {9, 8}, 2},
    {{0, -34.5f}, 0, {10, 8}, 2},
    {{22, -34.5f}, 0, {9, 8}, 1},
    // Facing the two lanes from outside.
    {{-51.5f, 0}, 90, {9, 8}, 2},
    {{-51.5f, 38}, 90, {10, 8}, 2},
    {{51.5f, 0}, -90, {9, 8}, 2},
    {{51.5f, 38}, -90, {10, 8}, 2},
    // The café across the square from the shop.
    {{25.5f, 40}, -90, {12, 9}, 2},
};

// In the middle of open ground, so the 1.5 m scatter round them stays walkable.
const Vec3 kSpawnPoints[] = {{0, 0, 28},  {-30, 0, 16}, {30, 0, 16},  {-43, 0, 40}, {43, 0, -10},
                             {0, 0, 60},  {-8, 0, 47},  {0, 0, -26},  {-43, 0, -10}, {20, 0, 60}};

// Places to walk to, handed to CityPointsManager by buildManagers. The street points lie near the
// middle of a pavement, such as z 19.3 on the strip from 18.5 to 20, so they have to move along
// with the streets.
const Vec3 kTargetPoints[] = {
    // The square.
    {-14, 0, 24}, {14, 0, 24}, {-14, 0, 50}, {14, 0, 50}, {0, 0, 29}, {0, 0, 47}, {-10, 0, 38}, {10, 0, 38},
    {-16, 0, 38}, {16, 0, 31},
    // Front Street's pavements.
    {-56, 0, 19.3f}, {-30, 0, 19.3f}, {-18, 0, 19.3f}, {18, 0, 19.3f}, {46, 0, 19.3f}, {-50, 0, 12.7f},
    {-28, 0, 12.7f}, {28, 0, 12.7f}, {56, 0, 12.7f},
    // Market Row.
    {-40, 0, 63.3f}, {-20, 0, 63.3f}, {0, 0, 63.3f}, {20, 0, 63.3f}, {40, 0, 56.7f}, {-8, 0, 56.7f},
    // The lanes and the Back Lane.
    {-39.7f, 0, 0}, {-46.3f, 0, 30}, {39.7f, 0, 45}, {46.3f, 0, -5}, {-15, 0, -22.7f}, {15, 0, -29.3f},
    {-40, 0, -29.3f}, {40, 0, -22.7f},
};

struct Character {
    const char* name;
    std::vector<std::string> lines;
};

// buildTownsfolk deals these out in order and starts again from the top when there are more people
// than entries, so inserting one shifts the names and lines of everybody after it.
const Character kCast[] = {
    {"Agnes Fairweather", {"Morning! The bakery's out of rye again, can you believe it?", "If the clouds roll in, the square gets very quiet. Everyone runs for the café."}},
    {"Tom Brandt", {"I fixed the lamp on Front Street myself. Nobody thanked me.", "Night comes fast here. Be home before the lamps are lit, that's my rule."}},
    {"Mira Holt", {"Have you met Greta at the shop? She talks your ear off the first time.", "I counted the ducks in the pond. Zero. It's an ornamental pond."}},
    {"Otto Lindqvist", {"Forty years I've walked this street. It was cobbles, back then.", "New in town? Keep your house tidy and people will notice."}},
    {"Rosa Delgado", {"The rain here smells like wet stone and coffee.", "I sell nothing, I buy nothing. I just like to walk."}},
    {"Finn O'Hara", {"Race you to the fountain! No? Fair enough.", "Somebody left a box outside the shop. Not mine!"}},
    {"Hana Sato", {"The café across the square does a lovely lemon cake.", "I painted my door teal. The whole street copied me."}},
    {"Ivo Petrov", {"Work hard, sleep well. The days go by quicker than you think.", "Greta's shop has everything a new house needs."}},
    {"June Marsh", {"Have you seen the hills at dusk? All gold, then blue.", "My cat sleeps on the warm bench by the pond. Don't tell her I told you."}},
    {"Kofi Mensah", {"I deliver the post. Every door in this town, twice a day.", "You're the one in the house on Front Street? Welcome, neighbour!"}},
    {"Lena Vogel", {"Careful on the kerb, it's slippery when it rains.", "I'm saving up for a proper armchair. Greta says next week."}},
    {"Pedro Alves", {"They say the old skyline over the hills is the city. Too loud for me.", "Evenings are for walking, nights are for sleeping."}},
    {"Beatrix Moss", {"I water the trees on the square. Someone has to.", "Be kind to the seller, she remembers every face."}},
    {"Samir Haddad", {"Good day! Lovely weather, isn't it? Well, for now.", "I'd show you around, but I'm late for a very important nap."}},
    {"Nell Carrick", {"I sweep the café steps every morning. Nobody asked me to.", "A house with clean windows is a happy house, my mother said."}},
    {"Arvid Strand", {"I used to fix clocks. Now I just tell people the time.", "The lamps come on all at once. I love that moment."}},
    {"Yusuf Karim", {"Do you play chess? The bench by the pond is my office.", "Greta gave me a discount once. I think she felt sorry for me."}},
    {"Clara Bellamy", {"I'm learning every dog's name on Market Row. Eleven so far.", "Your garden could use some flowers, neighbour."}},
    {"Dmitri Volkov", {"Back in my day we carried boxes uphill. Both ways.", "If you hear whistling at dawn, that's me. Sorry."}},
    {"Ines Moreau", {"I'm new here too. Moved in last spring, and I still get lost.", "The pond looks best just after the rain."}},
};

const std::vector<std::string> kSellerIntroduction = {
    "Oh, a new face! I'm Greta, and this is the only shop in town.",
    "I keep decorations, posters and all sorts for a new home. Prices are fair, mostly.",
    "Come and talk to me whenever you want to buy something. I'm always here.",
};

// ------------------------------------------------------------------ small components

// Keeps fog and the far land in step with the sky: fog takes the sky's brightness so the
// distance always melts into it, and thickens while it rains.
class TownAtmosphere : public engine::Component {
public:
    // The same material the clock and the render settings hold, not a copy, so the exposure can be
    // read back from it and the colours written here show on screen.
    engine::MaterialRef sky;
    engine::Ref<WeatherManager> weather;
    engine::Ref<engine::Light> sun;
    Color dayFog = Color::rgb8(198, 210, 216);
    Color duskFog = Color::rgb8(226, 168, 128);
    Color nightFog = Color::rgb8(14, 20, 40);
    Color rainFog = Color::rgb8(150, 158, 166);
    Color daySun = Color(1.0f, 0.94f, 0.84f);
    Color duskSun = Color(1.0f, 0.58f, 0.32f);
    Color dayHorizon = Color::rgb8(214, 222, 226);
    Color duskHorizon = Color::rgb8(246, 170, 118);
    float clearDensity = 0.0065f;
    float rainDensity = 0.016f;
    // Stays empty in a town without the minimap, and update then leaves the plan's colour alone.
    engine::MaterialRef mapPlan;
    Color nightMap = Color(0.34f, 0.38f, 0.54f);

    void start() override {
        // Kept before update starts overwriting _SkyTint. Blending from the current value instead
        // would pile up the grey frame by frame and lose the clear tint for good.
        if (sky) skyTint_ = sky->getColor("_SkyTint");
    }

    void update() override {
        auto* render = world().service<engine::RenderService>();
        if (!render || !sky) return;
        // The sky's exposure serves as the measure of daylight: 1 gives the day fog and the bright
        // map below, 0 the night ones. The clamp keeps both blends between their two colours.
        const float exposure = std::clamp(sky->getFloat("_Exposure", 1), 0.0f, 1.0f);
        const bool raining = weather && weather->IsRaining();
        const float dt = world().time().deltaTime;
        // Moves by 0.4 a second, so fog, sun and sky take 1 / 0.4 = 2.5 seconds to go from clear
        // to full rain or back, and turn round smoothly if the rain stops halfway.
        rain_ = std::clamp(rain_ + (raining ? dt : -dt) * 0.4f, 0.0f, 1.0f);
        // A low sun is a warm one: evening and morning light turns orange.
        engine::Light* light = sun.get();
        // An intensity of 0.5 or more gives 0, 0.1 or less gives 1, and 0.3 gives (0.5 - 0.3) /
        // 0.4 = 0.5. It has to be read before the rain dims the light below, or a wet noon could
        // pass for an evening.
        const float warmth = light ? std::clamp((0.5f - light->intensity) / 0.4f, 0.0f, 1.0f) : 0.0f;
        if (light) {
            light->color = Color::lerp(daySun, duskSun, warmth);
            // Clouds take the edge off the sun (the clock sets it afresh every frame, before this).
            light->intensity *= 1 - 0.5f * rain_;
        }
        // Rain takes the orange out of the horizon: at rain_ 1 the warmth no longer counts and the
        // plain day colour is left.
        sky->setColor("_HorizonColor", Color::lerp(dayHorizon, duskHorizon, warmth * (1 - rain_)));
        sky->setColor("_SkyTint", Color::lerp(skyTint_, Color::rgb8(120, 128, 140), rain_ * 0.8f));
        // The order decides which colour wins. Dusk goes over day, rain over both, and the night
        // blend over the result, so fog at exposure 0 is nightFog even in full rain.
        const Color day = Color::lerp(Color::lerp(dayFog, duskFog, warmth), rainFog, rain_);
        auto& s = render->settings();
        s.fogColor = Color::lerp(nightFog, day, exposure);
        // Runs from 0.0065 when clear to 0.016 in full rain; halfway it is 0.0065 + 0.0095 * 0.5 =
        // 0.01125.
        s.fogDensity = clearDensity + (rainDensity - clearDensity) * rain_;
        // The map darkens with the evening as the town does, and stays readable at night.
        if (mapPlan) mapPlan->setColor(Color::lerp(nightMap, Color::white(), exposure));
    }

private:
    Color skyTint_ = Color::rgb8(90, 140, 210);
    float rain_ = 0;
};

// The town's sound bed: a murmur of the town by day, quieter at night, and rain while it rains.
class TownSounds : public engine::Component {
public:
    engine::Ref<engine::AudioSource> town;
    engine::Ref<engine::AudioSource> rain;
    engine::Ref<WeatherManager> weather;
    engine::Ref<DayNightManager> clock;

    void update() override {
        const float dt = world().time().deltaTime;
        const bool raining = weather && weather->IsRaining();
        const bool night = clock && clock->isDark;
        ease(rain.get(), raining ? 0.55f : 0.0f, dt);
        // Night is asked first, so the murmur stays at 0.08 after dark whether it rains or not. By
        // day rain halves it from 0.3 to 0.15, leaving room for the rain's own sound.
        ease(town.get(), night ? 0.08f : (raining ? 0.15f : 0.3f), dt);
    }

private:
    // Moves one source a step towards its target volume and ties playing to being audible. A
    // missing source is skipped, so the two sounds do not depend on each other.
    static void ease(engine::AudioSource* s, float target, float dt) {
        if (!s) return;
        // The step is at most 0.35 a second, and the clamp lets a smaller remainder through whole,
        // so the volume lands on the target without swinging round it. Rain going from 0 to 0.55
        // takes about 1.6 seconds.
        const float v = s->volume() + std::clamp(target - s->volume(), -dt * 0.35f, dt * 0.35f);
        s->setVolume(v);
        if (v > 0.001f && !s->isPlaying()) s->play();
        // Stopping waits until the fade has reached silence, so the sound is not cut off. The
        // small threshold stands in for zero.
        if (v <= 0.001f && s->isPlaying()) s->stop();
    }
};

// Carries the rain and its splashes along above the hero (or the main camera), and lets the
// splashes follow the rain on and off.
class RainFollow : public engine::Component {
public:
    // A high number puts this late among the lateUpdate calls, when whatever it follows has
    // normally finished moving for the frame.
    static constexpr int kExecutionOrder = 800;
    engine::Ref<engine::ParticleEffect> rain;
    engine::Ref<engine::ParticleEffect> splashes;

    void lateUpdate() override {
        engine::SceneObject* follow = hero_.find(world());
        if (!follow) {
            if (engine::Camera* cam = engine::Camera::main()) follow = &cam->object();
        }
        // With neither a hero nor a main camera the rain stays where it last was.
        if (follow) {
            const Vec3 at = follow->position();
            // Only x and z follow. The height stays at 0 because the drops' 14 m and the splashes'
            // place just above the pavement are measured from the ground, and a camera followed
            // instead of the hero would otherwise lift both.
            object().setPosition({at.x, 0, at.z});
        }
        engine::ParticleEffect* r = rain.get();
        engine::ParticleEffect* s = splashes.get();
        if (r && s) {
            // WeatherManager is given the rain effect alone, so the splashes copy its state here.
            // Comparing the two states first means play and stop are called on a change and not
            // every frame.
            if (r->isPlaying() && !s->isPlaying()) s->play();
            if (!r->isPlaying() && s->isPlaying()) s->stop();
        }
    }

private:
    HeroLookup hero_;
};

// Puts the target arrow on the camera it is drawn over, once that camera exists.
class TargetPointerMount : public engine::Component {
public:
    // Set when the caller named a camera in the options. While it is empty, update falls back to
    // the main camera and tries again next frame until there is one.
    engine::Ref<engine::SceneObject> cameraObject;
    engine::Ref<engine::SceneObject> initialTarget;

    void update() override {
        if (!enabled()) return;
        engine::SceneObject* eye = cameraObject.get();
        if (!eye) {
            if (engine::Camera* cam = engine::Camera::main()) eye = &cam->object();
        }
        if (!eye) return;
        // A camera that already carries a pointer keeps it as it is, including its target;
        // initialTarget is then not used.
        if (!eye->getComponent<TargetPointer>()) {
            auto& pointer = eye->addComponent<TargetPointer>();
            pointer.arrow = engine::textures::icon(engine::textures::Icon::Arrow, 64, Color::rgb8(255, 158, 51));
            pointer.size = 44;
            pointer.distanceAbove = 1.5f;
            if (initialTarget) pointer.PointedTarget = initialTarget;
        }
        // The work is done once, so the component switches itself off after the first camera it
        // finds.
        setEnabled(false);
    }
};

// ------------------------------------------------------------------ building

struct Context {
    // World and options are held by reference and serve only during the build. BuildLivingTown
    // fills this struct by position, so a field added or moved here must be matched there.
    engine::World& world;
    const LivingTownOptions& options;
    TownPalette palette;
    SceneObject* root = nullptr;
    SceneObject* statics = nullptr;
    LivingTown town;
    // One copy of the caller's hooks, shared by the seller, the townsfolk, the clock and the
    // speech manager. It lives as long as the last of them holds it.
    std::shared_ptr<const TownHooks> hooks;
    MapPlan plan;  // the map's flat picture of what is built
};

// The map's colours: the town's own, a little flatter, so the plan reads like the streets it shows.
namespace mapcolor {
constexpr Color kGrass = Color::rgb8(104, 146, 78);
constexpr Color kRoad = Color::rgb8(78, 80, 86);
constexpr Color kPavement = Color::rgb8(184, 178, 168);
constexpr Color kSquare = Color::rgb8(200, 184, 164);
constexpr Color kWater = Color::rgb8(96, 160, 196);
constexpr Color kStone = Color::rgb8(160, 152, 140);
constexpr Color kTree = Color::rgb8(62, 108, 54);
constexpr Color kPerson = Color::rgb8(240, 236, 226);
constexpr Color kMarking = Color::rgb8(232, 228, 216);
constexpr Color kBench = Color::rgb8(150, 104, 66);
// A paint as the sun shows it from above (the plan is drawn unlit).
inline Color lit(Color c) {
    // A channel of 0.5 becomes 0.5 * 1.3 + 0.04 = 0.69. From about 0.74 upwards a channel is
    // capped at 1, so very light paints lose some of their hue.
    return Color{std::min(1.0f, c.r * 1.3f + 0.04f), std::min(1.0f, c.g * 1.3f + 0.04f), std::min(1.0f, c.b * 1.3f + 0.04f), 1};
}
constexpr Color kSeller = Color::rgb8(78, 190, 186);
}  // namespace mapcolor

// Lays one flat rectangle with its upper face at `top`, adds a kerb, a collider and a walkable
// surface as asked, and draws the same rectangle on the map plan. A thickness of 0 means a flat
// layer without a kerb.
void slab(Context& c, const std::string& name, const Area& a, float top, float thickness, const MaterialRef& m,
          bool walkable, bool solid, float uvTile) {
    SceneObject& o = StaticPiece(c.world, *c.statics, name, meshes::plane(a.size(), 1, a.size() / uvTile), m,
                                 {a.center().x, top, a.center().y}, {}, false);
    // The kerb box sits 5 mm below the surface so that its top face does not flicker against the
    // paving. For a thickness of 0.12 it reaches from -0.125 to -0.005.
    if (thickness > 0) {
        // The kerb's face, so a raised pavement does not float.
        StaticPiece(c.world, o, "Kerb", meshes::box({a.size().x, thickness, a.size().y}), c.palette.kerb,
                    {0, -thickness * 0.5f - 0.005f, 0}, {}, false);
    }
    // The extra metre gives even a flat slab a thick collider, and shifting it down by half its
    // depth brings its top level with the surface. A pavement gets 1.12 m, centred at -0.56.
    const float depth = std::max(thickness, 0.0f) + 1.0f;
    if (solid) o.addComponent<engine::BoxCollider>(Vec3{a.size().x, depth, a.size().y}).setCenter({0, -depth * 0.5f, 0});
    // The walkable box is centred half its height down for the same reason: its top is the surface
    // people see.
    if (walkable) o.addComponent<engine::NavSurface>().setBox({a.size().x, 0.2f, a.size().y}, {0, -0.1f, 0});
    // On the map: the grass lowest, the roads over it, the pavements and the square over those.
    if (m == c.palette.grass) {
        c.plan.rect({a.x0, a.z0}, {a.x1, a.z1}, mapcolor::kGrass, 0);
    } else if (m == c.palette.asphalt) {
        c.plan.rect({a.x0, a.z0}, {a.x1, a.z1}, mapcolor::kRoad, 1);
    } else {
        // Every material other than grass and asphalt ends up here, so a new kind of ground is
        // drawn as pavement until it gets a branch of its own.
        c.plan.rect({a.x0, a.z0}, {a.x1, a.z1}, m == c.palette.square ? mapcolor::kSquare : mapcolor::kPavement, 2);
    }
}

// 1D pieces of [from, to] left after cutting out `cuts`.
std::vector<std::pair<float, float>> pieces(float from, float to, std::vector<std::pair<float, float>> cuts) {
    // Sorts its own copy, so callers may list the cuts in any order. Taking -45.5..-40.5 and
    // 40.5..45.5 out of -64..64 leaves -64..-45.5, -40.5..40.5 and 45.5..64.
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::pair<float, float>> out;
    float at = from;
    for (auto [a, b] : cuts) {
        // A cut that ends before the current position or begins beyond the range removes nothing.
        // Skipping the latter also keeps a piece from running past `to`.
        if (b <= at || a >= to) continue;
        if (a > at) out.push_back({at, a});
        // The larger value wins, so a cut lying inside an earlier one does not move the position
        // back and give out the same stretch twice.
        at = std::max(at, b);
    }
    // When the last cut reaches the end there is no remainder, and no empty piece comes out.
    if (at < to) out.push_back({at, to});
    return out;
}

// Slabs of the same height meet at their edges and do not overlap, which is what the cutting below
// is for. Overlapping ones would flicker and lay double walkable ground.
void buildGroundAndStreets(Context& c) {
    const TownPalette& p = c.palette;
    const float g = 130;
    const float k = kPlotHalfSize;
    // Grass all round, with the hero's plot left open.
    slab(c, "Ground South", {-g, -g, g, -k}, 0, 0, p.grass, true, true, 8);
    slab(c, "Ground North", {-g, k, g, g}, 0, 0, p.grass, true, true, 8);
    // South and north run the full width, so west and east only fill the strips beside the plot
    // between -k and k.
    slab(c, "Ground West", {-g, -k, -k, k}, 0, 0, p.grass, true, true, 8);
    slab(c, "Ground East", {k, -k, g, k}, 0, 0, p.grass, true, true, 8);

    // Carriageways.
    for (const Area& road : {kFrontStreet, kMarketRow, kBackLane}) slab(c, "Road", road, kRoadTop, 0, p.asphalt, true, false, 6);
    const std::pair<float, float> lanes[] = {{kWestLaneX0, kWestLaneX1}, {kEastLaneX0, kEastLaneX1}};
    for (auto [x0, x1] : lanes) {
        // Runs from -44 to 110 with the three streets cut out, leaving -44..-28.5, -23.5..13.5,
        // 18.5..57.5 and 62.5..110. The crossings themselves belong to the streets.
        for (auto [z0, z1] : pieces(-kTownHalfWidth + 20, 110, {{kBackLane.z0, kBackLane.z1}, {kFrontStreet.z0, kFrontStreet.z1},
                                                                  {kMarketRow.z0, kMarketRow.z1}})) {
            // Like the streets, the lanes get no collider: the grass slab two centimetres below
            // already has one to stand on.
            slab(c, "Lane", {x0, z0, x1, z1}, kRoadTop, 0, p.asphalt, true, false, 6);
        }
    }

    // Pavements on both sides of every carriageway, stopping at the crossings.
    const float w = kPavementWidth;
    for (const Area& road : {kFrontStreet, kMarketRow, kBackLane}) {
        // Only the carriageways of the lanes are cut out here, so the street pavements also fill
        // the corner squares beside each crossing.
        for (auto [x0, x1] : pieces(-kTownHalfWidth, kTownHalfWidth, {{kWestLaneX0, kWestLaneX1}, {kEastLaneX0, kEastLaneX1}})) {
            slab(c, "Pavement", {x0, road.z0 - w, x1, road.z0}, kPavementTop, kPavementTop, p.pavement, true, true, 2);
            slab(c, "Pavement", {x0, road.z1, x1, road.z1 + w}, kPavementTop, kPavementTop, p.pavement, true, true, 2);
        }
    }
    for (auto [x0, x1] : lanes) {
        // The cuts are widened by the pavement width because the street pavements already hold the
        // corners. Between -38 and 72 this leaves -38..-30, -22..12, 20..56 and 64..72.
        for (auto [z0, z1] : pieces(kBackLane.z0 - w - 8, kMarketRow.z1 + w + 8,
                                    {{kBackLane.z0 - w, kBackLane.z1 + w}, {kFrontStreet.z0 - w, kFrontStreet.z1 + w},
                                     {kMarketRow.z0 - w, kMarketRow.z1 + w}})) {
            slab(c, "Pavement", {x0 - w, z0, x0, z1}, kPavementTop, kPavementTop, p.pavement, true, true, 2);
            slab(c, "Pavement", {x1, z0, x1 + w, z1}, kPavementTop, kPavementTop, p.pavement, true, true, 2);
        }
    }
    slab(c, "Square", kSquare, kPavementTop, kPavementTop, p.square, true, true, 1.5f);
    // Paving joints across the square.
    for (float x = kSquare.x0 + 4; x < kSquare.x1; x += 4) {
        StaticPiece(c.world, *c.statics, "Joint", meshes::box({0.08f, 0.01f, kSquare.z1 - kSquare.z0}), p.joint,
                    {x, kPavementTop + 0.003f, (kSquare.z0 + kSquare.z1) * 0.5f}, {}, false);
    }
    for (float z = kSquare.z0 + 4; z < kSquare.z1; z += 4) {
        StaticPiece(c.world, *c.statics, "Joint", meshes::box({kSquare.x1 - kSquare.x0, 0.01f, 0.08f}), p.joint,
                    {(kSquare.x0 + kSquare.x1) * 0.5f, kPavementTop + 0.003f, z}, {}, false);
    }

    // Road markings down the middle of the long streets.
    for (const Area& road : {kFrontStreet, kMarketRow, kBackLane}) {
        const float z = (road.z0 + road.z1) * 0.5f;
        for (float x = -kTownHalfWidth; x < kTownHalfWidth; x += 6) {
            // x is where a dash begins and the dash is 2.5 m long, so the margin before a lane is
            // wider than the one after it. At the west lane everything between -48.5 and -39.5 is
            // skipped, which drops the dashes at -46 and -40.
            if ((x > kWestLaneX0 - 3 && x < kWestLaneX1 + 1) || (x > kEastLaneX0 - 3 && x < kEastLaneX1 + 1)) continue;
            // The box is centred on its position, hence half the dash length on top of x; the map
            // rectangle below is given by its corners instead.
            StaticPiece(c.world, *c.statics, "Marking", meshes::box({2.5f, 0.01f, 0.15f}), p.frame, {x + 1.25f, kRoadTop + 0.004f, z}, {},
                        false);
            c.plan.rect({x, z - 0.2f}, {x + 2.5f, z + 0.2f}, mapcolor::kMarking, 2);
        }
    }

    // The hero's plot is theirs: nobody walks across it.
    SceneObject& plot = c.world.createObject("Reserved Plot", c.root);
    auto& block = plot.addComponent<engine::NavObstacle>();
    block.size = {2 * k, 8, 2 * k};
    block.center = {0, 4, 0};
}

// Positions below are relative to the pond object, whose zero is the top of the paving. The map
// plan is the exception and takes world coordinates.
void buildPond(Context& c) {
    const TownPalette& p = c.palette;
    SceneObject& pond = c.world.createObject("Pond", c.statics);
    const Vec2 mid = kPond.center();
    const Vec2 size = kPond.size();
    pond.setPosition({mid.x, kPavementTop, mid.y});
    const float rim = 0.5f, wall = 0.45f;
    StaticPiece(c.world, pond, "Rim North", meshes::box({size.x + wall, rim, wall}), p.stone, {0, rim * 0.5f, size.y * 0.5f});
    StaticPiece(c.world, pond, "Rim South", meshes::box({size.x + wall, rim, wall}), p.stone, {0, rim * 0.5f, -size.y * 0.5f});
    // Shortened by the wall's thickness so the ends meet the north and south rims without
    // overlapping: 8 - 0.45 = 7.55 m, or 3.775 m each way, just where those rims begin.
    StaticPiece(c.world, pond, "Rim West", meshes::box({wall, rim, size.y - wall}), p.stone, {-size.x * 0.5f, rim * 0.5f, 0});
    StaticPiece(c.world, pond, "Rim East", meshes::box({wall, rim, size.y - wall}), p.stone, {size.x * 0.5f, rim * 0.5f, 0});
    StaticPiece(c.world, pond, "Basin Floor", meshes::box({size.x, 0.05f, size.y}), p.slate, {0, 0.02f, 0}, {}, false);
    // The fountain in the middle: a column, a bowl and a spout of spray.
    StaticPiece(c.world, pond, "Column", meshes::cylinder(0.35f, 1.6f, 10), p.stone, {0, 0.8f, 0});
    StaticPiece(c.world, pond, "Bowl", meshes::cylinder(1.2f, 0.25f, 14), p.stone, {0, 1.55f, 0});
    StaticPiece(c.world, pond, "Top", meshes::sphere(0.3f, 8, 6), p.stone, {0, 1.85f, 0});

    SceneObject& water = c.world.createObject("Water", &pond);
    water.setLocalPosition({0, 0.32f, 0});
    // Fills the space inside the rims, 13.55 by 7.55 m, and lies 0.18 m below their top. It casts
    // no shadow, which would otherwise darken the basin floor.
    water.addComponent<engine::MeshRenderer>(meshes::plane({size.x - wall, size.y - wall}, 1, Vec2{size.x, size.y} / 3.0f), p.water)
        .castShadows = false;
    water.addComponent<WaterScript>().speed = 0.08f;

    SceneObject& spray = c.world.createObject("Spray", &pond);
    spray.setLocalPosition({0, 1.9f, 0});
    // Turned to shoot upwards; the rain uses the opposite turn of 90 degrees to fall.
    spray.setLocalRotation(Quat::euler(-90, 0, 0));
    auto& fx = spray.addComponent<engine::ParticleEffect>();
    fx.startLifetime = {0.8f, 1.1f};
    fx.startSpeed = {2.2f, 2.8f};
    fx.startSize = {0.05f, 0.09f};
    fx.endSize = 1.4f;
    fx.gravity = 0.6f;
    fx.shapeAngle = 18;
    // At most 60 * 1.1 = 66 droplets are alive at once, well under the limit of 120, so the spray
    // does not stutter.
    fx.rateOverTime = 60;
    fx.startColor = Color(0.85f, 0.93f, 1.0f, 0.4f);
    fx.endColor = Color(1, 1, 1, 0);
    fx.space = engine::SimulationSpace::World;
    fx.maxParticles = 120;

    // The rim is centred on the edge of kPond, so the stone is drawn 0.225 m beyond it and the
    // water 0.225 m inside it. The rising last numbers lay water over stone and the bowl over the
    // water.
    c.plan.rect({kPond.x0 - wall * 0.5f, kPond.z0 - wall * 0.5f}, {kPond.x1 + wall * 0.5f, kPond.z1 + wall * 0.5f},
                mapcolor::kStone, 3);
    c.plan.rect({kPond.x0 + wall * 0.5f, kPond.z0 + wall * 0.5f}, {kPond.x1 - wall * 0.5f, kPond.z1 - wall * 0.5f},
                mapcolor::kWater, 4);
    c.plan.disc(mid, 1.2f, mapcolor::kStone, 5);

    // One box covers rim and water together and stands a metre high, twice the rim, to keep bodies
    // out of the basin. The obstacle after it does the same for path finding.
    pond.addComponent<engine::BoxCollider>(Vec3{size.x + wall, 1.0f, size.y + wall}).setCenter({0, 0.5f, 0});
    auto& nav = pond.addComponent<engine::NavObstacle>();
    nav.size = {size.x + wall, 2, size.y + wall};
    nav.center = {0, 1, 0};
}

void buildHouses(Context& c) {
    int i = 0;
    for (const HouseAt& h : kHouses) {
        HousePlan plan;
        plan.name = "House " + std::to_string(i + 1);
        plan.at = h.at;
        plan.facing = h.facing;
        plan.size = h.size;
        plan.storeys = h.storeys;
        // Every house gets its own seed from the town's, so the same options build the same
        // street. With seed 1 the third house has 97 + 26 + 5 = 128.
        plan.seed = c.options.seed * 97 + uint32_t(i) * 13 + 5;
        BuiltHouse built = BuildHouse(c.world, *c.statics, c.palette, plan);
        // Seen from above a house is its roof: lit a little, as the sun lights it, with a darker eave.
        const Color roof = mapcolor::lit(built.roof);
        // The dark box is half a metre larger on each side than the light one over it, 0.8 + 0.2
        // shared between two sides, and that border is what reads as the eave.
        c.plan.box(h.at, h.size + Vec2{0.8f, 0.8f}, h.facing, roof * 0.72f, 3);
        c.plan.box(h.at, h.size - Vec2{0.2f, 0.2f}, h.facing, roof, 4);
        // A door is an empty object at the doorstep, kept apart from the scenery.
        // CityPointsManager gets them all, and SettleTownAt deals the townsfolk out to them in
        // this order.
        SceneObject& door = c.world.createObject("Door " + std::to_string(i + 1), c.root);
        door.setPosition(built.doorStep);
        c.town.doors.push_back(&door);
        ++i;
    }
}

void buildLampsTreesBenches(Context& c) {
    const TownPalette& p = c.palette;
    // All trees draw from this one generator in turn, so a tree added in the middle of a list can
    // change the look of those planted after it.
    LookRandom r(c.options.seed * 31 + 3);
    // Keeps the light of each lamp in town.lamps. From that list buildManagers hands them to the
    // clock and draws their pools on the map.
    auto lamp = [&](Vec3 at, float yaw) { c.town.lamps.push_back(&BuildStreetLamp(c.world, *c.statics, p, at, yaw)); };
    // Along the streets at the kerb, arms over the road.
    for (float x : {-56.0f, -30.0f, -16.0f, 16.0f, 30.0f, 56.0f}) lamp({x, kPavementTop, kFrontStreet.z1 + 0.35f}, 180);
    for (float x : {-52.0f, -14.5f, 14.5f, 52.0f}) lamp({x, kPavementTop, kFrontStreet.z0 - 0.35f}, 0);
    for (float x : {-52.0f, -20.0f, 0.0f, 20.0f, 52.0f}) lamp({x, kPavementTop, kMarketRow.z1 + 0.35f}, 180);
    for (float x : {-50.0f, -10.0f, 10.0f, 50.0f}) lamp({x, kPavementTop, kBackLane.z0 - 0.35f}, 0);
    // The two sides are staggered by 12 m: the west lane has lamps at z 8 and 44, the east lane at
    // -4 and 32.
    for (float z : {2.0f, 38.0f}) {
        lamp({kWestLaneX0 - 0.35f, kPavementTop, z + 6}, 90);
        lamp({kEastLaneX1 + 0.35f, kPavementTop, z - 6}, -90);
    }
    // The square's corners.
    for (Vec2 at : {Vec2{-18, 22}, Vec2{18, 22}, Vec2{-18, 54}, Vec2{18, 54}}) lamp({at.x, kPavementTop, at.y}, at.x < 0 ? 90 : -90);

    // Trees on the square, in the gardens and along the Back Lane.
    const Vec2 squareTrees[] = {{-16, 25}, {16, 26}, {-16, 51}, {16, 51}, {-11, 31}, {11, 45}};
    // A tree on the map is its crown, in its own green.
    const auto tree = [&](Vec2 t, float y) {
        SceneObject& built = BuildTree(c.world, *c.statics, p, {t.x, y, t.y}, r);
        const SceneObject* crown = built.findChild("Crown");
        const auto* paint = crown ? crown->getComponent<engine::MeshRenderer>() : nullptr;
        // Takes the paint from the crown that was built, so the map matches the tree. The fixed
        // green is for a tree without such a part or without a material on it.
        const Color green = paint && paint->sharedMaterial() ? mapcolor::lit(paint->sharedMaterial()->color()) : mapcolor::kTree;
        c.plan.disc(t, 1.9f, green * 0.8f, 6);
        // The lighter disc is moved north-west but stays inside the dark one: 0.42 m of shift plus
        // 1.4 m of radius is 1.82, less than 1.9. What is left around it looks like shading.
        c.plan.disc(t + Vec2{-0.3f, 0.3f}, 1.4f, green, 7);
    };
    for (Vec2 t : squareTrees) tree(t, kPavementTop);
    const Vec2 gardenTrees[] = {{-16, 2}, {16, -4}, {-40, -8}, {-54, 20}, {54, 18}, {-58, 55}, {58, 60}, {-34, -4},
                                {34, -6}, {-14, -16}, {14, -14}, {0, -18}, {-44, 74}, {44, 76}, {-22, 76}, {2, 78},
                                {-58, -38}, {58, -40}, {-36, -42}, {36, -44}, {-60, 8}, {60, 28}, {-47, -40}, {20, 80}};
    for (Vec2 t : gardenTrees) tree(t, 0);

    // Benches round the pond, facing it.
    struct BenchAt {
        Vec2 at;
        float yaw;
    };
    const BenchAt benches[] = {{{-4, 31.5f}, 0}, {{4, 31.5f}, 0}, {{-4, 44.5f}, 180}, {{4, 44.5f}, 180},
                               {{-11, 38}, 90}, {{11, 38}, -90}, {{-8, 54.5f}, 180}, {{8, 21.5f}, 0}};
    for (const BenchAt& b : benches) {
        BuildBench(c.world, *c.statics, p, {b.at.x, kPavementTop, b.at.y}, b.yaw);
        c.plan.box(b.at, {1.8f, 0.6f}, b.yaw, mapcolor::kBench, 6);
    }
}

// The shop is turned by 90 degrees, so its own +z is world east and its own +x is world south.
// Walls, goods and colliders are given in that frame, while the map plan needs world positions, so
// both sets of numbers must change together.
void buildShop(Context& c) {
    const TownPalette& p = c.palette;
    // An open-fronted shop on the square's west side, its front facing east (+x).
    SceneObject& shop = c.world.createObject("Seller Shop", c.statics);
    shop.setTag("Shop");
    shop.setPosition({-25.5f, 0, 40});
    shop.setRotation(Quat::euler(0, 90, 0));
    c.town.shop = &shop;
    const float w = 12, d = 9, h = 4.2f;
    // On the map: the slate roof with the striped awning along its open front (+z in its frame).
    const Color roof = mapcolor::lit(p.roofSlate->color());
    c.plan.box({-25.5f, 40}, {w + 0.8f, d + 0.6f}, 90, roof * 0.72f, 3);
    c.plan.box({-25.5f, 40}, {w + 0.4f, d + 0.2f}, 90, roof, 4);
    for (int i = 0; i < 8; ++i) {
        // For stripe 0 this is -6 + 0.75 = -5.25, which lands at world z 45.25. The colours
        // alternate by the same i % 2 as the real awning below.
        const float along = -w * 0.5f + w * (float(i) + 0.5f) / 8;
        // The shop faces +x: its frame's x runs along world -z, its front at world x + depth.
        c.plan.box({-25.5f + d * 0.5f + 1.0f, 40 - along}, {w / 8, 1.8f}, 90, i % 2 ? Color::rgb8(240, 232, 214) : mapcolor::kSeller, 5);
    }
    StaticPiece(c.world, shop, "Back Wall", meshes::box({w, h, 0.4f}), p.mustard, {0, h * 0.5f, -d * 0.5f + 0.2f});
    for (int side : {-1, 1}) {
        StaticPiece(c.world, shop, "Side Wall", meshes::box({0.4f, h, d}), p.mustard, {float(side) * (w * 0.5f - 0.2f), h * 0.5f, 0});
        StaticPiece(c.world, shop, "Pillar", meshes::box({0.6f, h, 0.6f}), p.cream, {float(side) * (w * 0.5f - 0.3f), h * 0.5f, d * 0.5f - 0.3f});
    }
    StaticPiece(c.world, shop, "Floor", meshes::box({w, 0.14f, d}), p.wood, {0, 0.07f, 0}, {}, false);
    StaticPiece(c.world, shop, "Roof", meshes::box({w + 0.8f, 0.35f, d + 0.6f}), p.roofSlate, {0, h + 0.17f, 0});
    StaticPiece(c.world, shop, "Fascia", meshes::box({w + 0.8f, 0.9f, 0.2f}), p.cream, {0, h - 0.2f, d * 0.5f + 0.25f});
    StaticPiece(c.world, shop, "Sign", meshes::box({4.5f, 0.6f, 0.1f}), p.teal, {0, h - 0.2f, d * 0.5f + 0.38f});
    // A striped awning over the front.
    for (int i = 0; i < 8; ++i) {
        const float x = -w * 0.5f + w * (float(i) + 0.5f) / 8;
        // Each stripe is a centimetre wider than its eighth of the front, so no gap shows between
        // neighbours. The tilt lowers the outer edge.
        StaticPiece(c.world, shop, "Awning", meshes::box({w / 8 + 0.01f, 0.06f, 1.8f}), i % 2 ? p.awningStripe : p.awning,
                    {x, h - 0.85f, d * 0.5f + 1.0f}, Quat::euler(18, 0, 0));
    }
    // The counter across the shop, shelves of goods behind it.
    StaticPiece(c.world, shop, "Counter", meshes::box({7.5f, 1.05f, 0.8f}), p.woodDark, {0, 0.52f, 0.6f});
    StaticPiece(c.world, shop, "Counter Top", meshes::box({7.7f, 0.08f, 0.95f}), p.wood, {0, 1.08f, 0.6f});
    // The heights are stacked: the counter top ends at 1.08 + 0.04 = 1.12, and the till, 0.3 m
    // high and centred at 1.27, stands right on it.
    StaticPiece(c.world, shop, "Till", meshes::box({0.5f, 0.3f, 0.4f}), p.slate, {2.6f, 1.27f, 0.6f});
    const MaterialRef* goods[] = {&p.goodsRed, &p.goodsBlue, &p.goodsYellow, &p.teal, &p.cream};
    // Used for the goods first and for the seller's look afterwards, so changing the shelves can
    // also change the seller.
    LookRandom r(c.options.seed + 404);
    for (int shelf = 0; shelf < 3; ++shelf) {
        const float y = 0.7f + 0.85f * float(shelf);
        StaticPiece(c.world, shop, "Shelf", meshes::box({w - 1.2f, 0.07f, 0.6f}), p.wood, {0, y, -d * 0.5f + 0.75f});
        // The step is random, so the number of goods on a shelf varies with the seed. The bounds
        // keep their centres at least a metre from the shop's outer sides.
        for (float x = -w * 0.5f + 1.1f; x < w * 0.5f - 1.0f; x += r.range(0.6f, 0.9f)) {
            const Vec3 size{r.range(0.3f, 0.5f), r.range(0.25f, 0.55f), r.range(0.3f, 0.45f)};
            // The index range has to follow the number of entries in goods. Half the shelf's
            // thickness plus half the item's height sets each item on the board.
            StaticPiece(c.world, shop, "Goods", meshes::box(size), *goods[r.range(0, 5)], {x, y + 0.035f + size.y * 0.5f, -d * 0.5f + 0.75f});
        }
    }
    // Colliders: the walls, the counter; the front stays open.
    auto solid = [&](Vec3 size, Vec3 center) { shop.addComponent<engine::BoxCollider>(size).setCenter(center); };
    solid({w, h, 0.4f}, {0, h * 0.5f, -d * 0.5f + 0.2f});
    solid({0.4f, h, d}, {-w * 0.5f + 0.2f, h * 0.5f, 0});
    solid({0.4f, h, d}, {w * 0.5f - 0.2f, h * 0.5f, 0});
    solid({7.5f, 1.1f, 0.8f}, {0, 0.55f, 0.6f});
    solid({w + 0.8f, 0.4f, d + 0.6f}, {0, h + 0.17f, 0});
    // Blocks the whole footprint for path finding, including the open front, so townsfolk are
    // routed round the shop. The colliders above still let the hero walk in.
    auto& nav = shop.addComponent<engine::NavObstacle>();
    nav.size = {w, h, d};
    nav.center = {0, h * 0.5f, 0};

    // The seller, behind the counter.
    SceneObject& seller = c.world.createObject("Seller", c.root);
    seller.setTag("Character");
    // 0.14 is the top of the floor boards, and half a metre behind the shop's middle is behind the
    // counter, whose back edge is at 0.2. In the world this is (-26, 0.14, 40).
    seller.setPosition(shop.transformPoint({0, 0.14f, -0.5f}));
    seller.setRotation(shop.rotation());
    // The random look comes first and the fixed parts are written over it, so the seller keeps the
    // apron and the teal shirt whatever the seed gives.
    PersonLook look = RandomPersonLook(r);
    look.apron = true;
    look.shirt = Color::rgb8(78, 148, 146);
    look.skirt = true;
    look.hat = false;
    look.height = 1;
    BuildPersonBody(c.world, seller, look);
    AddMapDot(c.world, seller, mapcolor::kSeller);
    seller.addComponent<engine::Animator>(game::ClipFactory::townsperson());
    seller.addComponent<engine::CapsuleCollider>(0.3f, 1.8f).setCenter({0, 0.9f, 0});
    // The seller's counter: talking happens across it, walking out of it leaves the shop.
    auto& zone = seller.addComponent<engine::BoxCollider>(Vec3{8, 3, 5});
    zone.setCenter({0, 1.5f, 2.6f});
    zone.setTrigger(true);
    auto& script = seller.addComponent<SellerScript>();
    script.Name = "Greta Pike";
    script.MeetingConversations = kSellerIntroduction;
    script.hooks = c.hooks;
    c.town.seller = &script;
    c.town.shopCounterFront = shop.transformPoint({0, 0, 1.9f});

    // A warm light over the counter, on with the street lamps.
    SceneObject& shopLight = c.world.createObject("Shop Light", &shop);
    shopLight.setLocalPosition({0, 3.4f, 0.5f});
    auto& lamp = shopLight.addComponent<engine::Light>();
    lamp.type = engine::LightType::Point;
    lamp.color = Color(1.0f, 0.8f, 0.55f);
    lamp.intensity = 1.8f;
    lamp.range = 9;
    // Starts dark. Being in town.lamps puts it under the clock like the street lamps, and also
    // gives it a pool of light on the map.
    lamp.setEnabled(false);
    c.town.lamps.push_back(&lamp);
    StaticPiece(c.world, shop, "Shop Lamp", meshes::sphere(0.22f, 8, 6), p.lampGlass, {0, 3.7f, 0.5f}, {}, false);

    SceneObject& marker = c.world.createObject("Shop Marker", c.root);
    marker.setPosition(shop.transformPoint({0, 1.2f, 1.5f}));
    c.town.shopMarker = &marker;
}

// The steps that need the people, NPCManager in buildManagers and SettleTownAt, find them in
// town.townsfolk in the order made here.
void buildTownsfolk(Context& c) {
    LookRandom r(c.options.seed * 7 + 11);
    SceneObject& crowd = c.world.createObject("Townsfolk", c.root);
    // A negative number in the options counts as none.
    const int count = std::max(0, c.options.townspeople);
    constexpr int kNamed = int(std::size(kCast));
    for (int i = 0; i < count; ++i) {
        const Character& who = kCast[i % kNamed];
        // Past the end of the cast the names start again with a number: with 20 entries, index 20
        // gets the first name followed by 2, and index 40 the same name followed by 3.
        const std::string name = i < kNamed ? who.name : std::string(who.name) + " " + std::to_string(i / kNamed + 1);
        SceneObject& person = c.world.createObject(name, &crowd);
        person.setTag("Character");
        // Ten starting points are shared in turn, so the eleventh person begins where the first
        // does.
        const Vec3 start = kSpawnPoints[size_t(i) % std::size(kSpawnPoints)];
        person.setPosition(start);
        BuildPersonBody(c.world, person, RandomPersonLook(r));
        AddMapDot(c.world, person, mapcolor::kPerson);
        auto& agent = person.addComponent<engine::NavAgent>();
        agent.radius = 0.35f;
        agent.height = 1.8f;
        agent.speed = 1.15f;
        agent.acceleration = 6;
        agent.angularSpeed = 300;
        agent.stoppingDistance = 1.2f;
        person.addComponent<engine::Animator>(game::ClipFactory::townsperson());
        person.addComponent<engine::CapsuleCollider>(0.3f, 1.8f).setCenter({0, 0.9f, 0});
        // Larger than the hero's 2-unit reach, so the hero is inside it before it can speak.
        auto& talk = person.addComponent<engine::SphereCollider>(2.6f);
        talk.setCenter({0, 1, 0});
        talk.setTrigger(true);
        auto& civilian = person.addComponent<CivilianController>();
        civilian.Name = name;
        // People who repeat a cast entry also say its lines.
        civilian.Conversations = who.lines;
        civilian.hooks = c.hooks;
        c.town.townsfolk.push_back(&civilian);
    }
}

// Runs after the other steps because it reads the doors, lamps, townsfolk and shop marker they
// left in c.town. Sun, sky and clock come first here, since atmosphere and sounds are given
// references to them.
void buildManagers(Context& c) {
    engine::World& world = c.world;
    SceneObject& managers = world.createObject("Town Managers", c.root);

    auto& points = managers.addComponent<CityPointsManager>();
    for (Vec3 p : kSpawnPoints) {
        // The points become objects because CityPointsManager holds references to scene objects.
        // The spawn positions are also copied as plain values into the result.
        SceneObject& o = world.createObject("Spawn Point", &managers);
        o.setPosition(p);
        points.SpawnPoints.push_back(o.ref());
        c.town.spawnPoints.push_back(p);
    }
    for (Vec3 p : kTargetPoints) {
        SceneObject& o = world.createObject("Target Point", &managers);
        o.setPosition(p);
        points.TargetPoints.push_back(o.ref());
    }
    for (SceneObject* d : c.town.doors) points.Doors.push_back(d->ref());
    c.town.points = &points;

    auto& npcs = managers.addComponent<NPCManager>();
    for (auto* t : c.town.townsfolk) npcs.Civilians.emplace_back(t);
    c.town.npcs = &npcs;

    // The sun and the sky.
    SceneObject& sunObject = world.createObject("Sun", c.root);
    sunObject.setRotation(Quat::euler(48, -38, 0));
    auto& sun = sunObject.addComponent<engine::Light>();
    sun.type = engine::LightType::Directional;
    sun.color = Color(1.0f, 0.93f, 0.82f);
    sun.shadows = true;
    c.town.sun = &sun;
    // Render settings, clock and TownAtmosphere all receive this one material, and each sees what
    // the others write to it.
    engine::MaterialRef sky = engine::RenderSettings::makeProceduralSky();
    sky->setColor("_SkyTint", Color::rgb8(92, 146, 214));
    sky->setColor("_HorizonColor", Color::rgb8(214, 222, 226));
    sky->setColor("_GroundColor", Color::rgb8(120, 132, 110));
    sky->setColor("_NightColor", Color(0.035f, 0.055f, 0.14f));
    sky->setFloat("_Stars", 0.9f);
    // Without a render service the town is still built and only these global settings are left
    // out. Fog colour and density are starting values, as TownAtmosphere writes both in every
    // update.
    if (auto* render = world.service<engine::RenderService>()) {
        auto& s = render->settings();
        s.skybox = sky;
        s.sun = engine::Ref<engine::Light>(&sun);
        s.fog = true;
        s.fogMode = engine::FogMode::ExponentialSquared;
        s.fogDensity = 0.0065f;
        s.fogColor = Color::rgb8(196, 208, 214);
        s.ambientColor = Color(0.62f, 0.64f, 0.68f, 1);
    }

    auto& clock = managers.addComponent<DayNightManager>();
    clock.Sun = engine::Ref<engine::Light>(&sun);
    clock.skyboxMaterial = sky;
    clock.sunTransform = sunObject.ref();
    clock.ambienceColorNight = Color(0.16f, 0.19f, 0.32f, 1);
    clock.hooks = c.hooks;
    for (auto* l : c.town.lamps) clock.lights.emplace_back(l);
    // Windows and lanterns glow from sunset to sunrise.
    const MaterialRef glass = c.palette.glass;
    const MaterialRef lantern = c.palette.lampGlass;
    // The keyword is switched on the shared palette materials, so one call changes all the panes
    // or lanterns that use them.
    clock.EventToInvokeWhenSunSet.addListener(clock, [glass, lantern] {
        glass->enableKeyword("_EMISSION");
        lantern->enableKeyword("_EMISSION");
    });
    clock.EventToInvokeWhenSunRise.addListener(clock, [glass, lantern] {
        glass->disableKeyword("_EMISSION");
        lantern->disableKeyword("_EMISSION");
    });
    c.town.clock = &clock;
    if (c.options.withMinimap && !c.town.lamps.empty()) {
        // On the map the lit lamps pool warm light on the streets from sunset to sunrise.
        MapPlan pools;
        // Set before the discs are added, so that light from lamps near the hero's plot stays off
        // it.
        pools.keepClear({-kPlotHalfSize, -kPlotHalfSize}, {kPlotHalfSize, kPlotHalfSize});
        for (engine::Light* lamp : c.town.lamps) {
            const Vec3 at = lamp->object().position();
            // Two discs on neighbouring layers make a soft edge. At 0.28 opacity the ring stays at
            // 0.28, while the centre under both comes to about 1 - 0.72 * 0.72 = 0.48.
            pools.disc({at.x, at.z}, 2.8f, Color::white(), 12);
            pools.disc({at.x, at.z}, 1.2f, Color::white(), 13);
        }
        auto light = std::make_shared<engine::Material>("map lamp light", Color(1.0f, 0.84f, 0.5f, 0.28f));
        light->unlit = true;
        light->setBlendMode(engine::BlendMode::Transparent);
        SceneObject& lit = AddMapPlan(world, c.root, "Map Lamp Light", pools, light);
        lit.setActive(false);
        // The listeners keep a reference and ask for the object each time, so an event that comes
        // after the object is gone does nothing.
        engine::Ref<SceneObject> shown = lit.ref();
        clock.EventToInvokeWhenSunSet.addListener(clock, [shown] {
            if (SceneObject* o = shown.get()) o->setActive(true);
        });
        clock.EventToInvokeWhenSunRise.addListener(clock, [shown] {
            if (SceneObject* o = shown.get()) o->setActive(false);
        });
    }

    // Rain over the hero, with splashes on the ground.
    SceneObject& rainRoot = world.createObject("Rain", c.root);
    SceneObject& rainObject = world.createObject("Rain Drops", &rainRoot);
    rainObject.setLocalPosition({0, 14, 0});
    rainObject.setLocalRotation(Quat::euler(90, 0, 0));
    auto& rain = rainObject.addComponent<engine::ParticleEffect>();
    rain.playOnAwake = false;
    rain.shape = engine::EmitterShape::Box;
    rain.shapeBox = {44, 44, 1};
    rain.startSpeed = {15, 18};
    // Even the slowest, shortest-lived drop covers 15 * 0.9 = 13.5 m of the 14 m down to the
    // ground, so the rain does not visibly end in mid-air.
    rain.startLifetime = {0.9f, 1.1f};
    rain.startSize = {0.03f, 0.045f};
    rain.lengthScale = 0.05f;
    rain.startColor = Color(0.78f, 0.84f, 0.92f, 0.6f);
    rain.endColor = Color(1, 1, 1, 1);
    // Without the rain option only the particles are missing. The weather still changes, and fog,
    // sky and sound still follow it.
    rain.rateOverTime = c.options.withRain ? 2600.0f : 0.0f;
    // Has to stay above rate times longest life: 2600 * 1.1 = 2860. The splashes below need 500 *
    // 0.3 = 150 of their 300.
    rain.maxParticles = 3200;
    rain.space = engine::SimulationSpace::World;
    SceneObject& splashObject = world.createObject("Splashes", &rainRoot);
    splashObject.setLocalPosition({0, kPavementTop + 0.03f, 0});
    splashObject.setLocalRotation(Quat::euler(-90, 0, 0));
    auto& splash = splashObject.addComponent<engine::ParticleEffect>();
    splash.playOnAwake = false;
    splash.shape = engine::EmitterShape::Box;
    splash.shapeBox = {30, 30, 0.05f};
    splash.startSpeed = {0.3f, 0.8f};
    splash.startLifetime = {0.18f, 0.3f};
    splash.startSize = {0.06f, 0.1f};
    splash.endSize = 2.2f;
    splash.startColor = Color(0.9f, 0.94f, 1.0f, 0.4f);
    splash.endColor = Color(1, 1, 1, 0);
    splash.rateOverTime = c.options.withRain ? 500.0f : 0.0f;
    splash.maxParticles = 300;
    splash.space = engine::SimulationSpace::World;
    // Must come after both effects have been created, as it reaches the children that exist at
    // this moment.
    rainRoot.setLayerRecursively(kWeatherLayer);
    auto& follow = rainRoot.addComponent<RainFollow>();
    follow.rain = engine::Ref<engine::ParticleEffect>(&rain);
    follow.splashes = engine::Ref<engine::ParticleEffect>(&splash);
    auto& weather = managers.addComponent<WeatherManager>();
    weather.rainParticleSystem = engine::Ref<engine::ParticleEffect>(&rain);
    c.town.weather = &weather;

    auto& assets = game::GameAssets::of(world);
    // Starts the loop silent and not playing; TownSounds.ease raises the volume and starts it when
    // it is wanted. A spatial blend of 0 makes it equally loud wherever the listener stands.
    auto loop = [&](std::string_view clip) -> engine::AudioSource& {
        auto& source = managers.addComponent<engine::AudioSource>(assets.clip(clip));
        source.setLoop(true);
        source.setPlayOnAwake(false);
        source.setSpatialBlend(0);
        source.setVolume(0);
        return source;
    };
    auto& sounds = managers.addComponent<TownSounds>();
    sounds.town = engine::Ref<engine::AudioSource>(&loop(game::clips::kAmbientTown));
    sounds.rain = engine::Ref<engine::AudioSource>(&loop(game::clips::kRain));
    sounds.weather = engine::Ref<WeatherManager>(&weather);
    sounds.clock = engine::Ref<DayNightManager>(&clock);

    auto& atmosphere = managers.addComponent<TownAtmosphere>();
    atmosphere.sky = sky;
    atmosphere.weather = engine::Ref<WeatherManager>(&weather);
    atmosphere.sun = engine::Ref<engine::Light>(&sun);
    if (c.options.withMinimap) atmosphere.mapPlan = MapPlanMaterial();

    // The speech bubble and the rest of the town's screen.
    auto& speech = managers.addComponent<SpeechManager>();
    speech.hooks = c.hooks;
    c.town.speech = &speech;

    // Stays null without the minimap, and BuildTownCanvas is called with that null.
    Minimap* map = nullptr;
    if (c.options.withMinimap) {
        SceneObject& mapEye = world.createObject("Map Camera", c.root);
        mapEye.setPosition({0, 120, 0});
        mapEye.setRotation(Quat::euler(90, 0, 0));
        auto& cam = mapEye.addComponent<engine::Camera>();
        cam.orthographic = true;
        // Half the visible height, so the map shows 80 m from top to bottom.
        cam.orthographicSize = 40;
        cam.nearClipPlane = 1;
        cam.farClipPlane = 200;
        cam.depth = 10;
        cam.clearFlags = engine::CameraClear::SolidColor;
        cam.backgroundColor = Color::rgb8(70, 96, 64);
        cam.drawFog = false;
        // Draws the map layer alone: the plan, the dots and the lamp pools. The town's real
        // geometry is not rendered a second time.
        cam.cullingMask = engine::Layers::bit(world.layers().define(kMapLayer));
        // Fractions of the screen: 0.8 + 0.18 and 0.7 + 0.28 both end at 0.98, which leaves a
        // margin of two per cent at the right and at the top.
        cam.rect = {0.8f, 0.7f, 0.18f, 0.28f};
        map = &mapEye.addComponent<Minimap>();
        c.town.minimap = map;
        c.town.mapCamera = &cam;
    }
    // Without a screen the clock's and the speech manager's text references stay empty.
    if (c.options.withScreen) {
        c.town.canvas = BuildTownCanvas(world, map);
        clock.timetext = engine::Ref<engine::Text>(c.town.canvas.timetext);
        clock.daytext = engine::Ref<engine::Text>(c.town.canvas.daytext);
        speech.Panel_Speech = c.town.canvas.speechPanel->ref();
        speech.Text_Speaker = engine::Ref<engine::Text>(c.town.canvas.speaker);
        speech.Text_SpeechText = engine::Ref<engine::Text>(c.town.canvas.speechText);
        if (map) map->frame = engine::Ref<engine::UiElement>(c.town.canvas.mapFrame);
    }

    auto& mount = managers.addComponent<TargetPointerMount>();
    if (c.options.pointAtShop && c.town.shopMarker) mount.initialTarget = c.town.shopMarker->ref();
    if (c.options.pointerCamera) {
        // Known now: the arrow is there (and registered) as soon as the scene is built.
        mount.cameraObject = c.options.pointerCamera->ref();
        // Called by hand so the pointer does not wait for the first frame. It then disables
        // itself, and the normal updates have nothing left to do.
        mount.update();
    }
}

// Finds the hero for the map once it exists.
class MapPlayerFinder : public engine::Component {
public:
    engine::Ref<Minimap> map;
    void update() override {
        Minimap* m = map.get();
        // Searches only while the map has no player, so it starts again by itself if that
        // reference goes empty.
        if (!m || m->player) return;
        if (engine::SceneObject* hero = hero_.find(world())) m->player = hero->ref();
    }

private:
    HeroLookup hero_;
};

}  // namespace

// The steps run in the order their results are needed, with the managers after everything they
// connect. The returned struct holds plain pointers to objects the world owns, so it is valid only
// as long as those objects exist.
LivingTown BuildLivingTown(engine::World& world, const LivingTownOptions& options) {
    // The hooks are copied here, so the caller's options need not outlive this call.
    Context c{world, options, MakeTownPalette(world), nullptr, nullptr, {}, std::make_shared<TownHooks>(options.hooks)};
    c.root = &world.createObject("Living Town");
    c.statics = &world.createObject("Town Scenery", c.root);
    c.town.root = c.root;
    // The hero's plot draws its own plan.
    c.plan.keepClear({-kPlotHalfSize, -kPlotHalfSize}, {kPlotHalfSize, kPlotHalfSize});

    buildGroundAndStreets(c);
    buildPond(c);
    buildHouses(c);
    buildLampsTreesBenches(c);
    buildShop(c);
    if (options.withSurroundings) BuildSurroundings(world, *c.statics, c.palette, options.seed * 5 + 1);
    buildTownsfolk(c);
    buildManagers(c);
    // Made last, when all the steps have added their shapes to the plan. Without a map camera the
    // collected plan is dropped.
    if (c.town.mapCamera && !c.plan.empty()) AddMapPlan(world, c.root, "Map Plan", c.plan);
    if (c.town.minimap) c.root->addComponent<MapPlayerFinder>().map = engine::Ref<Minimap>(c.town.minimap);
    return c.town;
}

// Expects seconds since midnight, from 0 to 86400. It does nothing without a clock, and it sends
// people home for a night hour but does not bring them out again for a day hour.
void SettleTownAt(LivingTown& town, float secondsOfDay) {
    DayNightManager* clock = town.clock;
    if (!clock) return;
    engine::World& world = clock->world();
    const float keepScale = world.time().timeScale;
    const float keepDelta = world.time().deltaTime;
    // With no frame time the repeated calls below do not carry the clock away from the chosen
    // hour. At 128 game seconds a second, 400 frames of 1/60 s would add about 14 game minutes.
    world.time().deltaTime = 0;
    clock->time = secondsOfDay;
    // The fades move a share per frame; a few hundred frames' worth settles them.
    for (int i = 0; i < 400; ++i) clock->ChangeTime();
    // Both values are put back as they were, so the rest of the frame runs with its true time.
    world.time().deltaTime = keepDelta;
    world.time().timeScale = keepScale;

    // After the evening send-off everyone is indoors already.
    NPCManager* npcs = town.npcs;
    if (!npcs) return;
    // Night lies on both sides of midnight, hence the "or". Exactly on either hour still counts as
    // day.
    const bool night = secondsOfDay > npcs->GoingHomeHour * 3600.0f || secondsOfDay < npcs->GoingOutHour * 3600.0f;
    if (!night || town.doors.empty()) return;
    npcs->SendEveryoneToHome = true;
    size_t i = 0;
    for (CivilianController* c : town.townsfolk) {
        // Doors are shared in turn: with 22 houses the 23rd person gets the first door again. The
        // check above for an empty list keeps the remainder from dividing by zero.
        SceneObject* door = town.doors[i++ % town.doors.size()];
        c->GoToHome(door);
        // Agent and object are both moved to the door, or the agent would still believe it stood
        // at the old place.
        if (auto* agent = c->agent.get()) agent->warp(door->position());
        c->object().setPosition(door->position());
        // Hidden last, once the way home is set and the move is done.
        c->object().setActive(false);
    }
}

}  // namespace Kestrelway
