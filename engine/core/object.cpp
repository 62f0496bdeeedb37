/*
 * Implements the scene graph's nodes and the behaviour objects attached to them, delegating
 * routines, timers and activation changes to the world. Each node stores a local pose; setters
 * mark the node and its subtree dirty, and the first world-space read recomputes the cached pose
 * from the root downwards. World-space setters convert through the parent and end in the local
 * setters. Activity spreads down the tree the same way, from a node's own flag combined with its
 * parent's state. A component must be attached to an object before it can reach the world, because
 * that path goes through its owner.
 */
#include "engine/core/object.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

#include <algorithm>

namespace engine {

namespace {
// Shared by all objects, so two bumps never yield the same version, even on different objects. The
// pre-increment makes the first issued value 2, distinct from the initial poseVersion_ of 1.
uint64_t g_poseCounter = 1;
}

// ---------------------------------------------------------------- Component

Component::~Component() { lifetime_->alive = false; }

// object_ is null until attach() sets it, so a component's constructor must not call this or
// anything built on it, such as startRoutine or invoke.
World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A component already going away still records the flag, but the world is not told. runnable_
    // is not touched here, so enabled() can be true while isActiveAndEnabled() is false.
    if (!isDestroyed()) world().activeStateChanged(*this);
}

RoutineHandle Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }

void Component::stopRoutine(RoutineHandle handle) { world().stopRoutine(handle); }

void Component::stopAllRoutines() { world().stopRoutinesOf(*this); }

// The period of -1 marks a one-shot timer; invokeRepeating uses the same value when its period is
// zero or negative.
void Component::invoke(std::string_view operation, float delay) { world().addTimer(*this, operation, delay, -1.0f); }

void Component::invokeRepeating(std::string_view operation, float delay, float period) {
    if (period <= 0) {
        Log::warning("invokeRepeating of {} with a period of {} s runs only once", operation, period);
        period = -1.0f;
    }
    world().addTimer(*this, operation, delay, period);
}

void Component::cancelInvoke(std::string_view operation) { world().cancelTimers(*this, operation); }

void Component::cancelInvoke() { world().cancelTimers(*this, {}); }

bool Component::isInvoking(std::string_view operation) const { return world().hasTimer(*this, operation); }

