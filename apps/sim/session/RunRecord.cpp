#include "apps/sim/session/RunRecord.h"

#include "platform/core/Utf8.h"

namespace race_app {

// The record travels in a link, so it is binary rather than the headless
// input script's text: a touch is a step count of one or two bytes instead
// of a line of seventeen-digit seconds (a 40 s round with 30 touches takes
// about 70 characters instead of 1,300), and steps are integers, so no
// reading of decimals can land a touch in another frame.
//
// Version 1, every integer an unsigned LEB128 varint:
//   byte    format version (1)
//   varint  payload length in bytes
//   payload level, seed, name length (one byte) and its UTF-8 bytes,
//           start step, steps, touch count, then each touch's step as the
//           difference from the one before (the first from step 0)
//   4 bytes CRC-32 of everything before it, little-endian
//
// The CRC-32 tells a record damaged on the way or edited by hand from a
// sound one. It is no signature: anyone can write a record that passes it,
// so a record is trusted for nothing beyond what the limits allow a player.

namespace {

constexpr std::uint8_t kFormatVersion = 1;
constexpr std::size_t kCheckBytes = 4;
constexpr std::size_t kMaxVarintBytes = 10;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using Bytes = std::vector<std::uint8_t>;

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putVarint(Bytes& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

/// Reads bytes front to back; every read says whether it found what it asked for.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool varint(std::uint64_t& value) {
        value = 0;
        for (std::size_t i = 0; i < kMaxVarintBytes; ++i) {
            if (at_ >= size_) return false;
            const std::uint8_t byte = data_[at_++];
            if (i == kMaxVarintBytes - 1 && byte > 1) return false;  // past 64 bits
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }
    [[nodiscard]] bool byte(std::uint8_t& value) {
        if (at_ >= size_) return false;
        value = data_[at_++];
        return true;
    }
    [[nodiscard]] bool text(std::size_t length, std::string& value) {
        if (length > size_ - at_) return false;
        value.assign(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return true;
    }
    [[nodiscard]] std::size_t offset() const noexcept { return at_; }
    [[nodiscard]] bool atEnd() const noexcept { return at_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

std::string encodeBase64Url(const Bytes& bytes) {
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const std::uint32_t group = (static_cast<std::uint32_t>(bytes[i]) << 16) |
                                    (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0u) |
                                    (left > 2 ? static_cast<std::uint32_t>(bytes[i + 2]) : 0u);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        if (left > 1) text += kAlphabet[(group >> 6) & 63];
        if (left > 2) text += kAlphabet[group & 63];
    }
    return text;
}

std::optional<Bytes> decodeBase64Url(std::string_view text) {
    if (text.size() % 4 == 1) return std::nullopt;  // no byte count encodes to this length
    Bytes bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t digit = kAlphabet.find(c);
        if (digit == std::string_view::npos) return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(group >> bits));
        }
    }
    // The bits left over must be zero: one record has one text.
    if ((group & ((1u << bits) - 1u)) != 0) return std::nullopt;
    return bytes;
}

namespace {

Bytes payloadOf(const RunRecord& record) {
    Bytes payload;
    putVarint(payload, static_cast<std::uint64_t>(record.level));
    putVarint(payload, record.seed);
    payload.push_back(static_cast<std::uint8_t>(record.player.size()));
    payload.insert(payload.end(), record.player.begin(), record.player.end());
    putVarint(payload, static_cast<std::uint64_t>(record.startStep));
    putVarint(payload, static_cast<std::uint64_t>(record.steps));
    putVarint(payload, record.touches.size());
    std::int32_t previous = 0;
    for (const std::int32_t step : record.touches) {
        putVarint(payload, static_cast<std::uint64_t>(step - previous));
        previous = step;
    }
    return payload;
}

/// A name a player could have typed: well-formed UTF-8 without control
/// characters, bidirectional overrides among them (a name from a link must
/// not turn the text around it).
bool isDisplayName(std::string_view name) {
    while (!name.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = engine::decodeUtf8(name, codePoint);
        if (length == 0 || engine::isControlCharacter(codePoint)) return false;
        name.remove_prefix(length);
    }
    return true;
}

RunRecordRefusal refuse(RunRecordRefusal::Kind kind, std::string reason) { return {kind, std::move(reason)}; }

/// The payload's fields; refused when they do not read as one record.
std::optional<RunRecord> readPayload(Reader& in, RunRecordRefusal& refusal) {
    using Kind = RunRecordRefusal::Kind;
    RunRecord record;
    std::uint64_t level = 0, start = 0, steps = 0, count = 0;
    std::uint8_t nameLength = 0;
    if (!in.varint(level) || !in.varint(record.seed) || !in.byte(nameLength) || !in.text(nameLength, record.player) ||
        !in.varint(start) || !in.varint(steps) || !in.varint(count)) {
        refusal = refuse(Kind::Malformed, "the record's fields end before the record does");
        return std::nullopt;
    }
    if (level > static_cast<std::uint64_t>(RunRecordLimits::kMaxLevel) ||
        steps > static_cast<std::uint64_t>(RunRecordLimits::kMaxSteps) || count > RunRecordLimits::kMaxTouches ||
        start > static_cast<std::uint64_t>(RunRecordLimits::kMaxSteps)) {
        refusal = refuse(Kind::Oversized, "the record asks for more than a round can hold (over " +
                                              std::to_string(RunRecordLimits::kMaxSteps / RunRecord::kStepsPerSecond) +
                                              " s, or too many touches)");
        return std::nullopt;
    }
    record.level = static_cast<int>(level);
    record.startStep = static_cast<std::int32_t>(start);
    record.steps = static_cast<std::int32_t>(steps);
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t delta = 0;
        if (!in.varint(delta) || delta > steps - at) {
            refusal = refuse(Kind::Malformed, "a touch of the record lies past the round's end");
            return std::nullopt;
        }
        at += delta;
        record.touches.push_back(static_cast<std::int32_t>(at));
    }
    if (!in.atEnd()) {
        refusal = refuse(Kind::Malformed, "the record has bytes after its last field");
        return std::nullopt;
    }
    if (auto fault = checkRunRecord(record)) {
        refusal = refuse(Kind::Malformed, *fault);
        return std::nullopt;
    }
    return record;
}

}  // namespace

