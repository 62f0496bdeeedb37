// Crowd level of detail: agents near the detail centre move exactly as without it; far ones
// are stepped every few frames and still get where they are sent.

#include <optional>
#include <vector>

#include "nav_fixture.h"

using namespace navtest;

namespace {

// Two walkers crossing around a block close to the centre, and a group far off to the east
// walking through each other.
struct Scene {
    // Owns the objects behind the raw pointers below, so they are good for as long as the scene
    // lives.
    NavWorld w;
    std::vector<NavAgent*> near, far;
    NavAgent* loner = nullptr;  // far off to the west, alone

    explicit Scene(bool detail) {
        w.ground({90, 0.2f, 30});
        w.obstacle({0, 1, 0}, {2, 2, 2});
        w.build();
        near.push_back(&w.agent({-7, 0, 0.3f}, "West"));
        near.push_back(&w.agent({7, 0, -0.3f}, "East"));
        near[0]->setDestination({7, 0, 1});
        near[1]->setDestination({-7, 0, -1});
        // Even numbers start at x = 40 and odd ones at 28, each sent to the other column with its
        // z mirrored, so their ways cross. Number 0 goes from (40, -6) to (28, 6), number 5 from
        // (28, 6.5) to (40, -6.5).
        for (int i = 0; i < 6; ++i) {
            const float z = -6.0f + 2.5f * static_cast<float>(i);
            NavAgent& a = w.agent({i % 2 ? 28.0f : 40.0f, 0, z}, "Far");
            a.setDestination({i % 2 ? 40.0f : 28.0f, 0, -z});
            far.push_back(&a);
        }
        loner = &w.agent({-42, 0, 12}, "Loner");
        loner->setDestination({-25, 0, 12});
        if (detail) {
            // The walkers start 7 from the centre, inside the 10, while the group starts at x = 28
            // or beyond, well outside it. The 4 is the step interval that the move counts below
            // rely on.
            w.nav.setCrowdDetail({10.0f, 4});
            w.nav.setDetailCentre(Vec3{0, 0, 0});
        }
    }
};

TEST(CrowdDetail, NearAgentsWalkExactlyAsWithoutIt) {
    Scene plain(false), detailed(true);
    int farFrames = 0;
    for (int frame = 0; frame < 300; ++frame) {
        plain.w.world.step(kFrame);
        detailed.w.world.step(kFrame);
        // Seven is the group of six plus the loner.
        farFrames += detailed.w.nav.farAgentCount() == 7 ? 1 : 0;
        for (size_t i = 0; i < plain.near.size(); ++i) {
            const Vec3 a = plain.near[i]->object().position(), b = detailed.near[i]->object().position();
            ASSERT_EQ(a, b) << "walker " << i << " at frame " << frame;
            ASSERT_EQ(plain.near[i]->object().rotation(), detailed.near[i]->object().rotation());
            ASSERT_EQ(plain.near[i]->remainingDistance(), detailed.near[i]->remainingDistance());
        }
    }
    EXPECT_EQ(farFrames, 300) << "the far agents must have been far all along";
    for (NavAgent* a : detailed.near) EXPECT_TRUE(hasArrived(*a));
}

TEST(CrowdDetail, FarAgentsAreSteppedEveryFewFramesAndStillArrive) {
    Scene s(true);
    NavAgent& a = *s.far[0];
    int moves = 0;
    Vec3 last = a.object().position();
    const int frames = 120;
    for (int i = 0; i < frames; ++i) {
        s.w.world.step(kFrame);
        const Vec3 now = a.object().position();
        // A frame that leaves the agent out leaves its position unchanged, so counting changes
        // counts its steps: 120 / 4 = 30, with two either way for where the cycle begins and ends.
        if (now != last) ++moves;
        last = now;
    }
    EXPECT_GE(moves, frames / 4 - 2);
    EXPECT_LE(moves, frames / 4 + 2);
    ASSERT_TRUE(s.w.runUntil(
        [&] {
            for (NavAgent* f : s.far)
                if (!hasArrived(*f)) return false;
            return true;
        },
        20));
    for (NavAgent* f : s.far) {
        EXPECT_NEAR(f->object().position().y, 0.0f, 0.05f) << "feet on the ground";
        EXPECT_LE(flatDistance(f->object().position(), f->destination()), 0.4f);
    }
}

TEST(CrowdDetail, AFarAgentTakesAsLongToGetThereAsWithoutIt) {
    Scene plain(false), detailed(true);
    int plainFrames = 0, detailedFrames = 0;
    // Frames count from 1 so that 0 can mean "not arrived yet"; the loop ends early once both have
    // a number.
    for (int frame = 1; frame <= 900 && (!plainFrames || !detailedFrames); ++frame) {
        plain.w.world.step(kFrame);
        detailed.w.world.step(kFrame);
        if (!plainFrames && hasArrived(*plain.loner)) plainFrames = frame;
        if (!detailedFrames && hasArrived(*detailed.loner)) detailedFrames = frame;
    }
    ASSERT_GT(plainFrames, 0);
    ASSERT_GT(detailedFrames, 0);
    // Eight frames are two step intervals.
    EXPECT_NEAR(detailedFrames, plainFrames, 8) << "a few frames either way, not faster or slower walking";
    EXPECT_LE(flatDistance(detailed.loner->object().position(), {-25, 0, 12}), 0.4f);
}

TEST(CrowdDetail, ACentreThatFollowsAnAgentBringsItBackToFullSteps) {
    Scene s(true);
    NavAgent& a = *s.far[1];
    std::optional<Vec3> centre = Vec3{0, 0, 0};
    // The lambda holds a reference, so assigning to centre is enough to move the detail centre.
    s.w.nav.setDetailCentreSource([&] { return centre; });
    s.w.run(0.5f);
    ASSERT_EQ(s.w.nav.farAgentCount(), 7);
    centre = a.object().position();
    // One step with the new centre before counting keeps the changeover frame out of the count.
    s.w.world.step(kFrame);
    int moves = 0;
    Vec3 last = a.object().position();
    for (int i = 0; i < 20; ++i) {
        centre = a.object().position();
        s.w.world.step(kFrame);
        moves += a.object().position() != last ? 1 : 0;
        last = a.object().position();
    }
    // It moved in every frame; at one step in four the count would be about 5.
    EXPECT_EQ(moves, 20);
    // A source with nothing to say turns the detail off: everyone steps in full.
    centre.reset();
    // The scene also set a fixed centre at the origin; a count of 0 shows that it does not take
    // over when the source is empty.
    s.w.world.step(kFrame);
    EXPECT_EQ(s.w.nav.farAgentCount(), 0);
}

}  // namespace
