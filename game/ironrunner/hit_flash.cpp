/*
 * A hit swaps the materials of every renderer under the struck root for one shared bright material
 * and sets an end time. update() puts the saved materials back once game time reaches it, and
 * disabling the component does so at once. A non-empty saved_ means the object is currently lit.
 */
#include "game/ironrunner/hit_flash.h"

#include "engine/core/world.h"
#include "engine/render/renderers.h"

#include <memory>

namespace Ironrunner {

namespace {

// Built on first use and shared by all flashes, so changing it affects every lit object.
const engine::MaterialRef& flashPaint() {
    static const engine::MaterialRef paint = [] {
        auto m = std::make_shared<engine::Material>("hit flash", engine::Color(1, 0.85f, 0.7f));
        m->setColor("_EmissionColor", engine::Color(1, 0.55f, 0.3f));
        m->enableKeyword("_EMISSION");
        return m;
    }();
    return paint;
}

}  // namespace

void HitFlash::Flash(engine::SceneObject& struck) {
    engine::SceneObject& root = struck.root();
    if (root.isDestroyed()) return;
    HitFlash* flash = root.getComponent<HitFlash>();
    if (!flash) flash = &root.addComponent<HitFlash>();
    flash->Start();
}

void HitFlash::Start() {
    until_ = world().time().time + duration;
    // Saving again here would store the flash material as the object's own paint. Hits at 10.00
    // and 10.05 simply end the flash at 10.13 with the default duration.
    if (!saved_.empty()) return;  // already lit: just longer
    for (engine::MeshRenderer* r : object().getComponentsInChildren<engine::MeshRenderer>()) {
        saved_.push_back({engine::Ref<engine::MeshRenderer>(r), r->sharedMaterials()});
        r->setSharedMaterials(std::vector<engine::MaterialRef>(std::max<size_t>(1, r->sharedMaterials().size()), flashPaint()));
    }
}

void HitFlash::update() {
    if (until_ >= 0 && world().time().time >= until_) restore();
}

void HitFlash::onDisable() { restore(); }

void HitFlash::restore() {
    for (Saved& s : saved_) {
        // A renderer destroyed during the flash is skipped.
        if (engine::MeshRenderer* r = s.renderer.get()) r->setSharedMaterials(std::move(s.materials));
    }
    saved_.clear();
    until_ = -1;
}

}  // namespace Ironrunner
