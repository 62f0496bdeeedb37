/*
 * Checks how a navigation mesh comes into being: from scene geometry, from a copy in memory or
 * from a cache file on disk. The cache tests load the same small scene repeatedly and read
 * lastBuild() to see which source was used; closing one NavWorld and opening another on the same
 * folder leaves the disk as the link between them. Other tests feed in geometry that yields no
 * mesh and expect a warning and standing agents, or probe the finished mesh with nearestPoint()
 * and findPath().
 */
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>

#include "nav_fixture.h"

using namespace navtest;

namespace {

// A folder of its own for each test, removed with its contents at the end. Declare it before the
// worlds that use it, so that it is destroyed after them.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static std::atomic<int> counter{0};
        // The process id separates test programs running at the same time, and the counter
        // separates folders within one program.
        path = std::filesystem::temp_directory_path() /
               ("kr_nav_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // Process ids are used again, so a folder left by a run that was cut short could bear the
        // same name and bring an old cache with it.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::filesystem::remove_all(path, ec);
    }
};

// A scene of a plate with one block on it, the block's x position chosen by the test.
void registerBlockScene(World& world, const float& blockX) {
    // The lambda keeps a reference to blockX and reads it at each load, so a test can move the
    // block by changing its variable and loading again. The variable must outlive the last load.
    world.scenes().registerScene("Yard", [&blockX](World& w) {
        SceneObject& g = w.createObject("Ground");
        g.setPosition({0, -0.1f, 0});
        g.addComponent<NavSurface>().setBox({20, 0.2f, 20});
        SceneObject& b = w.createObject("Block");
        b.setPosition({blockX, 1, 0});
        b.addComponent<NavObstacle>().size = {3, 2, 3};
    });
}

TEST(NavCache, SecondLoadReusesTheDiskCacheAndChangedGeometryBuildsAnew) {
    TempDir dir;
    float blockX = 0;
    NavBuildInfo first;
    {
        NavWorld w(WorldOptions{.dataDir = dir.path});
        registerBlockScene(w.world, blockX);
        ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
        first = w.nav.lastBuild();
        EXPECT_EQ(first.source, NavMeshSource::Built);
        EXPECT_TRUE(std::filesystem::exists(first.cacheFile));
        EXPECT_EQ(first.cacheFile.parent_path(), dir.path / "navmesh");
        EXPECT_GT(first.polygons, 0);
    }
    // A new world starts with no mesh in memory, so the same scene can come ready-made from the
    // file alone.
    NavWorld w(WorldOptions{.dataDir = dir.path});
    registerBlockScene(w.world, blockX);
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::DiskCache);
    EXPECT_EQ(w.nav.lastBuild().inputHash, first.inputHash);
    EXPECT_EQ(w.nav.lastBuild().polygons, first.polygons);
    // The loaded mesh is the same one: the block is still cut out.
    EXPECT_FALSE(w.nav.nearestPoint({0, 0, 0}, 0.5f).has_value());
    // The block covers x from -1.5 to 1.5, so nothing walkable lies within 0.5 of the origin,
    // while x = 6 is open ground.
    EXPECT_TRUE(w.nav.nearestPoint({6, 0, 0}, 0.5f).has_value());

    // The same world loads the scene again, and now the copy in memory comes before the file.
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::MemoryCache);

    // The block now covers x from 3.5 to 6.5. The input hash must change with it, or the old mesh
    // would be taken from a cache; the two probes at the end swap their answers.
    blockX = 5;
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::Built);
    EXPECT_NE(w.nav.lastBuild().inputHash, first.inputHash);
    EXPECT_TRUE(w.nav.nearestPoint({0, 0, 0}, 0.5f).has_value());
    EXPECT_FALSE(w.nav.nearestPoint({5, 0, 0}, 0.5f).has_value());
}

TEST(NavCache, WithoutADataFolderTheCacheLivesInMemory) {
    float blockX = 0;
    NavWorld w;
    registerBlockScene(w.world, blockX);
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::Built);
    // Without a folder there is no file to name, yet the second load below still avoids a build.
    EXPECT_TRUE(w.nav.lastBuild().cacheFile.empty());
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::MemoryCache);
}

TEST(NavCache, ChangedSettingsBuildAnew) {
    TempDir dir;
    float blockX = 0;
    NavWorld w(WorldOptions{.dataDir = dir.path});
    registerBlockScene(w.world, blockX);
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    NavBuildSettings s = w.nav.settings();
    // The block's side is at x = 1.5, so a radius of 1 pushes the walkable area out to about 2.5.
    // The probe at 2.3 reaches 2.4 and must find nothing.
    s.agentRadius = 1.0f;
    w.nav.setSettings(s);
    ASSERT_TRUE(w.nav.build(w.world));
    // The geometry is the same as before, so the settings must count as input too when a cached
    // mesh is looked up.
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::Built);
    // The wider agent keeps farther from the block.
    EXPECT_FALSE(w.nav.nearestPoint({2.3f, 0, 0}, 0.1f).has_value());
}

