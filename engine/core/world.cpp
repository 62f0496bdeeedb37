/*
 * Drives a game frame by frame and owns the objects, routines, timers and services that take part
 * in it. step() sets the clock, finishes new components, runs catch-up physics steps, then
 * updates, routines, timers, late updates and rendering, and frees queued objects near the end. A
 * component passes from the pending list through activeStateChanged() to the start queue, and its
 * hooks run only once it has started. Game code can create, stop or destroy things from inside
 * these callbacks, so loops here work on moved-out batches, weak refs, fixed counts or indices,
 * and removal is mostly a mark that a later sweep acts on.
 */
#include "engine/core/world.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/settings_store.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace engine {

namespace {
// Shared by the worlds of the process. The constructor and step() save the earlier value before
// replacing it, so worlds can nest.
World* g_current = nullptr;
}

// Rethrows the exception in flight to learn its type, then swallows it. The coroutine goes on to
// its final suspend point, so resumeRoutine() finds it done and the error ends this routine alone,
// not the frame.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::error("A routine stopped on an error: {}", e.what());
    } catch (...) {
        Log::error("A routine stopped on an unknown error");
    }
}

// Bookkeeping for one coroutine. The handle is a raw one: dropping this state does not free the
// coroutine frame, so whoever erases it must call handle.destroy() first.
struct World::RoutineState {
    uint64_t id = 0;
    Component* owner = nullptr;
    // Tells whether the owner still exists without touching the owner pointer, which may dangle by
    // then.
    LifetimeToken ownerLife;
    Routine::Handle handle;
    // On the scaled or the real clock, depending on the wait that set it; other waits leave it
    // unused.
    double resumeAt = 0;
    // Frame of the latest suspension; keeps a next-frame wait from ending in the frame it began.
    int64_t frameQueued = 0;
    bool running = false;
    // Set by completion or by a stop request; the sweep in resumeRoutines() frees the routine.
    bool finished = false;
};

// One scheduled call of a named operation. Cancelling only sets a flag, and fireTimers() erases
// the entry after its loop.
struct World::TimerState {
    Component* owner = nullptr;
    LifetimeToken ownerLife;
    std::string operation;
    // In scaled game time, so a time scale of 0 holds the timer.
    double nextAt = 0;
    // Zero or less means a single call.
    float period = -1;
    bool cancelled = false;
};

// Holds either an object or a component, with the other ref empty. An entry whose target was freed
// in the meantime resolves to null and has no effect.
struct World::DelayedDestroy {
    Ref<SceneObject> object;
    Ref<Component> component;
    double at = 0;
};

World::World(WorldOptions options)
    : options_(std::move(options)),
      settings_(options_.dataDir.empty() ? std::make_unique<SettingsStore>()
                                         : std::make_unique<SettingsStore>(options_.dataDir / "settings.db")),
      assets_(std::make_unique<AssetRegistry>()),
      scenes_(*this) {
    // Kept so that the destructor can hand the current world back to the one that was active
    // before.
    previousCurrent_ = g_current;
    g_current = this;
    if (options_.seed) Random::seed(*options_.seed);
    if (!options_.assetsDir.empty()) assets_->indexDirectory(options_.assetsDir);
}

World::~World() {
    // Components may still talk to services while they go, so objects leave first.
    unloadSceneObjects(false);
    // Unloading the objects only marked their routines as finished, so the coroutine frames are
    // still allocated and have to be destroyed by hand before the states go.
    for (auto& r : routines_) {
        if (r->handle) r->handle.destroy();
    }
    routines_.clear();
    timers_.clear();
    // Comes after the objects have left, so settings changed in their onDisable() or onDestroy()
    // are included.
    settings_->flush();
    while (!services_.empty()) services_.pop_back();
    if (g_current == this) g_current = previousCurrent_;
}

World* World::current() { return g_current; }

// ---------------------------------------------------------------- objects

