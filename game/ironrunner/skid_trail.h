#pragma once
// Sits on the skid-mark template: a mark left without a parent (its wheel gone with the car)
// removes itself after a while.

#include "engine/core/object.h"

namespace Ironrunner {

class SkidTrail : public engine::Component {
public:
    float _persistTime = 10;

    void start() override;
    void update() override;

private:
    bool scheduled_ = false;
};

}  // namespace Ironrunner
