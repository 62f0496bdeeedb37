/*
 * Checks the vertices and batches that UI widgets put into the screen draw lists, and the decoding
 * of UTF-8 text. The drawing tests build widgets on a canvas, run a frame and read
 * world.overlays().lists(). There extentOf finds one widget's vertices by their colour, and their
 * bounds are compared with the widget's corners or with fixed screen coordinates. Widgets under
 * test therefore need distinct colours. The font directory is shared by all tests, so the fixture
 * sets it again after each one.
 */
#include "ui_fixture.h"

#include "engine/core/log.h"
#include "engine/ui/font.h"

#include <algorithm>
#include <cfloat>

using namespace engine;
using kr_test::UiFixture;

namespace {

// Bounds and count of the points added. The bounds start inside out, so the first point sets both
// min and max. With no points they stay at the FLT_MAX values, so check the vertex count before
// trusting them.
struct Extent {
    Vec2 min{FLT_MAX, FLT_MAX};
    Vec2 max{-FLT_MAX, -FLT_MAX};
    int vertices = 0;
    void add(Vec2 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
        ++vertices;
    }
};

// Vertices drawn in exactly this colour (tests give each graphic a colour of its own).
Extent extentOf(const ScreenDrawList& list, Color c) {
    Extent e;
    for (const auto& v : list.vertices) {
        // Alpha is compared too, so a graphic faded by a CanvasGroup is found only by its faded
        // colour, not by the one it was given.
        if (std::fabs(v.color.r - c.r) < 1e-4f && std::fabs(v.color.g - c.g) < 1e-4f &&
            std::fabs(v.color.b - c.b) < 1e-4f && std::fabs(v.color.a - c.a) < 1e-4f) {
            e.add(v.position);
        }
    }
    return e;
}

}  // namespace

class DrawTest : public UiFixture {
protected:
    // The directory belongs to a singleton and one test points it at a missing path. Setting it
    // here works even when a failed ASSERT leaves the test body early.
    void TearDown() override { FontLibrary::instance().setFontDirectory("/usr/share/fonts/truetype/dejavu"); }
};

// What the renderer gets: text glyphs inside the text's rectangle and a bar filled to half.
TEST_F(DrawTest, TextAndAHalfFilledBarLandWhereTheyBelong) {
    setScreen(1280, 720);
    Canvas& c = canvas();
    const Color textColour{0.9f, 0.8f, 0.1f, 1};
    Text& t = ui::createText(c.object(), "Title", "Здравствуй, Kestrel!", {800, 100}, 48, TextAnchor::MiddleLeft);
    // The canvas scale at 1280x720 is 2/3, so the 800x100 rectangle, 60 units in from the top-left
    // corner, spans about x 40 to 573 and y 613 to 680 on the screen.
    ui::place(*t.object().getComponent<UiElement>(), {0, 1}, {60, -60});
    t.color = textColour;
    const Color fillColour{0.2f, 0.9f, 0.3f, 1};
    UiImage& bar = ui::createBar(c.object(), "Health", {600, 50}, fillColour);
    // createBar returns the filling image; its parent is the element that has to be placed.
    ui::place(*bar.object().parent()->getComponent<UiElement>(), {0, 0}, {60, 60});
    bar.setFillAmount(0.5f);
    frame();

    ASSERT_EQ(world.overlays().lists().size(), 1u);
    const ScreenDrawList& list = *world.overlays().lists()[0];
    EXPECT_EQ(list.order, c.sortOrder);

    Vec2 tr[4];
    // Corner 0 is the bottom left and corner 2 the top right, so these two are enough for an
    // upright rectangle.
    t.object().getComponent<UiElement>()->worldCorners(tr);
    Extent text = extentOf(list, textColour);
    // The string has 19 characters besides the space, which makes 76 vertices at one quad each;
    // the bound of 68 leaves some slack.
    ASSERT_GE(text.vertices, 4 * 17);  // a quad per visible glyph
    EXPECT_GE(text.min.x, tr[0].x - 1);
    EXPECT_LE(text.max.x, tr[2].x + 1);
    EXPECT_GE(text.min.y, tr[0].y - 1);
    EXPECT_LE(text.max.y, tr[2].y + 1);
    EXPECT_LT(text.max.x - text.min.x, tr[2].x - tr[0].x);  // shorter than the line
    bool textured = false;
    // A batch may have no image, so the pointer is tested first. find() == 0 means the name starts
    // with the font's name.
    for (const auto& b : list.batches) textured = textured || (b.image && b.image->name.find("DejaVu") == 0);
    EXPECT_TRUE(textured);

    Vec2 fr[4];
    bar.object().getComponent<UiElement>()->worldCorners(fr);
    Extent fill = extentOf(list, fillColour);
    ASSERT_GT(fill.vertices, 0);
    EXPECT_NEAR(fill.min.x, fr[0].x, 0.01f);
    // The element keeps its full width; only the drawn part is cut, here at the middle between its
    // left and right corners.
    EXPECT_NEAR(fill.max.x, fr[0].x + (fr[2].x - fr[0].x) * 0.5f, 0.01f);
    EXPECT_NEAR(fill.min.y, fr[0].y, 0.01f);
    EXPECT_NEAR(fill.max.y, fr[2].y, 0.01f);
}