SceneObject& World::createObject(std::string objectName, SceneObject* parent) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(objectName)));
    SceneObject& ref = *o;
    // Ties the object to the scene being built. An id of 0 is what unloadSceneObjects() treats as
    // a survivor.
    ref.sceneId_ = currentSceneId_;
    // One index serves both objects_ and owned_, so the two vectors must grow and shrink together.
    ref.worldIndex_ = objects_.size();
    objects_.push_back(&ref);
    owned_.push_back(std::move(o));
    if (parent) ref.setParent(parent, false);
    return ref;
}

SceneObject& World::instantiate(const ObjectTemplate& recipe, Vec3 position, Quat rotation, SceneObject* parent) {
    // Entries below this mark belong to the caller. If the caller has 3 components pending and the
    // recipe adds 2, mark is 3, the batch is entries 3 and 4, and the first 3 stay pending.
    size_t mark = pendingCreate_.size();
    SceneObject& o = createObject(recipe.name.empty() ? std::string("Object") : recipe.name, parent);
    // Placed before the build as well, so the recipe can already read the final position and
    // rotation.
    o.setPositionAndRotation(position, rotation);
    if (recipe.build) {
        recipe.build(o);
    } else {
        Log::warning("Template {} has nothing to build", recipe.name);
    }
    // The recipe may have set a local pose of its own; the placement wins.
    o.setPositionAndRotation(position, rotation);
    // Only what this copy created is finished here; the caller's own half-built objects wait.
    while (pendingCreate_.size() > mark) {
        std::vector<Component*> batch(pendingCreate_.begin() + static_cast<std::ptrdiff_t>(mark), pendingCreate_.end());
        // Cut before any callback runs: components that awake() or onEnable() attach land above
        // the mark again and are picked up by the next turn of the loop.
        pendingCreate_.resize(mark);
        // Weak refs, because one component's awake() may destroy another one later in the batch.
        std::vector<Ref<Component>> refs(batch.begin(), batch.end());
        for (auto& r : refs) {
            if (Component* c = r.get()) {
                c->created_ = true;
                activeStateChanged(*c);
            }
        }
    }
    return o;
}

SceneObject& World::instantiate(const ObjectTemplate& recipe, SceneObject* parent) {
    return instantiate(recipe, Vec3{}, Quat::identity(), parent);
}

// Finishes pending components until none are left, since awake() and onEnable() may attach more.
void World::flushCreated() {
    while (!pendingCreate_.empty()) {
        std::vector<Ref<Component>> batch(pendingCreate_.begin(), pendingCreate_.end());
        pendingCreate_.clear();
        for (auto& r : batch) {
            // A component queued for destruction before it was finished never wakes, and
            // destroyComponentNow() then skips its onDestroy() too.
            if (Component* c = r.get(); c && !c->destroyQueued_) {
                c->created_ = true;
                activeStateChanged(*c);
            }
        }
    }
}

// Enters the component in the list of each hook whose bit is set in hooks_. The serial records
// attachment order and breaks ties between equal execution orders. Awake and enable wait for
// flushCreated() or the end of instantiate().
void World::componentAttached(Component& c) {
    c.serial_ = nextSerial_++;
    ++componentEpoch_;
    for (int h = 0; h < int(Hook::Count); ++h) {
        if (c.hooks_ & (1u << h)) {
            c.hookIndex_[h] = static_cast<uint32_t>(hookLists_[h].size());
            hookLists_[h].push_back(&c);
            hookListsDirty_[h] = true;
        }
    }
    pendingCreate_.push_back(&c);
}

