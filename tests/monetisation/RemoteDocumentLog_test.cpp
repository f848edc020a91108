/*
 * Pins down the exact text that remoteDocumentLogText returns for a fetched body, so that
 * configuration documents can be logged without their keys and identifiers. A body that parses as
 * JSON comes back in its own layout with the values of certain members masked, while other bodies
 * are reduced to a length and a rough kind. The tests compare input with expected output and share
 * no state; in the table tests a failing row prints its body.
 */
#include <gtest/gtest.h>

#include "monetisation/RemoteDocumentLog.h"

namespace monetisation {
namespace {

// The whole value is replaced by a string whatever its type: the number 42 and the nested array
// both become "***", while spacing around the colons stays as it was.
TEST(RemoteDocumentLogTest, CredentialsAndIdentifiersAreMaskedAndTheRestKeptAsItIs) {
    struct Case {
        std::string body;
        std::string logged;
    };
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
        // the names as values are not members
        {R"({"URL":"SingularAPIKey","list":["TenjinId"]})", R"({"URL":"SingularAPIKey","list":["TenjinId"]})"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(remoteDocumentLogText(c.body), c.logged) << c.body;
}

// Lengths count raw bytes, so the two leading spaces of the XML row and the \r\n of the key row
// are included.
TEST(RemoteDocumentLogTest, ABodyThatIsNotJsonIsShownByItsLengthAndKindOnly) {
    struct Case {
        std::string body;
        std::string logged;
    };
    const Case cases[] = {
        {"<html><body>Not Found</body></html>", "(not JSON: 35 bytes of markup)"},
        {"  <?xml version=\"1.0\"?><SingularAPIKey>k1</SingularAPIKey>", "(not JSON: 58 bytes of markup)"},
        {"SingularAPIKey=k1&TenjinId=t2", "(not JSON: 29 bytes of text)"},
        {"key: secret\r\n", "(not JSON: 13 bytes of text)"},
        {std::string("\x1F\x8B\x08\0secret", 10), "(not JSON: 10 bytes of binary data)"},
        // a document cut off, or with members the masking could miss
        {R"({"Time":1,"SingularSecretKey":"abcd)", "(not JSON: 35 bytes of text)"},
        {R"({SingularAPIKey: "k1"})", "(not JSON: 22 bytes of text)"},
    };
    for (const Case& c : cases) EXPECT_EQ(remoteDocumentLogText(c.body), c.logged) << c.body;
}

// The lone byte E9 becomes EF BF BD, which is U+FFFD in UTF-8; the stray FF disappears together
// with the masked value.
TEST(RemoteDocumentLogTest, AJsonBodyWithBytesThatAreNotUtf8IsMaskedWithReplacementCharacters) {
    EXPECT_EQ(remoteDocumentLogText("{\"URL\": \"caf\xE9\", \"AdjustId\": \"\xFFsecret\"}"),
              "{\"URL\": \"caf\xEF\xBF\xBD\", \"AdjustId\": \"***\"}");
}

// With 200000 nested arrays, a walk that used one call per level could exhaust the stack.
TEST(RemoteDocumentLogTest, DeepNestingIsWalkedWithoutRecursion) {
    const std::string deep = R"({"AdjustId":)" + std::string(200000, '[') + std::string(200000, ']') + R"(,"Time":1})";
    EXPECT_EQ(remoteDocumentLogText(deep), R"({"AdjustId":"***","Time":1})");
}

}  // namespace
}  // namespace monetisation
