#pragma once

#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/SingularSdk.h"

namespace engine {

/// "Singular" without a service: records every call in the shared call log
/// and reports itself initialised once initialize() has been called.
class SimulatedSingular final : public SingularSdk {
public:
    explicit SimulatedSingular(SdkCallLog& log) noexcept : log_(log) {}

    void initialize() override;
    [[nodiscard]] bool isInitialized() override;
    void event(std::string_view name) override;
    void adRevenue(std::string_view adPlatform, std::string_view currency, double amount) override;

private:
    SdkCallLog& log_;
    bool initialized_ = false;
};

}  // namespace engine
