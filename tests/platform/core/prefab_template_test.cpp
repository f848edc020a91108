/*
 * Checks that escaping a JSON value and then expanding it with parameters gives the value back,
 * and that templateUse reports which parameters a template reads and whether it repeats. Both
 * tests walk a table of cases and print the case that fails.
 */
#include "platform/core/PrefabTemplate.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Json = nlohmann::json;

// What the editor writes into a prefab file must expand back to what was typed.
TEST(PrefabTemplate, AnEscapedValueExpandsBackToItself) {
    // The names match those in the values below, so a "$size" left unescaped would turn into 40
    // and fail the comparison.
    const PrefabParams params = {{"size", 40}, {"name", "Ann"}};
    const Json values = Json::array({"$size", "${size}", "$$size", "a${name}b", "a$${b", "$", "a$", "$5", "${",
                                     "plain", Json::array({"$name", Json{{"k", "x${size}"}}}), 3, nullptr});
    for (const Json& value : values) {
        Json escaped;
        ASSERT_FALSE(escapeTemplate(value, escaped)) << value;
        Json back;
        const auto error = expandTemplate(escaped, params, back);
        ASSERT_FALSE(error) << value << ": " << *error;
        EXPECT_EQ(back, value) << value << " written " << escaped;
    }
    Json ignored;
    EXPECT_TRUE(escapeTemplate(Json::array({Json{{"repeat", 2}}}), ignored));
}

TEST(PrefabTemplate, TemplateUseNamesTheParametersReadButNotARepeatsOwnName) {
    struct Case {
        Json value;
        std::set<std::string> params;
        bool repeats;
    };
    // Only the part before the first dot counts, so "$size.x" reads size; a name bound by "as"
    // belongs to the repeat and is left out.
    const std::vector<Case> cases = {
        {"plain", {}, false},
        {"$$size", {}, false},
        {"$size.x", {"size"}, false},
        {"n${a}-${b.0}", {"a", "b"}, false},
        {Json::array({Json{{"repeat", "$list"}, {"as", "i"}, {"count", "$n"}, {"object", "${i}${tag}"}}}),
         {"list", "n", "tag"},
         true},
        {Json::array({Json{{"repeat", 3}, {"as", "i"}, {"object", "$i"}}}), {}, true},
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
