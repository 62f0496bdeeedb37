// The hero and a placed piece: aiming at it offers the take-back and, once it is worn, the
// repair; G takes it back, R repairs it with the wrench in hand.

#include "economy_fixture.h"

#include "game/kestrelway/hero/camera_script.h"

namespace EconomyTest {

// Stores an armchair as if it had been placed earlier, loads the scene so that it is rebuilt, and
// stands the hero in front of it with the view on it. The tests then tap keys and check the chair,
// the hints and the store. The store is written before load(), since the rebuilding reads it.
class HeroAndPiece : public Household {
protected:
    PhysicalEquipmentDetails& aimAtStoredChair(int health) {
        store().setFloat("Armchair0_PosX", kFreeFloor.x);
        store().setFloat("Armchair0_PosY", kFreeFloor.y);
        store().setFloat("Armchair0_PosZ", kFreeFloor.z);
        // This is the highest slot in use, not a number of pieces: 0 means that slot 0 exists.
        store().setInt("Armchair_Count", 0);
        store().setInt("Armchair0_Health", health);
        load();
        HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
        hero->DeactivatePlayer();
        hero->object().setPosition({kFreeFloor.x, 0.34f, kFreeFloor.z + 1.4f});
        hero->ActivatePlayer();
        // The hero stands 1.4 further along z than the chair, so the view turns 180 degrees to
        // face it and tilts down.
        CameraScript::Instance->h = 180;
        CameraScript::Instance->v = 30;
        frames(10);
        return *placedPieces().at(0);
    }
    void tap(engine::KeyCode key) {
        input->injectKey(key, true);
        frame();
        input->injectKey(key, false);
        frame();
    }
    bool shownText(const engine::Ref<engine::Text>& t) const { return t && t->object().activeSelf(); }
};

TEST_F(HeroAndPiece, AimingOffersTheTakeBackAndGTakesThePieceBack) {
    PhysicalEquipmentDetails& chair = aimAtStoredChair(100);
    HeroPlayerScript* hero = HeroPlayerScript::Instance.get();
    ASSERT_EQ(hero->GrableObject.get(), &chair);
    EXPECT_TRUE(shownText(canvas->Text_GrabHint));
    EXPECT_FALSE(shownText(canvas->Text_RepairHint)) << "nothing to repair yet";
    // G destroys the piece and leaves chair dangling. The Ref can still be asked, and turns false.
    const engine::Ref<engine::SceneObject> piece = chair.object().ref();
    tap(engine::KeyCode::G);
    EXPECT_FALSE(piece);
    EXPECT_EQ(store().getInt("Armchair", 0), 1);
    EXPECT_FALSE(store().hasKey("Armchair0_PosX"));
    EXPECT_FALSE(shownText(canvas->Text_GrabHint));
}

TEST_F(HeroAndPiece, RRepairsAWornPieceWithTheWrenchAndPays) {
    store().setInt("Money", 100);
    PhysicalEquipmentDetails& chair = aimAtStoredChair(20);
    EXPECT_TRUE(shownText(canvas->Text_RepairHint));
    tap(engine::KeyCode::R);
    EXPECT_EQ(chair.Health, 20) << "empty hands cannot repair";
    EXPECT_EQ(warning(), "Repair Needed!");
    FPSHandRotator::Instance->Switch_Hand(Hand_Type::Repair);
    tap(engine::KeyCode::R);
    EXPECT_EQ(chair.Health, chair.TotalHealth);
    // The repair takes 60 from the 100 stored at the start.
    EXPECT_EQ(store().getInt("Money", 0), 40);
    EXPECT_FALSE(shownText(canvas->Text_RepairHint));
}

TEST_F(HeroAndPiece, UsingAPieceWearsIt) {
    PhysicalEquipmentDetails& chair = aimAtStoredChair(100);
    tap(engine::KeyCode::E);
    // One tap costs one use.
    EXPECT_EQ(chair.Health, 100 - chair.Consumption);
}

}  // namespace EconomyTest
