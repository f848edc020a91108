/*
 * Checks the path of a downloaded configuration: ServerData::parse turns the text into a document
 * or refuses it with an error, and applyTo writes the document over an authored record. A member
 * missing from the document does not keep its authored value but sets the field to zero or empty.
 * The flag passed to applyTo selects test mode, in which the testing time and count replace those
 * of all four services.
 */
#include <gtest/gtest.h>

#include "monetisation/ServerData.h"

namespace monetisation {
namespace {

/// An authored record with every field the document maps set to non-empty values.
APIData authored() {
    // The mapped numbers are all non-zero, so a field that applyTo fails to reset shows up as its
    // authored value.
    APIData d;
    d.isAdEnabled = true;
    d.SingularAPIKey = "authored-key";
    d.SingularSecretKey = "authored-secret";
    d.SingularTime = d.TenjinTime = d.KochavaTime = d.AdjustTime = 30;
    d.SingularAdCount = d.TenjinAdCount = d.KochavaAdCount = d.AdjustAdCount = 3;
    d.TenjinId = "tenjin";
    d.AdjustId = "adjust";
    d.KochavaId = "kochava";
    d.Sandbox = 1;
    d.TestingTime = 7;
    d.TestingAdCount = 8;
    d.shareURL = "share";
    d.SingularTriggerLevelReached = {1, 3};
    d.AdCount = {2};
    d.interstitialAndroidAdID = "unit";
    return d;
}

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. If
// parsing fails, the failure is recorded and the test goes on with a default document instead of
// reading an empty optional.
ServerData parsed(std::string_view text) {
    std::string error;
    auto doc = ServerData::parse(text, error);
    EXPECT_TRUE(doc) << error;
    return doc.value_or(ServerData{});
}

TEST(ServerDataTest, TheEmptyDocumentEmptiesEveryMappedFieldAndNothingElse) {
    APIData d = authored();
    parsed("{}").applyTo(d, false);
    for (int v : {d.SingularTime, d.TenjinTime, d.KochavaTime, d.AdjustTime, d.SingularAdCount, d.TenjinAdCount,
                  d.KochavaAdCount, d.AdjustAdCount, d.Sandbox, d.TestingTime, d.TestingAdCount})
        EXPECT_EQ(v, 0);
    for (const std::string& s : {d.SingularAPIKey, d.SingularSecretKey, d.TenjinId, d.AdjustId, d.KochavaId, d.shareURL})
        EXPECT_EQ(s, "");
    // Lists, ad units and the switch cannot be changed remotely.
    EXPECT_TRUE(d.isAdEnabled);
    EXPECT_EQ(d.SingularTriggerLevelReached, (std::vector<int>{1, 3}));
    EXPECT_EQ(d.AdCount, (std::vector<int>{2}));
    EXPECT_EQ(d.interstitialAndroidAdID, "unit");
}

// Most values differ from one another, so a member landing in the wrong field would show. Some
// names differ between the two sides: Time sets SingularTime, URL sets shareURL and TestingCount
// sets TestingAdCount. The unknown member Other is ignored.
TEST(ServerDataTest, MembersLandInTheirFieldsAndTestingValuesChangeNothingElseOutsideTestMode) {
    APIData d = authored();
    parsed(R"({"URL": "share me", "Time": 10, "SingularAdCount": 4, "TenjinTime": 11, "TenjinAdCount": 5,
               "AdjustTime": 12, "AdjustAdCount": 6, "KochavaTime": 13, "KochavaAdCount": 7,
               "SingularAPIKey": "k", "SingularSecretKey": "s", "TenjinId": "t", "AdjustId": "a",
               "KochavaId": "ko", "Sandbox": 0, "TestingCount": 1, "TestingTime": 59, "Other": [1, 2]})")
        .applyTo(d, false);
    EXPECT_EQ(d.SingularTime, 10);
    EXPECT_EQ(d.shareURL, "share me");
    EXPECT_EQ(d.TestingAdCount, 1);
    EXPECT_EQ(d.TestingTime, 59);
    EXPECT_EQ(d.SingularAdCount, 4);
    EXPECT_EQ(d.TenjinTime, 11);
    EXPECT_EQ(d.TenjinAdCount, 5);
    EXPECT_EQ(d.AdjustTime, 12);
    EXPECT_EQ(d.AdjustAdCount, 6);
    EXPECT_EQ(d.KochavaTime, 13);
    EXPECT_EQ(d.KochavaAdCount, 7);
    EXPECT_EQ(d.SingularAPIKey, "k");
    EXPECT_EQ(d.SingularSecretKey, "s");
    EXPECT_EQ(d.TenjinId, "t");
    EXPECT_EQ(d.AdjustId, "a");
    EXPECT_EQ(d.KochavaId, "ko");
    EXPECT_EQ(d.Sandbox, 0);
}

// The testing values 5 and 2 win over members that the document sets itself, such as Time 1 and
// AdjustAdCount 9, and also reach services it does not mention.
TEST(ServerDataTest, TestModeGivesEveryServiceTheTestingValues) {
    APIData d = authored();
    parsed(R"({"Time": 1, "TenjinTime": 2, "AdjustAdCount": 9, "TestingTime": 5, "TestingCount": 2})").applyTo(d, true);
    // The round brackets in vector<int>(4, 5) make four elements of 5; braces would make the two
    // elements 4 and 5.
    EXPECT_EQ((std::vector<int>{d.SingularTime, d.KochavaTime, d.TenjinTime, d.AdjustTime}), (std::vector<int>(4, 5)));
    EXPECT_EQ((std::vector<int>{d.SingularAdCount, d.KochavaAdCount, d.TenjinAdCount, d.AdjustAdCount}),
              (std::vector<int>(4, 2)));
}

// A misspelt name counts as a missing member, so SingularTime goes from the authored 30 to 0 and
// not to 10.
TEST(ServerDataTest, NamesAreCaseSensitive) {
    APIData d = authored();
    parsed(R"({"time": 10, "url": "x", "sandbox": 1})").applyTo(d, false);
    EXPECT_EQ(d.SingularTime, 0);
    EXPECT_EQ(d.shareURL, "");
    EXPECT_EQ(d.Sandbox, 0);
}

TEST(ServerDataTest, NumbersAndDuplicatesThatAreAccepted) {
    struct Case {
        const char* text;
        int time;
    };
    // A number is judged by its value and not by its spelling, so 10.0 and 1e1 are both the
    // integer 10. The two ends of the 32-bit int range are still accepted.
    const Case cases[] = {
        {R"({"Time": 10.0})", 10},
        {R"({"Time": 1e1})", 10},
        {R"({"Time": -0.0})", 0},
        {R"({"Time": 2147483647})", 2147483647},
        {R"({"Time": -2147483648})", -2147483648},
        {R"({"Time": 1, "Time": 20})", 20},  // the last of a duplicate member counts
        {"\xEF\xBB\xBF{\"Time\": 3}", 3},      // a byte-order mark is allowed
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text).Time, c.time) << c.text;
}

