/*
 * Reads short input scripts and checks which step times the parser accepts. A refused script must
 * yield no result and a message that names the line and, for a bad time, quotes the word.
 */
#include "apps/sim/HeadlessScript.h"

#include <gtest/gtest.h>

namespace race_app {
namespace {

TEST(HeadlessScriptTest, EveryStepTimeMustBeAFiniteNumberOfSeconds) {
    struct Case {
        const char* text;
        const char* message;  // empty: the script reads
    };
    // The first script also shows that the last step may end in a comment. 1e999 is written as a
    // number but is too large for a double, so it is refused like "inf".
    const Case cases[] = {
        {"0.5 click Canvas/MenuPanel/StartButton\n1 press\n2e0 release # done\n", ""},
        {"inf click Canvas/MenuPanel/StartButton\n", "line 1: expected a time in seconds, got \"inf\""},
        {"1 press\nnan click A\n", "line 2: expected a time in seconds, got \"nan\""},
        {"infinity click A\n", "got \"infinity\""},
        {"1e999 click A\n", "got \"1e999\""},
        {"-1 click A\n", "got \"-1\""},
        {"0x1p3 click A\n", ""},  // hexadecimal floating point is a finite number too
        {"1s click A\n", "got \"1s\""},
        {"inf press\n", "line 1: expected a time in seconds, got \"inf\""},
        {"1 click\n", "line 1: expected \"<seconds> click PATH\""},
        {"2 click A\n1 click B\n", "line 2: times must not decrease"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto script = HeadlessScript::parse(c.text, error);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(script) << c.text << ": " << error;
        } else {
            EXPECT_FALSE(script) << c.text;
            // The message is searched for as a part, so a case may give only its telling end.
            EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
        }
    }
}

}  // namespace
}  // namespace race_app