// Brings a component's callbacks in line with its present state. It can be called repeatedly:
// onEnable() and onDisable() run only when the wanted state differs from runnable_, so they stay
// paired.
void World::activeStateChanged(Component& c) {
    if (!c.created_ || !c.lifetime_->alive) return;
    SceneObject& o = *c.object_;
    // awake belongs to the object becoming live, whether or not the component is enabled.
    if (!c.awoken_ && o.activeInHierarchy_ && !c.destroyQueued_) {
        // Set before the call, so that a state change made inside awake() cannot run awake() a
        // second time.
        c.awoken_ = true;
        c.awake();
        if (!c.lifetime_->alive) return;
    }
    bool want = c.enabled_ && o.activeInHierarchy_ && !c.destroyQueued_ && c.awoken_;
    if (want == c.runnable_) return;
    c.runnable_ = want;
    // A component that started earlier ticks again at once when re-enabled; a new one has to pass
    // through runStarts() first.
    c.ticking_ = want && c.started_;
    if (want) {
        c.onEnable();
        // runnable_ is read again because onEnable() may have disabled the component.
        if (!c.started_ && !c.startQueued_ && c.runnable_) {
            c.startQueued_ = true;
            startQueue_.push_back(&c);
        }
    } else {
        c.onDisable();
        // Disabling just the component leaves its routines running; only an inactive object stops
        // them.
        if (!o.activeInHierarchy_) stopRoutinesOf(c);
    }
}

// The world stores no list of roots. unloadSceneObjects() finds them through parent_, so a new
// parent needs no update here.
void World::objectReparented(SceneObject&) {}

void World::destroy(SceneObject& object, float delay) {
    if (object.isDestroyed()) return;
    if (delay > 0) {
        // The object is not marked yet and behaves as usual until the time comes. Inside a physics
        // step the delay counts from the step's time.
        delayedDestroys_.push_back({object.ref(), {}, time_.time + delay});
        return;
    }
    object.destroyQueued_ = true;
    destroyObjects_.push_back(object.ref());
}

void World::destroy(Component& component, float delay) {
    if (component.isDestroyed()) return;
    if (delay > 0) {
        delayedDestroys_.push_back({{}, Ref<Component>(&component), time_.time + delay});
        return;
    }
    // Marks and queues only. ticking_ is untouched, so the component's hooks can still run until
    // destroyQueued() at the end of the frame.
    component.destroyQueued_ = true;
    destroyComponents_.emplace_back(&component);
}

// Checks the lifetime rather than the queue flag, so an object already queued is freed now. Its
// queued ref then resolves to null and is skipped.
void World::destroyImmediate(SceneObject& object) {
    if (!object.lifetime_->alive) return;
    destroyObjectNow(object);
}

// Moves the entries that are due into the ordinary destroy queues. With a delay of 2 s given at
// time 10, the first frame whose time reaches 12 queues the object, and the end of that same frame
// frees it.
void World::processDelayedDestroys() {
    if (delayedDestroys_.empty()) return;
    std::vector<DelayedDestroy> due;
    auto it = std::partition(delayedDestroys_.begin(), delayedDestroys_.end(),
                             [&](const DelayedDestroy& d) { return d.at > time_.time; });
    due.assign(std::make_move_iterator(it), std::make_move_iterator(delayedDestroys_.end()));
    delayedDestroys_.erase(it, delayedDestroys_.end());
    for (auto& d : due) {
        if (auto* o = d.object.get()) destroy(*o);
        if (auto* c = d.component.get()) destroy(*c);
    }
}

// Loops until both queues are empty, because onDisable() and onDestroy() may queue further
// destruction. The queues are moved out first so that those additions do not disturb the
// iteration.
void World::destroyQueued() {
    while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        std::vector<Ref<Component>> comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& r : comps) {
            if (Component* c = r.get()) {
                SceneObject& o = *c->object_;
                destroyComponentNow(*c);
                auto& list = o.components_;
                // This erase frees the component; destroyComponentNow() only detaches it from the
                // world.
                list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; }),
                           list.end());
            }
        }
        std::vector<Ref<SceneObject>> objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (auto& r : objs) {
            if (SceneObject* o = r.get()) destroyObjectNow(*o);
        }
    }
}

