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
    void enqueue(const std::shared_ptr<TaskState>& task, WaitKind kind, double seconds);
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
        std::shared_ptr<TaskState> task;
    };
    static bool later(const Timed& a, const Timed& b) noexcept;
    static void resume(const std::shared_ptr<TaskState>& task);
    static void resumeAll(std::vector<std::shared_ptr<TaskState>>& list);

    double now_ = 0.0;
    std::uint64_t order_ = 0;
    bool inTimedPhase_ = false;
    std::vector<Timed> timed_;  // a min-heap on (wake, order)
    std::vector<Timed> timedDuringPhase_;
    std::vector<std::shared_ptr<TaskState>> nextFrame_;
    std::vector<std::shared_ptr<TaskState>> dueThisFrame_;
    std::vector<std::shared_ptr<TaskState>> endOfFrame_;
    std::vector<std::shared_ptr<TaskState>> physicsTick_;
};

}  // namespace engine
