#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/CoroutineCompat.h"

namespace engine {

class Component;
class Scheduler;

/// Book-keeping of one running sequence or delayed call, shared between its
/// owner and the scheduler's wait lists. Once the work is over (finished,
/// stopped, owner gone) `handle` is empty and queued entries are skipped.
struct TaskState {
    coro::coroutine_handle<> handle;  ///< the coroutine frame; empty when over
    Component* owner = nullptr;       ///< valid while `handle` is set
    Scheduler* scheduler = nullptr;
    bool running = false;     ///< inside resume(): destroying the frame must wait
    bool stopRequested = false;
    bool delayedCall = false;  ///< an invoke(), which stopAllSequences() keeps
    std::uint32_t holders = 0;  ///< TaskRefs alive; see TaskRef
};

/// A counted handle to a TaskState. Sequences live on their world's thread
/// only, so the count is a plain integer: queuing a wait costs an increment,
/// not the atomic operations of a shared pointer.
class TaskRef {
public:
    TaskRef() = default;
    static TaskRef make() { return TaskRef(new TaskState); }
    TaskRef(const TaskRef& other) noexcept : state_(other.state_) {
        if (state_ != nullptr) ++state_->holders;
    }
    TaskRef(TaskRef&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }
    TaskRef& operator=(TaskRef other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~TaskRef() {
        if (state_ != nullptr && --state_->holders == 0) delete state_;
    }
    TaskState* operator->() const noexcept { return state_; }
    TaskState& operator*() const noexcept { return *state_; }
    [[nodiscard]] TaskState* get() const noexcept { return state_; }

private:
    explicit TaskRef(TaskState* state) noexcept : state_(state) { state_->holders = 1; }
    TaskState* state_ = nullptr;
};

/// A timed sequence: a C++20 coroutine owned by a component. Inside one,
/// `co_await waitSeconds(1.0f)`, `co_await waitEndOfFrame()`,
/// `co_await waitPhysicsTick()` or `co_await waitNextFrame()`.
class Sequence {
public:
    struct promise_type {
        TaskRef state = TaskRef::make();

        Sequence get_return_object() {
            return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Started by the owner, which then runs it at once up to its first wait.
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // Kept alive at the end so that the scheduler destroys it, never the frame itself.
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // Game logic does not throw; an escaped exception is a bug, stop hard.
        void unhandled_exception() noexcept { std::terminate(); }
    };

    Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    /// Runs a sequence that was kept rather than started, up to its next wait,
    /// without honouring the wait (editing tools step sequences this way).
    /// Returns false once it has ended.
    bool advance() {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        return !handle_.done();
    }
    [[nodiscard]] bool done() const noexcept { return !handle_ || handle_.done(); }

    /// Hands the frame over (to the scheduler); the Sequence is empty after.
    [[nodiscard]] coro::coroutine_handle<promise_type> release() noexcept {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    explicit Sequence(coro::coroutine_handle<promise_type> h) : handle_(h) {}
    coro::coroutine_handle<promise_type> handle_;
};

/// The kinds of waits a sequence can await.
enum class WaitKind { Seconds, NextFrame, EndOfFrame, PhysicsTick };

/// Awaitable returned by the wait functions below.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Sequence::promise_type> h) const;
    void await_resume() const noexcept {}
};

/// Waits this many seconds of game time (the time scale slows it).
[[nodiscard]] inline WaitAwaiter waitSeconds(double seconds) noexcept {
    return {WaitKind::Seconds, seconds};
}
/// Waits until the sequences of the next frame run.
[[nodiscard]] inline WaitAwaiter waitNextFrame() noexcept { return {WaitKind::NextFrame}; }
/// Waits until the end of this frame (after rendering).
[[nodiscard]] inline WaitAwaiter waitEndOfFrame() noexcept { return {WaitKind::EndOfFrame}; }
/// Waits until after the next physics tick.
[[nodiscard]] inline WaitAwaiter waitPhysicsTick() noexcept { return {WaitKind::PhysicsTick}; }

}  // namespace engine
