#pragma once

#include <string>

#include "monetisation/APIDataRef.h"
#include "platform/core/Component.h"

namespace extras {

/// The menu's share and rate actions: shares the configuration record's
/// `shareURL` through the Android share sheet, and opens the game's page in
/// the app store. World services used: AndroidBridge, AppConfig (the store's
/// host), Device (the application identifier, opening the address).
class share final : public engine::Component {
public:
    std::string subject;             ///< scene data; no operation reads it
    std::string body;                ///< scene data; no operation reads it
    monetisation::APIDataRef apiData;  ///< the shared configuration record

    void onCreate() override;

    /// Starts the share sheet at the end of this frame and returns at once.
    void OnAndroidTextSharingClick();
    /// Sharing on iOS: nothing.
    void OniOSTextSharingClick();
    /// Opens the game's app-details page in the store.
    void RateUs();

private:
    engine::Sequence shareText();
};

}  // namespace extras
