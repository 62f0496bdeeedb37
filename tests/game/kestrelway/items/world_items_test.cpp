// The house's things used as the scene builds them: what each kind does, what it tells the task
// list and in which order, what a refusal leaves alone, food and drink counts, the bed by the
// clock, the bin's visuals, boxes and notes.

#include "engine/physics/rigidbody.h"
#include "game/kestrelway/town/civilian_controller.h"
#include "game/kestrelway/town/speech_manager.h"
#include "items_fixture.h"

namespace ItemsTest {
namespace {

// Uses the scene's items by calling their Interact directly and then checks what the item, the
// hero, the storage and the task list made of it. The fixture loads the town before each test, and
// useNow moves the hero's last use into the past, so the shared pause cannot be what refuses a
// use. Tests that watch counting put up their own task list before the use, because a report made
// earlier would not reach it. Waits are chosen just before and just after a delay, which pins the
// delay from both sides.
class WorldItems : public TownLifeItems {
protected:
    // Uses the item as the hero's key would, past the shared pause.
    void useNow(ItemScript& it) {
        // The value lies before the clock's start, so the half-second pause is over at any moment
        // of the test: at a clock of 1.2 the gap is 11.2 s.
        hero->LastInteractedTime = -10;
        it.Interact();
        // Callers check gone() or an emptied Ref straight after this call, so a frame has to pass
        // for the use to take effect.
        runner.step(1);
    }
    void grabKey(const char* name) {
        ItemScript* k = item(name);
        // A fatal assertion in a helper leaves the helper and not the test, so after a missing key
        // the caller runs on with the failure recorded.
        ASSERT_NE(k, nullptr) << name;
        useNow(*k);
    }
};

TEST_F(WorldItems, EveryUseReportsItsInteractionFirstAndItsNameSecond) {
    // Task 2 can only count once task 1 is done, so both finish from one use only in this order.
    TaskManager& list = tasks({"Grab", "Front Door Key"});
    // Reported the other way round, the name would arrive while task 1 is still open and count for
    // nothing, and Tasks[1] would stay undone after this single use.
    grabKey("Front Door Key");
    EXPECT_TRUE(list.Tasks[0].isDone);
    EXPECT_TRUE(list.Tasks[1].isDone);
    // The object disappears, so the number kept by the hero is what remains of the key. Comparing
    // the whole vector also shows that the pick-up added exactly one entry.
    EXPECT_EQ(hero->Keys_Grabbed, std::vector<int32_t>{1});
    EXPECT_TRUE(gone("Front Door Key"));
}

TEST_F(WorldItems, ALockedDoorsRattleIsNoUse) {
    TaskManager& list = tasks({"Open"});
    // Two objects share this name and named() returns the first match, so this is one leaf of the
    // pair.
    ItemScript* door = item("Front Door");
    int called = 0;
    // The listener stands for anything a scene hooks to the item; a refusal has to return before
    // the event as well as before the report to the list.
    door->eventToInvokeWhenInteract.addListener([&] { ++called; });
    useNow(*door);
    EXPECT_EQ(warning(), "It is locked. Need the right Key!");
    EXPECT_FALSE(list.Tasks[0].isDone) << "a rattle does not count as opening";
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(door->object().getComponent<DoorScript>()->isLocked);
}

TEST_F(WorldItems, TheKeyOpensBothFrontDoorsOnceEachHalfASecondLater) {
    grabKey("Front Door Key");
    std::vector<DoorScript*> leaves;
    for (SceneObject* o : allNamed("Front Door")) leaves.push_back(o->getComponent<DoorScript>());
    ASSERT_EQ(leaves.size(), 2u);
    TaskManager& list = tasks({"Open"});
    runner.advance(1.1f);
    useNow(*leaves[0]->object().getComponent<ItemScript>());
    EXPECT_TRUE(list.Tasks[0].isDone) << "the unlocking use counts";
    // One use on leaves[0] clears the lock of both leaves at once, while the opening itself is
    // still pending.
    for (DoorScript* d : leaves) {
        EXPECT_FALSE(d->isLocked);
        EXPECT_FALSE(d->isOpened) << "not yet";
    }
    // useNow has already spent a frame, so the leaves are checked about 0.57 s after the use, just
    // past the half-second delay.
    runner.advance(0.55f);
    for (DoorScript* d : leaves) EXPECT_TRUE(d->isOpened);
    // Opening is a toggle, so a leaf switched by itself and again by its partner would read as
    // shut. The extra second gives such a late second toggle time to show.
    runner.advance(1.0f);
    for (DoorScript* d : leaves) EXPECT_TRUE(d->isOpened) << "each toggled exactly once";
    // Later, one try shuts the pair together; inside a second of it, nothing.
    runner.advance(1.1f);
    // The key was used on leaves[0]; trying the other leaf shows that the pair moves together from
    // either side. The result tells whether the try was accepted, hence false for the repeat two
    // lines on.
    EXPECT_TRUE(leaves[1]->TryToOpen());
    for (DoorScript* d : leaves) EXPECT_FALSE(d->isOpened);
    EXPECT_FALSE(leaves[1]->TryToOpen());
    for (DoorScript* d : leaves) EXPECT_FALSE(d->isOpened);
}

TEST_F(WorldItems, InnerDoorsNextToEachOtherNeitherPairNorShareAKey) {
    DoorScript* bedroom = on<DoorScript>("Bedroom Door");
    DoorScript* kitchen = on<DoorScript>("Kitchen Door");
    ASSERT_TRUE(bedroom && kitchen);
    // The front doors move as a pair through their neighbour. These two stand close as well, so
    // without this rule opening the kitchen would also act on the locked bedroom.
    EXPECT_EQ(kitchen->FindNeighbour(), nullptr);
    EXPECT_TRUE(kitchen->TryToOpen());
    EXPECT_FALSE(bedroom->isOpened);
    EXPECT_TRUE(bedroom->isLocked);
    grabKey("Front Door Key");
    // The wait keeps the one-second limit between tries out of the result, so the refusal speaks
    // about the key.
    runner.advance(1.1f);
    EXPECT_FALSE(bedroom->TryToOpen()) << "the front door's key is not the bedroom's";
}

TEST_F(WorldItems, TheLockedDrawerWaitsForItsKeyAndItsInsideForASecondAfterOpening) {
    DrawerScript* drawer = on<DrawerScript>("Lower Drawer");
    ASSERT_NE(drawer, nullptr);
    ItemScript& use = *drawer->object().getComponent<ItemScript>();
    SceneObject* bag = drawer->itemInDrawer.get();
    ASSERT_NE(bag, nullptr);
    auto* bagCollider = bag->getComponent<engine::Collider>();
    // The bag's collider stays off while the drawer is shut, which keeps the hero's ray from
    // finding it through the front.
    EXPECT_FALSE(bagCollider->enabled()) << "nothing to take from a shut drawer";
    TaskManager& list = tasks({"Open"});
    useNow(use);
    EXPECT_EQ(warning(), "Locked! Find the key.") << "the refusal's message stays";
    EXPECT_FALSE(list.Tasks[0].isDone);
    // Its key lies in the bedroom; picked up, it opens the drawer.
    grabKey("Drawer Key");
    runner.advance(1.1f);
    useNow(use);
    EXPECT_TRUE(drawer->isOpened);
    EXPECT_FALSE(drawer->isLocked);
    EXPECT_TRUE(list.Tasks[0].isDone);
    // With the frame spent in useNow this is about 0.92 s after the opening; the next wait brings
    // it to about 1.07 s, so the collider comes on between the two.
    runner.advance(0.9f);
    EXPECT_FALSE(bagCollider->enabled());
    runner.advance(0.15f);
    EXPECT_TRUE(bagCollider->enabled());
    // It shuts at once after an opening; opening again waits a second after that opening.
    useNow(use);
    EXPECT_FALSE(drawer->isOpened);
    runner.advance(0.5f);
    // About 1.58 s have passed since the first opening but only half a second since the shutting,
    // so an accepted use shows that the wait counts from the opening.
    EXPECT_TRUE(drawer->Interact());
    EXPECT_TRUE(drawer->Interact()) << "shut at once";
    EXPECT_FALSE(drawer->isOpened);
    // No time passes between these three calls. Shutting is let through at a gap of zero, opening
    // is not.
    EXPECT_FALSE(drawer->Interact()) << "too soon after the opening";
    runner.advance(1.05f);
    EXPECT_TRUE(drawer->Interact());
    EXPECT_TRUE(drawer->isOpened);
}

TEST_F(WorldItems, TheCupboardOpensOnceAndItsKeyCanBeTakenASecondLater) {
    CabinetScript* cabinet = on<CabinetScript>("Kitchen Cupboard");
    ASSERT_NE(cabinet, nullptr);
    auto* keyCollider = cabinet->itemInCabinet->getComponent<engine::Collider>();
    EXPECT_FALSE(keyCollider->enabled());
    useNow(*cabinet->object().getComponent<ItemScript>());
    EXPECT_TRUE(cabinet->isOpened);
    // On opening, the cupboard's sphere goes off at once while the key's collider is still off.
    // The key follows between 0.97 s and 1.07 s after the use.
    EXPECT_FALSE(cabinet->object().getComponent<engine::SphereCollider>()->enabled());
    runner.advance(0.95f);
    EXPECT_FALSE(keyCollider->enabled());
    runner.advance(0.1f);
    EXPECT_TRUE(keyCollider->enabled());
}

TEST_F(WorldItems, FoodAndDrinkAreCountedInStorage) {
    struct Case {
        const char* name;
        int after;
    };
    // Starting at 4 tells adding from setting: a use that simply wrote 1 would pass for the apple
    // and the water but fail here.
    world.settings().setInt(StorageKey("Juice"), 4);
    for (const Case c : {Case{"Apple", 1}, Case{"Water", 1}, Case{"Juice", 5}}) {
        ItemScript* it = item(c.name);
        ASSERT_NE(it, nullptr) << c.name;
        // The Ref is taken before the use because it turns empty when the object is destroyed,
        // while the plain pointer would be left dangling.
        engine::Ref<SceneObject> picked = it->object().ref();
        useNow(*it);
        // The default of -1 separates a missing entry from a stored count of zero.
        EXPECT_EQ(world.settings().getInt(StorageKey(c.name), -1), c.after) << c.name;
        EXPECT_FALSE(picked) << c.name;
    }
}

TEST_F(WorldItems, TheBedSleepsOnlyAfterSunsetAndOnlyOnceAtATime) {
    DayNightManager* clock = DayNightManager::Instance.get();
    ASSERT_NE(clock, nullptr);
    ItemScript* bed = item("Bed Covers");
    ASSERT_NE(bed, nullptr);
    struct Case {
        float hour;
        bool sleeps;
    };
    // Both ends of the night are included: 0.01 hours, or 36 s, before sunset is refused, while
    // sunset and sunrise themselves are accepted.
    for (const Case c : {Case{12, false}, Case{clock->sunSetHour - 0.01f, false}, Case{clock->sunSetHour, true},
                         Case{clock->sunRiseHour, true}, Case{23, true}}) {
        runner.advance(5.0f);  // any earlier night is over
        // The clock counts seconds, so hour 12 becomes 43200. It is set after the wait and no
        // frame runs before the use, so the boundary hour reaches the bed unmoved.
        clock->time = c.hour * 3600.0f;
        useNow(*bed);
        EXPECT_EQ(bed->IsSleeping(), c.sleeps) << c.hour;
        if (!c.sleeps) {
            EXPECT_EQ(warning(), messages::kNoBedBeforeSunset) << c.hour;
        }
    }
    // During the night's routine a second use is refused: the day moves on by one.
    runner.advance(5.0f);
    clock->time = 22 * 3600.0f;
    const int day = world.settings().getInt("Day", 0);
    useNow(*bed);
    runner.advance(0.6f);
    // useNow lifts the shared pause, so the bed's own sleeping state has to refuse this one. Were
    // it accepted, the day would end at day + 2.
    useNow(*bed);
    runner.advance(5.0f);
    EXPECT_EQ(world.settings().getInt("Day", 0), day + 1);
    EXPECT_FALSE(bed->IsSleeping());
}

TEST_F(WorldItems, ABinShowsTwoOfEachKindAndSwallowsEveryThrownBox) {
    ItemScript* binItem = item("Bin");
    ASSERT_NE(binItem, nullptr);
    auto* bin = binItem->object().getComponent<BinScript>();
    TaskManager& list = tasks({"Bin"});
    auto drop = [&](const char* name) {
        // A box of the house dropped into the bin from above.
        std::vector<SceneObject*> found = carriables(name);
        SceneObject* o = found.empty() ? nullptr : found.front();
        EXPECT_NE(o, nullptr);
        // ASSERT macros need a function returning void, so the lambda records the failure with
        // EXPECT and hands back an empty Ref. The caller's EXPECT_FALSE would accept that, but the
        // test has failed by then.
        if (!o) return engine::Ref<SceneObject>{};
        engine::Ref<SceneObject> thrown = o->ref();
        auto* body = o->getComponent<engine::Rigidbody>();
        body->movePosition(binItem->object().position() + Vec3{0, 1.6f, 0});
        // A body that has come to rest may be asleep, and would then hang over the bin instead of
        // falling in.
        body->wakeUp();
        runner.advance(1.0f);
        return thrown;
    };
    EXPECT_FALSE(drop("Box")) << "the box is gone";
    EXPECT_TRUE(list.Tasks[0].isDone) << "the bin reports its deposit";
    EXPECT_TRUE(bin->Boxes[0]->activeSelf());
    EXPECT_FALSE(bin->Boxes[1]->activeSelf());
    EXPECT_FALSE(drop("Box"));
    EXPECT_TRUE(bin->Boxes[1]->activeSelf());
    // Both box visuals are in use by now, yet the first bag still appears: each kind fills its own
    // two places.
    EXPECT_FALSE(drop("Plastic Barrel Trash"));
    EXPECT_TRUE(bin->trashBags[0]->activeSelf());
    EXPECT_FALSE(bin->trashBags[1]->activeSelf());
    // A third box still goes, the two visuals stay as they are.
    SceneObject& extra = world.instantiate({"Box", [&](SceneObject& o) {
                                                o.setTag(kItemTag);
                                                o.addComponent<engine::BoxCollider>(Vec3{0.4f, 0.4f, 0.4f});
                                                o.addComponent<engine::Rigidbody>(2.0f);
                                                o.addComponent<BoxScript>();
                                                auto& i = o.addComponent<ItemScript>();
                                                i.itemType = ItemType::Box;
                                                i.Name = "Box";
                                            }});
    (void)extra;
    EXPECT_FALSE(drop("Box"));
    EXPECT_TRUE(bin->Boxes[0]->activeSelf() && bin->Boxes[1]->activeSelf());
}

TEST_F(WorldItems, ACarriedBoxIsNotBinnedAndASecondBoxIsRefused) {
    std::vector<SceneObject*> boxes = carriables("Box");
    ASSERT_GE(boxes.size(), 2u);
    auto* first = boxes[0]->getComponent<BoxScript>();
    auto* second = boxes[1]->getComponent<BoxScript>();
    // Carrying changes the scale to 0.5, so the original is kept to check that the throw restores
    // it.
    const Vec3 scale = boxes[0]->localScale();
    useNow(*boxes[0]->getComponent<ItemScript>());
    EXPECT_TRUE(first->isHolding);
    EXPECT_TRUE(hero->isHoldingBox);
    EXPECT_NEAR(boxes[0]->localScale().x, 0.5f, 1e-4f);
    EXPECT_EQ(boxes[0]->parent(), &look->object());
    useNow(*boxes[1]->getComponent<ItemScript>());
    EXPECT_FALSE(second->isHolding) << "one box at a time";
    // Carried over the bin, it stays in the hands.
    ItemScript* bin = item("Bin");
    // The box is a child of the view, so moving the hero brings it over the bin. The bin has to
    // leave a held box alone, or it would vanish from the hero's hands.
    hero->object().setPosition(bin->object().position() + Vec3{0, 0.2f, 1.2f});
    runner.advance(0.5f);
    EXPECT_EQ(boxes[0]->parent(), &look->object());
    // Thrown, away from the bin: its own size again, forward and up.
    hero->object().setPosition({2.0f, 0.01f, 8.0f});
    runner.advance(0.3f);
    const Vec3 before = boxes[0]->position();
    useNow(*boxes[0]->getComponent<ItemScript>());
    EXPECT_FALSE(hero->isHoldingBox);
    EXPECT_EQ(boxes[0]->parent(), nullptr);
    EXPECT_NEAR(boxes[0]->localScale().x, scale.x, 1e-4f);
    // Six frames are 0.1 s, early enough for the box to be still rising.
    runner.step(6);
    EXPECT_GT(boxes[0]->position().y, before.y) << "thrown upward";
}

TEST_F(WorldItems, ANoteOpensOnceAndIsGoneWhenItsPanelCloses) {
    TaskManager& list = tasks({"Read"});
    // Amount counts down, from 2 to 1 at the first reading. With a single reading asked for, the
    // task would be finished and a wrong second count could not be seen.
    list.Tasks[0].Amount = list.Tasks[0].TotalAmount = 2;
    ItemScript* note = item("Note");
    ASSERT_NE(note, nullptr);
    engine::Ref<SceneObject> paper = note->object().ref();
    auto* script = note->object().getComponent<NoteScript>();
    useNow(*note);
    runner.advance(0.3f);
    EXPECT_TRUE(canvas->Panel_Note->activeSelf());
    EXPECT_TRUE(script->isReading);
    EXPECT_EQ(AdvancedGameManager::Instance->CurrentMode, Mode::ReadingNote);
    EXPECT_EQ(list.Tasks[0].Amount, 1);
    // Used again while it is read: the panel closes, and it was read only once.
    useNow(*note);
    runner.step(2);
    EXPECT_FALSE(canvas->Panel_Note->activeSelf());
    EXPECT_FALSE(paper) << "the note is gone from the world";
    EXPECT_EQ(list.Tasks[0].Amount, 1) << "closing is no second reading";
}

TEST_F(WorldItems, BagsPayMoneyWhateverTheirGainAndTheOldPaperFalls) {
    AdvancedGameManager* wallet = AdvancedGameManager::Instance.get();
    wallet->UpdatePlayerValues();
    const int32_t before = wallet->playerValues.Money;
    ItemScript* bag = item("Money Bag");
    auto* gain = bag->object().getComponent<GainScript>();
    // The gain is switched to another kind on purpose: the bag has to pay into Money all the same.
    gain->type = CollactableType::Experience;
    // Copied before the use, so the sum does not depend on the bag outliving it.
    const int32_t amount = gain->amount;
    useNow(*bag);
    wallet->UpdatePlayerValues();
    EXPECT_EQ(wallet->playerValues.Money, before + amount);

    ItemScript* paper = item("Old Paper");
    ASSERT_NE(paper, nullptr);
    engine::Ref<SceneObject> sheet = paper->object().ref();
    useNow(*paper);
    EXPECT_TRUE(paper->isInteracted);
    // The sheet first hangs with a kinematic body. By about 1.2 s it has been released to fall,
    // and by about 3.3 s it is destroyed.
    runner.advance(1.2f);
    EXPECT_FALSE(sheet->child(1)->activeSelf()) << "the nail is out";
    EXPECT_FALSE(sheet->getComponent<engine::Rigidbody>()->isKinematic());
    runner.advance(2.1f);
    EXPECT_FALSE(sheet);
}

TEST_F(WorldItems, AKindWithoutItsCompanionWarnsAndSkipsTheUse) {
    SceneObject& o = world.createObject("Broken Thing");
    auto& it = o.addComponent<ItemScript>();
    // The drawer kind needs a DrawerScript beside the ItemScript, and this object has none.
    it.itemType = ItemType::Drawer;
    it.Name = "Broken Thing";
    world.flushCreated();
    TaskManager& list = tasks({"Grab"});
    useNow(it);
    EXPECT_FALSE(list.Tasks[0].isDone);
    bool warned = false;
    // The search is for the item's name alone, so the wording of the warning may change freely.
    for (const auto& line : engine::Log::history()) warned |= line.text.find("Broken Thing") != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(WorldItems, ATownspersonTalksThroughTheirItemAndTheTalkCounts) {
    CivilianController* person = nullptr;
    // The loop has no break, so the last townsperson with something to say is taken; whichever it
    // is, the checks use that person's own Name.
    for (CivilianController* c : world.findComponentsOfType<CivilianController>())
        if (!c->Conversations.empty()) person = c;
    ASSERT_NE(person, nullptr);
    ItemScript* it = person->object().getComponent<ItemScript>();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->itemType, ItemType::NPC);
    EXPECT_TRUE(person->object().compareTag(kCharacterTag));
    TaskManager& list = tasks({"Talk", person->Name});
    useNow(*it);
    SpeechManager* speech = SpeechManager::instance.get();
    ASSERT_NE(speech, nullptr);
    ASSERT_TRUE(speech->Text_Speaker);
    EXPECT_EQ(speech->Text_Speaker->text, person->Name);
    EXPECT_TRUE(list.Tasks[0].isDone && list.Tasks[1].isDone);
}

TEST_F(WorldItems, ABoxThrownFromBesideTheBinLandsInIt) {
    ItemScript* bin = item("Bin");
    std::vector<SceneObject*> boxes = carriables("Box");
    ASSERT_TRUE(bin && !boxes.empty());
    TaskManager& list = tasks({"Bin"});
    useNow(*boxes[0]->getComponent<ItemScript>());
    ASSERT_TRUE(hero->isHoldingBox);
    engine::Ref<SceneObject> box = boxes[0]->ref();
    // The box stays in the hands while the hero moves and turns. Aiming 1 unit above the bin from
    // 1.4 units away lets the forward throw arc down into it.
    standAndLookAt(bin->object().position().x, bin->object().position().z + 1.4f, bin->object().position() + Vec3{0, 1.0f, 0});
    useNow(*box->getComponent<ItemScript>());
    runner.advance(2.0f);
    EXPECT_FALSE(box) << "taken by the bin";
    EXPECT_TRUE(list.Tasks[0].isDone);
}

}  // namespace
}  // namespace ItemsTest
