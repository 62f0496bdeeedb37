#pragma once
// The flash on an enemy that was hit: for a moment every part of it is drawn in a bright hot
// colour, then its own paint comes back. Put on the struck object's root the first time it is
// hit; the paint is the renderers' own and is restored as it was.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"

#include <vector>

namespace engine {
class MeshRenderer;
}

namespace Ironrunner {

class HitFlash : public engine::Component {
public:
    float duration = 0.08f;  // seconds of game time

    // Flashes `struck` (its root object and everything under it).
    static void Flash(engine::SceneObject& struck);
    void Start();
    bool flashing() const { return until_ >= 0; }

    void update() override;
    void onDisable() override;

private:
    void restore();
    struct Saved {
        engine::Ref<engine::MeshRenderer> renderer;
        std::vector<engine::MaterialRef> materials;
    };
    std::vector<Saved> saved_;
    double until_ = -1;
};

}  // namespace Ironrunner
