#pragma once
// Up to 32 named layers; physics queries and cameras select objects by a mask of layers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;

class Layers {
public:
    Layers() {
        names_[0] = "Default";
        names_[1] = "TransparentFX";
        names_[2] = "Ignore Raycast";
        names_[4] = "Water";
        names_[5] = "UI";
    }
    // -1 when no layer has that name.
    int nameToLayer(std::string_view name) const {
        for (int i = 0; i < 32; ++i) {
            if (!names_[i].empty() && names_[i] == name) return i;
        }
        return -1;
    }
    const std::string& layerToName(int layer) const {
        static const std::string none;
        return layer >= 0 && layer < 32 ? names_[layer] : none;
    }
    // Names a layer, taking the first free index when `index` is -1; returns the index or -1.
    int define(std::string_view name, int index = -1) {
        if (int existing = nameToLayer(name); existing >= 0) return existing;
        if (index < 0) {
            for (int i = 8; i < 32 && index < 0; ++i) {
                if (names_[i].empty()) index = i;
            }
        }
        if (index < 0 || index >= 32) return -1;
        names_[index] = std::string(name);
        return index;
    }
    // Mask of the named layers; unknown names add nothing.
    template <class... Names>
    LayerMask mask(Names... names) const {
        LayerMask m = 0;
        ((m |= bitOf(nameToLayer(names))), ...);
        return m;
    }
    static constexpr LayerMask bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

private:
    static constexpr LayerMask bitOf(int layer) { return bit(layer); }
    std::array<std::string, 32> names_{};
};

}  // namespace engine