std::optional<std::string> checkRunRecord(const RunRecord& record) {
    if (record.level < 1 || record.level > RunRecordLimits::kMaxLevel)
        return "the level number is not from 1 to " + std::to_string(RunRecordLimits::kMaxLevel);
    if (record.seed > RunRecordLimits::kMaxSeed) return "the seed is past 2^62";
    if (record.player.empty() || record.player.size() > RunRecordLimits::kMaxNameBytes || !isDisplayName(record.player))
        return "the player's name is not 1 to " + std::to_string(RunRecordLimits::kMaxNameBytes) +
               " bytes of text without control characters";
    if (record.steps < 1 || record.steps > RunRecordLimits::kMaxSteps)
        return "the round does not cover 1 step to " +
               std::to_string(RunRecordLimits::kMaxSteps / RunRecord::kStepsPerSecond) + " s";
    if (record.startStep < 1 || record.startStep > record.steps)
        return "the start is not pressed within the round";
    if (record.touches.size() > RunRecordLimits::kMaxTouches)
        return "the round has more than " + std::to_string(RunRecordLimits::kMaxTouches) + " touches";
    std::int32_t previous = 0;
    for (const std::int32_t step : record.touches) {
        if (step < previous || step > record.steps) return "the touches are not in order within the round";
        previous = step;
    }
    return std::nullopt;
}

std::string encodeRunRecord(const RunRecord& record) {
    const Bytes payload = payloadOf(record);
    Bytes bytes{kFormatVersion};
    putVarint(bytes, payload.size());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint32_t check = crc32(bytes.data(), bytes.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(check >> shift));
    return encodeBase64Url(bytes);
}

std::optional<RunRecord> decodeRunRecord(std::string_view text, RunRecordRefusal& refusal) {
    using Kind = RunRecordRefusal::Kind;
    if (text.size() > RunRecordLimits::kMaxTextChars) {
        refusal = refuse(Kind::Oversized, "the record is longer than " +
                                              std::to_string(RunRecordLimits::kMaxTextChars) + " characters");
        return std::nullopt;
    }
    if (text.empty()) {
        refusal = refuse(Kind::Malformed, "the record is empty");
        return std::nullopt;
    }
    const auto bytes = decodeBase64Url(text);
    if (!bytes) {
        refusal = refuse(Kind::Malformed, "the record is not base64url text");
        return std::nullopt;
    }
    Reader head(bytes->data(), bytes->size());
    std::uint8_t version = 0;
    std::uint64_t length = 0;
    if (!head.byte(version)) {
        refusal = refuse(Kind::Truncated, "the record is cut short");
        return std::nullopt;
    }
    if (version != kFormatVersion) {
        refusal = refuse(Kind::OtherVersion, "the record was written by another version of the game (format " +
                                                 std::to_string(version) + ", this one reads " +
                                                 std::to_string(kFormatVersion) + ")");
        return std::nullopt;
    }
    const std::size_t available = bytes->size() - head.offset();
    if (!head.varint(length) || length > bytes->size() || head.offset() + length + kCheckBytes > bytes->size()) {
        refusal = refuse(Kind::Truncated, "the record is cut short: it holds " + std::to_string(available) +
                                              " bytes after its version, fewer than its length says");
        return std::nullopt;
    }
    const std::size_t checked = head.offset() + static_cast<std::size_t>(length);
    if (checked + kCheckBytes != bytes->size()) {
        refusal = refuse(Kind::Malformed, "the record has bytes after its check value");
        return std::nullopt;
    }
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < kCheckBytes; ++i) stored |= static_cast<std::uint32_t>((*bytes)[checked + i]) << (8 * i);
    if (stored != crc32(bytes->data(), checked)) {
        refusal = refuse(Kind::Damaged, "the record's check value does not match: it was changed on the way");
        return std::nullopt;
    }
    Reader payload(bytes->data() + head.offset(), static_cast<std::size_t>(length));
    return readPayload(payload, refusal);
}

}  // namespace race_app
