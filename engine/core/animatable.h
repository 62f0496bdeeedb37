#pragma once
// Components whose values animation clips may drive beyond the transform and the active flag
// (an image's colour and alpha, a light's intensity). Property names are the component's own.

#include "engine/core/math.h"

#include <string_view>

namespace engine {

class Animatable {
public:
    virtual ~Animatable() = default;
    // True when the component has that property.
    virtual bool setAnimatedFloat(std::string_view /*property*/, float /*value*/) { return false; }
    virtual bool setAnimatedColor(std::string_view /*property*/, Color /*value*/) { return false; }
};

}  // namespace engine
