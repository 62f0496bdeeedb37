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
    void renderFrame(RenderService& service, World& world);
    Image capture() const;
    Color readPixel(int x, int y) const;
    void trimCaches();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace engine::detail
