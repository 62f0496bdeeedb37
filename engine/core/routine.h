#pragma once
// Resumable routines as C++20 coroutines. A component starts one with startRoutine(); it runs
// at once up to its first wait, then resumes on the world's schedule:
//   co_await WaitSeconds{1.5f};  // game time: stands still while the time scale is 0
//   co_await NextFrame{};        // after the next frame's per-frame updates
//   co_await EndOfFrame{};       // after this frame's rendering, before destruction
//   co_await WaitUntil{[&] { return done; }};  // checked once per frame
//   co_await WaitRealSeconds{1}; // unscaled real time
// A routine ends when it returns, when stopped through its handle, or when its component's
// object is destroyed or deactivated.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, EndOfFrame, Until };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
template <WaitKind K>
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitSeconds {
    float seconds;
    auto operator co_await() const { return detail::WaitAwaiter<WaitKind::Seconds>{{WaitKind::Seconds, seconds, {}}}; }
};
struct WaitRealSeconds {
    float seconds;
    auto operator co_await() const {
        return detail::WaitAwaiter<WaitKind::RealSeconds>{{WaitKind::RealSeconds, seconds, {}}};
    }
};
struct NextFrame {
    auto operator co_await() const { return detail::WaitAwaiter<WaitKind::NextFrame>{{WaitKind::NextFrame, 0, {}}}; }
};
struct EndOfFrame {
    auto operator co_await() const { return detail::WaitAwaiter<WaitKind::EndOfFrame>{{WaitKind::EndOfFrame, 0, {}}}; }
};
struct WaitUntil {
    std::function<bool()> condition;
    auto operator co_await() const { return detail::WaitAwaiter<WaitKind::Until>{{WaitKind::Until, 0, condition}}; }
};

// Identifies a started routine; a handle of a finished routine is simply ignored.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
