/*
 * Turns Down and Up events into touch state that stays fixed for a frame, and replays text scripts
 * as such events. Each frame first lets the source append to the queue, then folds the whole queue
 * in order into the flags and empties it. A script is parsed in full before any step is used, and
 * polling then hands its steps out as time passes.
 */
#include "platform/core/Input.h"

#include <cmath>
#include <sstream>

#include "platform/core/JsonText.h"

namespace engine {

void Input::beginFrame(double realTime) {
    if (source_) source_->poll(realTime, pending_);
    pressed_ = false;
    released_ = false;
    for (const TouchEvent& event : pending_) {
        position_ = event.position;
        // Only a change of down_ sets a flag, so a repeated Down starts no second press, though
        // its position is still taken.
        if (event.kind == TouchEvent::Kind::Down && !down_) {
            down_ = true;
            pressed_ = true;
        } else if (event.kind == TouchEvent::Kind::Up && down_) {
            down_ = false;
            released_ = true;
        }
    }
    pending_.clear();
    // A tap that began and ended between two frames is still seen as held once.
    held_ = down_ || pressed_;
}

std::optional<ScriptedInput> ScriptedInput::parse(const std::string& text, std::string& error) {
    ScriptedInput script;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    double previous = -INFINITY;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string timeWord, action, extra;
        if (!(words >> timeWord)) continue;  // blank or comment
        words >> action >> extra;
        const auto fail = [&](const std::string& why) {
            error = "input script line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        const auto time = parseTime(timeWord);
        if (!time) return fail("expected a time in seconds, got \"" + textPreview(timeWord) + "\"");
        const double at = *time;
        // poll() stops at the first step not yet due, so times must not go down; equal times pass
        // and keep their line order.
        if (at < previous) return fail("times must not decrease");
        if (!extra.empty()) return fail("unexpected \"" + textPreview(extra) + "\"");
        if (action == "press") {
            script.steps_.push_back({at, TouchEvent::Kind::Down});
        } else if (action == "release") {
            script.steps_.push_back({at, TouchEvent::Kind::Up});
        } else {
            return fail("expected \"press\" or \"release\", got \"" + textPreview(action) + "\"");
        }
        previous = at;
    }
    return script;
}

std::optional<double> ScriptedInput::parseTime(const std::string& word) {
    char* end = nullptr;
    const double at = std::strtod(word.c_str(), &end);
    // "1s" fails because end stops at the 's', and "1e999" because it overflows to infinity.
    if (end == word.c_str() || *end != '\0' || !std::isfinite(at) || at < 0) return std::nullopt;
    return at;
}

void ScriptedInput::poll(double realTime, std::vector<TouchEvent>& out) {
    // The small margin lets a step fire when summed frame times land just below it; a long frame
    // may hand out several steps.
    while (next_ < steps_.size() && steps_[next_].at <= realTime + 1e-9) {
        out.push_back({steps_[next_].kind, {0.0f, 0.0f}});
        ++next_;
    }
}

}  // namespace engine
