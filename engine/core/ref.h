#pragma once
// Every reference between scene objects goes through Ref<T>: once the target is destroyed
// (at the end of the frame it was destroyed in) the reference reads as absent, so a stale
// registration can never be followed into freed memory.

#include <memory>

namespace engine {

struct Lifetime {
    bool alive = true;
};
using LifetimeToken = std::shared_ptr<Lifetime>;

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target, LifetimeToken token) : ptr_(target), token_(std::move(token)) {
        if (!ptr_) token_.reset();
    }
    // Any object or component: uses its own lifetime token.
    Ref(T* target) : ptr_(target) {
        if (ptr_) token_ = ptr_->lifetime();
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr_(other.rawPointer()), token_(other.token()) {}

    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        token_.reset();
    }

    // For conversions between Ref types; do not follow the pointer without checking get().
    T* rawPointer() const { return ptr_; }
    const LifetimeToken& token() const { return token_; }

private:
    T* ptr_ = nullptr;
    LifetimeToken token_;
};

template <class T, class U>
Ref<T> refCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()), r.token());
}

}  // namespace engine
