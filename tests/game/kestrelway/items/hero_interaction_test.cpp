// The hero's use of the house: the 2-unit ray on its layers, the prompt, the tool check, press
// and hold with its progress, the single use on release, and the shared half-second pause.

#include "engine/physics/physics_service.h"
#include "items_fixture.h"

namespace ItemsTest {
namespace {

class HeroInteraction : public TownLifeItems {};

const Vec3 kDoorMiddle{-2.0f, kHouseFloorHeight + 1.1f, 3.0f};

TEST_F(HeroInteraction, TheRayReachesTwoUnitsOnItsLayers) {
    struct Case {
        float z;
        bool seen;
    };
    // The eye looks level at the door from in front of the porch (the door is at z 3).
    for (const Case c : {Case{4.4f, true}, Case{5.6f, false}}) {
        standAndLookAt(-2.2f, c.z, kDoorMiddle);
        EXPECT_EQ(prompt().find("Front Door") != std::string::npos, c.seen) << "standing at z " << c.z;
        EXPECT_EQ(hero->InteractableObject.get() != nullptr, c.seen);
    }
    // Walking away clears the target and the prompt.
    standAndLookAt(-2.2f, 4.4f, kDoorMiddle);
    ASSERT_TRUE(hero->InteractableObject);
    standAndLookAt(-2.2f, 5.6f, kDoorMiddle);
    EXPECT_FALSE(hero->InteractableObject);
    EXPECT_EQ(prompt(), "");
    // A layer left out of the ray is looked through.
    const engine::LayerMask all = hero->LayersToCheck;
    hero->LayersToCheck = all & ~(1u << unsigned(named("Front Door")->layer()));
    standAndLookAt(-2.2f, 4.4f, kDoorMiddle);
    EXPECT_FALSE(hero->InteractableObject);
    hero->LayersToCheck = all;
}

TEST_F(HeroInteraction, AnItemNeedingAToolSaysSoAndStaysUnused) {
    ItemScript* dirt = item("Dirt");
    ASSERT_NE(dirt, nullptr);
    const Vec3 at = dirt->object().position();
    standAndLookAt(at.x + 0.55f, at.z + 0.55f, at);
    ASSERT_EQ(hero->InteractableObject.get(), &dirt->object());
    hands->Switch_Hand(Hand_Type::Free);
    input->injectKey(engine::KeyCode::E, true);
    runner.advance(1.0f);
    input->injectKey(engine::KeyCode::E, false);
    EXPECT_EQ(warning(), "Clean Needed!");
    EXPECT_FLOAT_EQ(dirt->imageToFill->fillAmount(), 1.0f);
}

TEST_F(HeroInteraction, HoldingTheBroomCleansInEightTicksAndProgressSurvivesAReleaseButNotAClick) {
    ItemScript* dirt = item("Dirt");
    ASSERT_NE(dirt, nullptr);
    const Vec3 at = dirt->object().position();
    standAndLookAt(at.x + 0.55f, at.z + 0.55f, at);
    hands->Switch_Hand(Hand_Type::Clean);
    runner.step(2);
    input->injectKey(engine::KeyCode::E, true);
    runner.advance(1.0f);  // four ticks of a little over 0.25 s
    input->injectKey(engine::KeyCode::E, false);
    runner.step(2);
    const float half = dirt->imageToFill->fillAmount();
    EXPECT_NEAR(half, 0.5f, 0.13f);
    EXPECT_TRUE(dirt->imageToFill->object().activeSelf()) << "the ring shows the progress";
    // A release of the key keeps it; pressing again goes on from there.
    runner.advance(0.5f);
    EXPECT_FLOAT_EQ(dirt->imageToFill->fillAmount(), half);
    // A click of the left button resets it.
    input->injectMouseButton(0, true);
    runner.step(1);
    input->injectMouseButton(0, false);
    runner.step(1);
    EXPECT_FLOAT_EQ(dirt->imageToFill->fillAmount(), 1.0f);
    EXPECT_FALSE(dirt->imageToFill->object().activeSelf());
    // Eight ticks of more than 0.25 s each finish it; the broom stays in hand.
    engine::Ref<SceneObject> stain = dirt->object().ref();
    input->injectKey(engine::KeyCode::E, true);
    runner.advance(1.7f);  // the first tick comes at once, then one every 16 frames
    EXPECT_TRUE(stain) << "seven ticks are not enough";
    runner.advance(0.3f);
    input->injectKey(engine::KeyCode::E, false);
    runner.step(1);
    EXPECT_FALSE(stain) << "cleaned away";
    EXPECT_EQ(hands->Current_HandType, Hand_Type::Clean);
}

TEST_F(HeroInteraction, OneUseOnReleaseAndTheHalfSecondPauseIsSharedByEveryItem) {
    SceneObject* door = named("Kitchen Door");
    ASSERT_NE(door, nullptr);
    auto* kitchen = door->getComponent<DoorScript>();
    standAndLookAt(0.6f, 0.9f, door->position() + Vec3{0, 1.1f, 0.6f});
    ASSERT_EQ(hero->InteractableObject.get(), door);
    input->injectKey(engine::KeyCode::E, true);
    runner.advance(0.5f);
    EXPECT_FALSE(kitchen->isOpened) << "held: nothing yet";
    input->injectKey(engine::KeyCode::E, false);
    runner.step(1);
    EXPECT_TRUE(kitchen->isOpened) << "opened on the release";
    // Another item within half a second of that use is ignored, also by the task list.
    TaskManager& list = tasks({"Grab"});
    ItemScript* apple = item("Apple");
    ASSERT_NE(apple, nullptr);
    hero->LastInteractedTime = world.time().time - 0.3f;
    apple->Interact();
    runner.step(1);
    EXPECT_TRUE(named("Apple")) << "not picked up inside the pause";
    EXPECT_EQ(world.settings().getInt(StorageKey("Apple"), 0), 0);
    EXPECT_FALSE(list.Tasks[0].isDone);
    runner.advance(0.3f);
    apple->Interact();
    runner.step(1);
    EXPECT_FALSE(named("Apple"));
    EXPECT_TRUE(list.Tasks[0].isDone);
}

TEST_F(HeroInteraction, TheSellerAndTownsfolkAreTalkedToThroughTheUseKey) {
    SceneObject* seller = named("Seller");
    ASSERT_NE(seller, nullptr);
    ItemScript* item = seller->getComponent<ItemScript>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->itemType, ItemType::Seller);
    world.settings().setInt("Meet_Before_Seller", 1);
    // From the customer's side of the counter.
    const Vec3 s = seller->position();
    const Vec3 front = s + seller->forward() * 1.75f;
    standAndLookAt(front.x, front.z, s + Vec3{0, 1.3f, 0});
    ASSERT_EQ(hero->InteractableObject.get(), seller) << prompt();
    use();
    EXPECT_EQ(AdvancedGameManager::Instance->CurrentMode, Mode::InSellerList) << "the shop opens";
}

}  // namespace
}  // namespace ItemsTest

