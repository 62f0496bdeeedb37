// The screen overlay draws its small pictures from one shared texture: many pictures cost one
// draw call, and each still shows its own pixels the right way up, also after it changes.

#include "render_fixture.h"

#include <memory>
#include <vector>

namespace engine::test {
namespace {

class OverlayAtlas : public RenderFixture {};

class Drawer : public Component {
public:
    ScreenDrawList list;
    void update() override { world().overlays().submit(&list); }
};

// Left half `left`, right half `right`; the bottom row of texels `bottom`.
std::shared_ptr<Image> picture(const char* name, int w, int h, Color left, Color right, Color bottom) {
    auto img = std::make_shared<Image>(name, w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) img->setPixel(x, y, y < h / 4 ? bottom : x < w / 2 ? left : right);
    }
    return img;
}

void square(ScreenDrawList& list, const ImageRef& img, Vec2 at, float size, Vec2 uvMax = {1, 1}) {
    const Vec2 c[4] = {at, {at.x + size, at.y}, {at.x + size, at.y + size}, {at.x, at.y + size}};
    const Vec2 uv[4] = {{0, 0}, {uvMax.x, 0}, uvMax, {0, uvMax.y}};
    list.addQuad(img, c, uv, Color::white());
}

bool near(Color a, Color b) {
    return std::fabs(a.r - b.r) < 0.06f && std::fabs(a.g - b.g) < 0.06f && std::fabs(a.b - b.b) < 0.06f;
}

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kYellow{1, 1, 0, 1}, kGrey{0.5f, 0.5f, 0.5f, 1};

TEST_F(OverlayAtlas, PicturesAndPlainQuadsInterleavedTakeOneDrawAndKeepTheirPixels) {
    makeCamera({});
    auto& d = world().createObject("UI").addComponent<Drawer>();
    world().flushCreated();
    std::vector<std::shared_ptr<Image>> pics;
    for (int i = 0; i < 6; ++i) {
        pics.push_back(picture("p", 8 + 4 * i, 8 + 4 * i, i % 2 ? kRed : kBlue, i % 2 ? kBlue : kRed, kGreen));
        square(d.list, pics.back(), {4.0f + 26.0f * static_cast<float>(i), 10}, 24);
        const Vec2 c[4] = {{4.0f + 26.0f * static_cast<float>(i), 50},
                           {24.0f + 26.0f * static_cast<float>(i), 50},
                           {24.0f + 26.0f * static_cast<float>(i), 60},
                           {4.0f + 26.0f * static_cast<float>(i), 60}};
        const Vec2 uv[4] = {{-3, -3}, {5, -3}, {5, 5}, {-3, 5}};  // plain colour ignores coordinates
        d.list.addQuad(nullptr, c, uv, kYellow);
    }
    frame();
    EXPECT_EQ(render().stats().overlayDrawCalls, 1);
    for (int i = 0; i < 6; ++i) {
        const float x = 4.0f + 26.0f * static_cast<float>(i);
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(pixel(x + 5, 26), i % 2 ? kRed : kBlue));
        EXPECT_TRUE(near(pixel(x + 19, 26), i % 2 ? kBlue : kRed));
        EXPECT_TRUE(near(pixel(x + 12, 11), kGreen)) << "the first row of texels is the bottom";
        EXPECT_TRUE(near(pixel(x + 10, 55), kYellow));
        EXPECT_TRUE(near(pixel(x + 12, 40), Color::black())) << "nothing between the rows";
    }

    // Pixels changed in place show the next frame.
    auto& changed = *pics[0];
    for (int y = 0; y < changed.height; ++y)
        for (int x = 0; x < changed.width; ++x) changed.setPixel(x, y, kGrey);
    ++changed.version;
    frame();
    EXPECT_TRUE(near(pixel(9, 26), kGrey));
    EXPECT_TRUE(near(pixel(4 + 26 + 5, 26), kRed)) << "its neighbours keep theirs";
}

TEST_F(OverlayAtlas, TiledAndOversizedPicturesStillDrawRight) {
    makeCamera({});
    auto& d = world().createObject("UI").addComponent<Drawer>();
    world().flushCreated();
    // Drawn three times across: coordinates beyond the picture keep their own texture.
    auto tile = picture("tile", 8, 8, kRed, kBlue, kRed);
    tile->repeat = true;
    square(d.list, tile, {10, 10}, 48, {3, 3});
    // Clamped at its edge: stretching past it repeats the edge texels, nothing of a neighbour.
    auto edge = picture("edge", 8, 8, kGreen, kGreen, kGreen);
    square(d.list, edge, {70, 10}, 32, {2, 2});
    // Too many big ones for one atlas: the rest are drawn from their own textures.
    std::vector<std::shared_ptr<Image>> big;
    for (int i = 0; i < 5; ++i) {
        big.push_back(picture("big", 900, 900, i % 2 ? kYellow : kBlue, i % 2 ? kYellow : kBlue, i % 2 ? kYellow : kBlue));
        square(d.list, big.back(), {4.0f + 30.0f * static_cast<float>(i), 80}, 20);
    }
    frame();
    EXPECT_TRUE(near(pixel(10 + 4, 20), kRed));
    EXPECT_TRUE(near(pixel(10 + 12, 20), kBlue));
    EXPECT_TRUE(near(pixel(10 + 16 + 4, 20), kRed)) << "the second tile starts over";
    EXPECT_TRUE(near(pixel(70 + 30, 10 + 30), kGreen));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(pixel(14.0f + 30.0f * static_cast<float>(i), 90), i % 2 ? kYellow : kBlue));
    }
    EXPECT_GE(render().stats().overlayDrawCalls, 2);
    EXPECT_LE(render().stats().overlayDrawCalls, 6);
}

}  // namespace
}  // namespace engine::test
