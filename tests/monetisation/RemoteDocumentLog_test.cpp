/*
 * Checks the text under which a downloaded document may be logged. remoteDocumentLogText replaces
 * the values of five members, the Singular key and secret and the Tenjin, Adjust and Kochava ids,
 * and keeps everything else as it was, even in bodies that are not valid JSON. validUtf8 replaces
 * bytes that do not form UTF-8.
 */
#include <gtest/gtest.h>

#include "monetisation/RemoteDocumentLog.h"

namespace monetisation {
namespace {

TEST(RemoteDocumentLogTest, CredentialsAndIdentifiersAreMaskedAndTheRestKeptAsItIs) {
    struct Case {
        std::string body;
        std::string logged;
    };
    // A masked value becomes a quoted "***" whatever its type, so 42 and a whole array look alike,
    // and the spacing around the colon is kept. A secret cut off midway is still masked, while a
    // member whose value has not begun gets no mask.
    const Case cases[] = {
        {R"({"SingularAPIKey":"k1","SingularSecretKey" : "s2","Time":10})",
         R"({"SingularAPIKey":"***","SingularSecretKey" : "***","Time":10})"},
        {"{\n  \"TenjinId\": \"T\",\n  \"AdjustId\":\"A\",\n  \"KochavaId\":\"K\",\n  \"URL\": \"u\"\n}",
         "{\n  \"TenjinId\": \"***\",\n  \"AdjustId\":\"***\",\n  \"KochavaId\":\"***\",\n  \"URL\": \"u\"\n}"},
        // escaped quotes inside the secret, duplicates, nesting, non-string values
        {R"({"SingularSecretKey":"a\"b","SingularSecretKey":"c","x":{"AdjustId":["q",{"r":1}]},"TenjinId":42})",
         R"({"SingularSecretKey":"***","SingularSecretKey":"***","x":{"AdjustId":"***"},"TenjinId":"***"})"},
        // a member name written with an escape is the same member
        {R"({"Singular\u0041PIKey":"k"})", R"({"Singular\u0041PIKey":"***"})"},
        // a body cut off inside the secret
        {R"({"Time":1,"SingularSecretKey":"abcd)", R"({"Time":1,"SingularSecretKey":"***")"},
        {R"({"SingularSecretKey":)", R"({"SingularSecretKey":)"},
        // the names as values are not members
        {R"({"URL":"SingularAPIKey","list":["TenjinId"]})", R"({"URL":"SingularAPIKey","list":["TenjinId"]})"},
        {"<html><body>Not Found</body></html>", "<html><body>Not Found</body></html>"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(remoteDocumentLogText(c.body), c.logged) << c.body;
}

// Each offending byte gives its own U+FFFD, written EF BF BD: two for the overlong pair, four for
// the value past U+10FFFF.
TEST(RemoteDocumentLogTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(validUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81"), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81");
    EXPECT_EQ(validUtf8("caf\xE9!"), "caf\xEF\xBF\xBD!");
    EXPECT_EQ(validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(validUtf8("\xF4\x90\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // past U+10FFFF
    EXPECT_EQ(validUtf8("end\xE2\x82"), "end\xEF\xBF\xBD\xEF\xBF\xBD");  // cut off
}

TEST(RemoteDocumentLogTest, DeepNestingIsWalkedWithoutRecursion) {
    // A walk that recursed per level could exhaust the stack at 200,000 arrays. Time must still be
    // found after them.
    const std::string deep = R"({"AdjustId":)" + std::string(200000, '[') + std::string(200000, ']') + R"(,"Time":1})";
    EXPECT_EQ(remoteDocumentLogText(deep), R"({"AdjustId":"***","Time":1})");
}

}  // namespace
}  // namespace monetisation
