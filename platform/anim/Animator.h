#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationEvent.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class Object;
class TypeRegistry;

/// The animation controller of a model: named boolean flags that game code
/// sets, an animation clock, the clip to pose, and animation events.
///
/// The clock advances by frame time x speed in the late frame, after the
/// frame ticks, so a flag set during a frame counts from that frame. While
/// the component is disabled (or its object inactive) the clock stops: the
/// pose freezes and pending events wait; flags can still be set.
///
/// The current clip is the flag that most recently turned on and is still
/// on, or "idle" when none is on; its clip time restarts at 0 whenever the
/// current clip changes.
///
/// Events: when an event's flag turns on, its operation is sent to the event
/// target `time` seconds of animation time later (so it stretches with the
/// speed and freezes while off), on the first animator tick at or after that
/// time. A flag that turns off first cancels it; each turn-on fires at most
/// once. The target is `eventTarget`, or when empty the animator's parent
/// object (the runner whose behaviours own the operations), or the
/// animator's own object for a root.
class Animator final : public Component {
public:
    /// The clip name when no flag is on.
    static constexpr std::string_view kIdleClip = "idle";

    /// Sets a flag. When the controller lists its flags (scene field `flags`)
    /// an unlisted name is refused: false, with one log line per name.
    bool setBool(std::string_view name, bool value);
    /// A flag's value; unknown flags read false.
    [[nodiscard]] bool getBool(std::string_view name) const noexcept;

    /// Playback speed: animation seconds per game second.
    [[nodiscard]] float speed() const noexcept { return speed_; }
    /// Negative or non-finite speeds are taken as 0.
    void setSpeed(float speed) noexcept;

    /// Animation seconds since the controller was created (stops while off).
    [[nodiscard]] double animationTime() const noexcept { return clock_; }
    [[nodiscard]] const std::string& currentClip() const noexcept { return currentClip_; }
    /// Animation seconds since the current clip began.
    [[nodiscard]] float clipTime() const noexcept { return static_cast<float>(clock_ - clipStart_); }

    /// Flags the controller lists; empty when flags are made as they are set.
    [[nodiscard]] const std::vector<std::string>& declaredFlags() const noexcept { return flags_; }
    /// Lists a flag (for controllers built in code); from then on unlisted
    /// names are refused.
    void declareFlag(std::string name);
    [[nodiscard]] const std::vector<AnimationEvent>& events() const noexcept { return events_; }
    void addEvent(AnimationEvent event);
    void setEventTarget(Object* target) { eventTarget_.reset(target); }
    /// Where events go now (see the class comment).
    [[nodiscard]] Object* eventReceiver() const noexcept;

    void onLateFrame() override;
    [[nodiscard]] std::optional<FieldError> validate() const override;

private:
    friend void registerAnimTypes(TypeRegistry& registry);

    struct FlagState {
        std::string name;
        bool on = false;
        std::uint64_t turnedOn = 0;  ///< order of its latest turn-on
    };
    struct PendingEvent {
        std::size_t event;  ///< index into events_
        double due;         ///< animation time
    };

    FlagState* flagFor(std::string_view name);
    void refuse(std::string_view name);
    void arm(const std::string& flag);
    void cancel(const std::string& flag);
    void updateCurrentClip();
    std::vector<PendingEvent> takeDueEvents();
    void fire(const AnimationEvent& event);

    // --- scene fields ---
    std::vector<std::string> flags_;
    float speed_ = 1.0f;
    std::vector<AnimationEvent> events_;
    Ref<Object> eventTarget_;

    // --- state ---
    std::vector<FlagState> states_;
    std::vector<PendingEvent> pending_;
    std::vector<std::string> refusedNames_;
    double clock_ = 0.0;
    double clipStart_ = 0.0;
    std::uint64_t turnOns_ = 0;
    std::string currentClip_{kIdleClip};
};

}  // namespace engine
