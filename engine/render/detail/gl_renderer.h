#pragma once
// The OpenGL ES 3.0 side of the renderer. Internal to engine/render: include only from there.

#include "engine/core/screen_draw.h"

#include <memory>

namespace engine {
class RenderService;
class World;
}  // namespace engine

namespace engine::detail {

class GlRenderer {
public:
    // Needs the window's context to be current.
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool ok() const;
    // `keepFrame`: draw the frame into a target of its own and copy it to the window, so that it
    // can still be read after the swap. Otherwise a frame that ends in a full-screen pass is
    // drawn straight into the window's buffer.
    void renderFrame(RenderService& service, World& world, bool keepFrame);
    // The last frame is in its own target rather than only in the window's buffer.
    bool frameKept() const;
    // Read from where the last frame was drawn.
    Image capture() const;
    Color readPixel(int x, int y) const;
    void trimCaches();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine::detail
