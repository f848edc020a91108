// Run records arrive in links: a sound one reads back as it was written, and
// every other text is refused with its reason, never played and never a crash.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/sim/session/RunRecord.h"

namespace {

using race_app::RunRecord;
using race_app::RunRecordLimits;
using Kind = race_app::RunRecordRefusal::Kind;
using Bytes = std::vector<std::uint8_t>;

// The base that the other tests alter, one field at a time. Its touches show what is allowed: two
// at the same step (400, 400), and one at 30, before the start at 97. The seed 1 << 40 does not
// fit 32 bits, so a seed cut short would show when read back.
RunRecord soundRecord() {
    RunRecord record;
    record.level = 13;
    record.seed = 1ULL << 40;
    record.player = "Ana";
    record.startStep = 97;
    record.steps = 2400;
    record.touches = {30, 400, 400, 401, 900, 1500, 1600};
    return record;
}

// Dereferences the decoded value unchecked: only for text that the encoder itself has written.
Bytes bytesOf(const std::string& text) { return *race_app::decodeBase64Url(text); }

// One bad text with the refusal it must get. The kind is compared exactly, the reason only
// searched for a word, so the sentence around it may change.
struct Refused {
    const char* what;
    std::string text;
    Kind kind;
    const char* reasonNames;  ///< a word the reason must hold
};

// Bad texts are made in two ways, because a decoder has two lines of defence. Some have their
// bytes altered after encoding, so the length or the check value gives them away. Others are
// unsound records encoded in the regular way: their check value is right, and only the checks of
// the fields can refuse them.
std::vector<Refused> refusedTexts() {
    const std::string sound = race_app::encodeRunRecord(soundRecord());
    const Bytes bytes = bytesOf(sound);
    // Works on a copy of the sound bytes and leaves the check value as it was, unless the edit
    // itself touches it.
    auto edited = [&](auto edit) {
        Bytes copy = bytes;
        edit(copy);
        return race_app::encodeBase64Url(copy);
    };
    // Relies on encodeRunRecord writing an unsound record without complaint; the refusal has to
    // come from reading it.
    auto encoded = [](auto edit) {
        RunRecord record = soundRecord();
        edit(record);
        return race_app::encodeRunRecord(record);
    };
    // Byte 0 is the version and the last four bytes are the check value, so size - 6 falls in the
    // payload just before it. A length of 5 is impossible in base64url: four characters give three
    // bytes, and the one left over carries 6 bits, less than a byte. U+202E reverses the direction
    // of the text that follows it.
    return {
        {"empty", "", Kind::Malformed, "empty"},
        {"too long for a link", std::string(RunRecordLimits::kMaxTextChars + 1, 'A'), Kind::Oversized, "longer"},
        {"a character outside base64url", sound.substr(0, 8) + "+" + sound.substr(9), Kind::Malformed, "base64url"},
        {"padding", sound + "==", Kind::Malformed, "base64url"},
        {"an impossible length", sound.substr(0, 5), Kind::Malformed, "base64url"},
        {"cut to its version", edited([](Bytes& b) { b.resize(1); }), Kind::Truncated, "cut short"},
        {"cut in its payload", edited([](Bytes& b) { b.resize(b.size() / 2); }), Kind::Truncated, "cut short"},
        {"its check value cut off", edited([](Bytes& b) { b.resize(b.size() - 4); }), Kind::Truncated, "cut short"},
        {"another format version", edited([](Bytes& b) { b[0] = 2; }), Kind::OtherVersion, "another version"},
        {"a touch moved by hand", edited([](Bytes& b) { b[b.size() - 6] ^= 1; }), Kind::Damaged, "check value"},
        {"the seed changed by hand", edited([](Bytes& b) { b[4] ^= 0x10; }), Kind::Damaged, "check value"},
        {"bytes after its check value", edited([](Bytes& b) { b.push_back(0); }), Kind::Malformed, "after"},
        {"longer than 5 minutes", encoded([](RunRecord& r) { r.steps = RunRecordLimits::kMaxSteps + 1; }),
         Kind::Oversized, "300 s"},
        {"too many touches",
         encoded([](RunRecord& r) { r.touches.assign(RunRecordLimits::kMaxTouches + 1, 2000); }), Kind::Oversized,
         "touches"},
        {"level 0", encoded([](RunRecord& r) { r.level = 0; }), Kind::Malformed, "level"},
        {"a start after the end", encoded([](RunRecord& r) { r.startStep = r.steps + 1; }), Kind::Malformed, "start"},
        {"touches out of order", encoded([](RunRecord& r) { r.touches = {50, 40}; }), Kind::Malformed, "touch"},
        {"a touch past the end", encoded([](RunRecord& r) { r.touches = {r.steps + 1}; }), Kind::Malformed, "touch"},
        {"a control character in the name", encoded([](RunRecord& r) { r.player = "A\na"; }), Kind::Malformed, "name"},
        {"a name of broken UTF-8", encoded([](RunRecord& r) { r.player = "\xC3"; }), Kind::Malformed, "name"},
        {"a name that turns the text around it", encoded([](RunRecord& r) { r.player = "Ana\u202E"; }),
         Kind::Malformed, "name"},
        {"an empty name", encoded([](RunRecord& r) { r.player.clear(); }), Kind::Malformed, "name"},
    };
}

TEST(RunRecord, ReadsBackWhatItWroteInAFewDozenCharacters) {
    const RunRecord record = soundRecord();
    const std::string text = race_app::encodeRunRecord(record);
    EXPECT_LT(text.size(), 60u) << text;
    // These 64 characters need no escaping in a URL, and the padding sign is not among them.
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    race_app::RunRecordRefusal refusal;
    const auto read = race_app::decodeRunRecord(text, refusal);
    ASSERT_TRUE(read.has_value()) << refusal.reason;
    EXPECT_EQ(*read, record);

    // The largest record the limits allow (every touch a step count of its own) still fits a link.
    RunRecord largest = record;
    largest.player = std::string(RunRecordLimits::kMaxNameBytes, 'x');
    largest.level = RunRecordLimits::kMaxLevel;
    largest.seed = RunRecordLimits::kMaxSeed;
    largest.steps = RunRecordLimits::kMaxSteps;
    largest.touches.clear();
    // Touches at 0, 30, 60 and so on, each at a step of its own. The last, (kMaxTouches - 1) * 30,
    // must not exceed kMaxSteps, or the record would be refused as having a touch past its end.
    // Whoever changes either limit has to keep this in step.
    for (std::size_t i = 0; i < RunRecordLimits::kMaxTouches; ++i)
        largest.touches.push_back(static_cast<std::int32_t>(i * 30));
    const std::string longText = race_app::encodeRunRecord(largest);
    EXPECT_LE(longText.size(), RunRecordLimits::kMaxTextChars);
    // Compares the returned optional with a plain record: an empty one is unequal, so a refusal
    // fails here and prints its reason.
    EXPECT_EQ(race_app::decodeRunRecord(longText, refusal), largest) << refusal.reason;
}

TEST(RunRecord, RefusesEveryTextThatIsNoSoundRecordWithItsReason) {
    for (const Refused& c : refusedTexts()) {
        race_app::RunRecordRefusal refusal;
        EXPECT_FALSE(race_app::decodeRunRecord(c.text, refusal).has_value()) << c.what;
        // A text may break several rules at once; the kind pins down which check speaks first.
        EXPECT_EQ(refusal.kind, c.kind) << c.what << ": " << refusal.reason;
        EXPECT_NE(refusal.reason.find(c.reasonNames), std::string::npos) << c.what << ": " << refusal.reason;
    }
}

TEST(RunRecord, EveryCutAndEveryChangedByteIsRefusedOrASoundRecord) {
    const Bytes bytes = bytesOf(race_app::encodeRunRecord(soundRecord()));
    // Holds for either answer: what is accepted must pass the field checks too, and what is
    // refused must say why. Returns whether it was accepted, which the loops add up as 0 or 1.
    const auto judge = [](const Bytes& candidate) {
        race_app::RunRecordRefusal refusal;
        const auto read = race_app::decodeRunRecord(race_app::encodeBase64Url(candidate), refusal);
        if (read) EXPECT_FALSE(race_app::checkRunRecord(*read).has_value());
        else EXPECT_FALSE(refusal.reason.empty());
        return read.has_value();
    };
    int accepted = 0;
    // Every proper prefix, from no bytes at all up to one byte short. The full length is left out
    // because it is the sound record.
    for (std::size_t size = 0; size < bytes.size(); ++size) accepted += judge(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size)));
    for (std::size_t at = 0; at < bytes.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes changed = bytes;
            // Flips one bit at a time, in every byte including the version and the check value: 8
            // candidates for each byte.
            changed[at] ^= static_cast<std::uint8_t>(1 << bit);
            accepted += judge(changed);
        }
    EXPECT_EQ(accepted, 0) << "a cut or a changed bit went past the length and the check value";
}

}  // namespace
