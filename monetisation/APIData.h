#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monetisation {

/// The configuration record by which advertising and reporting are tuned.
/// One shared instance per run, authored with the game's data (see
/// APIDataLibrary); the remote document overwrites part of it in memory only.
/// Every field starts empty (false, 0, empty).
///
/// The game's authored values are levels/config/apidata.json. The
/// credentials and service identifiers are left empty there on purpose: no
/// secret is kept in the repository, and they arrive with the remote
/// document (which replaces them in any case).
struct APIData {
    bool isAdEnabled = false;        ///< master switch for advertising
    int SingularTime = 0;            ///< "Singular" registration threshold, seconds of the minute
    int SingularAdCount = 0;         ///< interstitial-close count that initialises "Singular"
    std::string SingularAPIKey;      ///< "Singular" API key (remote only; not logged)
    std::string SingularSecretKey;   ///< "Singular" secret (remote only; not logged)
    int TenjinTime = 0;              ///< "Tenjin" registration threshold
    int TenjinAdCount = 0;           ///< interstitial-close count that initialises "Tenjin"
    std::string TenjinId;            ///< API key of the "Tenjin" SDK instance
    int KochavaTime = 0;             ///< "Kochava" registration threshold
    int KochavaAdCount = 0;          ///< "Kochava" ad count (shown in its registration line only)
    std::string KochavaId;           ///< app identifier at "Kochava"
    int AdjustTime = 0;              ///< "Adjust" registration threshold
    int AdjustAdCount = 0;           ///< interstitial-close count that starts "Adjust"
    std::string AdjustId;            ///< app identifier the "Adjust" SDK is started with
    int Sandbox = 0;                 ///< "Adjust" environment: 0 production, else sandbox
    int TestingTime = 0;             ///< test value of every registration threshold
    int TestingAdCount = 0;          ///< test value of every ad count
    std::vector<int> kochavaTriggerLevelReached;
    std::vector<std::string> kochavaTriggerLevelReachedEventname;
    std::vector<int> SingularTriggerLevelReached;  ///< level milestone thresholds of every service
    std::vector<std::string> SingularTriggerLevelReachedEventname;
    std::vector<int> FirebaseTriggeredLevelReached;
    std::vector<std::string> FirebaseTriggeredLevelReachedEventname;
    std::vector<int> AdjustTriggeredLevelReached;
    std::vector<std::string> AdjustTriggeredLevelReachedEventname;
    std::vector<int> TenjinTriggeredLevelReached;
    std::vector<std::string> TenjinTriggeredLevelReachedEventname;
    std::vector<int> SingularTriggerSessionReached;
    std::vector<std::string> SingularTriggerSessionReachedEventname;
    std::vector<int> kochavaTriggerSessionReached;  ///< session milestone thresholds of every service
    std::vector<std::string> kochavaTriggerSessionReachedEventname;
    std::vector<int> FirebaseTriggeredSessionReached;
    std::vector<std::string> FirebaseTriggeredSessionReachedEventname;
    std::vector<int> AdjustTriggeredSessionReached;
    std::vector<std::string> AdjustTriggeredSessionReachedEventname;
    std::vector<int> TenjinSessionLevelReached;
    std::vector<std::string> TenjinTriggeredSessionReachedEventname;
    std::vector<int> AdCount;                 ///< interstitial-close counts with an analytics event
    std::vector<std::string> AdCountEventName;  ///< the event of each entry of AdCount
    std::string interstitialAndroidAdID;      ///< interstitial ad unit
    std::string rewardedAndroidAdID;          ///< rewarded ad unit
    std::string appOpenAndroidAdID;           ///< app-open ad unit
    std::string shareURL;                     ///< text offered by the share action

    friend bool operator==(const APIData&, const APIData&) = default;
};

/// Reads an authored record: one JSON object whose members are field names.
/// A missing member leaves its field empty; an unknown member, a value of
/// the wrong type and a name list shorter than the threshold list its
/// milestone walk is bounded by are refused, and the whole record with them.
/// `label` names the source in the error message.
[[nodiscard]] std::optional<APIData> parseAPIData(std::string_view text, const std::string& label,
                                                  std::string& error);

}  // namespace monetisation
