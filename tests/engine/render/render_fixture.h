/*
 * Gives pixel tests a scene to draw and a way to read the result back. The static window_ is made
 * before a suite's first test and deleted after its last, while SetUp puts a new World with a
 * RenderService on it and TearDown drops that world while the window still exists. A test places a
 * camera and boxes, calls frame() to step the world, then pixel() to read a colour.
 */
#pragma once
// A hidden window shared by the pixel tests of one suite and a fresh world per test.

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine::test {

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    static void SetUpTestSuite() {
        // The window is static and deleted by hand in TearDownTestSuite, hence release(). A null
        // result is kept as null, and SetUp turns it into a skip.
        window_ = Window::create({.title = "render test", .width = kWidth, .height = kHeight, .vsync = false,
                                  .hidden = true, .resizable = false})
                      .release();
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        // The skip leaves SetUp at once, so world_ and render_ stay null. GoogleTest then passes
        // over the test body but still runs TearDown, where resetting an empty pointer does
        // nothing.
        if (!window_) GTEST_SKIP() << "No OpenGL ES 3.0 context could be made (SDL video driver '"
                                   << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "default")
                                   << "'); pixel tests need one";
        world_ = std::make_unique<World>();
        render_ = &world_->addService<RenderService>(window_);
        ASSERT_TRUE(render_->drawing());
        window_->updateDisplay(world_->display());
    }
    void TearDown() override { world_.reset(); }

    World& world() { return *world_; }
    RenderService& render() { return *render_; }

    // A camera at `position` looking along +z (or turned by `euler`), clearing to black.
    Camera& makeCamera(Vec3 position, Vec3 euler = {}, const char* name = "Camera") {
        auto& o = world().createObject(name);
        o.setPosition(position);
        o.setEulerAngles(euler);
        auto& c = o.addComponent<Camera>();
        c.clearFlags = CameraClear::SolidColor;
        c.backgroundColor = Color::black();
        world().flushCreated();
        return c;
    }
    MeshRenderer& makeBox(Vec3 position, MaterialRef material, Vec3 size = {1, 1, 1}, const char* name = "Box") {
        auto& o = world().createObject(name);
        o.setPosition(position);
        auto& r = o.addComponent<MeshRenderer>(meshes::box(size), std::move(material));
        world().flushCreated();
        return r;
    }
    static MaterialRef unlit(Color c) {
        auto m = std::make_shared<Material>("unlit", c);
        m->unlit = true;
        return m;
    }
    void frame() { world().step(1.0f / 60.0f); }
    // The casts cut off the fraction: pixel(80.9f, 60) reads column 80.
    Color pixel(float x, float y) { return render().readPixel(static_cast<int>(x), static_cast<int>(y)); }

    static inline Window* window_ = nullptr;

private:
    std::unique_ptr<World> world_;
    // Borrowed from world_ and set anew by each SetUp; not to be used once TearDown has reset the
    // world.
    RenderService* render_ = nullptr;
};

}  // namespace engine::test
