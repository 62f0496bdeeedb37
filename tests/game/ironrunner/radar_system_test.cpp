#include "engine/render/textures.h"
#include "engine/ui/graphic.h"
#include "game/ironrunner/follow_target_camera.h"
#include "game/ironrunner/radar_system.h"
#include "vehicle_screen_fixture.h"

namespace ScreenTest {

class RadarSystemTest : public ScreenFixture {
protected:
    // The car has to stand before build() runs, because build() would otherwise make its own at
    // the origin with no yaw. The distance is forced to 100 whatever the options say, since the
    // reach expected by the tests depends on it.
    RadarSystem& radarFor(float carYaw = 0, VehicleScreenOptions options = {}) {
        standInCar({0, 0, 0}, carYaw);
        options.radarDistance = 100;
        build(ControllerType::KeyboardMouse, options);
        return *screen.radar;
    }
    // There is no AddTarget call here: the RadarItem brings its object onto the radar, so tests
    // run steps() before they look for the entry.
    SceneObject& item(Vec3 at, RadarTargetType type = RadarTargetType::Enemy) {
        SceneObject& o = world->createObject("Tracked");
        o.setPosition(at);
        o.addComponent<RadarItem>().TargetType = type;
        world->flushCreated();
        return o;
    }
    // A few physics steps.
    void steps() { frames(4); }

    // Compares addresses, not names, as every tracked object is called the same. The result points
    // into TargetList, so use it before the list changes.
    const TargetMap* entryOf(const SceneObject& o) const {
        for (const auto& [tracked, map] : screen.radar->TargetList) {
            if (tracked.get() == &o) return &map;
        }
        return nullptr;
    }
    // Null means either that the object has no entry or that its entry has no icon.
    UiElement* iconOf(const SceneObject& o) const {
        const TargetMap* m = entryOf(o);
        return m ? m->TargetPoint.get() : nullptr;
    }
    // Where the icon lands on the screen, in pixels.
    static Vec2 onScreen(const UiElement& icon) {
        Vec3 p = icon.object().position();
        return {p.x, p.y};
    }
};

TEST_F(RadarSystemTest, OnlyObjectsWithinReachAreShown) {
    radarFor();
    struct Case {
        Vec3 at;
        bool shown;
    };
    // With a radar distance of 100 the reach is about 32 m around the car, at any height.
    const Case cases[] = {
        {{0, 0, 0}, true}, {{30, 0, 0}, true}, {{0, 0, -31}, true}, {{40, 0, 0}, false},
        {{25, 0, 25}, false}, {{0, 60, 0}, true}, {{0, -20, 20}, true},
    };
    // Kept in the order of the cases, so that one index serves both lists. All objects are on the
    // radar together.
    std::vector<SceneObject*> objects;
    for (const Case& c : cases) objects.push_back(&item(c.at));
    steps();
    for (size_t i = 0; i < objects.size(); ++i) {
        UiElement* icon = iconOf(*objects[i]);
        // An object out of reach must still have an icon; only the icon's active switch tells the
        // cases apart. {25, 0, 25} is 35.4 m away on the ground and therefore hidden, although
        // neither axis alone exceeds 32.
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->object().activeSelf(), cases[i].shown) << cases[i].at.x << "," << cases[i].at.z;
    }

    // Driving away takes an object out of reach, driving back brings it in again.
    body->object().setPosition({-20, 0, 0});
    // With the car at x = -20 the object at x = 30 is 50 m away, and back at the origin it is 30 m
    // away, inside the reach again.
    steps();
    EXPECT_FALSE(iconOf(*objects[1])->object().activeSelf());
    body->object().setPosition({0, 0, 0});
    steps();
    EXPECT_TRUE(iconOf(*objects[1])->object().activeSelf());
}

