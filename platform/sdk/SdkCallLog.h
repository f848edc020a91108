#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

/// Every call made to the simulated SDKs that share this log, in the order
/// they were made (across services). Main thread only.
class SdkCallLog {
public:
    void record(std::string service, std::string operation, std::vector<std::string> args = {});

    [[nodiscard]] const std::vector<SdkCall>& calls() const noexcept { return calls_; }
    /// The calls as text; only those of one service when `service` is given.
    [[nodiscard]] std::vector<std::string> texts(std::string_view service = {}) const;
    /// How many calls have exactly this text.
    [[nodiscard]] std::size_t count(std::string_view text) const;
    void clear() noexcept { calls_.clear(); }

private:
    std::vector<SdkCall> calls_;
};

/// A number as the call log writes it: the shortest text that reads back as
/// the same double.
[[nodiscard]] std::string sdkNumberText(double value);

}  // namespace engine
