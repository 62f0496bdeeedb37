// World poses down a hierarchy stay right however changes and reads interleave: the dirty
// marking stops early at subtrees already marked, so these cases look for a change it misses.

#include "engine/core/log.h"
#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace engine;

namespace {

void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// grand (at x = 10) > parent (y = 1 above) > child (z = 1 ahead); `other` stands apart at x = -5.
struct Tree {
    // Must stay the first member: the references below are initialised from it in declaration
    // order.
    World world;
    SceneObject& grand = world.createObject("grand");
    SceneObject& parent = world.createObject("parent", &grand);
    SceneObject& child = world.createObject("child", &parent);
    SceneObject& other = world.createObject("other");
    Tree() {
        // With these offsets the child starts at (10, 1, 1) in the world, the sum of the three
        // positions, as nothing is turned or scaled.
        grand.setPosition({10, 0, 0});
        parent.setLocalPosition({0, 1, 0});
        child.setLocalPosition({0, 0, 1});
        other.setPosition({-5, 0, 0});
    }
};

// One sequence of moves and reads on a fresh tree, with the world position the child must have
// afterwards.
struct PoseCase {
    std::string name;
    std::function<void(Tree&)> act;
    Vec3 childAt;
};

class Poses : public ::testing::TestWithParam<PoseCase> {};

TEST_P(Poses, ChildEndsWhereItsAncestorsPutIt) {
    Tree t;
    GetParam().act(t);
    // Any reads that matter happen inside the case itself; this one comes after all its changes.
    expectNear(t.child.position(), GetParam().childAt);
}

const PoseCase kCases[] = {
        PoseCase{"ParentMovedTwiceUnread",
                 [](Tree& t) {
                     t.parent.setLocalPosition({0, 2, 0});
                     // Nothing was read since the last move, so the subtree is still marked and
                     // this change has to get through all the same.
                     t.parent.setLocalPosition({0, 3, 0});
                 },
                 {10, 3, 1}},
        PoseCase{"CleanChildThenGrandAndParentMoved",
                 [](Tree& t) {
                     (void)t.child.position();
                     // Reading the child cleans it and its ancestors, so the moves that follow
                     // have to mark the whole chain again.
                     t.grand.setPosition({20, 0, 0});
                     t.parent.setLocalPosition({0, 5, 0});
                     t.grand.setPosition({30, 0, 0});
                 },
                 {30, 5, 1}},
        PoseCase{"ParentReadChildNotThenGrandTurned",
                 [](Tree& t) {
                     (void)t.child.position();
                     t.grand.setRotation(Quat::euler(0, 90, 0));
                     (void)t.parent.position();  // parent clean again, child still dirty
                     // The marking has to pass through the clean parent although the child below
                     // is still dirty. Half a turn sends the child's offset (0, 0, 1) to (0, 0,
                     // -1), giving (10, 1, -1).
                     t.grand.setRotation(Quat::euler(0, 180, 0));
                 },
                 {10, 1, -1}},
        PoseCase{"CleanChildMovedUnderDirtyParent",
                 [](Tree& t) {
                     (void)t.other.position();
                     t.parent.setLocalPosition({0, 4, 0});  // parent and child dirty, other clean
                     // A clean object joins a parent that is already dirty. If it were not marked
                     // here, the later move of grand could stop at the marked parent and leave it
                     // stale.
                     t.other.setParent(&t.parent, false);
                     t.other.setLocalPosition({1, 0, 0});
                     // Passing false keeps the local offset (0, 0, 1), so the child ends at (0, 4,
                     // 0) + (1, 0, 0) + (0, 0, 1) = (1, 4, 1).
                     t.child.setParent(&t.other, false);
                     t.grand.setPosition({0, 0, 0});
                 },
                 {1, 4, 1}},
        PoseCase{"ReparentKeepingWorldPoseThenNewParentMovedTwice",
                 [](Tree& t) {
                     t.parent.setLocalPosition({0, 2, 0});
                     t.child.setParent(&t.other, true);  // stays at (10, 2, 1)
                     // The child's offset from its new parent is 10 - (-5) = 15 along x, so with
                     // that parent at -3 it ends at x = 12.
                     t.other.setPosition({-4, 0, 0});
                     t.other.setPosition({-3, 0, 0});
                 },
                 {12, 2, 1}},
        PoseCase{"MovedWhileInactiveThenActivated",
                 [](Tree& t) {
                     (void)t.child.position();
                     t.parent.setActive(false);
                     // Moves made while the branch is inactive must still count once it is active
                     // again.
                     t.grand.setPosition({0, 0, 0});
                     t.parent.setLocalPosition({0, 7, 0});
                     t.parent.setActive(true);
                 },
                 {0, 7, 1}},
        PoseCase{"PositionAndRotationTogetherUnderATurnedParent",
                 [](Tree& t) {
                     t.grand.setRotation(Quat::euler(0, 90, 0));
                     // Both values are in world space. Were the 180 degrees taken as local,
                     // grand's 90 would add to it and the child would land at (9, 1, 0).
                     t.parent.setPositionAndRotation({10, 1, 0}, Quat::euler(0, 180, 0));
                 },
                 {10, 1, -1}},
        PoseCase{"LocalPositionAndRotationTogether",
                 [](Tree& t) { t.parent.setLocalPositionAndRotation({0, 2, 0}, Quat::euler(0, -90, 0)); },
                 {9, 2, 0}}};

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique.
INSTANTIATE_TEST_SUITE_P(Hierarchy, Poses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PoseCase>& c) { return c.param.name; });

