#pragma once
// Lights: the sun (directional; its forward axis is the direction the light travels) and point
// lamps. A disabled component or inactive object gives no light.

#include "engine/core/animatable.h"
#include "engine/core/object.h"

namespace engine {

class RenderService;

enum class LightType { Directional, Point };

class Light : public Component, public Animatable {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    // May go below zero (a script dimming the sun past night); the renderer treats that as off.
    float intensity = 1;
    float range = 10;  // point lamps: no light beyond this distance
    bool shadows = false;  // the sun casts shadows when quality allows

    void onEnable() override;
    void onDisable() override;

    bool setAnimatedFloat(std::string_view property, float value) override;
    bool setAnimatedColor(std::string_view property, Color value) override;

private:
    RenderService* service_ = nullptr;
};

}  // namespace engine
