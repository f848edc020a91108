/*
 * Checks that sceneText writes a changed document back in the style of the text it was read from.
 * Each case parses a text, edits the value, and compares the whole output exactly, so key order,
 * number spelling and line breaks all count.
 */
#include "platform/editor/SceneText.h"

#include <gtest/gtest.h>

#include "platform/core/JsonText.h"

namespace engine {
namespace {

/// The file's text written back after `change` to its parsed value.
std::string rewritten(const std::string& text, void (*change)(Json&)) {
    std::string error;
    Json document = parseJson(text, error).value();
    change(document);
    // Taken from the original text, since the parsed number alone cannot tell 0.30 from 0.3 or 1e2
    // from 100.
    const auto form = JsonForm::of(text);
    return sceneText(document, &*form);
}

TEST(SceneText, KeepsTheFilesKeyOrderAndNumberTextAndWritesWhatChangedInTheShortestForm) {
    struct Case {
        const char* why;
        std::string text;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*change)(Json&);
        std::string expected;
    };
    const std::string file = "{\"z\": 0.30, \"a\": [1.0, 6, 2.50], \"m\": {\"y\": 1e2, \"b\": -0.0}}\n";
    // A float widened to double is not the short decimal: 0.95f becomes 0.94999998..., yet must be
    // written 0.95, and 0.3f must count as equal to the file's 0.30. In the last case the two
    // 50-letter strings alone fill 100 characters, so the containers are broken over lines.
    const Case cases[] = {
        {"unchanged", file, [](Json&) {}, file},
        {"one number changed", file, [](Json& j) { j["a"][2] = 2.25; },
         "{\"z\": 0.30, \"a\": [1.0, 6, 2.25], \"m\": {\"y\": 1e2, \"b\": -0.0}}\n"},
        {"a 32-bit float written by a field", file, [](Json& j) { j["z"] = static_cast<double>(0.95f); },
         "{\"z\": 0.95, \"a\": [1.0, 6, 2.50], \"m\": {\"y\": 1e2, \"b\": -0.0}}\n"},
        {"a field's float equal to the file's text", file, [](Json& j) { j["z"] = static_cast<double>(0.3f); }, file},
        {"a whole number in place of one with a fraction", file, [](Json& j) { j["m"]["y"] = 4.0; },
         "{\"z\": 0.30, \"a\": [1.0, 6, 2.50], \"m\": {\"y\": 4.0, \"b\": -0.0}}\n"},
        {"a whole number in place of a whole one", file, [](Json& j) { j["a"][1] = 7.0; },
         "{\"z\": 0.30, \"a\": [1.0, 7, 2.50], \"m\": {\"y\": 1e2, \"b\": -0.0}}\n"},
        {"a whole number written new", "{}\n", [](Json& j) { j["n"] = 3.0; }, "{\"n\": 3}\n"},
        {"new keys after the file's, known ones first", "{\"b\": 1}\n",
         [](Json& j) { j["children"] = Json::array(); j["name"] = "n"; j["c"] = 2; },
         "{\"b\": 1, \"name\": \"n\", \"c\": 2, \"children\": []}\n"},
        {"too long for a line", "{\"list\": [1]}\n",
         [](Json& j) { j["list"] = Json::array({std::string(50, 'a'), std::string(50, 'b')}); },
         "{\n    \"list\": [\n        \"" + std::string(50, 'a') + "\",\n        \"" + std::string(50, 'b') +
             "\"\n    ]\n}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(rewritten(c.text, c.change), c.expected) << c.why;
}

}  // namespace
}  // namespace engine
