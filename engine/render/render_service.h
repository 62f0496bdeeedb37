#pragma once
// The renderer: draws every enabled camera in depth order, then the screen draw lists of the
// frame (user interface, immediate pictures), then presents. OpenGL ES 3.0 underneath, kept
// out of this header. Without a window it runs headless: cameras, lights, particles and
// trails keep their state and maths, nothing is drawn.

#include "engine/core/ref.h"
#include "engine/core/screen_draw.h"
#include "engine/core/service.h"
#include "engine/render/material.h"
#include "engine/render/matrix.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Window;
class Camera;
class MeshRenderer;
class SpriteRenderer;
class Light;
class ParticleEffect;
class Trail;

namespace detail {
class GlRenderer;
}

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    Color ambientColor = Color(0.45f, 0.47f, 0.52f, 1);
    float ambientIntensity = 1;

    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor = Color(0.62f, 0.68f, 0.75f, 1);
    float fogDensity = 0.01f;
    float fogStartDistance = 0;    // linear fog
    float fogEndDistance = 300;    // linear fog

    // The sky material cameras that clear to the sky draw: colours "_SkyTint" (zenith),
    // "_HorizonColor", "_GroundColor", floats "_Exposure" (brightness, 1 by default),
    // "_Rotation" (degrees about the vertical: turns the clouds), "_SunSize"; and for the
    // night, the colour "_NightColor" and the float "_Stars" (star brightness), which show
    // through as the exposure falls below 1 (black and none by default).
    MaterialRef skybox;
    // Explicit sun; when unset the first enabled directional light is the sun.
    Ref<Light> sun;

    void setSkyFloat(std::string_view property, float value);
    float skyFloat(std::string_view property, float fallback = 0) const;
    Color ambient() const { return ambientColor * ambientIntensity; }

    // Brightness of the whole scene before its tone curve (the user interface is not touched).
    float exposure = 1;
    // The sun and lamps were tuned when light added up in screen values, where intensity 1
    // doubled a colour; lit in linear light the same settings need this much more to look alike.
    // Ambient light needs nothing: alone it multiplies colours the same in both.
    float lightGain = 1.8f;

    static MaterialRef makeProceduralSky();
};

struct QualityLevel {
    std::string name;
    float resolutionScale = 1;  // of the 3D scene; the screen overlays stay sharp
    int shadowMapSize = 0;      // 0: no shadows
    bool softShadows = false;
    float shadowDistance = 60;  // metres from the camera covered by the shadow map
    float particleDensity = 1;  // share of continuous and burst emission kept
    bool bloom = false;         // a glow around emissive parts (lamps, markers, flashes)
    bool antiAliasing = false;  // a pass that smooths stair-stepped edges
    int shadowRefreshFrames = 1;  // the shadow map is drawn again every this many frames
};

struct RenderStats {
    int drawCalls = 0;        // everything: sky, shadow, scene, effects, overlays
    int sceneDrawCalls = 0;   // opaque and transparent surfaces of all cameras
    int shadowDrawCalls = 0;
    int overlayDrawCalls = 0;
    int postDrawCalls = 0;    // after the scene: glow chain and the pass onto the frame
    int staticBatches = 0;     // merged static chunks drawn
    int instancedBatches = 0;  // instanced groups drawn
    int instances = 0;         // objects drawn through instancing
    int triangles = 0;
    int camerasDrawn = 0;
    int64_t framesDrawn = 0;
};

// A picture drawn over the frame in a rotated rectangle, this frame only.
struct ScreenPicture {
    ImageRef image;
    Vec2 center;   // pixels, origin bottom-left
    Vec2 size;     // pixels
    float rotationDegrees = 0;  // counter-clockwise
    Color color = Color::white();
};

class RenderService : public Service {
public:
    // `window` null: headless. The window must outlive the service (it owns the GL context).
    explicit RenderService(Window* window = nullptr);
    ~RenderService() override;
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    int order() const override { return 100; }
    FramePhase phase() const override { return FramePhase::Render; }
    void beginFrame(World& world) override;
    void afterUpdate(World& world) override;
    void render(World& world) override;
    void sceneUnloaded(World& world) override;