namespace ItemsTest {
namespace {

class PhoneInteraction : public TownLifeItems {
protected:
    void SetUp() override { load(game::ControlsChoice::Touch); }
};

TEST_F(PhoneInteraction, TheHeldUseButtonUsesTheItemAtMostTwiceASecond) {
    // The locked bedroom door stays in view while the button is held: each use rattles it.
    SceneObject* door = named("Bedroom Door");
    ASSERT_NE(door, nullptr);
    standAndLookAt(-3.0f, -0.5f, Vec3{-3.0f, kHouseFloorHeight + 1.1f, -1.5f});
    ASSERT_EQ(hero->InteractableObject.get(), door);
    EXPECT_TRUE(canvas->Button_Interact->activeSelf()) << "the USE button comes with the prompt";
    float last = hero->LastInteractedTime;
    int accepted = 0;
    hero->PointerDown();
    for (int i = 0; i < 40; ++i) {  // two thirds of a second, the button path every frame
        runner.step(1);
        if (hero->LastInteractedTime != last) {
            last = hero->LastInteractedTime;
            ++accepted;
        }
    }
    hero->PointerUp();
    EXPECT_EQ(accepted, 2) << "one use at once, the next half a second later";
    EXPECT_TRUE(door->getComponent<DoorScript>()->isLocked);
}

TEST_F(PhoneInteraction, HoldingTheButtonOnDirtSweepsIt) {
    ItemScript* dirt = item("Dirt");
    ASSERT_NE(dirt, nullptr);
    const Vec3 at = dirt->object().position();
    standAndLookAt(at.x + 0.55f, at.z + 0.55f, at);
    ASSERT_EQ(hero->InteractableObject.get(), &dirt->object());
    hands->Switch_Hand(Hand_Type::Clean);
    engine::Ref<SceneObject> stain = dirt->object().ref();
    hero->PointerDown();
    runner.advance(2.3f);
    hero->PointerUp();
    runner.step(1);
    EXPECT_FALSE(stain);
}

}  // namespace
}  // namespace ItemsTest
