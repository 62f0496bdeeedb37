/*
 * Keeps the lists of what can be drawn and drives each frame through them. Components add and
 * remove themselves as plain pointers, so they have to unregister before they go away. In a frame,
 * beginFrame() resets the queued pictures and the display height, afterUpdate() simulates effects
 * and trails, and render() hands everything to the GL renderer and swaps. Without a window or a
 * working renderer gl_ stays null: simulation goes on, render() draws nothing and the readback
 * methods return empty results.
 */
#include "engine/render/render_service.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/detail/gl_renderer.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/renderers.h"
#include "engine/render/window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

// ---------------------------------------------------------------- settings

void RenderSettings::setSkyFloat(std::string_view property, float value) {
    // Setting a value on a null sky brings the procedural one back; skyFloat() leaves it null and
    // returns the fallback.
    if (!skybox) skybox = makeProceduralSky();
    skybox->setFloat(property, value);
}

float RenderSettings::skyFloat(std::string_view property, float fallback) const {
    return skybox ? skybox->getFloat(property, fallback) : fallback;
}

MaterialRef RenderSettings::makeProceduralSky() {
    auto m = std::make_shared<Material>("Procedural Sky");
    m->setColor("_SkyTint", Color(0.30f, 0.52f, 0.86f));
    m->setColor("_HorizonColor", Color(0.78f, 0.85f, 0.92f));
    m->setColor("_GroundColor", Color(0.36f, 0.34f, 0.32f));
    m->setFloat("_Exposure", 1);
    m->setFloat("_Rotation", 0);
    m->setFloat("_SunSize", 0.04f);
    return m;
}

// ---------------------------------------------------------------- service

namespace {
template <class T>
void addOnce(std::vector<T*>& v, T& item) {
    if (std::find(v.begin(), v.end(), &item) == v.end()) v.push_back(&item);
}
template <class T>
void removeItem(std::vector<T*>& v, T& item) {
    // Erasing keeps the order of the rest, and sun() depends on that order when it looks for a
    // directional light.
    auto it = std::find(v.begin(), v.end(), &item);
    if (it != v.end()) v.erase(it);
}
}  // namespace

RenderService::RenderService(Window* window) : window_(window) {
    qualities_ = {
        // Low keeps soft shadows from a small map over a short distance, drawn every third frame,
        // and no passes after the scene.
        {"Low", 0.75f, 1024, true, 35, 0.35f, false, false, 3},
        {"Medium", 1.0f, 1024, true, 50, 0.7f, true, true, 1},
        {"High", 1.0f, 2048, true, 70, 1.0f, true, true, 1},
    };
    settings_.skybox = RenderSettings::makeProceduralSky();
    defaultMaterial_ = std::make_shared<Material>("Default", Color::gray(0.8f));
    if (window_) {
        window_->makeCurrent();
        gl_ = std::make_unique<detail::GlRenderer>();
        if (!gl_->ok()) {
            Log::error("RenderService: the GL ES 3 renderer could not start; running headless");
            // A set gl_ implies a set window_, which is why render() and the readback methods test
            // gl_ alone before they use the window.
            gl_.reset();
        }
    }
}

RenderService::~RenderService() {
    // GL objects must be freed with their context current, so gl_ is reset here by hand and not
    // left to member destruction.
    if (gl_ && window_) window_->makeCurrent();
    gl_.reset();
}

bool RenderService::drawing() const { return gl_ != nullptr; }

std::vector<std::string> RenderService::qualityNames() const {
    std::vector<std::string> out;
    for (auto& q : qualities_) out.push_back(q.name);
    return out;
}

void RenderService::setQualityLevel(int level, bool applyExpensiveChanges) {
    int n = static_cast<int>(qualities_.size());
    if (level < 0 || level >= n) {
        Log::warning("RenderService: quality level {} does not exist; using {}", level, std::clamp(level, 0, n - 1));
        level = std::clamp(level, 0, n - 1);
    }
    quality_ = level;
    // quality_ changes at once, while appliedQuality_ otherwise waits for sceneUnloaded(), which
    // keeps the expensive part of a switch out of the running scene.
    if (applyExpensiveChanges) appliedQuality_ = level;
}

