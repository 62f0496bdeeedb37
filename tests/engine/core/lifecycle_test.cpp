/*
 * Pins down when component hooks run and how long objects live, by stepping a headless world frame
 * by frame. Recorder components append tagged hook names to one global list, which the tests
 * compare after a flush, an activation or a step. New components wait for a flush or step before
 * they wake, which leaves time to set their fields. Destruction is a request carried out later, so
 * tests hold a Ref, which turns absent, instead of touching an object that may be gone.
 */
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/single_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Shared by all tests in the process; the Lifecycle fixture empties it before each of its tests.
std::vector<std::string> g_events;

struct Recorder : Component {
    std::string tag = "r";
    int value = 0;
    // -1 means awake has not run; it differs from the default value of 0, so a wake-up with
    // nothing set can still be told apart.
    int seenInAwake = -1;
    void awake() override {
        seenInAwake = value;
        g_events.push_back(tag + ".awake");
    }
    void onEnable() override { g_events.push_back(tag + ".enable"); }
    void onDisable() override { g_events.push_back(tag + ".disable"); }
    void start() override { g_events.push_back(tag + ".start"); }
    void fixedUpdate() override { g_events.push_back(tag + ".fixed"); }
    void update() override { g_events.push_back(tag + ".update"); }
    void lateUpdate() override { g_events.push_back(tag + ".late"); }
    void endOfFrame() override { g_events.push_back(tag + ".end"); }
    void onDestroy() override { g_events.push_back(tag + ".destroy"); }
};

// Records like its base but asks to run earlier; lower numbers go first.
struct Early : Recorder {
    static constexpr int kExecutionOrder = -10;
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    // Must stay declared before world, which is a reference obtained from it.
    HeadlessRunner runner;
    World& world = runner.world();
};

TEST_F(Lifecycle, OneFrameRunsHooksInDocumentedOrder) {
    auto& r = world.createObject("a").addComponent<Recorder>();
    // Set after addComponent has returned, yet awake sees it, because waking is put off until
    // flushCreated.
    r.value = 7;
    world.flushCreated();
    EXPECT_EQ(r.seenInAwake, 7) << "awake must see the values set while building";
    // A step of 0.02 s yields exactly one fixed update here; a longer step could add further
    // r.fixed entries and break the exact comparison.
    world.step(0.02f);
    std::vector<std::string> expected = {"r.awake", "r.enable", "r.start", "r.fixed", "r.update", "r.late", "r.end"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(Lifecycle, InactiveObjectDefersAwakeUntilActivated) {
    auto& o = world.createObject("a");
    o.setActive(false);
    o.addComponent<Recorder>();
    world.step(0.02f);
    EXPECT_TRUE(g_events.empty());
    // Awake and enable run inside this call, before any step; start still waits for the next
    // frame.
    o.setActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.awake", "r.enable"}));
    world.step(0.02f);
    EXPECT_EQ(g_events[2], "r.start");
}

TEST_F(Lifecycle, DisabledComponentAwakesButStartsOnlyWhenEnabled) {
    auto& r = world.createObject("a").addComponent<Recorder>();
    // Disabling the component does not hold back awake, as an inactive object does; only enable
    // and start wait.
    r.setEnabled(false);
    world.step(0.02f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.awake"}));
    g_events.clear();
    r.setEnabled(true);
    world.step(0.02f);
    EXPECT_EQ(g_events.front(), "r.enable");
    EXPECT_EQ(g_events[1], "r.start");
}

TEST_F(Lifecycle, DeactivatingParentDisablesChildrenComponents) {
    auto& parent = world.createObject("p");
    auto& child = world.createObject("c", &parent);
    auto& r = child.addComponent<Recorder>();
    world.step(0.02f);
    g_events.clear();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    // The child's own flag is untouched. Being active in the hierarchy also depends on the parent,
    // and that is what switches the component off and keeps update out of the list.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(r.isActiveAndEnabled());
    world.step(0.02f);
    EXPECT_EQ(g_events, (std::vector<std::string>{"r.disable"}));
}

TEST_F(Lifecycle, ExecutionOrderRunsLowerFirst) {
    // Created first on purpose: in creation order it would run first, so the checks pass only if
    // the execution order is honoured.
    auto& late = world.createObject("b").addComponent<Recorder>();
    late.tag = "late";
    auto& early = world.createObject("a").addComponent<Early>();
    early.tag = "early";
    world.step(0.02f);
    auto pos = [](const std::string& e) { return std::find(g_events.begin(), g_events.end(), e) - g_events.begin(); };
    EXPECT_LT(pos("early.start"), pos("late.start"));
    EXPECT_LT(pos("early.update"), pos("late.update"));
}

TEST_F(Lifecycle, ComponentCreatedDuringUpdateStartsNextFrameBeforePhysics) {
    struct Spawner : Component {
        // Limits the spawner to one object; otherwise each update would add another.
        bool done = false;
        void update() override {
            if (done) return;
            done = true;
            auto& r = world().createObject("spawned").addComponent<Recorder>();
            r.tag = "s";
        }
    };
    world.createObject("spawner").addComponent<Spawner>();
    world.step(0.02f);
    // The spawned component joins too late for this frame's update. In the next frame its start
    // has to come before its first fixed update.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "s.update"), 0);
    g_events.clear();
    world.step(0.02f);
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events[0], "s.start");
    EXPECT_EQ(g_events[1], "s.fixed");
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrameAndReferencesGoAbsent) {
    struct SelfDestroyer : Component {
        bool finished = false;
        void update() override {
            // Only marks the object, so the rest of this method may still use the component.
            world().destroy(object());
            finished = true;  // still running after asking for its own destruction
        }
    };
    auto& o = world.createObject("victim");
    auto& c = o.addComponent<SelfDestroyer>();
    auto& rec = o.addComponent<Recorder>();
    // Taken before the step because the plain references o, c and rec are dangling after it; only
    // the Refs may be asked.
    Ref<SceneObject> objRef = o.ref();
    Ref<SelfDestroyer> compRef(&c);
    Ref<Recorder> recRef(&rec);
    world.step(0.02f);
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_FALSE(recRef);
    EXPECT_EQ(world.find("victim"), nullptr);
    EXPECT_EQ(g_events.back(), "r.destroy");
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "r.disable"), g_events.end());
}

