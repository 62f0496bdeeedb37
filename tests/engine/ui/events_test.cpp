/*
 * Feeds pointer and mouse input to the UI and checks which widget hears it and what the events
 * carry. Widgets made by target() have a PointerLog that records the events they get. The inject
 * calls only queue input; the next frame() delivers it, after which a test compares the recorded
 * kinds and fields. Each test also runs a frame between building its widgets and the first press,
 * and the order of moves and frames decides the deltas expected.
 */
#include "ui_fixture.h"

using namespace engine;
using kr_test::PointerLog;
using kr_test::target;
using kr_test::UiFixture;

class EventsTest : public UiFixture {};

TEST_F(EventsTest, ClickReachesOnlyTheTopmostWidget) {
    // Later siblings draw over earlier ones; a higher sort order beats both; see-through and
    // hidden things do not catch.
    Canvas& low = canvas(0, "Low");
    // target() takes the centre and the size: Under covers x 350 to 650 and Over x 400 to 700, so
    // x = 500 lies in both and x = 370 only in Under.
    PointerLog& under = target(low.object(), "Under", {500, 500}, {300, 300});
    PointerLog& over = target(low.object(), "Over", {550, 500}, {300, 300});
    Canvas& high = canvas(5, "High");
    PointerLog& top = target(high.object(), "Top", {300, 300}, {100, 100});
    PointerLog& ghost = target(high.object(), "Ghost", {500, 500}, {50, 50});
    ghost.object().getComponent<Graphic>()->raycastTarget = false;
    PointerLog& hidden = target(high.object(), "Hidden", {370, 500}, {20, 20});
    hidden.object().setActive(false);
    auto& group = ui::createElement(high.object(), "Group", {2000, 2000}).object().addComponent<CanvasGroup>();
    // The flag is set on the group but has to work for its children: the glass inside spans every
    // point tapped below and would otherwise catch all of them.
    group.blocksRaycasts = false;
    ui::createTouchCatcher(group.object(), "Glass", {2000, 2000});
    frame();

    struct Case {
        Vec2 at;
        PointerLog* expected;
    };
    Case cases[] = {
        {{500, 500}, &over},    // under the ghost, in both low widgets
        {{370, 500}, &under},   // only the lower one reaches here; the inactive one is not there
        {{300, 300}, &top},     // the higher canvas wins over the low ones below it
        {{1800, 100}, nullptr}  // nothing but the pass-through glass
    };
    PointerLog* all[] = {&under, &over, &top, &ghost, &hidden};
    for (const Case& c : cases) {
        // Emptied before each tap so that a case sees only its own events; the widgets that should
        // hear nothing are checked as well.
        for (auto* l : all) l->entries.clear();
        tap(c.at);
        for (auto* l : all) {
            bool isExpected = l == c.expected;
            EXPECT_EQ(l->kinds(), isExpected ? "down up click" : "")
                << l->object().name << " at " << c.at.x << "," << c.at.y;
        }
        EXPECT_EQ(ui->isPointerOverUi(c.at), c.expected != nullptr);
    }
}

TEST_F(EventsTest, ALabelPassesItsPressToTheButton) {
    Canvas& c = canvas();
    Button& b = ui::createButton(c.object(), "Go", "Go", {300, 100});
    int clicks = 0;
    b.onClick.addListener([&] { ++clicks; });
    b.label()->raycastTarget = true;  // even a label that catches
    frame();
    tap({960, 540});
    EXPECT_EQ(clicks, 1);
    // The raycast itself finds the label, as the topmost catching graphic. The click still reaches
    // the button because the label has no handler for it and the button is its parent.
    EXPECT_EQ(ui->raycast({960, 540}), &b.label()->object());
}

TEST_F(EventsTest, DragCarriesMovementPressPositionAndEnds) {
    Canvas& c = canvas();
    PointerLog& pad = target(c.object(), "Pad", {960, 540}, {800, 600});
    frame();
    input->injectPointerDown(3, {900, 500});
    frame();
    // A move of (4, 2) gives no event, yet the next delta is measured from here.
    input->injectPointerMove(3, {904, 502});  // inside the drag threshold
    frame();
    input->injectPointerMove(3, {930, 520});
    // Two moves in one frame are not merged: each gives a drag of its own.
    input->injectPointerMove(3, {925, 560});
    frame();
    input->injectPointerUp(3, {2000, 560});  // released off the pad: no click
    frame();

    // The first move past the threshold gives both begin and drag, so entries 1 and 2 share one
    // movement. The pad goes on getting events after the pointer has left it, up to the release.
    EXPECT_EQ(pad.kinds(), "down begin drag drag up end");
    const auto& e = pad.entries;
    EXPECT_EQ(e[0].event.pointerId, 3);
    EXPECT_EQ(e[1].event.position, Vec2(930, 520));
    EXPECT_EQ(e[2].event.delta, Vec2(26, 18));  // since the previous event, not the press
    // From (930, 520) to (925, 560), while pressPosition stays where the pointer went down.
    EXPECT_EQ(e[3].event.delta, Vec2(-5, 40));
    EXPECT_EQ(e[3].event.pressPosition, Vec2(900, 500));
    EXPECT_TRUE(e[3].event.dragging);
    EXPECT_EQ(e[4].event.position, Vec2(2000, 560));
    EXPECT_EQ(e[3].event.pressObject.get(), &pad.object());
}

