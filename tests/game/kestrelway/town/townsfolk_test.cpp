// Townsfolk on the real navigation service: wandering, going home at night, coming out in the
// morning, stopping to talk.

#include "town_fixture.h"

namespace towntest {
namespace {

// Each test sets the clock by writing the day's time and, where it need not wait for the manager's
// own check, calls CheckTimeAndDecide itself.
class Townsfolk : public TownWorld {
protected:
    void SetUp() override {
        TownWorld::SetUp();
        ground();
        // No position occurs in two of the three lists, so spawn points, targets and doors stay
        // apart in place as well as in identity.
        city = &points({{-10, 0, -10}, {10, 0, 10}},
                       {{-20, 0, 0}, {20, 0, 0}, {0, 0, 20}, {0, 0, -20}, {-20, 0, 20}, {20, 0, -20}, {15, 0, 15},
                        {-15, 0, -15}, {-5, 0, 25}, {5, 0, -25}},
                       {{-25, 0, 25}, {25, 0, 25}, {25, 0, -25}});
        day = &clock();
        SceneObject& m = world->createObject("NPCManager");
        manager = &m.addComponent<NPCManager>();
        world->flushCreated();
    }

    // Makes "Person 0", "Person 1" and so on, and enters each in the manager's list, since that is
    // how its decisions reach them. No frame is run here: callers step the world before they look
    // at anyone. The pointers returned are plain ones and own nothing.
    std::vector<CivilianController*> crowd(int n) {
        std::vector<CivilianController*> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(&townsperson("Person " + std::to_string(i), {"Hello there.", "Lovely day."}));
            manager->Civilians.emplace_back(out.back());
        }
        return out;
    }
    // Compares the object itself, not its position, so something merely standing at a door does
    // not count.
    bool isDoor(const SceneObject* o) const {
        for (const auto& d : city->Doors) {
            if (d.get() == o) return true;
        }
        return false;
    }
    bool isTarget(const SceneObject* o) const {
        for (const auto& d : city->TargetPoints) {
            if (d.get() == o) return true;
        }
        return false;
    }