// Runs the closing callbacks and removes the world's raw pointers to the component. The memory
// stays valid until the caller erases it from its object.
void World::destroyComponentNow(Component& c) {
    if (!c.lifetime_->alive) return;
    ++componentEpoch_;
    c.destroyQueued_ = true;
    c.ticking_ = false;
    if (c.runnable_) {
        // Cleared before the callback, so that a state change inside onDisable() finds nothing to
        // do and cannot call it twice.
        c.runnable_ = false;
        c.onDisable();
    }
    stopRoutinesOf(c);
    // An empty operation name matches all timers of this owner.
    cancelTimers(c, {});
    if (c.awoken_) c.onDestroy();
    // Only after onDestroy(), so refs to the component still work during its callbacks.
    c.lifetime_->alive = false;
    removeFromHooks(c);
    // Both queues hold raw pointers, which would dangle once the component is freed.
    startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), &c), startQueue_.end());
    pendingCreate_.erase(std::remove(pendingCreate_.begin(), pendingCreate_.end(), &c), pendingCreate_.end());
}

void World::destroyObjectNow(SceneObject& o) {
    if (!o.lifetime_->alive) return;
    o.destroyQueued_ = true;
    // Children first, so a parent's components can still see their own object while they go.
    std::vector<SceneObject*> kids = o.children_;
    // Iterates over a copy, because each child erases itself from children_ as it goes.
    for (auto* k : kids) destroyObjectNow(*k);
    // Goes by index and reads the size each time, since a callback may add components and move the
    // vector's storage.
    for (size_t i = 0; i < o.components_.size(); ++i) destroyComponentNow(*o.components_[i]);
    if (o.parent_) {
        auto& siblings = o.parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &o), siblings.end());
        o.parent_ = nullptr;
    }
    o.lifetime_->alive = false;
    // Read only now: freeing the children or running callbacks may have moved this object to
    // another index.
    size_t idx = o.worldIndex_;
    size_t last = objects_.size() - 1;
    if (idx != last) {
        // Fills the gap with the last object instead of shifting the rest. Freeing index 1 of 5
        // moves the object at 4 to 1 and updates its worldIndex_. Creation order in objects_ is
        // therefore not preserved.
        objects_[idx] = objects_[last];
        objects_[idx]->worldIndex_ = idx;
        std::swap(owned_[idx], owned_[last]);
    }
    objects_.pop_back();
    owned_.pop_back();  // frees the object and its components
}

// Blanks the entry rather than erasing it, because runHook() may be walking the list and an erase
// would shift components past its index. The next sortHookLists() removes the blanks.
void World::removeFromHooks(Component& c) {
    for (int h = 0; h < int(Hook::Count); ++h) {
        if (!(c.hooks_ & (1u << h))) continue;
        auto& list = hookLists_[h];
        uint32_t i = c.hookIndex_[h];
        // The stored index is verified before use; if it does not match, a search finds the entry.
        if (i < list.size() && list[i] == &c) {
            list[i] = nullptr;
            ++hookNulls_[h];
        } else {
            auto it = std::find(list.begin(), list.end(), &c);
            if (it != list.end()) {
                *it = nullptr;
                ++hookNulls_[h];
            }
        }
    }
}

void World::unloadSceneObjects(bool keepSurvivors) {
    // Collected as refs before anything is freed, because that changes objects_ and one root's
    // callbacks may free another. Only roots are tested for survival; children go with their
    // parent whatever their own scene id.
    std::vector<Ref<SceneObject>> roots;
    for (auto* o : objects_) {
        if (!o->parent_ && !(keepSurvivors && o->sceneId_ == 0)) roots.push_back(o->ref());
    }
    for (auto& r : roots) {
        if (auto* o = r.get()) destroyObjectNow(*o);
    }
    // What the unload freed drops out of the queues; survivors queued for destruction stay queued.
    destroyObjects_.erase(
        std::remove_if(destroyObjects_.begin(), destroyObjects_.end(), [](const Ref<SceneObject>& o) { return !o; }),
        destroyObjects_.end());
    destroyComponents_.erase(
        std::remove_if(destroyComponents_.begin(), destroyComponents_.end(), [](const Ref<Component>& c) { return !c; }),
        destroyComponents_.end());
    delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                          [](const DelayedDestroy& d) { return !d.object && !d.component; }),
                           delayedDestroys_.end());
}

