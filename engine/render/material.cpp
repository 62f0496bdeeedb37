/*
 * Stores surface settings that are read and written by property name. Names with a built-in
 * meaning go to their own members; other colours and floats go to small lists searched in order,
 * and unknown texture names are refused with a warning. Each setter that takes effect raises
 * version_, so a caller holding an older number can tell that something changed.
 */
#include "engine/render/material.h"

#include "engine/core/log.h"

#include <algorithm>

namespace engine {

namespace {
// Two names for one value: a colour set as "_BaseColor" is read back as "_Color".
bool isColor(std::string_view p) { return p == "_Color" || p == "_BaseColor"; }
bool isEmission(std::string_view p) { return p == "_EmissionColor"; }
bool isMainTex(std::string_view p) { return p == "_MainTex" || p == "_BaseMap"; }
}  // namespace

Material::Material(std::string n, Color color) : name(std::move(n)), color_(color) {}

void Material::setColor(Color c) {
    color_ = c;
    ++version_;
}

void Material::setColor(std::string_view property, Color c) {
    // Raised first because the loop below returns early when it finds the name.
    ++version_;
    if (isColor(property)) {
        color_ = c;
    } else if (isEmission(property)) {
        emission_ = c;
    } else {
        for (auto& p : colors_) {
            if (p.name == property) {
                p.value = c;
                return;
            }
        }
        colors_.push_back({std::string(property), c});
    }
}

Color Material::getColor(std::string_view property) const {
    if (isColor(property)) return color_;
    if (isEmission(property)) return emission_;
    for (auto& p : colors_) {
        if (p.name == property) return p.value;
    }
    return Color::black();
}

// Built-in names count as present even when nothing was ever set; others need a stored colour or
// float. Keywords aren't looked at.
bool Material::hasProperty(std::string_view property) const {
    if (isColor(property) || isEmission(property) || isMainTex(property)) return true;
    for (auto& p : colors_) {
        if (p.name == property) return true;
    }
    for (auto& p : floats_) {
        if (p.name == property) return true;
    }
    return false;
}

void Material::setFloat(std::string_view property, float value) {
    // A NaN or infinity leaves the stored value and version_ as they were.
    if (!std::isfinite(value)) {
        Log::warning("Material '{}': ignored a non-finite value for {}", name, property);
        return;
    }
    ++version_;
    // Floats have their own list, so a float set under "_Color" doesn't touch the base colour.
    for (auto& p : floats_) {
        if (p.name == property) {
            p.value = value;
            return;
        }
    }
    floats_.push_back({std::string(property), value});
}

float Material::getFloat(std::string_view property, float fallback) const {
    for (auto& p : floats_) {
        if (p.name == property) return p.value;
    }
    return fallback;
}

void Material::setMainTexture(ImageRef image) {
    texture_ = std::move(image);
    ++version_;
}

void Material::setTexture(std::string_view property, ImageRef image) {
    if (isMainTex(property)) {
        setMainTexture(std::move(image));
    } else {
        Log::warning("Material '{}': no texture slot named {}", name, property);
    }
}

void Material::setTextureOffset(std::string_view property, Vec2 offset) {
    if (!isMainTex(property)) {
        Log::warning("Material '{}': no texture slot named {}", name, property);
        return;
    }
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        Log::warning("Material '{}': ignored a non-finite texture offset", name);
        return;
    }
    offset_ = offset;
    ++version_;
}

void Material::setTextureScale(std::string_view property, Vec2 scale) {
    if (!isMainTex(property)) {
        Log::warning("Material '{}': no texture slot named {}", name, property);
        return;
    }
    scale_ = scale;
    ++version_;
}

Vec2 Material::getTextureOffset(std::string_view property) const { return isMainTex(property) ? offset_ : Vec2{}; }

void Material::enableKeyword(std::string_view keyword) {
    // Keeps each keyword in the list once, so the single erase in disableKeyword is enough to
    // switch it off, and a repeated call doesn't raise version_.
    if (isKeywordEnabled(keyword)) return;
    keywords_.emplace_back(keyword);
    // Mirrors the keyword so that effectiveEmission needn't search the list; the two must change
    // together.
    if (keyword == "_EMISSION") emissionOn_ = true;
    ++version_;
}

void Material::disableKeyword(std::string_view keyword) {
    auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
    if (it == keywords_.end()) return;
    keywords_.erase(it);
    if (keyword == "_EMISSION") emissionOn_ = false;
    ++version_;
}

bool Material::isKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

void Material::setBlendMode(BlendMode mode) {
    blend_ = mode;
    ++version_;
}

std::shared_ptr<Material> Material::clone() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    // The copy counts from 1 again, so a version only means something next to the material it came
    // from: a source and its clone can show the same number with different contents.
    m->version_ = 1;
    return m;
}

}  // namespace engine
