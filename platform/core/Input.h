#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// A change of the primary touch reported by a front end between frames.
struct TouchEvent {
    enum class Kind { Down, Up } kind;
    glm::vec2 position{0.0f};
};

/// Something that feeds touch events at the start of each frame: the
/// browser's pointer events, or a script for headless runs.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Appends the events that happened up to realTime (seconds since start).
    virtual void poll(double realTime, std::vector<TouchEvent>& out) = 0;
};

/// The primary touch as seen by this frame: pressed (began this frame), held
/// (down this frame, also in the frame it began) and released (ended this
/// frame). A mouse button counts as a touch. Physics ticks read the same state.
class Input {
public:
    /// Queues an event from outside the frame (a front end's pointer handler).
    void push(TouchEvent event) { pending_.push_back(event); }
    void setSource(std::shared_ptr<InputSource> source) { source_ = std::move(source); }

    /// Folds the events that arrived since the last frame into this frame's state.
    void beginFrame(double realTime);

    [[nodiscard]] bool pressed() const noexcept { return pressed_; }
    [[nodiscard]] bool held() const noexcept { return held_; }
    [[nodiscard]] bool released() const noexcept { return released_; }
    /// Whether the touch is down at the end of this frame's events (a tap
    /// that began and ended within the frame leaves it up).
    [[nodiscard]] bool down() const noexcept { return down_; }
    [[nodiscard]] glm::vec2 position() const noexcept { return position_; }

private:
    std::shared_ptr<InputSource> source_;
    std::vector<TouchEvent> pending_;
    bool down_ = false;
    bool pressed_ = false;
    bool held_ = false;
    bool released_ = false;
    glm::vec2 position_{0.0f};
};

/// Touch events at chosen times, for headless play. The text has one event
/// per line, "<seconds> press" or "<seconds> release", seconds of real time
/// since the start, in increasing order; '#' starts a comment.
class ScriptedInput final : public InputSource {
public:
    /// Parses a script; on a bad line returns nothing and sets error to a
    /// message with the line number.
    [[nodiscard]] static std::optional<ScriptedInput> parse(const std::string& text,
                                                            std::string& error);
    /// A step's time: a finite number of seconds >= 0 and nothing else, or
    /// nothing ("inf", "nan", "-1", "1s" are refused).
    [[nodiscard]] static std::optional<double> parseTime(const std::string& word);
    void poll(double realTime, std::vector<TouchEvent>& out) override;

    struct Step {
        double at;
        TouchEvent::Kind kind;
    };
    [[nodiscard]] const std::vector<Step>& steps() const noexcept { return steps_; }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

}  // namespace engine
