/*
 * Keeps the table of scenes and switches the world from one to another. Deferred loads only record
 * an index, and background loads join a queue; endOfFrame() later acts on them, while
 * loadSceneNow() switches immediately. All these routes end in activate(), which tears down the
 * old scene and builds the new one. Entries are never removed from the table, so an index checked
 * when a load is requested is still valid when it runs.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/world.h"

namespace engine {

int SceneManager::registerScene(std::string name, SceneBuild build, ScenePrepare prepare) {
    if (int existing = indexOf(name); existing >= 0) {
        Log::warning("Scene {} registered twice; the later builder replaces the first", name);
        // Replacing the entry in place keeps its build index, so pending and queued loads of that
        // index use the new builder.
        scenes_[static_cast<size_t>(existing)] = {std::move(name), std::move(build), std::move(prepare)};
        return existing;
    }
    scenes_.push_back({std::move(name), std::move(build), std::move(prepare)});
    return static_cast<int>(scenes_.size()) - 1;
}

int SceneManager::indexOf(std::string_view name) const {
    for (size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::string SceneManager::nameOf(int buildIndex) const {
    return buildIndex >= 0 && buildIndex < sceneCount() ? scenes_[static_cast<size_t>(buildIndex)].name : std::string();
}

void SceneManager::loadScene(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) {
        Log::error("Scene \"{}\" is not registered; staying in the current scene", name);
        return;
    }
    // There is one slot, so the last valid request in a frame wins; a failed one leaves an earlier
    // request standing.
    pendingIndex_ = i;
}

void SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        Log::error("No scene has build index {}; staying in the current scene", buildIndex);
        return;
    }
    pendingIndex_ = buildIndex;
}

void SceneManager::reloadActiveScene() {
    if (activeIndex_ < 0) {
        Log::error("No active scene to reload");
        return;
    }
    pendingIndex_ = activeIndex_;
}

bool SceneManager::loadSceneNow(std::string_view name) {
    int i = indexOf(name);
    if (i < 0) {
        Log::error("Scene \"{}\" is not registered", name);
        return false;
    }
    activate(i);
    return true;
}

bool SceneManager::loadSceneNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        Log::error("No scene has build index {}", buildIndex);
        return false;
    }
    activate(buildIndex);
    return true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(std::string_view name) {
    // An unknown name becomes -1, which the index overload rejects by returning null, so callers
    // must check the result.
    return loadSceneAsync(indexOf(name));
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<SceneLoadOperation>();
    if (buildIndex < 0 || buildIndex >= sceneCount()) {
        Log::error("Background load of an unknown scene (index {}) ignored", buildIndex);
        return nullptr;
    }
    op->name_ = scenes_[static_cast<size_t>(buildIndex)].name;
    op->index_ = buildIndex;
    asyncLoads_.push_back(op);
    return op;
}

SceneInfo SceneManager::activeScene() const {
    if (activeIndex_ < 0) return {};
    return {scenes_[static_cast<size_t>(activeIndex_)].name, activeIndex_};
}

void SceneManager::endOfFrame() {
    if (pendingIndex_ >= 0) {
        int i = pendingIndex_;
        // Cleared before activating, so a load requested while the new scene is being built is
        // kept for the next end of frame.
        pendingIndex_ = -1;
        activate(i);
        // A direct load takes this frame's turn; queued background loads are not cancelled and
        // continue on later frames.
        return;
    }
    if (asyncLoads_.empty()) return;
    // One background load at a time, in the order they were asked for.
    auto op = asyncLoads_.front();
    if (!op->started_) {
        // The frame that asked for the load reports 0 before any work is done.
        op->started_ = true;
        return;
    }
    if (!op->prepared_) {
        auto& entry = scenes_[static_cast<size_t>(op->index_)];
        float done = entry.prepare ? std::clamp(entry.prepare(world_), 0.0f, 1.0f) : 1.0f;
        // Preparation fills the first 0.9: a prepare result of 0.5 reports 0.45. With no prepare
        // function, the load starts on one call, reaches 0.9 on the next and activates on the
        // third at the earliest.
        op->progress_ = 0.9f * done;
        if (done >= 1.0f) op->prepared_ = true;
        return;
    }
    // A load held back here stays at the front and so blocks every load queued behind it.
    if (!op->allowSceneActivation) return;
    // Dequeued before the build runs; the local pointer keeps the operation alive until it is
    // marked done.
    asyncLoads_.erase(asyncLoads_.begin());
    activate(op->index_);
    op->progress_ = 1.0f;
    op->done_ = true;
}

void SceneManager::activate(int index) {
    // What the old scene changed is on disk before it goes, and what the new one set up while
    // building is on disk before its first frame.
    world_.settings().flush();
    world_.unloadSceneObjects(true);
    for (auto* s : world_.serviceOrder_) s->sceneUnloaded(world_);
    // Advances on every activation, so even a reload of the same scene gets a new id.
    world_.currentSceneId_++;
    // Set before building, so activeScene() already names the new scene inside its builder.
    activeIndex_ = index;
    Log::info("Loading scene {}", scenes_[static_cast<size_t>(index)].name);
    auto& build = scenes_[static_cast<size_t>(index)].build;
    if (build) build(world_);
    world_.flushCreated();
    for (auto* s : world_.serviceOrder_) s->sceneLoaded(world_);
    world_.settings().flush();
}

}  // namespace engine
