#pragma once
// Listener lists of the widgets (a button's clicks, a slider's value changes).

#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using ListenerId = uint64_t;

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId addListener(Listener listener) { return add(std::move(listener), nullptr); }
    // Skipped (and dropped) once `owner` is destroyed, so a widget that outlives the
    // component that listened never calls into freed memory.
    ListenerId addListener(const Component& owner, Listener listener) {
        return add(std::move(listener), owner.lifetime());
    }
    bool removeListener(ListenerId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    void removeAllListeners() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    size_t listenerCount() const { return entries_.size(); }

    // Listeners added while invoking wait for the next invocation; removed ones are not called.
    void invoke(Args... args) {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (e->removed) continue;
            if (e->owner && !e->owner->alive) {
                removeListener(e->id);
                continue;
            }
            e->fn(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
        LifetimeToken owner;
        bool removed = false;
    };
    ListenerId add(Listener listener, LifetimeToken owner) {
        if (!listener) return 0;
        auto e = std::make_shared<Entry>();
        e->id = ++nextId_;
        e->fn = std::move(listener);
        e->owner = std::move(owner);
        entries_.push_back(std::move(e));
        return nextId_;
    }
    std::vector<std::shared_ptr<Entry>> entries_;
    ListenerId nextId_ = 0;
};

}  // namespace engine
