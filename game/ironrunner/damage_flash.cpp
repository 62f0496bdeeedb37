/*
 * Compares the car's health with the last frame's reading; a drop sets a strength of 1, which then
 * decays in real time and drives the glow image's alpha.
 */
#include "game/ironrunner/damage_flash.h"

#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "game/ironrunner/car_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Ironrunner {

engine::ImageRef DamageFlash::EdgePicture() {
    static const engine::ImageRef picture = [] {
        constexpr int n = 64;
        auto img = std::make_shared<engine::Image>("damage edge", n, n, engine::Color(1, 1, 1, 0));
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float u = std::fabs((float(x) + 0.5f) / n * 2 - 1), v = std::fabs((float(y) + 0.5f) / n * 2 - 1);
                // The outermost pixel has u = 0.984, so edge is 0.96 and its alpha 0.92; within
                // 0.6 of the centre edge clamps to 0.
                const float edge = std::clamp((std::max(u, v) - 0.6f) / 0.4f, 0.0f, 1.0f);
                img->setPixel(x, y, engine::Color(1, 1, 1, edge * edge));
            }
        }
        return engine::ImageRef(img);
    }();
    return picture;
}

void DamageFlash::start() {
    if (CarController* car = CarController::Instance.get()) lastHealth_ = car->Health;
    if (engine::UiImage* g = glow.get()) g->color.a = 0;
}

void DamageFlash::lateUpdate() {
    CarController* car = CarController::Instance.get();
    if (car) {
        // A negative lastHealth_ means no car has been read yet, so the first reading only sets
        // the baseline.
        if (lastHealth_ >= 0 && car->Health < lastHealth_) strength_ = 1;
        lastHealth_ = car->Health;
    }
    if (strength_ > 0) {
        const float dt = world().time().unscaledDeltaTime;
        // With fadeSeconds at 0.45, a 0.09 s frame takes off 0.2; the 0.01 floor keeps a zero fade
        // time from dividing by zero.
        strength_ = std::max(0.0f, strength_ - dt / std::max(0.01f, fadeSeconds));
    }
    if (engine::UiImage* g = glow.get()) {
        const float a = peakAlpha * strength_;
        if (g->color.a != a) g->color.a = a;
    }
}

}  // namespace Ironrunner
