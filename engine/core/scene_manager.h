#pragma once
// Scenes are builder functions registered by name; the registration order is the build index.
// Loading by name or index happens at the end of the current frame (so the caller finishes its
// frame in the old scene); a background load prepares the scene over several frames and holds
// back activation until allowed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

using SceneBuild = std::function<void(World&)>;
// Called once per frame during a background load; returns how much of the preparation is done
// (0..1). A scene without one is prepared in a single frame.
using ScenePrepare = std::function<float(World&)>;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    bool valid() const { return buildIndex >= 0; }
};

class SceneLoadOperation {
public:
    // 0..0.9 while preparing and while activation is held back; 1 once the scene is active.
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    std::string name_;
    int index_ = -1;
    float progress_ = 0;
    bool done_ = false;
    bool prepared_ = false;
    bool started_ = false;
};

class SceneManager {
public:
    explicit SceneManager(World& world) : world_(world) {}

    int registerScene(std::string name, SceneBuild build, ScenePrepare prepare = {});
    bool hasScene(std::string_view name) const { return indexOf(name) >= 0; }
    int indexOf(std::string_view name) const;
    int sceneCount() const { return static_cast<int>(scenes_.size()); }
    std::string nameOf(int buildIndex) const;

    // Deferred to the end of the frame. Unknown names log an error and change nothing.
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    void reloadActiveScene();
    // At once: for start-up and tests, never from inside a component.
    bool loadSceneNow(std::string_view name);
    bool loadSceneNow(int buildIndex);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(std::string_view name);
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);

    SceneInfo activeScene() const;
    bool loadPending() const { return pendingIndex_ >= 0 || !asyncLoads_.empty(); }

    // Called by the world at the end of each frame.
    void endOfFrame();

private:
    struct Entry {
        std::string name;
        SceneBuild build;
        ScenePrepare prepare;
    };
    void activate(int index);

    World& world_;
    std::vector<Entry> scenes_;
    int activeIndex_ = -1;
    int pendingIndex_ = -1;
    std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads_;
};

}  // namespace engine
