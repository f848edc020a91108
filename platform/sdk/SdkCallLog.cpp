/*
 * Formats logged SDK calls as text, and filters or counts them by going through the calls still
 * kept, so dropped calls never appear in a result.
 */
#include "platform/sdk/SdkCallLog.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

std::string SdkCall::text() const {
    std::string out = service + "." + operation + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        out += args[i];
    }
    return out + ")";
}

void SdkCallLog::record(std::string service, std::string operation, std::vector<std::string> args) {
    calls_.add({std::move(service), std::move(operation), std::move(args)});
}

std::vector<std::string> SdkCallLog::texts(std::string_view service) const {
    std::vector<std::string> out;
    for (const SdkCall& call : calls()) {
        if (service.empty() || call.service == service) out.push_back(call.text());
    }
    return out;
}

std::size_t SdkCallLog::count(std::string_view text) const {
    std::size_t n = 0;
    // Compares the whole formatted call, so an event name alone matches nothing.
    for (const SdkCall& call : calls()) n += call.text() == text ? 1 : 0;
    return n;
}

std::string sdkNumberText(double value) {
    char buffer[32];
    // Tries rising precision: 0.25 gives "0.2" at one digit, which reads back differently, then
    // "0.25", which matches. Seventeen digits suffice for every finite double; NaN equals nothing,
    // so it runs all passes.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

}  // namespace engine