TEST_F(RadarSystemTest, IconsSitOverTheirObjectsInTheHeadingUpView) {
    struct Case {
        float carYaw;
        Vec3 at;
        Vec2 direction;  // on the radar, from its centre
    };
    const Case cases[] = {
        {0, {0, 0, 20}, {0, 1}},    // ahead is up
        {0, {20, 0, 0}, {1, 0}},    // right is right
        {90, {20, 0, 0}, {0, 1}},   // turned right: what was right is now ahead
        {90, {0, 0, 20}, {-1, 0}},  // ... and what was ahead is on the left
        {180, {0, 0, -20}, {0, 1}},
    };
    for (const Case& c : cases) {
        // The test framework has already run SetUp once; this call replaces that world with a
        // fresh one for each case. TearDown at the end of the pass leaves no world, and the
        // framework's own last TearDown copes with that.
        SetUp();
        setScreen(2400, 1080);  // a phone: the canvas scale is not 1, the radar still 200 pixels
        radarFor(c.carYaw);
        // An object on the car's own spot marks the middle of the radar, so directions can be
        // measured between two icons.
        SceneObject& centre = item({0, 0, 0});
        SceneObject& o = item(c.at);
        steps();
        // The car's own spot is the middle of the bottom-left 200 x 200 pixels.
        Vec2 middle = onScreen(*iconOf(centre));
        EXPECT_NEAR(middle.x, 100, 0.5f);
        EXPECT_NEAR(middle.y, 100, 0.5f);
        // The view's local formula: half the pixel offset from the view's top-right corner.
        Vec3 local = iconOf(centre)->object().localPosition();
        // The middle lies 100 pixels into a 200 pixel view, and (100 - 200) / 2 = -50 on both
        // axes.
        EXPECT_NEAR(local.x, -50, 0.25f);
        EXPECT_NEAR(local.y, -50, 0.25f);

        Vec2 d = onScreen(*iconOf(o)) - middle;
        // Only the direction is compared below, so the icon must be clearly away from the middle
        // for that to mean anything. The upper bound of 100 is half the view's width.
        EXPECT_GT(d.length(), 40) << c.carYaw;
        Vec2 n = d.normalized();
        EXPECT_NEAR(n.x, c.direction.x, 0.02f) << c.carYaw << " " << c.at.x << "," << c.at.z;
        EXPECT_NEAR(n.y, c.direction.y, 0.02f) << c.carYaw << " " << c.at.x << "," << c.at.z;
        EXPECT_LT(d.length(), 100) << "inside the view";
        TearDown();
    }
}

TEST_F(RadarSystemTest, TheViewportIsTheBottomLeft200Pixels) {
    for (Vec2 size : {Vec2{2400, 1080}, Vec2{1280, 720}}) {
        SetUp();
        setScreen(static_cast<int>(size.x), static_cast<int>(size.y));
        radarFor();
        steps();
        const ViewportRect r = screen.radarCamera->rect;
        EXPECT_FLOAT_EQ(r.x, 0);
        EXPECT_FLOAT_EQ(r.y, 0);
        // The rect is a fraction of the screen, so it has to change with the size to keep 200
        // pixels: 200 / 2400 is about 0.083 across and 200 / 1080 about 0.185 up.
        EXPECT_FLOAT_EQ(r.width, 200 / size.x);
        EXPECT_FLOAT_EQ(r.height, 200 / size.y);
        EXPECT_EQ(screen.radarCamera->pixelWidth(), 200);
        EXPECT_EQ(screen.radarCamera->pixelHeight(), 200);
        TearDown();
    }
}

