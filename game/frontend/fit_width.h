#pragma once
// Keeps a widget as wide as it was designed, but never wider than its parent minus a margin,
// so a popup made for a landscape screen still fits a phone held upright.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game::frontend {

class FitWidth : public engine::Component {
public:
    float maxWidth = 900;
    float margin = 40;  // kept clear on each side

    void awake() override { apply(); }
    void lateUpdate() override { apply(); }
    void apply();
};

}  // namespace game::frontend

namespace game::frontend {

// Pins a widget at one place of its parent on a landscape screen and at another when the
// screen is held upright.
class OrientationPlace : public engine::Component {
public:
    engine::Vec2 landscapeAnchor{0.5f, 0.5f};
    engine::Vec2 landscapePosition{};
    engine::Vec2 portraitAnchor{0.5f, 0.5f};
    engine::Vec2 portraitPosition{};

    void awake() override { apply(); }
    void lateUpdate() override { apply(); }
    void apply();
};

}  // namespace game::frontend