// Scans in objects_ order, which removals reshuffle, so with duplicate names the one returned can
// change over time.
SceneObject* World::find(std::string_view objectName) const {
    for (auto* o : objects_) {
        if (o->activeInHierarchy_ && !o->isDestroyed() && o->name == objectName) return o;
    }
    return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
    for (auto* o : objects_) {
        if (o->activeInHierarchy_ && !o->isDestroyed() && o->tag_ == tag) return o;
    }
    return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (auto* o : objects_) {
        if (o->activeInHierarchy_ && !o->isDestroyed() && o->tag_ == tag) out.push_back(o);
    }
    return out;
}

// ---------------------------------------------------------------- frame

void World::sortHookLists() {
    for (int h = 0; h < int(Hook::Count); ++h) {
        auto& list = hookLists_[h];
        // A list with neither new entries nor blanks is already in order.
        if (!hookListsDirty_[h] && hookNulls_[h] == 0) continue;
        // Blanks go first, as the comparison below dereferences its arguments. Removal keeps the
        // order, so a list that only lost components needs no sort.
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        if (hookListsDirty_[h]) {
            // Lower execution order first, then earlier attachment: order -10 with serial 7
            // precedes order 0 with serial 2, which precedes order 0 with serial 5.
            std::stable_sort(list.begin(), list.end(), [](Component* a, Component* b) {
                return a->executionOrder_ != b->executionOrder_ ? a->executionOrder_ < b->executionOrder_
                                                                : a->serial_ < b->serial_;
            });
        }
        // removeFromHooks() relies on these positions to find an entry without a search.
        for (size_t i = 0; i < list.size(); ++i) list[i]->hookIndex_[h] = static_cast<uint32_t>(i);
        hookListsDirty_[h] = false;
        hookNulls_[h] = 0;
    }
}

// Starts what is queued in execution order, then finishes anything those starts created, and
// repeats until no start is left.
void World::runStarts() {
    while (!startQueue_.empty()) {
        std::vector<Component*> batch = std::move(startQueue_);
        startQueue_.clear();
        std::stable_sort(batch.begin(), batch.end(), [](Component* a, Component* b) {
            return a->executionOrder_ != b->executionOrder_ ? a->executionOrder_ < b->executionOrder_
                                                            : a->serial_ < b->serial_;
        });
        std::vector<Ref<Component>> refs(batch.begin(), batch.end());
        for (auto& r : refs) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared even when the start is skipped, so a component disabled in the meantime is
            // queued again when it is next enabled.
            c->startQueued_ = false;
            if (c->runnable_ && !c->started_) {
                c->started_ = true;
                c->ticking_ = c->runnable_;
                c->start();
            }
        }
        flushCreated();
    }
}

// Sorts once before the walk, never during it. Indexing copes with the list growing, and the null
// check skips components destroyed earlier in the same pass.
void World::runHook(Hook hook) {
    sortHookLists();
    auto& list = hookLists_[int(hook)];
    // New components append to the list; they are not started yet, so they are skipped.
    switch (hook) {
        case Hook::FixedUpdate:
            for (size_t i = 0; i < list.size(); ++i) {
                Component* c = list[i];
                if (c && c->ticking_) c->fixedUpdate();
            }
            break;
        case Hook::Update:
            for (size_t i = 0; i < list.size(); ++i) {
                Component* c = list[i];
                if (c && c->ticking_) c->update();
            }
            break;
        case Hook::LateUpdate:
            for (size_t i = 0; i < list.size(); ++i) {
                Component* c = list[i];
                if (c && c->ticking_) c->lateUpdate();
            }
            break;
        case Hook::EndOfFrame:
            for (size_t i = 0; i < list.size(); ++i) {
                Component* c = list[i];
                if (c && c->ticking_) c->endOfFrame();
            }
            break;
        case Hook::Count:
            break;
    }
}

