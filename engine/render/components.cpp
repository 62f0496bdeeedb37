// Registration of the render components with the service, and their small behaviours.

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/render_service.h"
#include "engine/render/renderers.h"

#include <set>
#include <string>

namespace engine {

namespace {
// Warns once per component type, not per object: the static set outlives a world, so a second
// world without the service stays quiet about types already named. A null result is handed on, and
// the callers then skip registration.
RenderService* findService(Component& c, const char* type) {
    auto* s = c.world().service<RenderService>();
    if (!s) {
        static std::set<std::string> warned;
        if (warned.insert(type).second) {
            Log::warning("{} on '{}': the world has no RenderService; it will not be drawn or simulated", type,
                         c.object().name);
        }
    }
    return s;
}
}  // namespace

// ---------------------------------------------------------------- MeshRenderer

MeshRenderer::MeshRenderer(MeshRef m, MaterialRef material) : mesh(std::move(m)) {
    // materials_ and owned_ run in parallel; owned_[i] says that slot i holds this renderer's
    // private copy. A null material leaves both empty instead of adding a null slot.
    if (material) {
        materials_.push_back(std::move(material));
        owned_.push_back(false);
    }
}

const MaterialRef& MeshRenderer::sharedMaterial() const {
    static const MaterialRef none;
    return materials_.empty() ? none : materials_.front();
}

void MeshRenderer::setSharedMaterial(MaterialRef m) {
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
        owned_.push_back(false);
    } else {
        materials_[0] = std::move(m);
        owned_[0] = false;
    }
    // The GL renderer's static batching compares this version, so a new material in the slot gets
    // the merged geometry built again.
    ++contentVersion_;
}

// Gives a material that can be changed without touching other renderers: a shared slot is cloned
// at the first call and marked owned, and later calls return the same copy. An empty list first
// gets a clone of the service's default, or a plain material when there is none.
MaterialRef MeshRenderer::material() {
    if (materials_.empty()) {
        const MaterialRef& fallback = service_ ? service_->defaultMaterial() : nullptr;
        materials_.push_back(fallback ? fallback->clone() : std::make_shared<Material>());
        owned_.push_back(true);
        ++contentVersion_;
    } else if (!owned_[0]) {
        materials_[0] = materials_[0] ? materials_[0]->clone() : std::make_shared<Material>();
        owned_[0] = true;
        ++contentVersion_;
    }
    return materials_[0];
}

void MeshRenderer::setSharedMaterials(std::vector<MaterialRef> ms) {
    materials_ = std::move(ms);
    owned_.assign(materials_.size(), false);
    ++contentVersion_;
}

std::vector<MaterialRef> MeshRenderer::materials() {
    // One version step covers however many slots were cloned. A call that finds them owned already
    // leaves the version, and so the merged static geometry, alone.
    bool changed = false;
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (!owned_[i]) {
            materials_[i] = materials_[i] ? materials_[i]->clone() : std::make_shared<Material>();
            owned_[i] = true;
            changed = true;
        }
    }
    if (changed) ++contentVersion_;
    return materials_;
}

Bounds MeshRenderer::worldBounds() const {
    Bounds out;
    if (!mesh) {
        out.min = out.max = object().position();
        return out;
    }
    Mat4 m = Mat4::trs(object().position(), object().rotation(), object().lossyScale());
    const Bounds& b = mesh->bounds();
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i choose max or min per axis: i = 5 takes max x, min y, max z.
        // Going through all eight corners keeps the box enclosing after a rotation.
        Vec3 corner{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
        Vec3 w = m.transformPoint(corner);
        if (first) {
            out.min = out.max = w;
            first = false;
        } else {
            out.encapsulate(w);
        }
    }
    return out;
}

void MeshRenderer::onEnable() {
    service_ = findService(*this, "MeshRenderer");
    if (service_) service_->addRenderer(*this);
}

void MeshRenderer::onDisable() {
    if (service_) service_->removeRenderer(*this);
}

// ---------------------------------------------------------------- SpriteRenderer

void SpriteRenderer::onEnable() {
    service_ = findService(*this, "SpriteRenderer");
    if (service_) service_->addSprite(*this);
}

void SpriteRenderer::onDisable() {
    if (service_) service_->removeSprite(*this);
    service_ = nullptr;
}

// ---------------------------------------------------------------- Light

void Light::onEnable() {
    service_ = findService(*this, "Light");
    if (service_) service_->addLight(*this);
}

void Light::onDisable() {
    if (service_) service_->removeLight(*this);
    service_ = nullptr;
}

bool Light::setAnimatedFloat(std::string_view property, float value) {
    if (property == "intensity") {
        intensity = value;
        return true;
    }
    if (property == "range") {
        range = value;
        return true;
    }
    return false;
}

bool Light::setAnimatedColor(std::string_view property, Color value) {
    if (property == "color") {
        color = value;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- Trail

void Trail::onEnable() {
    service_ = findService(*this, "Trail");
    if (service_) service_->addTrail(*this);
}

void Trail::onDisable() {
    if (service_) service_->removeTrail(*this);
    service_ = nullptr;
}

void Trail::simulate(double now) {
    float life = std::max(time, 0.0f);
    // Points are appended in time order, so the expired ones sit at the front and the search stops
    // at the first young one. With a lifetime of 2 and now at 10, points laid before 8 go.
    size_t drop = 0;
    while (drop < points_.size() && now - points_[drop].time > life) ++drop;
    if (drop > 0) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(drop));
    // Tested after the expiry above, so a trail that has stopped emitting still runs out.
    if (!emitting) return;
    Vec3 p = object().position();
    if (!p.isFinite()) return;
    // The lower bound on the spacing keeps an object at rest from adding a point at each step when
    // minVertexDistance is 0.
    if (points_.empty() || Vec3::distance(points_.back().position, p) >= std::max(minVertexDistance, 1e-4f)) {
        points_.push_back({p, object().right(), object().up(), now});
    }
}

}  // namespace engine
