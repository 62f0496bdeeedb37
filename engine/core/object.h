#pragma once
// Scene objects and components. See docs/architecture.md for the lifecycle order.

#include "engine/core/math.h"
#include "engine/core/operations.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

class World;
class SceneObject;

// Declared here, defined by the physics and user-interface services.
class Collider;
struct Contact;
struct PointerEvent;

enum class Hook : int { FixedUpdate = 0, Update, LateUpdate, EndOfFrame, Count };

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& object() const { return *object_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return runnable_; }
    bool isDestroyed() const { return !lifetime_->alive || destroyQueued_; }

    const LifetimeToken& lifetime() const { return lifetime_; }

    // Resumable routines (see routine.h); they end when the object is destroyed or deactivated.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // Timers that call an operation of this component by its registered name on game time.
    void invoke(std::string_view operation, float delay);
    void invokeRepeating(std::string_view operation, float delay, float period);
    void cancelInvoke(std::string_view operation);
    void cancelInvoke();
    bool isInvoking(std::string_view operation) const;

    // Calls the operation registered under `name`; false if this type has none.
    bool callOperation(std::string_view name);
    const OperationTable* operations() const { return operations_; }

    // Execution order within a hook: lower first, then creation order. A component type sets
    // it with `static constexpr int kExecutionOrder = N;`.
    int executionOrder() const { return executionOrder_; }

    // Lifecycle hooks. Overrides must be public: the engine detects at compile time which hooks
    // a type overrides, so types without a per-frame hook cost nothing per frame.
    // awake: once, when created (at the end of the building step that created it,
    // so scene values are already set) and its object is active; deferred until the object is
    // first activated otherwise.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    // Once, before the first fixedUpdate and the first update, while active and enabled.
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    // After the frame is rendered, before objects queued for destruction go.
    virtual void endOfFrame() {}
    virtual void onDestroy() {}

    // Physics hooks, fed by the physics service (contacts and triggers reach both objects).
    virtual void onContactEnter(const Contact&) {}
    virtual void onContactStay(const Contact&) {}
    virtual void onContactExit(const Contact&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    // Pointer hooks, fed by the user-interface service.
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}

private:
    friend class World;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    LifetimeToken lifetime_ = std::make_shared<Lifetime>();
    const OperationTable* operations_ = nullptr;
    int executionOrder_ = 0;
    uint64_t serial_ = 0;
    uint32_t hookIndex_[int(Hook::Count)] = {};
    uint8_t hooks_ = 0;  // bit per Hook the type overrides
    bool enabled_ = true;
    bool runnable_ = false;  // enabled && object active in hierarchy && awoken
    bool created_ = false;   // the creating step has finished
    bool awoken_ = false;
    bool started_ = false;
    bool ticking_ = false;  // runnable_ && started_: the one flag the per-frame loops test
    bool startQueued_ = false;
    bool destroyQueued_ = false;
};

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    World& world() const { return *world_; }
    const LifetimeToken& lifetime() const { return lifetime_; }
    Ref<SceneObject> ref() { return Ref<SceneObject>(this, lifetime_); }
    bool isDestroyed() const { return !lifetime_->alive || destroyQueued_; }

    std::string name;

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    void setLayer(std::string_view layerName);
    void setLayerRecursively(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Objects that survive scene loads (and everything below them).
    void keepAcrossLoads();
    bool survivesLoads() const;
    int sceneId() const { return sceneId_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    SceneObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    size_t childCount() const { return children_.size(); }
    // keepWorldPose: the object stays where it is in the world (otherwise its local pose is kept).
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    bool isChildOf(const SceneObject& ancestor) const;
    // A direct child by name, or a path "a/b/c" below this object; inactive ones included.
    SceneObject* findChild(std::string_view pathOrName) const;
    SceneObject& root();

    // Transform, local to the parent.
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    // Both at once: the objects below are told of the change once, not twice.
    void setLocalPositionAndRotation(Vec3 p, Quat q);
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

    // Transform in the world.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
    // Scales too, like a point without the translation.
    Vec3 transformVector(Vec3 local) const;
    Vec3 inverseTransformVector(Vec3 world) const;
    void translate(Vec3 delta, bool inWorld = false);
    void rotate(Vec3 eulerDegrees, bool inWorld = false);
    void rotateAround(Vec3 point, Vec3 axis, float degrees);
    void lookAt(Vec3 target, Vec3 worldUp = Vec3::up());
    // Bumped whenever this object's or any ancestor's pose changes; services cache against it.
    // Reading it brings the world pose up to date, so the next change is seen again.
    uint64_t poseVersion() const {
        if (worldDirty_) updateWorldCache();
        return poseVersion_;
    }

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args);
    template <class T>
    T* getComponent() const;
    template <class T>
    std::vector<T*> getComponents() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the operation `name` on every component of this object that registered one.
    // Returns how many received it; an active object without a receiver logs a warning.
    int sendMessage(std::string_view name);

private:
    friend class World;
    friend class Component;
    SceneObject(World& world, std::string name);

    Component& attach(std::unique_ptr<Component> c, std::type_index type, const OperationTable* ops, int order,
                      uint8_t hooks);
    void refreshActiveInHierarchy(bool parentActive);
    void markPoseDirty();
    void updateWorldCache() const;
    void storeLocalPose(const Vec3* p, const Quat* q);

    World* world_;
    LifetimeToken lifetime_ = std::make_shared<Lifetime>();
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    int sceneId_ = 0;
    size_t worldIndex_ = 0;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    // Dirty objects have only dirty objects below them (a child is brought up to date after
    // its parent), which is what lets markPoseDirty stop at a subtree already dirty.
    mutable bool worldDirty_ = true;
    mutable uint64_t poseVersion_ = 1;
    mutable Vec3 worldPosition_{};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
};

namespace detail {

template <class T>
constexpr uint8_t hookMask() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= 1u << int(Hook::FixedUpdate);
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= 1u << int(Hook::Update);
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= 1u << int(Hook::LateUpdate);
    if constexpr (!std::is_same_v<decltype(&T::endOfFrame), void (Component::*)()>) m |= 1u << int(Hook::EndOfFrame);
    return m;
}

template <class T>
const OperationTable* operationsOf() {
    if constexpr (requires(OperationTableBuilder<T> & b) { T::registerOperations(b); }) {
        static const OperationTable table = [] {
            OperationTable t;
            OperationTableBuilder<T> b(t);
            T::registerOperations(b);
            return t;
        }();
        return &table;
    } else {
        return nullptr;
    }
}

template <class T>
constexpr int executionOrderOf() {
    if constexpr (requires { T::kExecutionOrder; }) {
        return T::kExecutionOrder;
    } else {
        return 0;
    }
}

}  // namespace detail

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    attach(std::move(c), typeid(T), detail::operationsOf<T>(), detail::executionOrderOf<T>(), detail::hookMask<T>());
    return *raw;
}

template <class T>
T* SceneObject::getComponent() const {
    for (const auto& c : components_) {
        if (c->isDestroyed()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->isDestroyed()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_) {
        if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    auto mine = getComponents<T>();
    out.insert(out.end(), mine.begin(), mine.end());
    for (auto* ch : children_) {
        auto sub = ch->getComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* SceneObject::getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (auto* t = o->getComponent<T>()) return t;
    }
    return nullptr;
}

}  // namespace engine
