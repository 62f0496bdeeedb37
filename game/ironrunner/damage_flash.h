#pragma once
// A red glow around the screen's edge whenever the car loses health, fading out in a moment,
// so a hit from behind or beside is felt even when its missile was not seen.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/screen_draw.h"

namespace engine {
class UiImage;
}

namespace Ironrunner {

class DamageFlash : public engine::Component {
public:
    engine::Ref<engine::UiImage> glow;  // stretched over the screen, clear in the middle
    float peakAlpha = 0.6f;
    float fadeSeconds = 0.45f;  // real seconds, so it also fades over the game-over delay

    // The edge picture: clear in the middle, red toward the rim.
    static engine::ImageRef EdgePicture();

    void start() override;
    void lateUpdate() override;

    float strength() const { return strength_; }

private:
    int lastHealth_ = -1;
    float strength_ = 0;
};

}  // namespace Ironrunner
