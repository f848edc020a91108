#pragma once

#include <string>

#include "platform/core/TypeRegistry.h"

namespace race_app {

/// Logs a numbered beat at a fixed interval of game time: the sample scene's
/// proof that sequences, the clock and the log work end to end.
class Metronome : public engine::Component {
public:
    float interval = 1.0f;  ///< seconds of game time between beats
    int beats = 3;          ///< how many beats, then it says "done"
    std::string word = "beat";

    void onStart() override;
    void Announce(const std::string& text);

private:
    engine::Sequence play();
};

/// Turns its object about the vertical axis and reports where it faces.
class Spinner : public engine::Component {
public:
    float degreesPerSecond = 90.0f;
    void onFrame() override;
    void Report();
};

/// Reports the primary touch as it changes.
class TouchReporter : public engine::Component {
public:
    void onFrame() override;
};

void registerSampleTypes(engine::TypeRegistry& registry);

}  // namespace race_app
