#include "apps/web/InputRecorder.h"

#include <cstdio>

namespace race_web {

void InputRecorder::stepped(double realTime) {
    for (const bool down : pending_) line(realTime, down ? "press" : "release");
    pending_.clear();
}

void InputRecorder::clicked(double realTime, const std::string& path) { line(realTime, "click " + path); }

void InputRecorder::line(double realTime, const std::string& action) {
    // Seventeen digits give the step's time back bit for bit, so the script
    // lands every action in the step it came in.
    char time[40];
    std::snprintf(time, sizeof time, "%.17g", realTime);
    script_ += time;
    script_ += ' ';
    script_ += action;
    script_ += '\n';
}

}  // namespace race_web
