/*
 * Splits a script into clicks, which it parses and plays itself, and touch lines, which go to
 * engine::ScriptedInput. parse fills both lists; clickDue then works through the clicks as time
 * advances, with nextClick_ marking the first one not yet tried.
 */
#include "apps/sim/HeadlessScript.h"

#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"

namespace race_app {

std::optional<HeadlessScript> HeadlessScript::parse(const std::string& text, std::string& error) {
    HeadlessScript script;
    std::string touchLines;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Without a '#', find gives npos and the whole line is kept.
        std::string bare = line.substr(0, line.find('#'));
        std::istringstream words(bare);
        std::string at, action, path, extra;
        words >> at >> action >> path >> extra;
        if (action != "click") {
            touchLines += line + "\n";  // keeps the numbering for the touch parser's messages
            continue;
        }
        // An empty line stands in for the click, so later touch lines keep their numbers.
        touchLines += "\n";
        const auto time = engine::ScriptedInput::parseTime(at);
        if (!time) {
            error = "input script line " + std::to_string(number) +
                    ": expected a time in seconds, got \"" + engine::textPreview(at) + "\"";
            return std::nullopt;
        }
        // A second word after the path is refused, so a path cannot contain spaces.
        if (path.empty() || !extra.empty()) {
            error = "input script line " + std::to_string(number) + ": expected \"<seconds> click PATH\"";
            return std::nullopt;
        }
        const double when = *time;
        // Equal times are allowed, and those clicks run in script order.
        if (!script.clicks_.empty() && when < script.clicks_.back().at) {
            error = "input script line " + std::to_string(number) + ": times must not decrease";
            return std::nullopt;
        }
        script.clicks_.push_back({when, path});
    }
    auto touches = engine::ScriptedInput::parse(touchLines, error);
    if (!touches) return std::nullopt;
    script.touches_ = std::make_shared<engine::ScriptedInput>(std::move(*touches));
    return script;
}

void HeadlessScript::clickDue(engine::World& world, double realTime) {
    // The tolerance absorbs rounding in summed frame times: ten steps of 0.1 give
    // 0.9999999999999999, which still triggers a click at 1.0.
    while (nextClick_ < clicks_.size() && clicks_[nextClick_].at <= realTime + 1e-9) {
        // Moves on before the lookup, so a failed click is logged once and not retried.
        const std::string& path = clicks_[nextClick_++].path;
        engine::Object* target = world.find(path);
        engine::Button* button = target ? target->getComponent<engine::Button>() : nullptr;
        if (button == nullptr || !button->click())
            engine::Log::error("no clickable button at " + path);
    }
}

}  // namespace race_app