    // True when frames are really drawn (a window with a working GL ES 3 context).
    bool drawing() const;
    bool headless() const { return !drawing(); }
    Window* window() const { return window_; }

    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }
    const RenderStats& stats() const { return stats_; }

    // Quality levels, lowest first: "Low", "Medium", "High".
    std::vector<std::string> qualityNames() const;
    const std::vector<QualityLevel>& qualityLevels() const { return qualities_; }
    int qualityLevel() const { return quality_; }
    const QualityLevel& quality() const { return qualities_[static_cast<size_t>(quality_)]; }
    // Out-of-range levels are clamped (and logged). `applyExpensiveChanges` false defers the
    // shadow map and resolution change until the next scene load.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);

    // Draws `picture` over everything this frame (order: after the user interface).
    void drawScreenPicture(const ScreenPicture& picture);
    void drawScreenPicture(const ImageRef& image, Vec2 center, Vec2 size, float rotationDegrees,
                           Color color = Color::white());
    // The same in the user-interface convention: `rect` (x, y, width, height) with the origin at
    // the top-left and y down, turned `clockwiseDegrees` on screen about `pivot` (same coordinates).
    void drawScreenPictureTopLeft(const ImageRef& image, Vec4 rect, float clockwiseDegrees, Vec2 pivot,
                                  Color color = Color::white());

    // Frames that end in a full-screen pass go straight into the window's buffer, which a window
    // on screen may lose when it is shown. To capture a frame there after it is shown (a
    // screenshot), ask for it to be kept before it is drawn: the next frame, or all of them.
    void keepNextFrame() { keepNext_ = true; }
    void setKeepFrames(bool on) { keepAll_ = on; }

    // The last drawn frame (rows bottom-up, like engine::Image); empty when headless, or (logged)
    // when it was shown on screen without being kept.
    Image captureFrame() const;
    // A pixel of the last drawn frame (origin bottom-left); clear when headless or outside.
    Color readPixel(int x, int y) const;
    // Writes the last frame as PNG; false (and a log line) when headless or on failure.
    bool saveScreenshot(const std::filesystem::path& path) const;
    // screenshot-YYYYMMDD-HHMMSS.png in the data folder, made absolute so the log says where
    // to look; a second picture within the same second gets "-2" and so on (for the F12 key).
    static std::filesystem::path screenshotPath(const std::filesystem::path& dataDir);

    // The material new mesh renderers without one are drawn with.
    const MaterialRef& defaultMaterial() const { return defaultMaterial_; }

    // Registration, used by the components when they are enabled and disabled.
    void addCamera(Camera& c);
    void removeCamera(Camera& c);
    void addRenderer(MeshRenderer& r);
    void removeRenderer(MeshRenderer& r);
    void addSprite(SpriteRenderer& s);
    void removeSprite(SpriteRenderer& s);
    void addLight(Light& l);
    void removeLight(Light& l);
    void addEffect(ParticleEffect& p);
    void removeEffect(ParticleEffect& p);
    void addTrail(Trail& t);
    void removeTrail(Trail& t);
    // Static renderers must be merged again (one moved, changed mesh or material).
    void markStaticDirty() { staticDirty_ = true; }

    // Registered, enabled components (cameras in registration order).
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }
    const std::vector<SpriteRenderer*>& sprites() const { return sprites_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<ParticleEffect*>& effects() const { return effects_; }
    const std::vector<Trail*>& trails() const { return trails_; }
    // The light used as the sun this frame, or null.
    Light* sun() const;

    // For the drawing backend.
    const std::vector<ScreenPicture>& screenPictures() const { return pictures_; }
    // The level whose resolution and shadow settings are in effect (see setQualityLevel).
    const QualityLevel& appliedQuality() const { return qualities_[static_cast<size_t>(appliedQuality_)]; }
    bool consumeStaticDirty() {
        bool d = staticDirty_;
        staticDirty_ = false;
        return d;
    }
    void publishStats(const RenderStats& s) {
        int64_t n = stats_.framesDrawn + 1;
        stats_ = s;
        stats_.framesDrawn = n;
    }

private:
    bool lastFrameReadable() const;

    Window* window_;
    std::unique_ptr<detail::GlRenderer> gl_;
    bool keepNext_ = false;
    bool keepAll_ = false;
    RenderSettings settings_;
    RenderStats stats_;
    std::vector<QualityLevel> qualities_;
    int quality_ = 2;
    int appliedQuality_ = 2;
    MaterialRef defaultMaterial_;
    std::vector<ScreenPicture> pictures_;
    int displayHeight_ = 720;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<Light*> lights_;
    std::vector<ParticleEffect*> effects_;
    std::vector<Trail*> trails_;
    bool staticDirty_ = true;
};

}  // namespace engine
