#pragma once

#include <memory>

namespace engine {

/// Shared flag that outlives an engine object, so that handles can tell
/// whether the object is still alive after it was destroyed.
struct Liveness {
    bool alive = true;
};

/// Base of everything a Ref can point at: scene objects and components.
class Living {
public:
    Living() : life_(std::make_shared<Liveness>()) {}
    Living(const Living&) = delete;
    Living& operator=(const Living&) = delete;
    virtual ~Living() { life_->alive = false; }

    [[nodiscard]] bool alive() const noexcept { return life_->alive; }
    [[nodiscard]] const std::shared_ptr<Liveness>& liveness() const noexcept { return life_; }

protected:
    void markDead() noexcept { life_->alive = false; }

private:
    std::shared_ptr<Liveness> life_;
};

/// A handle to an engine object that reads as empty once the object is
/// destroyed ("refers to no live object"). Fields and singletons hold these;
/// no raw pointer to an engine object should outlive a frame.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }

    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }

    void reset(T* target = nullptr) {
        if (target != nullptr && target->alive()) {
            ptr_ = target;
            life_ = target->liveness();
        } else {
            ptr_ = nullptr;
            life_.reset();
        }
    }

    /// The object, or nullptr when empty or destroyed.
    [[nodiscard]] T* get() const noexcept { return (life_ && life_->alive) ? ptr_ : nullptr; }
    [[nodiscard]] explicit operator bool() const noexcept { return get() != nullptr; }
    T* operator->() const noexcept { return get(); }
    T& operator*() const noexcept { return *get(); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Liveness> life_;
};

}  // namespace engine
