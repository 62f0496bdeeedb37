#pragma once
// Surface settings a mesh or sprite is drawn with. Properties are addressed by name the way
// gameplay code knows them: "_Color" (base colour), "_EmissionColor", "_MainTex", and the
// keyword "_EMISSION" that switches emission on. Other names are kept and read back, so a
// game can store its own values on a material.

#include "engine/core/math.h"
#include "engine/core/screen_draw.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class BlendMode {
    Opaque,
    Transparent,  // alpha blended, drawn after the opaque pass from far to near
    Additive,     // glows: fire, muzzle flashes, lamp halos
};

class Material {
public:
    explicit Material(std::string name = "Material", Color color = Color::white());

    std::string name;

    Color color() const { return color_; }
    void setColor(Color c);
    // "_Color" is the base colour; unknown names are stored as extra properties.
    void setColor(std::string_view property, Color c);
    // Unknown properties read as black (and log nothing: games probe freely).
    Color getColor(std::string_view property) const;
    bool hasProperty(std::string_view property) const;

    void setFloat(std::string_view property, float value);
    float getFloat(std::string_view property, float fallback = 0) const;

    const ImageRef& mainTexture() const { return texture_; }
    void setMainTexture(ImageRef image);
    void setTexture(std::string_view property, ImageRef image);
    Vec2 textureOffset() const { return offset_; }
    Vec2 textureScale() const { return scale_; }
    void setTextureOffset(std::string_view property, Vec2 offset);
    void setTextureScale(std::string_view property, Vec2 scale);
    Vec2 getTextureOffset(std::string_view property) const;

    void enableKeyword(std::string_view keyword);
    void disableKeyword(std::string_view keyword);
    bool isKeywordEnabled(std::string_view keyword) const;

    // What emission adds to the lit colour right now: black unless "_EMISSION" is on.
    Color effectiveEmission() const { return emissionOn_ ? emission_ : Color::black(); }

    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode mode);
    bool transparent() const { return blend_ != BlendMode::Opaque; }
    // Unlit surfaces ignore lights and fog shading (signs, sky-lit decals).
    bool unlit = false;
    bool doubleSided = false;

    // Bumped on every change; batches keyed on the material rebuild against it.
    uint64_t version() const { return version_; }
    std::shared_ptr<Material> clone() const;

private:
    struct ColorProperty {
        std::string name;
        Color value;
    };
    struct FloatProperty {
        std::string name;
        float value;
    };
    Color color_;
    Color emission_ = Color::black();
    bool emissionOn_ = false;
    ImageRef texture_;
    Vec2 offset_{0, 0};
    Vec2 scale_{1, 1};
    BlendMode blend_ = BlendMode::Opaque;
    std::vector<ColorProperty> colors_;
    std::vector<FloatProperty> floats_;
    std::vector<std::string> keywords_;
    uint64_t version_ = 1;
};
using MaterialRef = std::shared_ptr<Material>;

}  // namespace engine
