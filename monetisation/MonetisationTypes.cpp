#include "monetisation/MonetisationTypes.h"

#include "monetisation/APIDataRef.h"
#include "monetisation/FirebaseManager.h"
#include "monetisation/Integration.h"
#include "monetisation/LevelStats.h"
#include "monetisation/ServerReqData.h"

namespace monetisation {

void registerMonetisationTypes(engine::TypeRegistry& registry) {
    registry.add<Integration>("Integration").field("apiData", &Integration::apiData);
    registry.add<ServerReqData>("ServerReqData")
        .field("apiData", &ServerReqData::apiData)
        .field("url", &ServerReqData::url)
        .field("TestMode", &ServerReqData::TestMode);
    registry.add<LevelStats>("LevelStats")
        .field("difficulty", &LevelStats::difficulty)
        .field("Level_Based_Game", &LevelStats::Level_Based_Game)
        .field("Session_Based_Game", &LevelStats::Session_Based_Game);
    registry.add<FirebaseManager>("FirebaseManager");
}

}  // namespace monetisation
