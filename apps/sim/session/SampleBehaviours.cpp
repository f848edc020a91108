/*
 * Three small components that report through the log, and the registration that makes them known
 * by name together with their fields and operations. The metronome runs as a sequence begun in
 * onStart(), while the other two do their work frame by frame.
 */
#include "apps/sim/session/SampleBehaviours.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace race_app {

using engine::Log;

void Metronome::onStart() { startSequence(play()); }

engine::Sequence Metronome::play() {
    for (int i = 1; i <= beats; ++i) {
        // The wait comes before the write, so with the default interval the first beat falls about
        // one second after the start. With zero beats the loop is skipped and "done" is written at
        // once.
        co_await engine::waitSeconds(interval);
        char when[32];
        std::snprintf(when, sizeof when, "%.2f", time().time);
        Log::write(word + " " + std::to_string(i) + " at " + when + " s");
    }
    Log::write("done");
}

void Metronome::Announce(const std::string& text) { Log::write(object().name() + ": " + text); }

// Scaled by the frame's time, so the turning speed does not depend on the frame rate.
void Spinner::onFrame() { object().rotate({0, 1, 0}, degreesPerSecond * deltaTime()); }

void Spinner::Report() {
    Log::write(object().name() + " faces " + std::to_string(std::lround(object().eulerAngles().y)) +
               " degrees");
}

void TouchReporter::onFrame() {
    if (input().pressed()) Log::write("touch pressed");
    if (input().released()) Log::write("touch released");
}

void registerSampleTypes(engine::TypeRegistry& registry) {
    registry.add<Metronome>("Metronome")
        .field("interval", &Metronome::interval)
        .field("beats", &Metronome::beats)
        .field("word", &Metronome::word)
        .operation("Announce", &Metronome::Announce);
    registry.add<Spinner>("Spinner")
        .field("degreesPerSecond", &Spinner::degreesPerSecond)
        .operation("Report", &Spinner::Report);
    registry.add<TouchReporter>("TouchReporter");
}

}  // namespace race_app