TEST_F(Lifecycle, DestroyAfterDelayCountsGameTime) {
    auto& o = world.createObject("later");
    Ref<SceneObject> ref = o.ref();
    world.destroy(o, 1.0f);
    // Game time reaches 0.9 s, just short of the 1 s delay. The 100 frames at time scale 0 must
    // add nothing, and the last 0.3 s brings it to 1.2 s and past the deadline.
    runner.advance(0.9f, 0.1f);
    EXPECT_TRUE(ref);
    world.time().timeScale = 0;
    runner.step(100, 0.1f);
    EXPECT_TRUE(ref);
    world.time().timeScale = 1;
    runner.advance(0.3f, 0.1f);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyingParentDestroysChildren) {
    auto& p = world.createObject("p");
    auto& c = world.createObject("c", &p);
    Ref<SceneObject> childRef = c.ref();
    world.destroy(p);
    world.step(0.02f);
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(world.objects().empty());
}

TEST_F(Lifecycle, InstantiateFinishesOnlyItsOwnCopy) {
    // Left unflushed, so it is still waiting to wake when the template is instantiated. Its hooks
    // must not appear among the events of the copy, and the value 9 set later must still reach its
    // awake.
    auto& halfBuilt = world.createObject("half").addComponent<Recorder>();
    halfBuilt.tag = "half";
    // The recipe runs before the copy wakes, which is why awake sees 3.
    ObjectTemplate recipe{"copy", [](SceneObject& o) {
                              auto& r = o.addComponent<Recorder>();
                              r.tag = "copy";
                              r.value = 3;
                          }};
    auto& copy = world.instantiate(recipe, Vec3{1, 2, 3}, Quat::identity());
    EXPECT_EQ(copy.getComponent<Recorder>()->seenInAwake, 3);
    EXPECT_EQ(copy.position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(g_events, (std::vector<std::string>{"copy.awake", "copy.enable"}));
    halfBuilt.value = 9;
    world.flushCreated();
    EXPECT_EQ(halfBuilt.seenInAwake, 9);
}

struct Manager : Component {
    // Static, so it outlives each test's world. As a Ref it reads as absent once the component is
    // destroyed, where a raw pointer would dangle.
    static inline Ref<Manager> Instance;
    void awake() override { claimInstance(Instance, *this); }
};

TEST_F(Lifecycle, ClaimInstanceDestroysTheSecondObjectOnly) {
    auto& first = world.createObject("m1").addComponent<Manager>();
    // Wakes the first manager so that it holds the claim before the second one exists.
    world.flushCreated();
    auto& secondObj = world.createObject("m2");
    secondObj.addComponent<Manager>();
    Ref<SceneObject> second = secondObj.ref();
    // The second manager wakes in this step, finds the claim taken and has its whole object
    // destroyed by the end of the frame.
    world.step(0.02f);
    EXPECT_EQ(Manager::Instance.get(), &first);
    EXPECT_FALSE(second);
    world.destroy(first.object());
    world.step(0.02f);
    EXPECT_FALSE(Manager::Instance) << "a destroyed instance reads as absent";
}

struct Hook : Component {
    static inline Ref<Hook> Instance;
};

TEST_F(Lifecycle, FindInstanceSearchesLoadedScenes) {
    // Emptied first, and Hook does not claim it in awake, so findInstance can succeed only by
    // searching the world.
    Hook::Instance.reset();
    auto& h = world.createObject("hook").addComponent<Hook>();
    // Widens the search: an object kept across scene loads must be found as well.
    h.object().keepAcrossLoads();
    EXPECT_EQ(findInstance(Hook::Instance), &h);
}

}  // namespace

namespace {

// A component that takes another root object with it when it goes.
struct Taker : Component {
    // A Ref, so if the other object has already gone the lookup gives null and no destroy is
    // requested.
    Ref<SceneObject> other;
    void onDestroy() override {
        if (auto* o = other.get()) world().destroy(*o);
    }
};

TEST(Teardown, DestroyAskedForDuringUnloadIsSafe) {
    HeadlessRunner runner;
    World& world = runner.world();
    world.scenes().registerScene("A", [](World& w) {
        auto& first = w.createObject("first");
        auto& second = w.createObject("second");
        // Each object asks for the other's destruction, so whichever the unload removes first
        // makes a request while the unload is still under way.
        first.addComponent<Taker>().other = second.ref();
        second.addComponent<Taker>().other = first.ref();
    });
    world.scenes().registerScene("B", [](World& w) { w.createObject("b"); });
    world.scenes().loadSceneNow("A");
    world.step(0.02f);
    // Replaces scene A and so sets off both onDestroy hooks. Finding "b" after the next step shows
    // that the requests neither broke the load nor reached into the new scene.
    world.scenes().loadSceneNow("B");
    world.step(0.02f);
    EXPECT_NE(world.find("b"), nullptr);
    // The world's own teardown goes through the same path.
    world.scenes().loadSceneNow("A");
}

}  // namespace
