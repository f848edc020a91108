/*
 * Pins down how text is cleaned before it is shown or logged. escapeControls must turn control
 * characters and malformed bytes into visible backslash escapes, validUtf8 must put U+FFFD in
 * place of malformed bytes, and Log must hand its sinks a line that is already escaped. Inputs and
 * results are spelled as raw bytes, so nothing hangs on the encoding of the source.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"

namespace engine {
namespace {

TEST(Utf8Test, ControlCharactersAndStrayBytesAreEscapedAndTheRestKept) {
    struct Case {
        // A std::string and not a char pointer, so that the nul case can carry its length: 3 + 1 +
        // 4 = 8 bytes.
        std::string text;
        std::string shown;
    };
    // Literals are split before "31m" because a hex escape swallows every hex digit that follows
    // it.
    const Case cases[] = {
        {"plain text, with \\ and \"quotes\"", "plain text, with \\ and \"quotes\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81"},
        // a name that clears the screen, rings, and prints a line of its own
        {"Bob\x1B[2J\x07\r\nok level1.json", "Bob\\x1B[2J\\x07\\r\\nok level1.json"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7F", "del\\x7F"},
        {"csi \xC2\x9B" "31m", "csi \\u009B31m"},                  // C1 control, as UTF-8
        {"right\xE2\x80\xAEleft", "right\\u202Eleft"},             // bidirectional override
        {"line\xE2\x80\xA8sep", "line\\u2028sep"},                 // line separator
        {"raw csi \x9B" "31m", "raw csi \\x9B31m"},                 // a byte that is not UTF-8
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeControls(c.text), c.shown) << c.shown;
}

// One replacement stands for each rejected byte, not for each sequence: E2 82 gives two.
TEST(Utf8Test, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    EXPECT_EQ(validUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81"), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81");
    EXPECT_EQ(validUtf8("caf\xE9!"), "caf\xEF\xBF\xBD!");
    EXPECT_EQ(validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
    EXPECT_EQ(validUtf8("\xF4\x90\x80\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // past U+10FFFF
    EXPECT_EQ(validUtf8("end\xE2\x82"), "end\xEF\xBF\xBD\xEF\xBF\xBD");  // cut off
}

TEST(Utf8Test, EverySinkOfTheLogGetsTheLineEscaped) {
    LogCapture log;
    std::string sinkSaw;
    // The line is copied because a string_view only borrows its characters.
    const int sink = Log::attach([&](std::string_view line, bool) { sinkSaw = line; });
    Log::error("level \"\x1B]0;owned\x07\" not found\nok");
    Log::detach(sink);
    const std::string shown = "level \"\\x1B]0;owned\\x07\" not found\\nok";
    EXPECT_EQ(sinkSaw, shown);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], shown);
}

}  // namespace
}  // namespace engine