TEST_F(RadarSystemTest, OneIconPerObjectAndTheFallbackIcon) {
    RadarSystem& radar = radarFor();
    const Sprite enemy(textures::icon(textures::Icon::Triangle, 16));
    const Sprite rock(textures::icon(textures::Icon::Dot, 16));
    // The order matters: a type without an entry of its own falls back to the first one, here the
    // enemy picture.
    radar.RadarTypeInfo = {{RadarTargetType::Enemy, enemy}, {RadarTargetType::Rock, rock}};

    SceneObject& twice = item({5, 0, 0}, RadarTargetType::Rock);
    // A second RadarItem of another type on the same object must neither add an entry nor change
    // the picture.
    twice.addComponent<RadarItem>().TargetType = RadarTargetType::Enemy;
    world->flushCreated();
    SceneObject& quest = item({0, 0, 5}, RadarTargetType::QuestItem);
    steps();
    radar.AddTarget(static_cast<RadarItem*>(nullptr));
    radar.AddTarget(nullptr, RadarTargetType::Rock);

    // Two entries, for twice and quest: the second registration and both null calls above added
    // nothing.
    EXPECT_EQ(radar.TargetList.size(), 2u);
    EXPECT_EQ(iconOf(twice)->object().getComponent<UiImage>()->sprite, rock) << "the first registration counts";
    EXPECT_EQ(iconOf(quest)->object().getComponent<UiImage>()->sprite, enemy) << "no entry: entry 0";
    EXPECT_EQ(iconOf(quest)->object().localScale(), (Vec3{1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(&iconOf(quest)->object().parent()->root(), &screen.canvas->object());

    radar.RadarTypeInfo.clear();
    EXPECT_FALSE(radar.GetIconInfo(RadarTargetType::Enemy).Icon) << "an empty list gives no picture, no crash";
}

TEST_F(RadarSystemTest, ObjectsLeaveWhenDestroyedOrKilled) {
    RadarSystem& radar = radarFor();
    SceneObject& pickup = item({5, 0, 0}, RadarTargetType::Collactable_Gas);
    SceneObject& enemy = item({0, 0, 5});
    steps();
    // The icons are fetched while the entries exist, as no entry leads to them afterwards. The
    // pointers stay usable because the icon objects are switched off rather than destroyed.
    UiElement* pickupIcon = iconOf(pickup);
    UiElement* enemyIcon = iconOf(enemy);
    ASSERT_TRUE(pickupIcon && enemyIcon);

    world->destroy(pickup);
    frame();
    EXPECT_EQ(entryOf(pickup), nullptr);
    EXPECT_FALSE(pickupIcon->object().activeSelf()) << "the icon stays, switched off";

    // A dying enemy leaves at once; when its object goes later, nothing more happens.
    radar.RemoveTarget(&enemy);
    // The entry goes within the call itself; the icon is checked after the next steps.
    EXPECT_EQ(radar.TargetList.size(), 0u);
    steps();
    EXPECT_FALSE(enemyIcon->object().activeSelf());
    world->destroy(enemy);
    frame();
    radar.RemoveTarget(&enemy);
    EXPECT_EQ(radar.TargetList.size(), 0u);
}

TEST_F(RadarSystemTest, ADestroyedObjectThatNeverLeftIsSkipped) {
    RadarSystem& radar = radarFor();
    SceneObject& crate = world->createObject("Crate");
    crate.setPosition({3, 0, 0});
    // Registered without a RadarItem, so nothing takes the entry out when the crate is destroyed,
    // unlike the pickup in the test above.
    radar.AddTarget(&crate, RadarTargetType::Building);
    SceneObject& rock = item({0, 0, 4}, RadarTargetType::Rock);
    steps();
    world->destroy(crate);
    frame();
    rock.setPosition({0, 0, 6});
    steps();
    // The dead entry still counts, and it must not keep the rock behind it from being updated.
    EXPECT_EQ(radar.TargetList.size(), 2u);
    EXPECT_TRUE(iconOf(rock)->object().activeSelf());
}

TEST_F(RadarSystemTest, AHiddenRadarPanelStillTracks) {
    VehicleScreenOptions options;
    options.ShowRadar = false;
    radarFor(0, options);
    SceneObject& o = item({0, 0, 10});
    steps();
    EXPECT_FALSE(screen.radarUI->activeInHierarchy());
    ASSERT_NE(iconOf(o), nullptr);
    // activeSelf is the icon's own switch, so it can be on while the panel above it is hidden.
    EXPECT_TRUE(iconOf(o)->object().activeSelf());
    // The car's spot is at -50, so an object 10 m ahead must sit higher.
    EXPECT_GT(iconOf(o)->object().localPosition().y, -50);
}

TEST_F(RadarSystemTest, TheViewIndicatorTurnsWithTheCameraAgainstTheCar) {
    radarFor(20);
    ASSERT_EQ(screen.radar->PlayerCamera.get(), screen.cameraTPS) << "the rig the level starts with";
    // With the follow script running, the rotation set by hand on the next line could be
    // overwritten.
    screen.follow->setEnabled(false);
    screen.cameraTPS->setRotation(Quat::euler(0, 50, 0));
    steps();
    // Looking 30 degrees right of the car: turned 30 degrees clockwise on the screen.
    Vec3 up = screen.radar->PlayerView->localRotation() * Vec3::up();
    // The camera's yaw of 50 less the car's 20 leaves 30 degrees. Up turned clockwise by that is
    // (sin 30, cos 30) = (0.5, 0.866).
    EXPECT_NEAR(up.x, std::sin(30 * kDegToRad), 1e-3f);
    EXPECT_NEAR(up.y, std::cos(30 * kDegToRad), 1e-3f);
    // The radar camera looks straight down, turned with the car.
    Vec3 camForward = screen.radarCamera->object().forward();
    Vec3 camUp = screen.radarCamera->object().up();
    EXPECT_NEAR(camForward.y, -1, 1e-4f);
    EXPECT_NEAR(Vec3::angle(camUp, body->object().forward()), 0, 0.1f);
}

}  // namespace ScreenTest
