// Placing a piece: where a decoration and a poster may go and how the hologram shows it, placing
// and cancelling, the stored slots and rebuilding them in a fresh scene, and taking a piece back.

#include "economy_fixture.h"

#include "engine/render/renderers.h"

#include <cmath>
#include <limits>

namespace EconomyTest {

namespace {

// Follows a piece from hologram to stored slot and back into the inventory. The tests hold the
// hologram in chosen spots and read the verdict from CanLocate and from its colour; a click on a
// valid spot turns it into the placed piece and writes numbered keys such as Armchair0_PosX, from
// which a later load() rebuilds it. The _Count key holds the highest slot number given out, so a
// single armchair leaves it at 0. When a piece has no mesh renderer, its glow reads as clear.
engine::Color glowOf(engine::SceneObject& copy) {
    auto* r = copy.getComponentInChildren<engine::MeshRenderer>(true);
    return r ? r->sharedMaterials().front()->getColor("_EmissionColor") : engine::Color::clear();
}

// Compares each axis on its own, and a NaN in either vector makes the result false.
bool near(engine::Vec3 a, engine::Vec3 b, float eps = 1e-3f) {
    return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps && std::abs(a.z - b.z) < eps;
}

}  // namespace

TEST_F(Household, ADecorationMayStandInTheHouseClearOfEverything) {
    load();
    engine::SceneObject& copy = startPlacing("Potted Fern");
    auto* placing = copy.getComponent<ObjectPlacing>();
    ASSERT_NE(placing, nullptr);
    EXPECT_EQ(manager->CurrentMode, Mode::InInventoryLocating);
    EXPECT_EQ(FPSHandRotator::Instance->Current_HandType, Hand_Type::Build);

    holdAt(copy, kFreeFloor);
    EXPECT_TRUE(placing->CanLocate);
    // Full green means that the piece may stand here. The blocked spot below must show full red
    // and no green at all, so a mix of the two would fail.
    EXPECT_EQ(glowOf(copy).g, 1.0f);

    holdAt(copy, {-4.3f, 0.32f, -0.6f});  // into the sofa
    EXPECT_FALSE(placing->CanLocate) << "inside the area, but overlapping furniture";
    EXPECT_EQ(glowOf(copy).r, 1.0f);
    EXPECT_EQ(glowOf(copy).g, 0.0f);

    holdAt(copy, kFreeFloor);
    EXPECT_TRUE(placing->CanLocate) << "green again once the overlap ends";

    holdAt(copy, {-2.0f, 0.0f, 9.5f});  // out in the yard
    EXPECT_FALSE(placing->CanLocate) << "outside the allowed area";
}

TEST_F(Household, APosterMustTouchAWallAndTurnsFlatOnIt) {
    load();
    engine::SceneObject& copy = startPlacing("Sunset Poster");
    auto* placing = copy.getComponent<ObjectPlacing>();
    auto* sprite = copy.getComponentInChildren<engine::SpriteRenderer>(true);
    ASSERT_TRUE(placing && sprite);
    // A yaw of 37 degrees lines up with no wall, so the flat alignment checked later cannot be
    // left over from the start.
    holdAt(copy, {0.0f, 1.6f, 0.6f}, 37);  // in the middle of the room
    EXPECT_FALSE(placing->CanLocate);
    EXPECT_EQ(sprite->color.r, 1.0f);
    EXPECT_EQ(sprite->color.g, 0.0f);

    // Done by hand and not with holdAt(), which would set the yaw to 0. The rotation is left alone
    // here, so any turn comes from touching the wall. Free mode keeps the aim from moving the
    // poster meanwhile.
    manager->CurrentMode = Mode::Free;
    copy.setPosition(kHallWall);
    frames(20);
    EXPECT_TRUE(placing->CanLocate);
    EXPECT_EQ(sprite->color.g, 1.0f);
    // The living room's face of the hall wall turns a poster's back (+x) towards -z.
    const engine::Vec3 back = copy.right();
    // The back has to point straight at the wall, and a y of 0 means that the poster does not
    // lean.
    EXPECT_NEAR(back.z, -1.0f, 1e-3f);
    EXPECT_NEAR(back.y, 0.0f, 1e-3f);
}

TEST_F(Household, AClickWhileRedPlacesNothing) {
    load();
    store().setInt("Potted Fern", 1);
    engine::SceneObject& copy = startPlacing("Potted Fern");
    holdAt(copy, {-4.3f, 0.32f, -0.6f});
    inventory->Click_Button_Locate();
    EXPECT_EQ(manager->CurrentMode, Mode::InInventoryLocating);
    EXPECT_TRUE(inventory->CreatedObject);
    EXPECT_EQ(store().getInt("Potted Fern", 0), 1);
    // The key is first written when a slot is given out, so its absence shows that the refused
    // click used none. The owned count above is not spent either.
    EXPECT_FALSE(store().hasKey("Potted Fern_Count"));
}

TEST_F(Household, CancellingKeepsTheCountAndTheHammer) {
    load();
    engine::SceneObject& copy = startPlacing("Potted Fern");
    // Taken before the cancel, because copy cannot be used once the hologram is destroyed. The
    // frame after the cancel lets that destruction take effect.
    const engine::Ref<engine::SceneObject> hologram = copy.ref();
    inventory->CancelLocating();
    frame();
    EXPECT_FALSE(hologram);
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    // A piece is taken off the count when it is placed, not when placing starts, so cancelling has
    // nothing to give back.
    EXPECT_EQ(store().getInt("Potted Fern", 0), 1);
    EXPECT_EQ(FPSHandRotator::Instance->Current_HandType, Hand_Type::Build);
}

TEST_F(Household, APlacedPieceIsStoredAndStandsThereAfterARestart) {
    load();
    // Two are owned, so that placing one must leave exactly one.
    store().setInt("Armchair", 2);
    engine::SceneObject& copy = startPlacing("Armchair");
    holdAt(copy, kFreeFloor, 30);
    ASSERT_TRUE(copy.getComponent<ObjectPlacing>()->CanLocate);
    inventory->Click_Button_Locate();
    EXPECT_EQ(manager->CurrentMode, Mode::Free);
    EXPECT_EQ(store().getInt("Armchair_Count", -1), 0);
    EXPECT_EQ(store().getInt("Armchair", 0), 1);
    EXPECT_FLOAT_EQ(store().getFloat("Armchair0_PosX"), kFreeFloor.x);
    EXPECT_NEAR(store().getFloat("Armchair0_RotY"), 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(store().getFloat("Armchair0_ScaleY"), 1.0f);
    frame();
    EXPECT_EQ(store().dirtyCount(), 0u) << "placing reaches disk in the frame it happened";
    // The hologram itself becomes the furniture. It moves under the shop, drops the parts that
    // served placing, and its collider turns from a trigger into a solid one.
    EXPECT_EQ(copy.parent(), inventory->shop.get());
    EXPECT_FALSE(copy.getComponent<ObjectPlacing>());
    EXPECT_FALSE(copy.getComponent<engine::Rigidbody>());
    EXPECT_FALSE(copy.getComponent<engine::BoxCollider>()->isTrigger());
    EXPECT_EQ(copy.layer(), 0);

    load();  // the scene again, as at the next start
    // The reload replaced the scene, so copy is no longer usable and the piece is looked up
    // afresh.
    const auto pieces = placedPieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->Name, "Armchair");
    EXPECT_EQ(pieces[0]->equipmentIndex, 0);
    EXPECT_TRUE(near(pieces[0]->object().position(), kFreeFloor));
    EXPECT_NEAR(pieces[0]->object().eulerAngles().y, 30.0f, 1e-2f);
    EXPECT_FALSE(pieces[0]->object().getComponent<engine::BoxCollider>()->isTrigger());
    frame();
    EXPECT_FALSE(pieces[0]->object().getComponent<ObjectPlacing>());
}

TEST_F(Household, SlotsAreNeverReusedAndTakingBackForgetsOnlyThatPiece) {
    load();
    // Two pieces stored at the same place, and one on a floor at height 0.
    const auto slot = [&](int n, engine::Vec3 p) {
        // Writes a full placement for slot n, with no rotation and unit scale, under the keys that
        // a real placing would use.
        const std::string k = "Round Rug" + std::to_string(n);
        store().setFloat(k + "_PosX", p.x);
        store().setFloat(k + "_PosY", p.y);
        store().setFloat(k + "_PosZ", p.z);
        for (const char* s : {"_RotX", "_RotY", "_RotZ"}) store().setFloat(k + s, 0);
        for (const char* s : {"_ScaleX", "_ScaleY", "_ScaleZ"}) store().setFloat(k + s, 1);
    };
    slot(0, kFreeFloor);
    slot(1, kFreeFloor);
    slot(2, {0.0f, 0.0f, 8.0f});
    // Three slots, 0 to 2, so the highest number is 2.
    store().setInt("Round Rug_Count", 2);
    load();
    auto pieces = placedPieces();
    ASSERT_EQ(pieces.size(), 3u) << "a piece standing at height 0 is rebuilt too";
    // The first piece rebuilt is slot 0. It shares its position with slot 1, so the right keys can
    // be found by slot number but not by place.
    equipment_aim::GrabTheItemBackToInventory(*pieces[0]);
    frame();
    EXPECT_FALSE(store().hasKey("Round Rug0_PosX"));
    EXPECT_TRUE(store().hasKey("Round Rug1_PosX")) << "the other piece at the same place keeps its slot";
    EXPECT_EQ(store().getInt("Round Rug", 0), 1);
    EXPECT_EQ(store().getInt("Round Rug_Count", -1), 2) << "the count of slots stays";

    engine::SceneObject& copy = startPlacing("Round Rug");
    holdAt(copy, kBedroomFloor);
    ASSERT_TRUE(copy.getComponent<ObjectPlacing>()->CanLocate);
    inventory->Click_Button_Locate();
    EXPECT_EQ(store().getInt("Round Rug_Count", -1), 3);
    // Slot 0 is free again, yet the new piece gets 3, one past the stored 2. Filling the gap would
    // leave the count at 2.
    EXPECT_TRUE(store().hasKey("Round Rug3_PosX"));
    EXPECT_EQ(placedPieces().back()->equipmentIndex, 3);
}

TEST_F(Household, BrokenStoredPlacementsAreLeftOutAndKeptAsTheyAre) {
    load();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    store().setFloat("Side Table0_PosX", nan);
    store().setFloat("Side Table0_PosY", 0.32f);
    store().setFloat("Side Table0_PosZ", 0.5f);
    store().setFloat("Side Table1_PosX", 1.0f);  // no y and z: not a placement
    store().setInt("Side Table_Count", 1);
    // A negative count names no slots, so no bookshelf is expected.
    store().setInt("Bookshelf_Count", -7);
    store().setFloat("Floor Lamp0_PosX", 0.5f);
    store().setFloat("Floor Lamp0_PosY", 0.32f);
    store().setFloat("Floor Lamp0_PosZ", 0.5f);  // rotation and scale missing: the manager's
    // Only slot 0 holds anything here. The load must still find it and come to an end with a count
    // of two billion.
    store().setInt("Floor Lamp_Count", 2000000000);
    load();
    const auto pieces = placedPieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0]->Name, "Floor Lamp");
    // No scale was stored, so the piece must come out at unit size and not at zero.
    EXPECT_TRUE(near(pieces[0]->object().localScale(), {1, 1, 1}));
    // NaN is not equal even to itself, so a plain comparison could not show that the stored value
    // was kept.
    EXPECT_TRUE(std::isnan(store().getFloat("Side Table0_PosX")));
    EXPECT_EQ(store().getInt("Bookshelf_Count", 0), -7);
    EXPECT_EQ(store().getInt("Floor Lamp_Count", 0), 2000000000);
}

}  // namespace EconomyTest

namespace EconomyTest {

TEST_F(Household, APlacedPieceStopsGlowingButALampKeepsItsBulb) {
    load();
    engine::SceneObject& copy = startPlacing("Floor Lamp");
    holdAt(copy, kFreeFloor);
    ASSERT_TRUE(copy.getComponent<ObjectPlacing>()->CanLocate);
    inventory->Click_Button_Locate();
    frame();
    int glowing = 0;
    for (auto* r : copy.getComponentsInChildren<engine::MeshRenderer>(true)) {
        for (const auto& m : r->sharedMaterials()) {
            const bool bulb = r->object().name == "Bulb";
            EXPECT_EQ(m->isKeywordEnabled("_EMISSION"), bulb) << r->object().name;
            // Applies to the bulb as well: it goes on glowing, but in a colour other than the
            // hologram's full green.
            EXPECT_NE(m->getColor("_EmissionColor").g, 1.0f) << r->object().name << " still shows the hologram's green";
            glowing += bulb;
        }
    }
    // Without this count the loop would also pass on a lamp that has no bulb at all.
    EXPECT_EQ(glowing, 1);
}

}  // namespace EconomyTest
