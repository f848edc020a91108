#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/RecentRecord.h"

namespace engine {

/// One call made to a simulated SDK.
struct SdkCall {
    std::string service;            ///< "Analytics", "Singular", "Tenjin", "Adjust"
    std::string operation;          ///< the SDK operation, e.g. "event"
    std::vector<std::string> args;  ///< its arguments as text, in order

    /// "Service.operation(arg, arg)".
    [[nodiscard]] std::string text() const;
    friend bool operator==(const SdkCall&, const SdkCall&) = default;
};

/// The calls made to the simulated SDKs that share this log, in the order
/// they were made (across services): the latest kKeptCalls of them, so that
/// a session of any length keeps its memory flat while a test still sees
/// every call of what it plays. Main thread only.
class SdkCallLog {
public:
    /// Calls kept by default: far more than any test scene makes.
    static constexpr std::size_t kKeptCalls = 1024;

    explicit SdkCallLog(std::size_t kept = kKeptCalls) : calls_(kept) {}

    void record(std::string service, std::string operation, std::vector<std::string> args = {});

    /// The calls kept, oldest first.
    [[nodiscard]] const std::deque<SdkCall>& calls() const noexcept { return calls_.entries(); }
    /// The calls as text; only those of one service when `service` is given.
    [[nodiscard]] std::vector<std::string> texts(std::string_view service = {}) const;
    /// How many calls kept have exactly this text.
    [[nodiscard]] std::size_t count(std::string_view text) const;
    /// How many of the oldest calls were dropped to stay within the limit.
    [[nodiscard]] std::size_t forgotten() const noexcept { return calls_.forgotten(); }
    void clear() noexcept { calls_.clear(); }

private:
    RecentRecord<SdkCall> calls_;
};

/// A number as the call log writes it: the shortest text that reads back as
/// the same double.
[[nodiscard]] std::string sdkNumberText(double value);

}  // namespace engine
