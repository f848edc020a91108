/*
 * Turns the body of a remote document into a ServerData and copies it onto the configuration
 * record. parse() puts the text through a bounds check, the JSON parser and a test for an object,
 * then walks the member table, and readMember() checks and stores one value at a time. The first
 * failure ends the parse with its reason in `error`, so a half-filled document never gets out.
 * applyTo() is a separate step that needs only a parsed document.
 */
#include "monetisation/ServerData.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/core/JsonText.h"

namespace monetisation {

namespace {

using Json = nlohmann::json;
using Member = std::variant<int ServerData::*, std::string ServerData::*>;

// The pointer kind held in `member` also states the JSON type required: an int field wants a whole
// number, a string field a string.
struct MemberEntry {
    std::string_view name;
    Member member;
};

// A field is read only if it has a row here. Rows are checked in this order, so with two bad
// members the earlier row is the one reported.
const MemberEntry kMembers[] = {
    {"SingularAPIKey", &ServerData::SingularAPIKey},
    {"SingularSecretKey", &ServerData::SingularSecretKey},
    {"Time", &ServerData::Time},
    {"SingularAdCount", &ServerData::SingularAdCount},
    {"TenjinTime", &ServerData::TenjinTime},
    {"TenjinAdCount", &ServerData::TenjinAdCount},
    {"TenjinId", &ServerData::TenjinId},
    {"AdjustTime", &ServerData::AdjustTime},
    {"AdjustAdCount", &ServerData::AdjustAdCount},
    {"AdjustId", &ServerData::AdjustId},
    {"Sandbox", &ServerData::Sandbox},
    {"KochavaId", &ServerData::KochavaId},
    {"KochavaTime", &ServerData::KochavaTime},
    {"KochavaAdCount", &ServerData::KochavaAdCount},
    {"URL", &ServerData::URL},
    {"TestingCount", &ServerData::TestingCount},
    {"TestingTime", &ServerData::TestingTime},
};

/// Finds where a body stops being JSON, without quoting any of it (a
/// truncated body may end inside a secret).
class ErrorPosition {
public:
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(Json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // The exception is left unused because the parser's message can quote the text it last read;
    // only the byte position is kept. Returning false stops the pass.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        this->position = position;
        return false;
    }
    std::size_t position = 0;
};

// Gives the value as an int, or nothing if it is not a number, has a fraction or does not fit:
// 10.0 gives 10, while 10.5, 3000000000 and true give nothing.
std::optional<int> wholeInt32(const Json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Must come before the signed test, which is also true for unsigned values:
    // 18446744073709551615 read as int64 would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(kMax)) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < kMin || v > kMax) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // The range is tested before the cast because converting an out-of-range double to int is
        // undefined.
        if (!std::isfinite(v) || v != std::trunc(v) || v < kMin || v > kMax) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// Returns the error text, or nothing on success. A JSON null is refused here as a wrong type; it
// does not count as a missing member.
std::optional<std::string> readMember(ServerData& doc, const MemberEntry& entry, const Json& value) {
    const std::string name(entry.name);
    if (const auto* number = std::get_if<int ServerData::*>(&entry.member)) {
        const auto v = wholeInt32(value);
        if (!v) return "member \"" + name + "\" is not a whole number in the 32-bit range";
        doc.**number = *v;
        return std::nullopt;
    }
    if (!value.is_string()) return "member \"" + name + "\" is not a string";
    doc.*std::get<std::string ServerData::*>(entry.member) = value.get<std::string>();
    return std::nullopt;
}

}  // namespace

std::optional<ServerData> ServerData::parse(std::string_view text, std::string& error) {
    if (auto bounds = engine::jsonBoundsError(text)) {
        error = "not accepted as JSON: " + *bounds;
        return std::nullopt;
    }
    // With exceptions turned off, bad input comes back as a discarded value, which the next test
    // catches.
    const Json body = Json::parse(text.begin(), text.end(), nullptr, false);
    if (body.is_discarded()) {
        ErrorPosition finder;
        // A second pass over the same text, made only after a failure, to learn the position. Its
        // result is ignored since the text is already known to be bad.
        Json::sax_parse(text.begin(), text.end(), &finder);
        error = "not valid JSON in UTF-8 (near byte " + std::to_string(finder.position) + ")";
        return std::nullopt;
    }
    if (!body.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    ServerData doc;
    for (const MemberEntry& entry : kMembers) {
        const auto it = body.find(entry.name);
        if (it == body.end()) continue;
        if (auto memberError = readMember(doc, entry, *it)) {
            error = *memberError;
            return std::nullopt;
        }
    }
    return doc;
}

void ServerData::applyTo(APIData& record, bool testMode) const {
    record.SingularAPIKey = SingularAPIKey;
    record.SingularSecretKey = SingularSecretKey;
    record.SingularTime = Time;
    record.SingularAdCount = SingularAdCount;
    record.TenjinTime = TenjinTime;
    record.TenjinAdCount = TenjinAdCount;
    record.TenjinId = TenjinId;
    record.AdjustTime = AdjustTime;
    record.AdjustAdCount = AdjustAdCount;
    record.AdjustId = AdjustId;
    record.Sandbox = Sandbox;
    record.KochavaId = KochavaId;
    record.KochavaTime = KochavaTime;
    record.KochavaAdCount = KochavaAdCount;
    record.shareURL = URL;
    record.TestingAdCount = TestingCount;
    record.TestingTime = TestingTime;
    // The test values must be written after the plain copies, which would otherwise overwrite
    // them: with Time 300 and TestingTime 5, SingularTime ends as 5.
    if (!testMode) return;
    record.SingularTime = record.KochavaTime = record.TenjinTime = record.AdjustTime = TestingTime;
    record.SingularAdCount = record.KochavaAdCount = record.TenjinAdCount = record.AdjustAdCount =
        TestingCount;
}

}  // namespace monetisation
