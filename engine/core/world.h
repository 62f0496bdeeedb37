#pragma once
// The world runs one game: its objects, their components, time, routines, timers, scenes and
// the engine services. One world is current at a time (World::current()).

#include "engine/core/frame_stats.h"
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen_draw.h"
#include "engine/core/service.h"
#include "engine/core/time.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class SettingsStore;
class AssetRegistry;

struct WorldOptions {
    // Where the settings store, the log file and screenshots go. Empty: nothing is written to
    // disk (an in-memory store), which is what most tests want.
    std::filesystem::path dataDir;
    // Root of the data assets to index at start (empty: none).
    std::filesystem::path assetsDir;
    std::optional<uint32_t> seed;
    bool headless = true;
};

// A recipe for scene objects: instantiate() runs it on a fresh object, then places it and
// finishes creation. The closure can carry set-up values for the copy.
struct ObjectTemplate {
    std::string name;
    std::function<void(SceneObject&)> build;

    explicit operator bool() const { return static_cast<bool>(build); }
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();
    const WorldOptions& options() const { return options_; }

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    SettingsStore& settings() { return *settings_; }
    AssetRegistry& assets() { return *assets_; }
    SceneManager& scenes() { return scenes_; }
    Layers& layers() { return layers_; }
    Display& display() { return display_; }
    ScreenOverlays& overlays() { return overlays_; }

    // Objects. A new object's components are created (awake, onEnable) when the current
    // building step ends: at the end of instantiate(), of a scene builder, or before the next
    // phase of the frame; call flushCreated() to finish them earlier.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    SceneObject& instantiate(const ObjectTemplate& recipe, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
    SceneObject& instantiate(const ObjectTemplate& recipe, SceneObject* parent = nullptr);
    void flushCreated();

    // Destroyed at the end of the frame (or after `delay` seconds of game time).
    void destroy(SceneObject& object, float delay = 0);
    void destroy(Component& component, float delay = 0);
    // At once; for unloading and tests. Never call it on an object whose component is running.
    void destroyImmediate(SceneObject& object);

    // First active object with that name, or null.
    SceneObject* find(std::string_view name) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponentOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> findComponentsOfType(bool includeInactive = false) const;
    const std::vector<SceneObject*>& objects() const { return objects_; }

    // Runs one frame that took `realDeltaSeconds` of real time.
    void step(float realDeltaSeconds);
    // Runs frames of a fixed duration.
    void run(int frames, float realDeltaSeconds = 1.0f / 60.0f);

    template <class T, class... Args>
    T& addService(Args&&... args);
    template <class T>
    T* service() const;

    // Frame statistics. Phases are timed only while timing is on; the counts are what the
    // services reported during the frame (frameStats() while it runs, lastFrameStats() after).
    void setFrameTiming(bool on) { frameTiming_ = on; }
    bool frameTiming() const { return frameTiming_; }
    FrameStats& frameStats() { return frameStats_; }
    const FrameStats& lastFrameStats() const { return lastFrameStats_; }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Used by Component; see routine.h and operations.h.
    RoutineHandle startRoutine(Component& owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopRoutinesOf(const Component& owner);
    void addTimer(Component& owner, std::string_view operation, float delay, float period);
    void cancelTimers(const Component& owner, std::string_view operation);
    bool hasTimer(const Component& owner, std::string_view operation) const;
    size_t routineCount() const;

    // Rises whenever a component is attached to or removed from any object, so a service can
    // keep what it learnt from scanning components until the set changes.
    uint64_t componentEpoch() const { return componentEpoch_; }

    // Used by SceneObject and Component.
    void componentAttached(Component& c);
    void activeStateChanged(Component& c);
    void objectReparented(SceneObject& o);

private:
    friend class SceneManager;
    struct RoutineState;
    struct TimerState;
    struct DelayedDestroy;

    void runStarts();
    void runHook(Hook hook);
    void resumeRoutines(bool endOfFrame);
    void resumeRoutine(RoutineState& r);
    void fireTimers();
    void processDelayedDestroys();
    void destroyQueued();
    void destroyObjectNow(SceneObject& object);
    void destroyComponentNow(Component& c);
    void removeFromHooks(Component& c);
    void unloadSceneObjects(bool keepSurvivors);
    void sortHookLists();
    void saveChangedSettings();
    template <class Call>
    void callServices(Call call);

    WorldOptions options_;
    Time time_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AssetRegistry> assets_;
    SceneManager scenes_;
    Layers layers_;
    Display display_;
    ScreenOverlays overlays_;

    std::vector<SceneObject*> objects_;
    std::vector<std::unique_ptr<SceneObject>> owned_;  // same order as objects_
    std::vector<Component*> pendingCreate_;
    std::vector<Component*> startQueue_;
    std::vector<Component*> hookLists_[int(Hook::Count)];
    bool hookListsDirty_[int(Hook::Count)] = {};
    size_t hookNulls_[int(Hook::Count)] = {};
    // Refs, because a queued object may be freed by another path (its parent going, an unload).
    std::vector<Ref<SceneObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<DelayedDestroy> delayedDestroys_;

    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<TimerState>> timers_;
    uint64_t nextRoutineId_ = 1;
    uint64_t nextSerial_ = 1;
    uint64_t componentEpoch_ = 1;

    std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;
    std::vector<Service*> serviceOrder_;

    int currentSceneId_ = 1;
    double fixedAccumulator_ = 0;
    int64_t settingsRetryFrame_ = 0;
    int64_t settingsRetryDelay_ = 0;
    bool quitRequested_ = false;
    bool inFrame_ = false;
    bool frameTiming_ = false;
    FrameStats frameStats_;
    FrameStats lastFrameStats_;
    World* previousCurrent_ = nullptr;
};

template <class T>
T* World::findComponentOfType(bool includeInactive) const {
    for (auto* o : objects_) {
        if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (auto* c = o->getComponent<T>()) {
            if (includeInactive || c->enabled()) return c;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::findComponentsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (auto* o : objects_) {
        if (o->isDestroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (auto* c : o->getComponents<T>()) {
            if (includeInactive || c->enabled()) out.push_back(c);
        }
    }
    return out;
}

template <class T, class... Args>
T& World::addService(Args&&... args) {
    auto s = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *s;
    services_.emplace_back(typeid(T), std::move(s));
    serviceOrder_.push_back(&ref);
    std::stable_sort(serviceOrder_.begin(), serviceOrder_.end(),
                     [](Service* a, Service* b) { return a->order() < b->order(); });
    return ref;
}

template <class T>
T* World::service() const {
    for (const auto& [type, s] : services_) {
        if (type == typeid(T)) return static_cast<T*>(s.get());
    }
    for (const auto& [type, s] : services_) {
        if (auto* t = dynamic_cast<T*>(s.get())) return t;
    }
    return nullptr;
}

}  // namespace engine