template <class Call>
void World::callServices(Call call) {
    if (!frameTiming_) {
        for (auto* s : serviceOrder_) call(*s);
        return;
    }
    // Times add up because services can share a phase and one service is called at several points
    // of a frame, including once per physics step.
    for (auto* s : serviceOrder_) {
        auto t0 = std::chrono::steady_clock::now();
        call(*s);
        frameStats_.ms(s->phase()) +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
}

void World::step(float realDeltaSeconds) {
    const auto frameStart = std::chrono::steady_clock::now();
    frameStats_ = {};
    World* outer = g_current;
    g_current = this;
    inFrame_ = true;
    if (!(realDeltaSeconds >= 0)) realDeltaSeconds = 0;  // also catches NaN

    time_.frameCount++;
    time_.unscaledDeltaTime = realDeltaSeconds;
    time_.unscaledTime += realDeltaSeconds;
    float scale = std::max(0.0f, time_.timeScale);
    // The cap applies before the scale: a 1 s hitch at timeScale 2 gives 0.3333 * 2 = 0.6666 s of
    // game time, while unscaledTime advances by the full second.
    float d = std::min(realDeltaSeconds, time_.maximumDeltaTime) * scale;
    time_.deltaTime = d;
    time_.frameDeltaTime = d;
    double frameTime = time_.time + d;
    time_.time = frameTime;

    overlays_.clear();
    callServices([this](Service& s) { s.beginFrame(*this); });
    flushCreated();
    processDelayedDestroys();
    runStarts();

    // Physics steps catch up with game time; a time scale of 0 runs none.
    fixedAccumulator_ += d;
    float fdt = time_.fixedDeltaTime > 0 ? time_.fixedDeltaTime : 0.02f;
    int steps = 0;
    // The small tolerance keeps rounding from delaying a step that is due. With 0.02 s steps, a
    // frame of 0.05 s runs two and carries 0.01 s over to the next frame.
    while (fixedAccumulator_ + 1e-7 >= fdt && steps < time_.maxStepsPerFrame) {
        time_.inFixedStep = true;
        time_.deltaTime = fdt;
        time_.fixedTime += fdt;
        // The step sees its own time, which may lag behind the frame's. Delays and timers set
        // inside a step count from it.
        time_.time = time_.fixedTime;
        runHook(Hook::FixedUpdate);
        // New components are awake before the services step, and those the services create are
        // finished and started before the next step.
        flushCreated();
        callServices([this, fdt](Service& s) { s.fixedStep(*this, fdt); });
        flushCreated();
        runStarts();
        fixedAccumulator_ -= fdt;
        ++steps;
    }
    // Drops a backlog the cap could not clear, so one long frame does not force maximum steps on
    // those after it. At 0.3333 s and 0.02 s steps, 8 steps cover 0.16 s and the remaining 0.1733
    // s is discarded.
    if (steps == time_.maxStepsPerFrame && fixedAccumulator_ > fdt) fixedAccumulator_ = 0;
    time_.inFixedStep = false;
    time_.deltaTime = d;
    time_.time = frameTime;

    runStarts();
    runHook(Hook::Update);
    flushCreated();
    resumeRoutines(false);
    fireTimers();
    flushCreated();
    callServices([this](Service& s) { s.afterUpdate(*this); });
    runHook(Hook::LateUpdate);
    flushCreated();
    callServices([this](Service& s) { s.render(*this); });

    resumeRoutines(true);
    runHook(Hook::EndOfFrame);
    callServices([this](Service& s) { s.endFrame(*this); });
    flushCreated();
    // Runs after the last service call of the frame and before the settings are saved, so changes
    // made in onDestroy() join this frame's commit.
    destroyQueued();
    scenes_.endOfFrame();
    saveChangedSettings();
    inFrame_ = false;
    g_current = outer ? outer : this;
    if (frameTiming_) {
        FrameStats& f = frameStats_;
        f.frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
        double services = 0;
        for (double ms : f.phaseMs) services += ms;
        // Whatever the services did not use counts as update time: in a 10 ms frame with 6 ms in
        // services, 4 ms.
        f.ms(FramePhase::Update) = std::max(0.0, f.frameMs - services);
    }
    lastFrameStats_ = frameStats_;
}

void World::saveChangedSettings() {
    // Whatever the player earned or changed this frame reaches the disk before the next frame: a
    // phone may kill the game in the background without warning. One commit holds the whole frame.
    if (settings_->dirtyCount() == 0) return;
    if (time_.frameCount < settingsRetryFrame_) return;
    settings_->flush();
    if (settings_->dirtyCount() == 0) {
        settingsRetryDelay_ = 0;
        return;
    }
    // The disk refused (full, gone): try again later rather than stall every frame on it.
    settingsRetryDelay_ = std::clamp<int64_t>(settingsRetryDelay_ * 2, 30, 1800);
    settingsRetryFrame_ = time_.frameCount + settingsRetryDelay_;
}

void World::run(int frames, float realDeltaSeconds) {
    for (int i = 0; i < frames && !quitRequested_; ++i) step(realDeltaSeconds);
}

// ---------------------------------------------------------------- routines

RoutineHandle World::startRoutine(Component& owner, Routine routine) {
    // Ownership of the coroutine passes to this function, so the refusal below has to destroy it.
    auto h = routine.release();
    if (!h) return {};
    if (owner.isDestroyed() || !owner.object().activeInHierarchy()) {
        Log::warning("A routine cannot start on {}: the object is inactive or destroyed", owner.object().name);
        h.destroy();
        return {};
    }
    auto state = std::make_unique<RoutineState>();
    state->id = nextRoutineId_++;
    state->owner = &owner;
    state->ownerLife = owner.lifetime();
    state->handle = h;
    RoutineState& ref = *state;
    routines_.push_back(std::move(state));
    // Taken before the first resume. The routine runs at once, inside this call, up to its first
    // wait, and may even finish there. Ids count upward, so a handle to a finished routine matches
    // no later one.
    RoutineHandle handle{ref.id};
    resumeRoutine(ref);
    return handle;
}

void World::resumeRoutine(RoutineState& r) {
    r.running = true;
    r.handle.resume();
    r.running = false;
    if (r.handle.done()) {
        r.finished = true;
        return;
    }
    // The wait the routine left in its promise when it suspended. A wait of 1.5 s begun at time 4
    // is due from 5.5.
    auto& w = r.handle.promise().wait;
    switch (w.kind) {
        case WaitKind::Seconds:
            r.resumeAt = time_.time + w.seconds;
            break;
        case WaitKind::RealSeconds:
            r.resumeAt = time_.unscaledTime + w.seconds;
            break;
        default:
            break;
    }
    r.frameQueued = time_.frameCount;
}

void World::resumeRoutines(bool endOfFrame) {
    // Routines started during this pass are appended past n. They have already run to their first
    // wait and are looked at in the next pass.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        // The state lives on the heap, so this pointer survives growth of routines_ while the
        // routine runs.
        RoutineState* r = routines_[i].get();
        if (r->finished || !r->ownerLife->alive) {
            r->finished = true;
            continue;
        }
        const auto& w = r->handle.promise().wait;
        bool due = false;
        if (endOfFrame) {
            due = w.kind == WaitKind::EndOfFrame;
        } else {
            switch (w.kind) {
                case WaitKind::NextFrame:
                    // A routine that begins this wait in update() in frame 10 is passed over later
                    // in frame 10 and resumes in frame 11. A wait of 0 seconds, by contrast, can
                    // end in the same frame.
                    due = r->frameQueued < time_.frameCount;
                    break;
                case WaitKind::Seconds:
                    due = time_.time >= r->resumeAt;
                    break;
                case WaitKind::RealSeconds:
                    due = time_.unscaledTime >= r->resumeAt;
                    break;
                case WaitKind::Until:
                    due = !w.until || w.until();
                    break;
                case WaitKind::None:
                    due = true;
                    break;
                case WaitKind::EndOfFrame:
                    break;
            }
        }
        if (due) resumeRoutine(*r);
    }
    // Drop what has finished or was stopped (none of them is running now). Most frames nothing
    // has, and the partition would still take a scratch buffer.
    auto running = [](const auto& r) { return !r->finished && r->ownerLife->alive; };
    if (std::all_of(routines_.begin(), routines_.end(), running)) return;
    auto keep = std::stable_partition(routines_.begin(), routines_.end(), running);
    // Destroying a suspended coroutine also runs the destructors of its locals.
    for (auto it = keep; it != routines_.end(); ++it) (*it)->handle.destroy();
    routines_.erase(keep, routines_.end());
}

