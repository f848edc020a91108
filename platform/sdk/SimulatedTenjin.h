#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/TenjinSdk.h"

namespace engine {

/// "Tenjin" without a service: one instance per API key; every call, on the
/// SDK and on its instances, is recorded in the shared call log (instance
/// calls carry the instance's API key as their first argument).
class SimulatedTenjin final : public TenjinSdk {
public:
    explicit SimulatedTenjin(SdkCallLog& log) noexcept : log_(log) {}

    [[nodiscard]] std::shared_ptr<TenjinInstance> getInstance(std::string_view apiKey) override;

private:
    class Instance;

    SdkCallLog& log_;
    std::map<std::string, std::shared_ptr<Instance>, std::less<>> instances_;
};

}  // namespace engine
