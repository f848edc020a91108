#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Sequence.h"

namespace engine {

/// Runs the world's sequences and delayed calls at their points of the frame.
/// Waits are in game time. A sequence that waits again while its phase is
/// being run is not resumed twice in that phase (a zero wait lasts a frame).
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Registers a sequence with its owner and runs it at once to its first wait.
    void start(Component& owner, Sequence sequence, bool delayedCall);
    /// Puts a suspended sequence on the list of its wait (called by the awaiter).
    void enqueue(const TaskRef& task, WaitKind kind, double seconds);
    /// Ends a sequence: its frame is destroyed now, or right after it suspends
    /// when it is the one running.
    static void stop(TaskState& task) noexcept;

    /// Current game time, set by the world at the start of every frame.
    [[nodiscard]] double now() const noexcept { return now_; }

    /// Marks a new frame: what waited for the next frame is due in this one.
    void beginFrame(double now);
    /// Sequences waiting for the next frame, then timed waits that are due.
    void resumeDue();
    void resumeEndOfFrame();
    void resumeAfterPhysicsTick();

    /// Number of sequences on all wait lists (stale entries included).
    [[nodiscard]] std::size_t queued() const noexcept;
    /// Drops the entries of sequences that were stopped while waiting (their
    /// lists are otherwise cleared only when the waits come round).
    void pruneStopped();
    /// Destroys every waiting sequence (the world is shutting down).
    void clear() noexcept;

private:
    struct Timed {
        double wake;
        std::uint64_t order;
        TaskRef task;
    };
    /// Sequences waiting for one point of the frame. Resuming swaps the list
    /// with a second one, so that both keep their capacity from frame to frame.
    struct WaitList {
        std::vector<TaskRef> waiting;
        std::vector<TaskRef> running;
        void resumeAll();
    };
    static bool later(const Timed& a, const Timed& b) noexcept;
    static void resume(const TaskRef& task);
    void resumeTimed();

    double now_ = 0.0;
    std::uint64_t order_ = 0;
    bool inTimedPhase_ = false;
    // Timed waits in (wake, order) order across two structures: a min-heap
    // for waits of some time, and a queue for zero-second waits. Game time
    // never runs backwards, so zero waits arrive in (wake, order) order and
    // need no heap operation; the due phase merges the two.
    std::vector<Timed> timed_;
    std::vector<Timed> timedDuringPhase_;
    std::vector<Timed> zeroWaits_;
    std::vector<Timed> zeroWaitsRunning_;
    WaitList nextFrame_;
    WaitList dueThisFrame_;
    WaitList endOfFrame_;
    WaitList physicsTick_;
};

}  // namespace engine
