/*
 * Checks how configuration records are read from JSON text and handed out by name. The parser gets
 * the game's own file, then faulty texts, and must answer with a record or with an error that
 * names the source and the fault, kept short even for huge input. The library test reads from the
 * same folder and checks sharing and refused names.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "monetisation/APIData.h"
#include "monetisation/APIDataLibrary.h"
#include "platform/core/SceneCatalog.h"

namespace monetisation {
namespace {

const std::string kConfigFolder = std::string(RACE_SOURCE_DIR) + "/levels/config";

TEST(APIDataTest, TheGamesAuthoredRecordLoadsWithEveryField) {
    const auto text = engine::readTextFile(kConfigFolder + "/apidata.json");
    ASSERT_TRUE(text);
    // Counts the file's top-level members apart from the parser, so a field dropped from the file
    // is noticed; adding or removing one means changing this number.
    EXPECT_EQ(nlohmann::json::parse(*text).size(), 43u);
    std::string error;
    const auto record = parseAPIData(*text, "apidata.json", error);
    ASSERT_TRUE(record) << error;
    EXPECT_TRUE(record->isAdEnabled);
    EXPECT_FALSE(record->SingularTriggerLevelReached.empty());
    EXPECT_FALSE(record->interstitialAndroidAdID.empty());
    // Credentials are not kept in the repository: they come with the remote document.
    EXPECT_EQ(record->SingularAPIKey, "");
    EXPECT_EQ(record->SingularSecretKey, "");
}

TEST(APIDataTest, RefusedRecords) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // 2147483648 is one above the largest 32-bit int. In the last three cases a list is too short
    // for its partner: one Adjust name for two levels, no Tenjin list for one session, one count
    // for two event names.
    const Case cases[] = {
        {"[]", "one JSON object"},
        {R"({"isAdEnabled": 1})", "isAdEnabled"},
        {R"({"SingularTime": 2147483648})", "SingularTime"},
        {R"({"AdCount": [1, "2"]})", "AdCount"},
        {R"({"isAdEnabeld": true})", "isAdEnabeld"},
        {R"({"SingularTriggerLevelReached": [1, 2], "SingularTriggerLevelReachedEventname": ["a", "b"],
             "FirebaseTriggeredLevelReachedEventname": ["a", "b"], "AdjustTriggeredLevelReachedEventname": ["a"],
             "TenjinTriggeredLevelReachedEventname": ["a", "b"]})",
         "AdjustTriggeredLevelReachedEventname"},
        {R"({"kochavaTriggerSessionReached": [5], "SingularTriggerSessionReachedEventname": ["a"],
             "FirebaseTriggeredSessionReachedEventname": ["a"], "AdjustTriggeredSessionReachedEventname": ["a"]})",
         "TenjinTriggeredSessionReachedEventname"},
        {R"({"AdCountEventName": ["a", "b"], "AdCount": [1]})", "AdCount"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseAPIData(c.text, "rec.json", error)) << c.text;
        EXPECT_NE(error.find("rec.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(APIDataTest, DeepOrLargeValuesAreRefusedWithAShortMessage) {
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + "1" + std::string(depth, ']');
    };
    // Depth 500 stays under the limit of 512, so the value is refused for its type and quoted. The
    // preview keeps 37 characters before the dots: 37 brackets, or a bracket, a quote and 35 times
    // x.
    const struct {
        std::string text;
        std::string mentions;
    } cases[] = {
        {"{\"SingularTime\": " + nested(60'000) + "}", "nested deeper than 512 levels"},
        {"{\"AdCount\": " + nested(500) + "}", "got " + std::string(37, '[') + "..."},
        {"{\"shareURL\": [\"" + std::string(1'000'000, 'x') + "\"]}", "got [\"" + std::string(35, 'x') + "..."},
        {"{\"" + std::string(1'000'000, 'k') + "\": 1}", "no configuration field \"kkkkkkkkkk"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseAPIData(c.text, "apidata.json", error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error.substr(0, 300);
        EXPECT_LT(error.size(), 300u);
    }
}

TEST(APIDataLibraryTest, ARecordIsLoadedOnceAndSharedByEveryHolder) {
    APIDataLibrary library(kConfigFolder);
    std::string error;
    const auto first = library.get("apidata", error);
    ASSERT_TRUE(first) << error;
    first->SingularTime = 12345;
    const auto second = library.get("apidata", error);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->SingularTime, 12345);

    // The first name leads back to the record that does exist, so it is refused for its form and
    // not for a missing file.
    for (const char* bad : {"../config/apidata", "/etc/passwd", ".hidden", "", "no-such-record"}) {
        // Cleared so that a message left from the name before cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(library.get(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
}  // namespace monetisation