TEST_F(EventsTest, AHandlerCanDragFromTheFirstMovement) {
    Canvas& c = canvas();
    PointerLog& stick = target(c.object(), "Stick", {300, 300}, {400, 400});
    // Without a threshold a move of 2 pixels starts the drag; the test above shows a longer one of
    // (4, 2) being held back.
    stick.noThreshold = true;
    frame();
    input->injectPointerDown(0, {300, 300});
    frame();
    input->injectPointerMove(0, {302, 300});
    frame();
    EXPECT_EQ(stick.kinds(), "down begin drag");
    EXPECT_EQ(stick.entries.back().event.delta, Vec2(2, 0));
}

TEST_F(EventsTest, TwoPointersAtOnceReachTwoWidgets) {
    Canvas& c = canvas();
    PointerLog& stick = target(c.object(), "Stick", {300, 300}, {500, 500});
    PointerLog& look = target(c.object(), "Look", {1500, 500}, {700, 700});
    frame();
    input->injectPointerDown(0, {300, 300});
    input->injectPointerDown(1, {1500, 500});
    frame();
    input->injectPointerMove(0, {340, 300});
    input->injectPointerMove(1, {1500, 450});
    frame();
    // Released inside Look, which covers x 1150 to 1850 and y 150 to 850, so a click comes between
    // up and end although the pointer was dragged.
    input->injectPointerUp(1, {1500, 450});
    frame();
    input->injectPointerMove(0, {360, 310});
    frame();

    EXPECT_EQ(stick.kinds(), "down begin drag drag");
    EXPECT_EQ(look.kinds(), "down begin drag up click end");
    for (const auto& e : stick.entries) EXPECT_EQ(e.event.pointerId, 0);
    for (const auto& e : look.entries) EXPECT_EQ(e.event.pointerId, 1);
    // From (340, 300) to (360, 310): the other pointer's moves and release leave this one's last
    // position alone.
    EXPECT_EQ(stick.entries.back().event.delta, Vec2(20, 10));
    EXPECT_EQ(look.entries[2].event.delta, Vec2(0, -50));
    EXPECT_TRUE(ui->isPointerPressingUi(0));
    EXPECT_FALSE(ui->isPointerPressingUi(1));
}

TEST_F(EventsTest, TheMouseIsAPointerOrAFinger) {
    Canvas& c = canvas();
    PointerLog& w = target(c.object(), "W", {960, 540}, {400, 400});
    frame();
    // Press and release are queued in the same frame and must still make a full click.
    auto click = [&] {
        input->injectMouseMove({960, 540});
        input->injectMouseButton(0, true);
        input->injectMouseButton(0, false);
        frame();
    };
    click();
    ASSERT_EQ(w.count("click"), 1);
    EXPECT_EQ(w.entries.back().event.pointerId, InputService::kMousePointerId);
    EXPECT_EQ(input->touchCount(), 0);

    input->setMouseAsTouch(true);
    click();
    ASSERT_EQ(w.count("click"), 2);
    // As a finger the mouse reports pointer id 0 instead of kMousePointerId.
    EXPECT_EQ(w.entries.back().event.pointerId, 0);

    // A captured cursor aims the game and presses nothing.
    input->setMouseAsTouch(false);
    input->setCursorState(CursorState::Locked);
    click();
    EXPECT_EQ(w.count("click"), 2);
}

TEST_F(EventsTest, PressingSelectsAndPressingElsewhereClearsTheSelection) {
    Canvas& c = canvas();
    Button& b = ui::createButton(c.object(), "B", "B", {200, 80});
    frame();
    tap({960, 540});
    EXPECT_EQ(ui->selected(), &b.object());
    EXPECT_TRUE(b.isSelected());
    // The 200x80 button in the middle starts at x = 860, so this press hits no widget.
    tap({100, 100});
    EXPECT_EQ(ui->selected(), nullptr);
    ui->setSelected(&b.object());
    EXPECT_TRUE(b.isSelected());
    ui->clearSelected();
    EXPECT_FALSE(b.isSelected());
}

TEST_F(EventsTest, EventsCarryTheCanvasCameraAndClickCounts) {
    Canvas& c = canvas();
    SceneObject& cameraObject = world.createObject("Camera");
    auto& camera = cameraObject.addComponent<PointerLog>();  // any component stands for the camera
    c.eventCamera = Ref<Component>(&camera);
    PointerLog& w = target(c.object(), "W", {960, 540}, {400, 400});
    frame();
    tap({960, 540});
    // A second tap soon after the first and about 2 pixels away adds to the click count instead of
    // starting again at one.
    tap({962, 541});
    ASSERT_EQ(w.count("click"), 2);
    EXPECT_EQ(w.entries.back().event.pressCamera.get(), &camera);
    EXPECT_EQ(w.entries.back().event.clickCount, 2);
}

TEST_F(EventsTest, AWidgetDestroyedWhilePressedGetsNothingMore) {
    Canvas& c = canvas();
    PointerLog& w = target(c.object(), "W", {960, 540}, {400, 400});
    frame();
    input->injectPointerDown(0, {960, 540});
    frame();
    // w dangles once the object is gone, so the rest of the test asks only the UI service. The
    // release must still clear the press of pointer 0.
    world.destroy(w.object());
    frame();
    input->injectPointerMove(0, {1100, 540});
    input->injectPointerUp(0, {1100, 540});
    frame();
    EXPECT_FALSE(ui->isPointerPressingUi(0));
}
