#pragma once
// Scrolls the texture of a water surface along its x axis so the water seems to flow.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

namespace Kestrelway {

class WaterScript : public engine::Component {
public:
    float speed = 0.5f;  // texture units per second

    void start() override;
    void update() override;

    engine::Vec2 Offset() const { return offset; }
    const engine::MaterialRef& Material() const { return waterMaterial; }

private:
    engine::MaterialRef waterMaterial;
    engine::Vec2 offset{0, 0};
};

}  // namespace Kestrelway