TEST_F(DrawTest, LongTextWrapsInsideItsWidth) {
    Canvas& c = canvas();
    Text& t = ui::createText(c.object(), "Note", "", {300, 400}, 30, TextAnchor::UpperLeft);
    t.text = "The quick brown fox jumps over the lazy dog near the old mill";
    frame();
    EXPECT_GE(t.lineCount(), 3);
    Extent e = extentOf(*world.overlays().lists()[0], t.color);
    Vec2 r[4];
    t.object().getComponent<UiElement>()->worldCorners(r);
    EXPECT_LE(e.max.x, r[2].x + 1);
    EXPECT_LE(e.max.y, r[2].y + 1);

    // With wrapping off the same text becomes one line on the next frame, and its preferred width
    // may exceed the 300 units of the rectangle.
    t.wrap = false;
    frame();
    EXPECT_EQ(t.lineCount(), 1);
    EXPECT_GT(t.preferredSize().x, 300);
}

TEST_F(DrawTest, MissingFontLogsAndDrawsNoText) {
    FontLibrary::instance().setFontDirectory("/nonexistent/fonts");
    // The history outlives a test, so earlier messages would upset the exact count below.
    Log::clearHistory();
    Canvas& c = canvas();
    Text& t = ui::createText(c.object(), "T", "Hello", {400, 100});
    t.color = Color{0.3f, 0.3f, 0.9f, 1};
    UiImage& box = ui::createImage(c.object(), "Box", {10, 10}, {}, Color{0.1f, 0.2f, 0.3f, 1});
    frame();
    // The second frame shows that the error is logged once and not again for every frame drawn.
    frame();
    EXPECT_TRUE(Log::contains("cannot be read", LogLevel::Error));
    EXPECT_EQ(Log::count("Font file /nonexistent/fonts/DejaVuSans.ttf cannot be read; text is not drawn"), 1);
    ASSERT_EQ(world.overlays().lists().size(), 1u);
    EXPECT_EQ(extentOf(*world.overlays().lists()[0], t.color).vertices, 0);
    // The plain image still gets its quad: a missing font stops only the text.
    EXPECT_EQ(extentOf(*world.overlays().lists()[0], box.color).vertices, 4);
}

TEST_F(DrawTest, RadialFillSweepsFromItsOrigin) {
    Canvas& c = canvas();
    const Color colour{0.7f, 0.1f, 0.7f, 1};
    UiImage& dial = ui::createImage(c.object(), "Dial", {200, 200}, {}, colour);
    dial.fillMethod = FillMethod::Radial360;
    dial.fillOrigin = FillOrigin::RadialTop;
    dial.setFillAmount(0.5f);
    frame();
    // Clockwise from the top for half a turn: the right half.
    Extent e = extentOf(*world.overlays().lists()[0], colour);
    // The 200x200 dial is centred at (960, 540) and so covers x 860 to 1060 and y 440 to 640. Half
    // a turn leaves x 960 to 1060 at full height.
    EXPECT_NEAR(e.min.x, 960, 0.01f);
    EXPECT_NEAR(e.max.x, 1060, 0.01f);
    EXPECT_NEAR(e.min.y, 440, 0.01f);
    EXPECT_NEAR(e.max.y, 640, 0.01f);
    dial.setFillAmount(0);
    frame();
    EXPECT_EQ(extentOf(*world.overlays().lists()[0], colour).vertices, 0);
}

TEST_F(DrawTest, HierarchyOrderGroupsAndOutlines) {
    Canvas& back = canvas(2, "Back");
    Canvas& front = canvas(7, "Front");
    const Color parentColour{0.1f, 0.1f, 0.1f, 1}, childColour{0.2f, 0.2f, 0.2f, 1};
    UiImage& parent = ui::createImage(back.object(), "Parent", {100, 100}, {}, parentColour);
    ui::createImage(parent.object(), "Child", {50, 50}, {}, childColour);
    ui::createImage(front.object(), "Front", {50, 50}, {}, Color::white());
    auto& group = parent.object().addComponent<CanvasGroup>();
    group.alpha = 0.5f;
    auto& outline = parent.object().addComponent<Outline>();
    outline.effectColor = Color{1, 0, 0, 1};
    frame();

    const auto& lists = world.overlays().lists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]->order, 2);
    EXPECT_EQ(lists[1]->order, 7);
    const ScreenDrawList& l = *lists[0];
    // Four outline copies, then the parent, then its child: all at half alpha.
    ASSERT_EQ(l.vertices.size(), 4u * 6);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(l.vertices[i].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(l.vertices[16].color, parentColour.withAlpha(0.5f));
    EXPECT_EQ(l.vertices[20].color, childColour.withAlpha(0.5f));

    outline.setEnabled(false);
    parent.object().getComponent<CanvasGroup>()->alpha = 1;
    frame();
    // Only the parent's and the child's quads remain, two times four vertices.
    EXPECT_EQ(world.overlays().lists()[0]->vertices.size(), 8u);
}

TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
    // One character each of one, two, three and four bytes.
    EXPECT_EQ(decodeUtf8("Aж€😀"), (std::vector<uint32_t>{'A', 0x436, 0x20ac, 0x1f600}));
    // 0xff can't begin a sequence, so it alone is replaced and decoding goes on with the next
    // byte.
    EXPECT_EQ(decodeUtf8(std::string{'a', '\xff', 'b'}), (std::vector<uint32_t>{'a', 0xfffd, 'b'}));
    // Read as a two-byte sequence this would give 0x2f, a slash, which must be written as one
    // byte. Each of the two bytes is replaced on its own.
    EXPECT_EQ(decodeUtf8("\xc0\xaf"), (std::vector<uint32_t>{0xfffd, 0xfffd}));  // overlong
    EXPECT_EQ(decodeUtf8("\xe2\x82"), (std::vector<uint32_t>{0xfffd, 0xfffd}));  // cut short
}
