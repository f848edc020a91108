#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Input.h"

namespace engine {
class World;
}

namespace race_app {

/// What a headless player does, at real seconds since the start: touch the
/// screen, or click a control of the HUD by its object path. One step a line:
///
///   1.0 press
///   2.5 release
///   0.5 click Canvas/MenuPanel/StartButton
///
/// '#' starts a comment; times must not decrease within each kind.
class HeadlessScript {
public:
    /// Parses a script; on a bad line returns nothing and sets error (with the line number).
    [[nodiscard]] static std::optional<HeadlessScript> parse(const std::string& text,
                                                             std::string& error);

    /// The touch part, for the world's input.
    [[nodiscard]] std::shared_ptr<engine::ScriptedInput> touches() const { return touches_; }
    /// Clicks the controls whose time has come; a path that names no clickable
    /// button is logged as an error.
    void clickDue(engine::World& world, double realTime);

private:
    struct Click {
        double at;
        std::string path;
    };
    std::shared_ptr<engine::ScriptedInput> touches_;
    std::vector<Click> clicks_;
    std::size_t nextClick_ = 0;
};

}  // namespace race_app