void RenderService::drawScreenPicture(const ScreenPicture& p) {
    if (!std::isfinite(p.center.x) || !std::isfinite(p.center.y) || !std::isfinite(p.size.x) ||
        !std::isfinite(p.size.y) || !std::isfinite(p.rotationDegrees)) {
        Log::warning("RenderService: ignored a screen picture with a non-finite placement");
        return;
    }
    // Stays queued until the next beginFrame(), which empties the list even when nothing is drawn,
    // so a headless run does not pile pictures up.
    pictures_.push_back(p);
}

void RenderService::drawScreenPicture(const ImageRef& image, Vec2 center, Vec2 size, float rotationDegrees,
                                      Color color) {
    drawScreenPicture(ScreenPicture{image, center, size, rotationDegrees, color});
}

void RenderService::drawScreenPictureTopLeft(const ImageRef& image, Vec4 rect, float clockwiseDegrees, Vec2 pivot,
                                             Color color) {
    // Flip to bottom-left pixels; a clockwise turn there is a negative (counter-clockwise) angle.
    float h = static_cast<float>(displayHeight_);
    // With a display height of 600, the rect (100, 50, 200, 40) has its centre at (200, 530).
    // Turned 90 degrees clockwise around the pivot (100, 50), which flips to (100, 550), the
    // offset (100, -20) becomes (-20, -100) and the centre moves to (80, 450). The picture itself
    // turns about its own centre, so moving the centre and passing the angle on together give a
    // turn about the pivot.
    Vec2 center{rect.x + rect.z * 0.5f, h - (rect.y + rect.w * 0.5f)};
    Vec2 p{pivot.x, h - pivot.y};
    float a = -clockwiseDegrees * kDegToRad;
    Vec2 d = center - p;
    Vec2 turned{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
    drawScreenPicture(ScreenPicture{image, p + turned, {rect.z, rect.w}, -clockwiseDegrees, color});
}

void RenderService::addCamera(Camera& c) { addOnce(cameras_, c); }
void RenderService::removeCamera(Camera& c) { removeItem(cameras_, c); }
void RenderService::addRenderer(MeshRenderer& r) {
    addOnce(renderers_, r);
    // Adding or removing a static renderer marks the static set as changed; other renderers leave
    // the flag alone.
    if (r.isStatic) staticDirty_ = true;
}
void RenderService::removeRenderer(MeshRenderer& r) {
    removeItem(renderers_, r);
    if (r.isStatic) staticDirty_ = true;
}
void RenderService::addSprite(SpriteRenderer& s) { addOnce(sprites_, s); }
void RenderService::removeSprite(SpriteRenderer& s) { removeItem(sprites_, s); }
void RenderService::addLight(Light& l) { addOnce(lights_, l); }
void RenderService::removeLight(Light& l) { removeItem(lights_, l); }
void RenderService::addEffect(ParticleEffect& p) { addOnce(effects_, p); }
void RenderService::removeEffect(ParticleEffect& p) { removeItem(effects_, p); }
void RenderService::addTrail(Trail& t) { addOnce(trails_, t); }
void RenderService::removeTrail(Trail& t) { removeItem(trails_, t); }

Light* RenderService::sun() const {
    // The chosen light wins while it is active, whatever its type. Otherwise the active
    // directional light that registered first is used.
    if (Light* s = settings_.sun.get(); s && s->isActiveAndEnabled()) return s;
    for (auto* l : lights_) {
        if (l->type == LightType::Directional && l->isActiveAndEnabled()) return l;
    }
    return nullptr;
}

void RenderService::beginFrame(World& world) {
    pictures_.clear();
    if (window_) window_->updateDisplay(world.display());
    // drawScreenPictureTopLeft() flips with this height, so it needs a beginFrame() before it.
    displayHeight_ = world.display().height;
}

void RenderService::afterUpdate(World& world) {
    float dt = world.time().deltaTime;
    float density = quality().particleDensity;
    // Copies: an effect may destroy its object, which unregisters it during the loop.
    auto effects = effects_;
    for (auto* e : effects) {
        if (e->isActiveAndEnabled()) e->simulate(dt, density);
    }
    auto trails = trails_;
    for (auto* t : trails) {
        // Trails are given the absolute time, whereas effects get the length of the step.
        if (t->isActiveAndEnabled()) t->simulate(world.time().time);
    }
}

void RenderService::render(World& world) {
    // Counted before the early returns, so headless and minimised frames are included.
    world.time().renderedFrameCount++;
    if (!gl_) return;
    if (window_->minimized()) return;
    window_->makeCurrent();
    const bool keep = keepNext_ || keepAll_;
    // Cleared after the early returns, so a request made while minimised waits for the next frame
    // that is really drawn.
    keepNext_ = false;
    gl_->renderFrame(*this, world, keep);
    world.frameStats().drawCalls = stats_.drawCalls;
    world.frameStats().overlayDrawCalls = stats_.overlayDrawCalls;
    world.frameStats().triangles = stats_.triangles;
    window_->swap();
}

void RenderService::sceneUnloaded(World&) {
    appliedQuality_ = quality_;
    staticDirty_ = true;
    if (gl_) gl_->trimCaches();
}

bool RenderService::lastFrameReadable() const {
    // A swap may leave the back buffer undefined, so reading back needs either a kept copy or a
    // window that preserves its buffer. Callers check gl_ and make the context current first.
    if (gl_->frameKept() || window_->keepsBufferThroughSwap()) return true;
    Log::warning("RenderService: the last frame was shown without being kept and cannot be read back; "
                 "call keepNextFrame before it is drawn");
    return false;
}

Image RenderService::captureFrame() const {
    if (!gl_) return {};
    window_->makeCurrent();
    if (!lastFrameReadable()) return {};
    return gl_->capture();
}

Color RenderService::readPixel(int x, int y) const {
    if (!gl_) return Color::clear();
    window_->makeCurrent();
    if (!lastFrameReadable()) return Color::clear();
    return gl_->readPixel(x, y);
}

bool RenderService::saveScreenshot(const std::filesystem::path& path) const {
    if (!gl_) {
        Log::warning("Screenshot '{}' not written: nothing is drawn without a window", path.string());
        return false;
    }
    Image img = captureFrame();
    // captureFrame() signals failure with an empty image, so the size is tested before any row is
    // copied.
    if (img.width <= 0 || img.height <= 0) {
        Log::warning("Screenshot '{}' not written: there is no frame to read", path.string());
        return false;
    }
    std::error_code ec;
    // An error while creating the folder is not reported here; without the folder the write below
    // fails and is logged.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Our rows go bottom-up, PNG rows top-down.
    const size_t stride = static_cast<size_t>(img.width) * 4;
    std::vector<uint8_t> flipped(img.rgba.size());
    for (size_t y = 0; y < static_cast<size_t>(img.height); ++y) {
        // Row y is taken from row height - 1 - y: with 3 rows, 0 comes from 2, 1 from 1 and 2 from
        // 0.
        std::copy_n(img.rgba.data() + (static_cast<size_t>(img.height) - 1 - y) * stride, stride,
                    flipped.data() + y * stride);
    }
    int ok = stbi_write_png(path.string().c_str(), img.width, img.height, 4, flipped.data(), static_cast<int>(stride));
    if (!ok) {
        Log::error("Screenshot '{}' could not be written", path.string());
        return false;
    }
    Log::info("Screenshot written to {}", path.string());
    return true;
}

// Picks a name without creating anything; saveScreenshot() makes the folder when it writes.
std::filesystem::path RenderService::screenshotPath(const std::filesystem::path& dataDir) {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "screenshot-%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::error_code ec;
    // An empty dataDir means the working directory. If no absolute path can be formed, the
    // directory is used as given.
    std::filesystem::path base = std::filesystem::absolute(dataDir.empty() ? std::filesystem::path(".") : dataDir, ec);
    if (ec) base = dataDir;
    // Two presses within a second keep both pictures.
    std::filesystem::path path = base / (std::string(stamp) + ".png");
    // Further pictures from the same second get -2, -3 and so on, with -999 as the last name
    // tried. If exists() fails it returns false, which ends the search.
    for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n) {
        path = base / (std::string(stamp) + "-" + std::to_string(n) + ".png");
    }
    return path;
}

}  // namespace engine
