#pragma once

#include <memory>
#include <string>

#include "monetisation/APIDataLibrary.h"
#include "monetisation/RemoteConfigAddress.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpSettings.h"
#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/SimulatedAdjust.h"
#include "platform/sdk/SimulatedAnalytics.h"
#include "platform/sdk/SimulatedSingular.h"
#include "platform/sdk/SimulatedTenjin.h"

namespace engine {
class World;
}

namespace monetisation {

/// How a program sets the monetisation services up.
struct MonetisationOptions {
    std::string configFolder;   ///< folder of the configuration records (the levels' "config")
    engine::HttpSettings http;  ///< limits of every web request
    std::string configUrl;      ///< when not empty, replaces the fetcher's scene address
};

/// The world services the monetisation components use, for a program to own:
/// the configuration library, the web client of the build (libcurl
/// natively), the simulated analytics, "Singular", "Tenjin" and "Adjust"
/// SDKs sharing one call log, and the address override. The constructor sets
/// them on the world; the world must not run after this object is gone
/// (destroying the world first is fine: a fetch in flight is cancelled by its
/// fetcher, and the client waits for its worker).
class MonetisationServices {
public:
    MonetisationServices(engine::World& world, MonetisationOptions options);
    ~MonetisationServices();
    MonetisationServices(const MonetisationServices&) = delete;
    MonetisationServices& operator=(const MonetisationServices&) = delete;

    [[nodiscard]] APIDataLibrary& library() noexcept { return library_; }
    [[nodiscard]] engine::HttpClient& http() noexcept { return *http_; }
    [[nodiscard]] engine::SdkCallLog& sdkCalls() noexcept { return calls_; }
    [[nodiscard]] engine::SimulatedAnalytics& analytics() noexcept { return analytics_; }
    [[nodiscard]] engine::SimulatedSingular& singular() noexcept { return singular_; }
    [[nodiscard]] engine::SimulatedTenjin& tenjin() noexcept { return tenjin_; }
    [[nodiscard]] engine::SimulatedAdjust& adjust() noexcept { return adjust_; }

private:
    APIDataLibrary library_;
    RemoteConfigAddress address_;
    std::unique_ptr<engine::HttpClient> http_;
    engine::SdkCallLog calls_;
    engine::SimulatedAnalytics analytics_;
    engine::SimulatedSingular singular_;
    engine::SimulatedTenjin tenjin_;
    engine::SimulatedAdjust adjust_;
};

}  // namespace monetisation