// Damaged cache files are noticed, reported and replaced, never trusted.
struct Damage {
    const char* name;
    friend void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }
    // Changes the bytes of a good cache file in place; the test then writes them back.
    std::function<void(std::vector<char>&)> apply;
};

class DamagedCache : public ::testing::TestWithParam<Damage> {};

// Three worlds in turn use one folder: the first writes the file, the second meets it damaged, and
// the third shows that a good one took its place. Each is closed before the next opens, so no mesh
// in memory can hide the state of the file.
TEST_P(DamagedCache, IsRebuiltWithAWarning) {
    TempDir dir;
    float blockX = 0;
    std::filesystem::path file;
    {
        NavWorld w(WorldOptions{.dataDir = dir.path});
        registerBlockScene(w.world, blockX);
        ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
        file = w.nav.lastBuild().cacheFile;
    }
    std::vector<char> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    GetParam().apply(bytes);
    {
        // Truncating matters for the cases that shorten the data; otherwise the old tail would
        // stay in the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    {
        NavWorld w(WorldOptions{.dataDir = dir.path});
        registerBlockScene(w.world, blockX);
        ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
        EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::Built);
        EXPECT_TRUE(Log::contains("is unusable", LogLevel::Warning));
        EXPECT_TRUE(w.nav.hasNavigation());
    }
    NavWorld w(WorldOptions{.dataDir = dir.path});
    registerBlockScene(w.world, blockX);
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Yard"));
    EXPECT_EQ(w.nav.lastBuild().source, NavMeshSource::DiskCache) << "the rebuilt mesh replaced the damaged file";
}

// The flipped byte leaves the length as it was, so it can be noticed by the contents alone. The
// others cut the file short, empty it or replace it with text that was never a mesh.
INSTANTIATE_TEST_SUITE_P(NavKinds, DamagedCache,
                         ::testing::Values(Damage{"FlippedByte", [](std::vector<char>& b) { b[b.size() / 2] ^= 0x5a; }},
                                           Damage{"Truncated", [](std::vector<char>& b) { b.resize(b.size() / 3); }},
                                           Damage{"Empty", [](std::vector<char>& b) { b.clear(); }},
                                           Damage{"Foreign", [](std::vector<char>& b) { b.assign(4096, 'x'); }}),
                         [](const auto& p) { return std::string(p.param.name); });

// Input that gives nothing to walk on: no navigation, a warning, and agents that stand.
struct BadInput {
    const char* name;
    friend void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }
    // Fills an empty world with the geometry of the case; the test builds afterwards.
    std::function<void(NavWorld&)> make;
};