// Only marks the routine, since it may be stopping itself and a running coroutine must not be
// destroyed. Its code continues to the next wait and is not resumed after that.
void World::stopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& r : routines_) {
        if (r->id == handle.id) r->finished = true;
    }
}

void World::stopRoutinesOf(const Component& owner) {
    for (auto& r : routines_) {
        if (r->owner == &owner) r->finished = true;
    }
}

// Leaves out stopped routines that still await the sweep.
size_t World::routineCount() const {
    size_t n = 0;
    for (auto& r : routines_) n += r->finished ? 0 : 1;
    return n;
}

// ---------------------------------------------------------------- timers

void World::addTimer(Component& owner, std::string_view operation, float delay, float period) {
    if (!owner.operations() || !owner.operations()->find(operation)) {
        Log::error("{} has no operation named {} to call on a timer", owner.object().name, operation);
        return;
    }
    auto t = std::make_unique<TimerState>();
    t->owner = &owner;
    t->ownerLife = owner.lifetime();
    t->operation = std::string(operation);
    // A negative delay counts as 0, and such a timer added in update() fires later in the same
    // frame.
    t->nextAt = time_.time + std::max(0.0f, delay);
    t->period = period;
    timers_.push_back(std::move(t));
}

// Marks without erasing, because an operation called by fireTimers() may cancel timers while the
// list is being walked.
void World::cancelTimers(const Component& owner, std::string_view operation) {
    for (auto& t : timers_) {
        if (t->owner == &owner && (operation.empty() || t->operation == operation)) t->cancelled = true;
    }
}

