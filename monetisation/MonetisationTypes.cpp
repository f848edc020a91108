/*
 * Ties class members to the text names through which a scene can set fields and call operations.
 * The function only fills the registry it is given and keeps no state of its own, so it has to run
 * before a scene that uses these names is loaded.
 */
#include "monetisation/MonetisationTypes.h"

#include "monetisation/APIDataRef.h"
#include "monetisation/FirebaseManager.h"
#include "monetisation/GoogleAdMobController.h"
#include "monetisation/Integration.h"
#include "monetisation/LevelStats.h"
#include "monetisation/ServerReqData.h"
#include "monetisation/UmpConsentForm.h"

namespace monetisation {

void registerMonetisationTypes(engine::TypeRegistry& registry) {
    // The key and flag texts of Integration are not exposed here, so a scene cannot change the
    // names its state is stored under.
    registry.add<Integration>("Integration").field("apiData", &Integration::apiData);
    registry.add<ServerReqData>("ServerReqData")
        .field("apiData", &ServerReqData::apiData)
        .field("url", &ServerReqData::url)
        .field("TestMode", &ServerReqData::TestMode);
    // Both switches default to false, so a component whose scene sets neither counts no levels and
    // no sessions.
    registry.add<LevelStats>("LevelStats")
        .field("difficulty", &LevelStats::difficulty)
        .field("Level_Based_Game", &LevelStats::Level_Based_Game)
        .field("Session_Based_Game", &LevelStats::Session_Based_Game);
    registry.add<FirebaseManager>("FirebaseManager");
    // The cast on ShowRewardedAd picks the overload without parameters, since an overloaded name
    // alone does not tell which member is meant.
    registry.add<GoogleAdMobController>("GoogleAdMobController")
        .field("apiData", &GoogleAdMobController::apiData)
        .field("version", &GoogleAdMobController::version)
        .operation("RequestAndLoadInterstitialAd", &GoogleAdMobController::RequestAndLoadInterstitialAd)
        .operation("DestroyInterstitialAd", &GoogleAdMobController::DestroyInterstitialAd)
        .operation("RequestAndLoadRewardedAd", &GoogleAdMobController::RequestAndLoadRewardedAd)
        .operation("ShowRewardedAd", static_cast<void (GoogleAdMobController::*)()>(&GoogleAdMobController::ShowRewardedAd))
        .operation("RequestAndLoadAppOpenAd", &GoogleAdMobController::RequestAndLoadAppOpenAd)
        .operation("DestroyAppOpenAd", &GoogleAdMobController::DestroyAppOpenAd)
        .operation("ShowAppOpenAd", &GoogleAdMobController::ShowAppOpenAd)
        .operation("RequestBannerAd", &GoogleAdMobController::RequestBannerAd)
        .operation("DestroyBannerAd", &GoogleAdMobController::DestroyBannerAd)
        .operation("OpenAdInspector", &GoogleAdMobController::OpenAdInspector)
        .operation("LoadUmpScene", &GoogleAdMobController::LoadUmpScene);
    registry.add<UmpConsentForm>("UmpConsentForm").operation("Continue", &UmpConsentForm::Continue);
}

}  // namespace monetisation