class BadGeometry : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadGeometry, LeavesTheSceneWithoutNavigationAndWarns) {
    NavWorld w;
    GetParam().make(w);
    w.world.flushCreated();
    EXPECT_FALSE(w.nav.build(w.world));
    EXPECT_FALSE(w.nav.hasNavigation());
    bool warned = false;
    // Any warning will do, since the cases fail for different reasons and need not share a
    // message.
    for (const auto& line : Log::history()) warned |= line.level == LogLevel::Warning;
    EXPECT_TRUE(warned);
    NavAgent& a = w.agent({0, 0, 0});
    a.setDestination({3, 0, 3});
    w.run(0.2f);
    // The agent was placed at the origin, which is what a default Vec3 is, and must still be
    // there.
    EXPECT_EQ(a.object().position(), Vec3());
    EXPECT_TRUE(a.pathPending());
    // The request is neither dropped nor answered: it waits, as it would for a mesh that is built
    // later.
    EXPECT_EQ(a.remainingDistance(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(w.nav.findPath({0, 0, 0}, {3, 0, 3}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    NavKinds, BadGeometry,
    ::testing::Values(BadInput{"NoSurfaces", [](NavWorld&) {}},
                      BadInput{"ZeroSizeBox",
                               [](NavWorld& w) {
                                   w.ground({0, 0, 0});
                               }},
                      BadInput{"NonFiniteBox",
                               [](NavWorld& w) {
                                   w.ground({std::nanf(""), 0.2f, 10});
                               }},
                      BadInput{"NonFiniteVertices",
                               [](NavWorld& w) {
                                   const float inf = std::numeric_limits<float>::infinity();
                                   // Each of the two triangles has one bad corner, the infinite
                                   // one in the first and the one that is not a number in the
                                   // second, so no sound triangle is left to walk on.
                                   w.world.createObject("Mesh").addComponent<NavSurface>().setTriangles(
                                       {{0, 0, 0}, {inf, 0, 0}, {0, 0, 10}, {10, std::nanf(""), 10}},
                                       {0, 1, 2, 0, 2, 3});
                               }},
                      BadInput{"BadIndices",
                               [](NavWorld& w) {
                                   // Wrong in two ways: index 7 points past the three vertices,
                                   // and four indices do not make whole triangles.
                                   w.world.createObject("Mesh").addComponent<NavSurface>().setTriangles(
                                       {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}}, {0, 1, 7, 2});
                               }},
                      BadInput{"FlatLine",
                               [](NavWorld& w) {
                                   // Three points on one line, so the triangle has no area.
                                   w.world.createObject("Mesh").addComponent<NavSurface>().setTriangles(
                                       {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {0, 1, 2});
                               }},
                      BadInput{"TooSteep",
                               [](NavWorld& w) {
                                   // Rises 10 over a depth of 0.5, about 87 degrees, which is a
                                   // wall rather than a slope.
                                   w.world.createObject("Wall").addComponent<NavSurface>().setTriangles(
                                       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0.5f}, {0, 10, 0.5f}}, {0, 1, 2, 0, 2, 3});
                               }},
                      BadInput{"CoveredByAnObstacle",
                               [](NavWorld& w) {
                                   w.ground({10, 0.2f, 10});
                                   // The block overhangs the plate by one unit on each side, so no
                                   // rim is left to stand on.
                                   w.obstacle({0, 1, 0}, {12, 2, 12});
                               }},
                      BadInput{"FarTooLarge",
                               [](NavWorld& w) {
                                   // A million units a side: valid numbers, but far more than a
                                   // mesh can be built for.
                                   w.ground({1e6f, 0.2f, 1e6f});
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(NavBuild, ASceneWithSurfacesIsBuiltWhenItLoadsAndItsAgentsArePlaced) {
    NavWorld w;
    w.world.scenes().registerScene("Street", [](World& world) {
        SceneObject& g = world.createObject("Road");
        g.setPosition({0, -0.1f, 0});
        g.addComponent<NavSurface>().setBox({40, 0.2f, 8});
        SceneObject& p = world.createObject("Walker");
        p.setPosition({-15, 0, 0});
        // The destination is set while the scene is still being made, before there is a mesh. No
        // test code calls build(), so loading the scene must build it and let the waiting agent
        // go.
        p.addComponent<NavAgent>().setDestination({15, 0, 0});
    });
    w.world.scenes().registerScene("Menu", [](World&) {});
    ASSERT_TRUE(w.world.scenes().loadSceneNow("Street"));
    EXPECT_TRUE(w.nav.hasNavigation());
    auto* a = w.world.find("Walker")->getComponent<NavAgent>();
    ASSERT_TRUE(w.runUntil([&] { return hasArrived(*a); }, 15));

    ASSERT_TRUE(w.world.scenes().loadSceneNow("Menu"));
    // The new scene has no surfaces, so the old scene's mesh must not linger, nor its walker in
    // the crowd.
    EXPECT_FALSE(w.nav.hasNavigation());
    EXPECT_EQ(w.nav.activeAgentCount(), 0);
}

TEST(NavBuild, RotatedAndScaledBoxesLandWhereTheirObjectsPutThem) {
    NavWorld w;
    SceneObject& g = w.ground({10, 0.2f, 10});
    g.setLocalScale({2, 1, 1});            // 20 wide along x
    g.setRotation(Quat::euler(0, 90, 0));  // ... now along z
    w.build();
    // The plate now reaches 10 along z but 5 along x. A point 8 out is therefore on it in one
    // direction and 3 units off it in the other; ignoring the rotation would swap the two answers.
    EXPECT_TRUE(w.nav.nearestPoint({0, 0, 8}, 0.3f).has_value());
    EXPECT_FALSE(w.nav.nearestPoint({8, 0, 0}, 0.3f).has_value());
}

TEST(NavBuild, FindPathGoesAroundObstacles) {
    NavWorld w;
    w.ground();
    w.obstacle({0, 1.5f, 0}, {20, 3, 1});
    w.build();
    auto path = w.nav.findPath({0, 0, -8}, {0, 0, 8});
    // Two points would be the straight line through the wall; a way around needs at least one
    // corner between start and end.
    ASSERT_GE(path.size(), 3u);
    EXPECT_NEAR(path.front().z, -8, 0.1f);
    EXPECT_NEAR(path.back().z, 8, 0.1f);
    bool aroundEnd = false;
    // The wall ends at x = 10 on either side, so a path that clears it must have a corner at least
    // that far out.
    for (Vec3 p : path) aroundEnd |= std::fabs(p.x) >= 10;
    EXPECT_TRUE(aroundEnd);
}

}  // namespace