TEST(ServerDataTest, RefusedDocumentsWithAMessageThatQuotesNoValue) {
    // The numbers fail for a fraction or for leaving the int range, by as little as one at either
    // end. A value of the wrong type is refused and not converted, null included. Invalid UTF-8
    // refuses the document even after the closing brace.
    const char* cases[] = {
        "",
        "<html><body>Not Found</body></html>",
        R"({"Time": 10, "URL": "abc)",  // truncated
        R"([{"Time": 10}])",
        R"("Time")",
        "null",
        R"({"Time": "10"})",
        R"({"Time": null})",
        R"({"Time": true})",
        R"({"Time": 10.5})",
        R"({"Time": 2147483648})",
        R"({"Time": -2147483649})",
        R"({"Time": 1e10})",
        R"({"Time": 99999999999999999999999})",
        R"({"URL": 5})",
        R"({"SingularSecretKey": 123456789})",
        R"({"SingularSecretKey": ["hunter2"]})",
        "{\"URL\": \"caf\xE9\"}",  // Latin-1, not UTF-8
        "{\"URL\": \"\xED\xA0\x80\"}",  // an encoded surrogate
        "{\"Time\": 1}\xFF",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(ServerData::parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // These three strings are values taken from the cases above, so finding one would mean
        // that the message repeats document content.
        EXPECT_EQ(error.find("hunter2"), std::string::npos);
        EXPECT_EQ(error.find("123456789"), std::string::npos);
        EXPECT_EQ(error.find("abc"), std::string::npos);
    }
}

TEST(ServerDataTest, ADocumentNestedTooDeepIsRefusedUnparsed) {
    // The text is well-formed JSON and x is not a mapped member, so depth alone refuses it:
    // 100,001 levels with the outer object, against a limit of 512.
    const std::string text =
        "{\"Time\": 1, \"x\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    std::string error;
    EXPECT_FALSE(ServerData::parse(text, error));
    EXPECT_NE(error.find("nested deeper than 512 levels"), std::string::npos) << error;
}

}  // namespace
}  // namespace monetisation