// Returns false both when the type registered no operations at all and when the name is missing
// from its table. sendMessage counts receivers by this result.
bool Component::callOperation(std::string_view name) {
    if (!operations_) return false;
    const auto* call = operations_->find(name);
    if (!call) return false;
    (*call)(*this);
    return true;
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(World& world, std::string objectName) : name(std::move(objectName)), world_(&world) {}

SceneObject::~SceneObject() { lifetime_->alive = false; }

void SceneObject::setLayer(std::string_view layerName) {
    int l = world_->layers().nameToLayer(layerName);
    if (l < 0) {
        Log::warning("Unknown layer \"{}\" for {}", layerName, name);
        return;
    }
    layer_ = l;
}

// Overwrites the layer of every descendant, inactive ones included, with no check of the number.
void SceneObject::setLayerRecursively(int layer) {
    layer_ = layer;
    for (auto* c : children_) c->setLayerRecursively(layer);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Under an inactive parent the flag changes but the effective state stays false, so nothing is
    // notified until the parent becomes active.
    refreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // An unchanged effective state means nothing below can change either, so the walk stops. A
    // child switched off by its own flag therefore stays quiet when its parent is toggled.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Components may add components while reacting; walk by index.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->isDestroyed()) world_->activeStateChanged(*c);
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActiveInHierarchy(now);
}

void SceneObject::keepAcrossLoads() {
    SceneObject& r = root();
    // survivesLoads() looks only at the root, so this one write covers the whole tree, whichever
    // member it was called on.
    r.sceneId_ = 0;
}

bool SceneObject::survivesLoads() const {
    const SceneObject* r = this;
    while (r->parent_) r = r->parent_;
    return r->sceneId_ == 0;
}

SceneObject& SceneObject::root() {
    SceneObject* r = this;
    while (r->parent_) r = r->parent_;
    return *r;
}

// Strict: an object is not a child of itself, which is why setParent tests for that case
// separately.
bool SceneObject::isChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_) {
        if (p == &ancestor) return true;
    }
    return false;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    if (newParent == this || (newParent && newParent->isChildOf(*this))) {
        Log::error("Cannot make {} a child of its own descendant", name);
        return;
    }
    // Read the world pose while the old parent is still linked; after the relinking below it would
    // be computed from the new one.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        sceneId_ = parent_->sceneId_;
    }
    if (keepWorldPose) {
        if (parent_) {
            localPosition_ = parent_->inverseTransformPoint(wp);
            localRotation_ = (parent_->rotation().inverse() * wr).normalized();
            Vec3 ps = parent_->lossyScale();
            // Divides out the new parent's scale per axis: a world scale of 3 under a parent scale
            // of 2 gives a local 1.5. An axis where the parent's scale is 0 cannot be divided, so
            // it takes the world value as is.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local pose is kept, since the world pose now depends on another parent.
    // It also keeps the rule that nothing clean sits below a dirty object.
    markPoseDirty();
    // Runs after links and pose are settled, so components reacting to the change already see the
    // new place in the tree.
    refreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
    world_->objectReparented(*this);
}

// Takes the first live match at each level and never backtracks: with two children named "a",
// "a/b" searches only the first. An empty path gives null, and a trailing slash is ignored, so
// "a/" finds "a".
SceneObject* SceneObject::findChild(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto* c : at->children_) {
            if (!c->isDestroyed() && c->name == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

void SceneObject::markPoseDirty() {
    const bool wasDirty = worldDirty_;
    worldDirty_ = true;
    poseVersion_ = ++g_poseCounter;
    // Everything below a dirty object is dirty already, and its versions have not been read
    // since they were last bumped (reading brings the pose up to date), so nobody can miss
    // this change.
    if (wasDirty) return;
    for (auto* c : children_) c->markPoseDirty();
}


void SceneObject::updateWorldCache() const {
    if (!worldDirty_) return;
    if (parent_) {
        // The parent must be current first, as its cached values are used directly below. With an
        // unrotated parent at x = 10 with scale 2, a local x of 1 lands at 10 + 2 * 1 = 12.
        parent_->updateWorldCache();
        worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
        worldScale_ = Vec3::scale(parent_->worldScale_, localScale_);
        worldPosition_ =
            parent_->worldPosition_ + parent_->worldRotation_ * Vec3::scale(parent_->worldScale_, localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    worldDirty_ = false;
}

namespace {
bool finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
}  // namespace

// A NaN or infinity stored here would spread to the world pose of every descendant, so the old
// value is kept instead.
void SceneObject::setLocalPosition(Vec3 p) {
    if (!p.isFinite()) {
        Log::warning("Ignored a non-finite position for {}", name);
        return;
    }
    localPosition_ = p;
    markPoseDirty();
}

void SceneObject::setLocalRotation(Quat q) {
    if (!finite(q)) {
        Log::warning("Ignored a non-finite rotation for {}", name);
        return;
    }
    localRotation_ = q.normalized();
    markPoseDirty();
}

// A null pointer leaves that half alone. Each half is checked separately, so a bad rotation does
// not discard a good position, and the subtree is marked once at most.
void SceneObject::storeLocalPose(const Vec3* p, const Quat* q) {
    bool changed = false;
    if (p) {
        if (p->isFinite()) {
            localPosition_ = *p;
            changed = true;
        } else {
            Log::warning("Ignored a non-finite position for {}", name);
        }
    }
    if (q) {
        if (finite(*q)) {
            localRotation_ = q->normalized();
            changed = true;
        } else {
            Log::warning("Ignored a non-finite rotation for {}", name);
        }
    }
    if (changed) markPoseDirty();
}

void SceneObject::setLocalPositionAndRotation(Vec3 p, Quat q) { storeLocalPose(&p, &q); }

void SceneObject::setLocalScale(Vec3 s) {
    if (!s.isFinite()) {
        Log::warning("Ignored a non-finite scale for {}", name);
        return;
    }
    localScale_ = s;
    markPoseDirty();
}

Vec3 SceneObject::position() const {
    updateWorldCache();
    return worldPosition_;
}

Quat SceneObject::rotation() const {
    updateWorldCache();
    return worldRotation_;
}

Vec3 SceneObject::lossyScale() const {
    updateWorldCache();
    return worldScale_;
}

void SceneObject::setPosition(Vec3 p) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p); }

void SceneObject::setRotation(Quat q) {
    // Removes the parent's rotation from the left, the reverse of the product in updateWorldCache.
    setLocalRotation(parent_ ? parent_->rotation().inverse() * q.normalized() : q);
}

void SceneObject::setPositionAndRotation(Vec3 p, Quat q) {
    if (!parent_) {
        storeLocalPose(&p, &q);
        return;
    }
    Vec3 lp = parent_->inverseTransformPoint(p);
    Quat lq = parent_->rotation().inverse() * q.normalized();
    storeLocalPose(&lp, &lq);
}

Vec3 SceneObject::transformPoint(Vec3 local) const {
    updateWorldCache();
    return worldPosition_ + worldRotation_ * Vec3::scale(worldScale_, local);
}

// Undoes transformPoint in reverse order: translation, rotation, then scale. With the parent at x
// = 10 and scale 2, a world x of 12 gives (12 - 10) / 2 = 1. An axis with zero scale yields 0
// rather than a division by zero.
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
    updateWorldCache();
    Vec3 v = worldRotation_.inverse() * (world - worldPosition_);
    return {worldScale_.x != 0 ? v.x / worldScale_.x : 0, worldScale_.y != 0 ? v.y / worldScale_.y : 0,
            worldScale_.z != 0 ? v.z / worldScale_.z : 0};
}

Vec3 SceneObject::transformVector(Vec3 local) const {
    updateWorldCache();
    return worldRotation_ * Vec3::scale(worldScale_, local);
}

Vec3 SceneObject::inverseTransformVector(Vec3 world) const {
    updateWorldCache();
    Vec3 v = worldRotation_.inverse() * world;
    return {worldScale_.x != 0 ? v.x / worldScale_.x : 0, worldScale_.y != 0 ? v.y / worldScale_.y : 0,
            worldScale_.z != 0 ? v.z / worldScale_.z : 0};
}

void SceneObject::translate(Vec3 delta, bool inWorld) {
    // A local delta is turned by the rotation but not scaled, so its length is the distance moved
    // in the world.
    setPosition(position() + (inWorld ? delta : rotation() * delta));
}

void SceneObject::rotate(Vec3 eulerDegrees, bool inWorld) {
    Quat r = Quat::euler(eulerDegrees);
    if (inWorld) {
        // Multiplying on the left turns about the world axes; on the right, as in the other
        // branch, about the object's own.
        setRotation(r * rotation());
    } else {
        setLocalRotation(localRotation_ * r);
    }
}

void SceneObject::rotateAround(Vec3 point, Vec3 axis, float degrees) {
    Quat r = Quat::angleAxis(degrees, axis);
    // Swings the offset from the point, then turns the object by the same amount. Half a turn
    // about the y axis through the origin takes (1, 0, 0) to (-1, 0, 0).
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

void SceneObject::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 d = target - position();
    // A target practically at the object's own position gives no direction, so the rotation stays
    // as it is.
    if (d.lengthSquared() < kEpsilon) return;
    setRotation(Quat::lookRotation(d, worldUp));
}

Component& SceneObject::attach(std::unique_ptr<Component> c, std::type_index, const OperationTable* ops, int order,
                               uint8_t hooks) {
    Component& ref = *c;
    ref.object_ = this;
    ref.operations_ = ops;
    ref.executionOrder_ = order;
    ref.hooks_ = hooks;
    components_.push_back(std::move(c));
    // Comes last so that the world receives a component with its owner, operations, order and
    // hooks in place. The reference outlives growth of the vector, since only the owning pointers
    // move.
    world_->componentAttached(ref);
    return ref;
}

int SceneObject::sendMessage(std::string_view opName) {
    int received = 0;
    // Operations may add or destroy components, so the call loop runs over a snapshot with
    // lifetime tokens and checks each entry just before use. Components added meanwhile do not get
    // this message.
    std::vector<Ref<Component>> targets;
    for (const auto& c : components_) {
        if (!c->isDestroyed()) targets.emplace_back(c.get(), c->lifetime());
    }
    for (auto& t : targets) {
        if (Component* c = t.get(); c && c->callOperation(opName)) ++received;
    }
    if (received == 0 && activeInHierarchy_) Log::warning("Message {} sent to {} has no receiver", opName, name);
    return received;
}

}  // namespace engine
