// The headless input script: read or refused with a short message; the
// steps of a script that reads have finite times, in order.

#include <cmath>

#include "FuzzCheck.h"
#include "apps/sim/HeadlessScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto script = race_app::HeadlessScript::parse(std::string(fuzz::asText(data, size)), error);
    if (!script) {
        fuzz::checkMessage(error);
        return 0;
    }
    double previous = 0.0;
    for (const auto& step : script->touches()->steps()) {
        FUZZ_CHECK(std::isfinite(step.at) && step.at >= previous);
        previous = step.at;
    }
    return 0;
}