    CityPointsManager* city = nullptr;
    DayNightManager* day = nullptr;
    NPCManager* manager = nullptr;
};

TEST_F(Townsfolk, AppearNearASpawnPointAndWanderFromTargetToTarget) {
    auto people = crowd(6);
    frames(2);
    for (auto* p : people) {
        const Vec3 at = p->object().position();
        bool near = false;
        for (const auto& s : city->SpawnPoints) {
            const Vec3 sp = s->position();
            // The limit holds for each axis by itself, a square and not a circle: an offset of 1.5
            // m on both x and z passes although it is about 2.1 m away.
            near = near || (std::abs(at.x - sp.x) <= 1.6f && std::abs(at.z - sp.z) <= 1.6f);
        }
        EXPECT_TRUE(near) << p->Name << " at " << at.x << ", " << at.z;
    }
    // Nobody has been spoken to, yet the first 4 s of game time they stand facing where a hero would be.
    seconds(12);  // the longest pause is 9 s
    for (auto* p : people) {
        // After 12 s a person may be on the way or already pausing at a target, so either state is
        // accepted.
        EXPECT_TRUE(p->hasPath || p->lastCheckTime > 0) << p->Name << " walks, or has already arrived";
        EXPECT_TRUE(isTarget(p->target.get())) << p->Name;
        EXPECT_GE(p->agent->speed, 1.1f);
        EXPECT_LE(p->agent->speed, 1.2f);
    }
    // Walking 20 to 30 m at 1.1 m/s, then pausing again: each arrives and picks anew.
    int arrived = 0;
    float fastest = 0;
    // The count starts afresh each second, so the loop ends when all of them show an arrival at
    // the same look. A 30 m walk at 1.1 m/s takes about 27 s, well within the 90 s allowed.
    for (int s = 0; s < 90 && arrived < int(people.size()); ++s) {
        seconds(1, 0.05f);
        arrived = 0;
        for (auto* p : people) {
            arrived += p->lastCheckTime > 0 ? 1 : 0;
            fastest = std::max(fastest, p->animator->getFloat("Speed"));
        }
    }
    EXPECT_EQ(arrived, int(people.size()));
    EXPECT_GT(fastest, 0.9f) << "the walk animation is fed the agent's speed";
    for (auto* p : people) EXPECT_TRUE(p->object().activeSelf());
}

TEST_F(Townsfolk, GoHomeInTheEveningAndComeOutInTheMorning) {
    auto people = crowd(5);
    frames(2);
    seconds(12);

    // The clock counts seconds from midnight: 20 * 3600 + 100 is 72100, or 20:01:40.
    day->time = 20 * 3600 + 100;
    manager->CheckTimeAndDecide();
    ASSERT_TRUE(manager->SendEveryoneToHome);
    std::vector<SceneObject*> doors;
    for (auto* p : people) {
        EXPECT_TRUE(p->isGoingHome);
        EXPECT_TRUE(isDoor(p->target.get())) << p->Name;
        // The way home is walked faster than the daytime stroll of 1.1 to 1.2 m/s, and the two
        // ranges do not meet.
        EXPECT_GE(p->agent->speed, 1.5f);
        EXPECT_LE(p->agent->speed, 1.75f);
        doors.push_back(p->target.get());
    }
    // A second check that night changes nothing.
    manager->CheckTimeAndDecide();
    // The doors were recorded in the order of the people, so a door drawn again by the second
    // check would show as a different target.
    for (size_t i = 0; i < people.size(); ++i) EXPECT_EQ(people[i]->target.get(), doors[i]);

    int home = 0;
    for (int s = 0; s < 80 && home < int(people.size()); ++s) {
        seconds(1, 0.05f);
        home = 0;
        // Being indoors means the person's object is switched off, so the inactive ones are
        // counted.
        for (auto* p : people) home += p->object().activeSelf() ? 0 : 1;
    }
    ASSERT_EQ(home, int(people.size())) << "everyone is indoors";

    // Before 8:00 they stay in.
    day->time = 20000;
    manager->CheckTimeAndDecide();
    for (auto* p : people) EXPECT_FALSE(p->object().activeSelf());

    // 30000 s is 8:20:00, past the hour at which they come out.
    day->time = 30000;
    manager->CheckTimeAndDecide();
    EXPECT_FALSE(manager->SendEveryoneToHome);
    for (size_t i = 0; i < people.size(); ++i) {
        CivilianController* p = people[i];
        EXPECT_TRUE(p->object().activeSelf());
        EXPECT_FALSE(p->isGoingHome);
        EXPECT_LT(FlatDistance(p->object().position(), doors[i]->position()), 1.5f) << "out of the door it went into";
    }
    seconds(10);
    for (auto* p : people) {
        EXPECT_TRUE(p->hasPath) << p->Name << " wanders again after its pause";
        EXPECT_TRUE(isTarget(p->target.get()));
    }
}

// The order arrives while the person is pausing. When the pause ends it would normally pick a
// target and walk, and that choice must not replace the door.
TEST_F(Townsfolk, OneSentHomeDuringItsPauseStillGoesToTheDoor) {
    auto people = crowd(1);
    CivilianController& p = *people[0];
    frames(2);  // pausing before its first walk
    ASSERT_FALSE(p.hasPath);
    day->time = 20 * 3600 + 100;
    manager->CheckTimeAndDecide();
    SceneObject* door = p.target.get();
    ASSERT_TRUE(isDoor(door));
    // Longer than the 9 s of the longest pause, so its end is certain to fall within this time.
    seconds(10);  // the pause ends
    EXPECT_EQ(p.target.get(), door);
    for (int s = 0; s < 80 && p.object().activeSelf(); ++s) seconds(1, 0.05f);
    EXPECT_FALSE(p.object().activeSelf());
    EXPECT_LT(FlatDistance(p.object().position(), door->position()), 1.5f);
}

TEST_F(Townsfolk, TheManagerChecksTheClockEveryTenSeconds) {
    auto people = crowd(2);
    frames(2);
    // 20:00:10 is already evening, so what holds the order back is the manager's interval alone.
    // Two frames and 9.5 s fall short of ten seconds, and one second more passes them.
    day->time = 20 * 3600 + 10;
    seconds(9.5f);
    EXPECT_FALSE(manager->SendEveryoneToHome);
    seconds(1);
    EXPECT_TRUE(manager->SendEveryoneToHome);
}

TEST_F(Townsfolk, GoingHomeClearsTheHerosAimAtThem) {
    HookProbe probe;
    // Made by hand because crowd() passes no hooks; for the same reason it has to be entered in
    // the manager's list here.
    CivilianController& p = townsperson("Aimed at", {"Hi."}, {}, probe.hooks());
    manager->Civilians.emplace_back(&p);
    frames(2);
    probe.aimed = &p.object();
    day->time = 21 * 3600;
    manager->CheckTimeAndDecide();
    for (int s = 0; s < 80 && p.object().activeSelf(); ++s) seconds(1, 0.05f);
    ASSERT_FALSE(p.object().activeSelf());
    // Exactly one call: the aim is cleared when the person goes in, not again and again along the
    // way.
    EXPECT_EQ(probe.cleared, 1);
    EXPECT_EQ(probe.aimed, nullptr);
}

TEST_F(Townsfolk, StopAndTurnToTheHeroWhenSpokenTo) {
    Bubble b = bubble();
    SceneObject& h = hero({0, 0, 5});
    auto people = crowd(1);
    CivilianController& p = *people[0];
    frames(2);
    seconds(12);
    ASSERT_TRUE(p.hasPath);
    p.SpeakwithHero();
    EXPECT_TRUE(p.agent->isStopped());
    EXPECT_TRUE(b.panel->activeSelf());
    EXPECT_EQ(b.speaker->text, p.Name);
    const Vec3 stoodAt = p.object().position();
    seconds(3.5f);
    // Leaves room for a little drift. Someone still walking at 1.1 m/s would have covered about
    // 3.85 m in this time.
    EXPECT_LT(FlatDistance(p.object().position(), stoodAt), 0.3f);
    Vec3 toHero = h.position() - p.object().position();
    // Height is dropped so that only the turn on the ground counts. A dot product above 0.95 means
    // facing within about 18 degrees of the hero.
    toHero.y = 0;
    EXPECT_GT(Vec3::dot(p.object().forward(), toHero.normalized()), 0.95f) << "faces the hero";
    // After the talk it stays put until the hero leaves it.
    seconds(2);
    EXPECT_TRUE(p.agent->isStopped());
    auto& heroCollider = *h.getComponent<engine::Collider>();
    // The exit is reported by hand with the hero's own collider; the hero itself is not moved.
    p.onTriggerExit(heroCollider);
    seconds(10);
    EXPECT_FALSE(p.agent->isStopped());
    EXPECT_GT(FlatDistance(p.object().position(), stoodAt), 0.5f) << "walking again";
}

TEST_F(Townsfolk, SomeoneWithNothingToSayStillStopsButShowsNoBubble) {
    Bubble b = bubble();
    CivilianController& quiet = townsperson("Quiet", {});
    frames(2);
    quiet.SpeakwithHero();
    EXPECT_TRUE(quiet.agent->isStopped());
    // The talking state does not depend on having lines: the empty list only keeps the bubble
    // away.
    EXPECT_TRUE(quiet.IsTalking());
    EXPECT_FALSE(b.panel->activeSelf());
}

TEST_F(Townsfolk, WithoutPointsATownspersonIdlesWhereItStandsWithOneWarning) {
    // The points are destroyed at once, so city must not be used again in this test, nor isDoor
    // and isTarget, which read it.
    world->destroyImmediate(city->object());
    CivilianController& p = townsperson("Lost", {"Where am I?"}, {3, 0, 4});
    frames(2);
    // More than two of the longest pauses, so a warning repeated at every new try would be counted
    // more than once.
    seconds(25);
    EXPECT_LT(FlatDistance(p.object().position(), {3, 0, 4}), 0.6f);
    EXPECT_FALSE(p.hasPath);
    EXPECT_EQ(Warnings("CivilianController Lost"), 1);
}

}  // namespace
}  // namespace towntest
