#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace race_app {

/// One round as the player played it, small enough for a link: the level,
/// the seed, the display name, and when the menu's start was pressed and the
/// screen pressed and let go, in fixed steps of 1/60 s counted from the level
/// scene's creation (step 1 is its first frame). Level, seed and input give
/// the same round again, so a record replays it (RecordPlayer) and shows its
/// line as a ghost (GhostRunner).
///
/// Only a level's first round is recorded: a repeated round's field depends
/// on the round before it (who was eliminated, the names they drew), which
/// the record does not hold.
struct RunRecord {
    static constexpr int kStepsPerSecond = 60;
    static constexpr double kStepSeconds = 1.0 / kStepsPerSecond;

    int level = 1;                ///< the level number (a level past the last scene plays on an earlier one)
    /// The world's random sequence starts from this seed as the level scene
    /// comes up (after its creation, before its first step, when the scene's
    /// behaviours make their first draws), whatever the world drew before.
    std::uint64_t seed = 1;
    std::string player = "Player";  ///< the display name it was played under: a label, which the race never reads
    std::int32_t startStep = 1;   ///< the menu's start was clicked before this step
    std::int32_t steps = 0;       ///< steps played in all
    /// The steps of the touches, press, release, press, ... in order (a step
    /// may hold more than one: a tap within one frame).
    std::vector<std::int32_t> touches;

    [[nodiscard]] bool operator==(const RunRecord&) const = default;
};

/// What a record may ask for: it arrives in a link, so everything it can
/// make the game do is bounded before anything is played.
struct RunRecordLimits {
    /// The encoded text, which a link carries: the longest record the other
    /// limits allow (about 1,000 characters) fits with room to spare.
    static constexpr std::size_t kMaxTextChars = 2048;
    static constexpr std::int32_t kMaxSteps = 300 * RunRecord::kStepsPerSecond;  ///< 5 minutes of game time
    static constexpr std::size_t kMaxTouches = 600;  ///< a touch every half second for 5 minutes
    static constexpr std::size_t kMaxNameBytes = 32;
    static constexpr int kMaxLevel = 1'000'000;
    static constexpr std::uint64_t kMaxSeed = 1ULL << 62;  ///< as `race play --seed` takes
};

/// Why a text is no record this build can play.
struct RunRecordRefusal {
    enum class Kind {
        Oversized,     ///< longer than a record can be, or asking for more than the limits
        Malformed,     ///< not base64url, or fields that make no record
        Truncated,     ///< shorter than its own length says
        OtherVersion,  ///< written by a build with another record format
        Damaged,       ///< the check value does not match: changed on the way or by hand
    };
    Kind kind = Kind::Malformed;
    std::string reason;  ///< one sentence for a notice or an error line
};

/// The record's fields that are no round (a level below 1, a start after the
/// end, touches out of order or past the end, a name with control
/// characters, anything past the limits); nothing when it is a sound record.
[[nodiscard]] std::optional<std::string> checkRunRecord(const RunRecord& record);

/// The record as text for a link: base64url (no padding) of a compact binary
/// form. The record must pass checkRunRecord.
[[nodiscard]] std::string encodeRunRecord(const RunRecord& record);

/// The record's text form, base64url without padding, both ways; the
/// reading refuses other characters, impossible lengths and stray bits.
[[nodiscard]] std::string encodeBase64Url(const std::vector<std::uint8_t>& bytes);
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decodeBase64Url(std::string_view text);

/// Reads a record's text; `refusal` says why a text is refused. Never throws
/// and never reads past the text, whatever it holds.
[[nodiscard]] std::optional<RunRecord> decodeRunRecord(std::string_view text, RunRecordRefusal& refusal);

}  // namespace race_app
