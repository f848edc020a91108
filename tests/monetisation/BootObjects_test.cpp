#include <gtest/gtest.h>

#include "MonetisationHarness.h"
#include "monetisation/FirebaseManager.h"
#include "monetisation/Integration.h"
#include "monetisation/LevelStats.h"
#include "monetisation/ServerReqData.h"
#include "platform/core/SceneCatalog.h"

namespace monetisation {
namespace {

using test::Harness;

const std::string kGamePrefabs = std::string(RACE_SOURCE_DIR) + "/levels/prefabs";
const std::string kGameConfig = std::string(RACE_SOURCE_DIR) + "/levels/config";

TEST(BootObjects, ARunWithoutNetworkPlaysOnTheAuthoredValues) {
    // No address that could answer: the fetch ends at once as a connection error.
    Harness harness(MonetisationOptions{kGameConfig, {}, "file:///no/network"}, nullptr, false);
    harness.usePrefabFolder(kGamePrefabs);
    ASSERT_FALSE(harness.open(R"([{"prefab": "services"}])"));
    auto* fetcher = harness.world().findComponent<ServerReqData>();
    ASSERT_NE(fetcher, nullptr);
    ASSERT_TRUE(harness.stepUntil([&] { return fetcher->fetchFinished(); }));
    ASSERT_TRUE(Integration::instance && LevelStats::instance && FirebaseManager::instance);
    std::string error;
    const auto fromFile = parseAPIData(*engine::readTextFile(kGameConfig + "/apidata.json"), "apidata", error);
    ASSERT_TRUE(fromFile) << error;
    ASSERT_TRUE(Integration::instance->apiData);
    EXPECT_EQ(*Integration::instance->apiData, *fromFile);
    // The game goes on: a level reports to the statistics, which report to the integration.
    LevelStats::instance->UpdateLevelPlayed("Normal", 1);
    EXPECT_EQ(harness.store().getInt("LevelsPlayed", 0), 1);
    EXPECT_EQ(harness.store().getInt("SessionsPlayed", 0), 1);
    // The boot objects outlive the boot scene.
    ASSERT_FALSE(harness.open("[]", "Level1"));
    harness.step();
    EXPECT_TRUE(Integration::instance && LevelStats::instance && FirebaseManager::instance);
    EXPECT_EQ(harness.world().findComponent<ServerReqData>(), fetcher);
}

}  // namespace
}  // namespace monetisation