bool World::hasTimer(const Component& owner, std::string_view operation) const {
    for (const auto& t : timers_) {
        if (!t->cancelled && t->ownerLife->alive && t->owner == &owner &&
            (operation.empty() || t->operation == operation))
            return true;
    }
    return false;
}

void World::fireTimers() {
    // Timers added by the operations called here wait for the next frame.
    size_t n = timers_.size();
    for (size_t i = 0; i < n; ++i) {
        TimerState* t = timers_[i].get();
        // Several calls in one frame are possible when the frame is longer than the period;
        // the cap keeps a pathological period from stalling the frame.
        for (int calls = 0; calls < 64 && !t->cancelled && t->ownerLife->alive && time_.time >= t->nextAt; ++calls) {
            Component* c = t->owner;
            if (t->period > 0) {
                // Advances from the planned time, not from now, so calls do not drift. With period
                // 0.125, nextAt 1.0 and time 1.3, the calls for 1.0, 1.125 and 1.25 are made and
                // nextAt becomes 1.375.
                t->nextAt += t->period;
            } else {
                // Set before the call, so hasTimer() no longer counts this timer inside its own
                // operation, which may schedule a new one.
                t->cancelled = true;
            }
            // A timer on an inactive object keeps its schedule but makes no call.
            if (c->object().activeInHierarchy() && !c->isDestroyed()) c->callOperation(t->operation);
        }
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const auto& t) { return t->cancelled || !t->ownerLife->alive; }),
                  timers_.end());
}

}  // namespace engine
