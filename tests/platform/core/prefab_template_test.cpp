#include "platform/core/PrefabTemplate.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Json = nlohmann::json;

// What the editor writes into a prefab file must expand back to what was
// typed; a text that would read as a reference cannot be written at all.
TEST(PrefabTemplate, APlainValueExpandsBackToItselfAndAReferenceLikeTextIsRefused) {
    const PrefabParams params = {{"size", 40}, {"name", "Ann"}};
    const Json values = Json::array({"$", "a$", "$5", "$ off", "a$b", "plain", Json::array({"x", Json{{"k", "$"}}}), 3,
                                     nullptr});
    for (const Json& value : values) {
        Json escaped;
        ASSERT_FALSE(escapeTemplate(value, escaped)) << value;
        Json back;
        const auto error = expandTemplate(escaped, params, back);
        ASSERT_FALSE(error) << value << ": " << *error;
        EXPECT_EQ(back, value) << value << " written " << escaped;
    }
    for (const Json& value : {Json("$size"), Json("${size}"), Json("a${name}b"), Json("$size.x"),
                              Json::array({Json{{"repeat", Json::array()}}}), Json{{"k", Json::array({"$name"})}}}) {
        Json ignored;
        EXPECT_TRUE(escapeTemplate(value, ignored)) << value;
    }
}

TEST(PrefabTemplate, TemplateUseNamesTheParametersReadButNotARepeatsOwnName) {
    struct Case {
        Json value;
        std::set<std::string> params;
        bool repeats;
    };
    const std::vector<Case> cases = {
        {"plain", {}, false},
        {"$5", {}, false},
        {"$size", {"size"}, false},
        {Json::array({Json{{"repeat", "$list"}, {"as", "i"}, {"object", {{"name", "$i"}, {"tag", "$tag"}}}}}),
         {"list", "tag"},
         true},
        {Json::array({Json{{"repeat", Json::array({1, 2})}, {"as", "i"}, {"object", "$i"}}}), {}, true},
    };
    for (const Case& c : cases) {
        const TemplateUse use = templateUse(c.value);
        EXPECT_EQ(use.params, c.params) << c.value;
        EXPECT_EQ(use.repeats, c.repeats) << c.value;
        EXPECT_EQ(use.any(), c.repeats || !c.params.empty()) << c.value;
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A child named from a parameter is found by the name it became, when no
// other child has that name or can become it.
TEST(FieldParameter, AChildNamedFromAParameterIsFoundByTheNameItBecame) {
    const Json prefab = Json::parse(R"({"name": "Gate${n}", "params": {"n": 1, "speed": 5, "other": 1, "third": 2},
        "children": [
            {"name": "Post${n}", "components": [{"type": "Mover", "speed": "$speed"}]},
            {"name": "Arm${n}End", "components": [{"type": "Mover", "speed": "$other"}]},
            {"name": "Arm${n}", "components": [{"type": "Mover", "speed": "$third"}]},
            {"name": "7", "components": [{"type": "Mover", "speed": 3}]}]})");
    struct Case {
        const char* path;
        std::optional<std::string> param;
    };
    const Case cases[] = {
        {"Post12", "speed"},
        {"Arm12", "third"},
        {"Arm12End", std::nullopt},  // both "Arm${n}End" and "Arm${n}" can become it
        {"Post", std::nullopt},      // a parameter stands for one character at least
        {"7", std::nullopt},         // the child written "7" is that one, with no parameter
    };
    for (const Case& c : cases) EXPECT_EQ(fieldParameter(prefab, c.path, "Mover", "speed"), c.param) << c.path;
    const Json lengthy = Json::parse(R"({"params": {"a": 1}, "children": [{"name": ")" + std::string(40, 'x') +
                                     std::string("${a}${a}${a}${a}${a}${a}${a}${a}y\", \"components\": [{\"type\": \"Mover\", \"speed\": \"$a\"}]}]}"));
    EXPECT_EQ(fieldParameter(lengthy, std::string(4000, 'x'), "Mover", "speed"), std::nullopt);
}

}  // namespace
}  // namespace engine
