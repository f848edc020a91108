#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The kinds of ad the SDK serves.
enum class AdFormat { Interstitial, Rewarded, AppOpen, Banner };

/// Why a load, a show or the ad inspector failed.
struct AdError {
    std::string message;
};

/// The value of one paid impression: micro-units of a currency.
struct AdValue {
    std::int64_t valueMicros = 0;
    std::string currencyCode;
};

/// What the network says about a served ad.
struct ResponseInfo {
    /// The ad source name of the mediation adapter that loaded the ad.
    std::string loadedAdSourceName;
};

/// A reward granted by a rewarded ad.
struct Reward {
    std::string type;
    double amount = 0.0;
};

/// One ad request; every load takes a fresh one.
struct AdRequest {
    std::vector<std::string> keywords;
};

/// Whether requests are tagged as child-directed.
enum class ChildDirectedTreatment { Unspecified, True, False };

/// Applied to every later request of the SDK.
struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    ChildDirectedTreatment tagForChildDirectedTreatment = ChildDirectedTreatment::Unspecified;
};

/// Passed to the initialisation completion; the adapters that were started.
struct InitializationStatus {
    std::vector<std::string> adapters;
};

enum class ScreenOrientation { Portrait, Landscape };

/// A banner's size in density-independent pixels.
struct AdSize {
    int width = 320;
    int height = 50;

    /// The standard banner, 320 x 50.
    [[nodiscard]] static constexpr AdSize banner() noexcept { return {320, 50}; }
};

enum class AdPosition { Top, Bottom, Center };

/// The app's state as the SDK reports it.
enum class AppState { Background, Foreground };

/// "Background" or "Foreground".
[[nodiscard]] constexpr std::string_view toString(AppState state) noexcept {
    return state == AppState::Background ? "Background" : "Foreground";
}

/// "interstitial", "rewarded", "app-open", "banner".
[[nodiscard]] constexpr std::string_view toString(AdFormat format) noexcept {
    switch (format) {
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::AppOpen: return "app-open";
        case AdFormat::Banner: return "banner";
    }
    return "ad";
}

}  // namespace engine
