// The user interface as the player sees it: widgets drawn by the real renderer, read back.

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_service.h"
#include "engine/render/window.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/ui_service.h"
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace engine;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

TEST(UiPixels, TextAndHalfFilledBarLandWhereTheyBelong) {
    auto window = Window::create({.title = "ui pixels", .width = kWidth, .height = kHeight, .vsync = false,
                                  .hidden = true, .resizable = false});
    if (!window) GTEST_SKIP() << "No OpenGL ES 3.0 context; pixel tests need one";
    World world;
    window->updateDisplay(world.display());
    world.addService<UiService>();
    auto& render = world.addService<RenderService>(window.get());

    auto& camObj = world.createObject("Camera");
    auto& cam = camObj.addComponent<Camera>();
    cam.clearFlags = CameraClear::SolidColor;
    cam.backgroundColor = Color::black();

    Canvas& canvas = ui::createCanvas(world, "HUD");
    // Reference 1920 x 1080 on a 320 x 180 screen: one pixel is six canvas units.
    UiImage& fill = ui::createBar(canvas.object(), "Health", {1200, 120}, Color::green());
    UiElement* bar = fill.object().parent()->getComponent<UiElement>();
    ASSERT_NE(bar, nullptr);
    ui::place(*bar, {0.5f, 0.25f}, {0, 0});  // centred at (160, 45) px, 200 x 20 px
    fill.setFillAmount(0.5f);
    Text& text = ui::createText(canvas.object(), "Title", "HEALTH", {900, 240}, 160, TextAnchor::MiddleCenter);
    text.color = Color::white();
    ui::place(*text.object().getComponent<UiElement>(), {0.5f, 0.75f}, {0, 0});  // centred at (160, 135)
    world.flushCreated();
    world.step(1.0f / 60.0f);
    world.step(1.0f / 60.0f);

    Image frame = render.captureFrame();
    auto isGreen = [](Color c) { return c.g > 0.6f && c.r < 0.4f && c.b < 0.4f; };
    auto isBright = [](Color c) { return c.r > 0.7f && c.g > 0.7f && c.b > 0.7f; };
    // The fill covers the bar's left half (x 60..160) and nothing of its right half.
    int greenLeft = 0, greenRight = 0;
    for (int x = 64; x < 156; ++x) greenLeft += isGreen(frame.pixel(x, 45)) ? 1 : 0;
    for (int x = 166; x < 256; ++x) greenRight += isGreen(frame.pixel(x, 45)) ? 1 : 0;
    EXPECT_GT(greenLeft, 80);
    EXPECT_EQ(greenRight, 0);
    // Glyphs light pixels inside the text's box and nowhere above or beside it.
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!isBright(frame.pixel(x, y))) continue;
            bool inBox = x >= 85 && x <= 235 && y >= 115 && y <= 155;
            (inBox ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

}  // namespace
