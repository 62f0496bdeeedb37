#pragma once
// Pictures and screen-space drawing shared by the user interface (which fills draw lists) and
// the renderer (which draws them over the 3D frame). Screen coordinates are pixels with the
// origin at the bottom-left corner and y up, like projected world points.

#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A picture in memory, RGBA8, rows from the bottom up. Bump `version` after changing pixels so
// the renderer uploads it again.
struct Image {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint64_t version = 1;
    bool linearFilter = true;
    bool repeat = false;

    Image() = default;
    Image(std::string n, int w, int h, Color fill = Color::white())
        : name(std::move(n)), width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = static_cast<uint8_t>(mathf::clamp01(fill.r) * 255.0f + 0.5f);
            rgba[i + 1] = static_cast<uint8_t>(mathf::clamp01(fill.g) * 255.0f + 0.5f);
            rgba[i + 2] = static_cast<uint8_t>(mathf::clamp01(fill.b) * 255.0f + 0.5f);
            rgba[i + 3] = static_cast<uint8_t>(mathf::clamp01(fill.a) * 255.0f + 0.5f);
        }
    }
    void setPixel(int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        rgba[i] = static_cast<uint8_t>(mathf::clamp01(c.r) * 255.0f + 0.5f);
        rgba[i + 1] = static_cast<uint8_t>(mathf::clamp01(c.g) * 255.0f + 0.5f);
        rgba[i + 2] = static_cast<uint8_t>(mathf::clamp01(c.b) * 255.0f + 0.5f);
        rgba[i + 3] = static_cast<uint8_t>(mathf::clamp01(c.a) * 255.0f + 0.5f);
    }
    Color pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
        size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
    }
};
using ImageRef = std::shared_ptr<const Image>;

struct ScreenVertex {
    Vec2 position;  // pixels
    Vec2 uv;
    Color color;
};

// Consecutive triangles drawn with one picture (none: plain colour).
struct ScreenBatch {
    ImageRef image;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct ScreenDrawList {
    int order = 0;  // lists are drawn lowest first
    std::vector<ScreenVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<ScreenBatch> batches;

    void clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
    // A quad from four corners given counter-clockwise from the bottom-left.
    void addQuad(const ImageRef& image, const Vec2 corners[4], const Vec2 uvs[4], Color color) {
        uint32_t base = static_cast<uint32_t>(vertices.size());
        for (int i = 0; i < 4; ++i) vertices.push_back({corners[i], uvs[i], color});
        uint32_t tri[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        appendIndices(image, tri, 6);
    }
    void appendIndices(const ImageRef& image, const uint32_t* idx, size_t count) {
        if (batches.empty() || batches.back().image != image) {
            batches.push_back({image, static_cast<uint32_t>(indices.size()), 0});
        }
        indices.insert(indices.end(), idx, idx + count);
        batches.back().indexCount += static_cast<uint32_t>(count);
    }
};

// What the window reports about the screen; headless runs keep the defaults.
struct Display {
    int width = 1280;
    int height = 720;
    float dpi = 96;
    bool touchDevice = false;
    bool hasWindow = false;
};

// Draw lists submitted for this frame; the world clears them when a frame begins.
class ScreenOverlays {
public:
    void submit(const ScreenDrawList* list) { lists_.push_back(list); }
    const std::vector<const ScreenDrawList*>& lists() const { return lists_; }
    void clear() { lists_.clear(); }

private:
    std::vector<const ScreenDrawList*> lists_;
};

}  // namespace engine