TEST(PoseVersion, ChangesEveryTimeAnAncestorMovesEvenIfOnlyTheVersionIsRead) {
    Tree t;
    uint64_t seen = t.child.poseVersion();
    for (float y : {2.0f, 3.0f, 4.0f}) {
        t.parent.setLocalPosition({0, y, 0});
        // Reading the version has to settle the pose as a position read would; otherwise the next
        // move would find the subtree still marked and the number would stay the same.
        uint64_t now = t.child.poseVersion();
        EXPECT_NE(now, seen) << "parent at y = " << y;
        seen = now;
        // The grandparent, never read in between, moves as well.
        t.grand.setPosition({y, 0, 0});
        now = t.child.poseVersion();
        EXPECT_NE(now, seen);
        seen = now;
    }
    // Without a move in between, a second read gives the same number.
    EXPECT_EQ(t.child.poseVersion(), seen);
    expectNear(t.child.position(), {4, 4, 1});
}

TEST(PoseVersion, TogetherMatchesTheTwoSeparateCallsAndIgnoresOnlyTheBadHalf) {
    Log::setEcho(false);
    Tree a, b;
    for (Tree* t : {&a, &b}) {
        // The turned and doubled grandparent makes the conversion from world to local pose matter;
        // with an identity ancestor a mistake there would not show.
        t->grand.setRotation(Quat::euler(20, 40, 0));
        t->grand.setLocalScale({2, 2, 2});
    }
    const Vec3 p{3, -2, 7};
    const Quat q = Quat::euler(10, -70, 5);
    a.child.setPosition(p);
    a.child.setRotation(q);
    b.child.setPositionAndRotation(p, q);
    expectNear(b.child.position(), a.child.position());
    // A quaternion and its negation are the same rotation, so the absolute value of the dot
    // product is compared.
    EXPECT_GT(std::fabs(Quat::dot(b.child.rotation(), a.child.rotation())), 0.9999f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The position is not finite and is dropped, while the valid rotation is still applied.
    b.child.setPositionAndRotation({nan, 0, 0}, Quat::euler(0, 90, 0));
    expectNear(b.child.position(), p);
    expectNear(b.child.forward(), Vec3::right());
    // The other way round: the rotation is dropped and the local position is kept.
    b.child.setLocalPositionAndRotation({1, 1, 1}, Quat{nan, 0, 0, 1});
    expectNear(b.child.localPosition(), {1, 1, 1});
    EXPECT_TRUE(b.child.position().isFinite());
    EXPECT_TRUE(std::isfinite(b.child.rotation().w));
}

}  // namespace
