// The remote document: parsed or refused with a short message, and its log
// line never shows a credential. For a body that is JSON, every masked
// member of the line (at any depth, repeated ones too) holds "***"; any other
// body, such as the JSON body cut anywhere, is shown by its length alone, so
// a cut inside a secret shows none of it either.

#include <array>
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "monetisation/RemoteDocumentLog.h"
#include "monetisation/ServerData.h"

namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, 5> kMasked = {"SingularAPIKey", "SingularSecretKey", "TenjinId",
                                                     "AdjustId", "KochavaId"};

/// Checks, event by event, that the value after each masked member name is
/// the string "***".
class MaskedValues {
public:
    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool string(Json::string_t& value) {
        FUZZ_CHECK(!expectMask_ || value == "***");
        expectMask_ = false;
        return true;
    }
    bool binary(Json::binary_t&) { return scalar(); }
    bool start_object(std::size_t) { return scalar(); }
    bool key(Json::string_t& name) {
        expectMask_ = false;
        for (std::string_view masked : kMasked) expectMask_ = expectMask_ || name == masked;
        return true;
    }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return scalar(); }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        parsed = false;
        return false;
    }
    bool parsed = true;

private:
    bool scalar() {
        FUZZ_CHECK(!expectMask_);
        return true;
    }
    bool expectMask_ = false;
};

bool isUtf8Boundary(std::string_view text, std::size_t at) {
    return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

/// A JSON body's line (bytes that are not UTF-8 forgiven) is JSON with every
/// masked member "***"; any other body's line quotes none of it.
void checkLine(std::string_view body) {
    const std::string line = monetisation::remoteDocumentLogText(body);
    if (body.empty()) {
        FUZZ_CHECK(line.empty());
        return;
    }
    const std::string described = "(not JSON: " + std::to_string(body.size()) + " bytes of ";
    if (line.rfind("(not JSON: ", 0) == 0) {
        FUZZ_CHECK(!Json::accept(body.begin(), body.end()));
        FUZZ_CHECK(line == described + "markup)" || line == described + "text)" ||
                   line == described + "binary data)");
        return;
    }
    MaskedValues check;
    Json::sax_parse(line.begin(), line.end(), &check);
    FUZZ_CHECK(check.parsed);  // masking keeps a JSON body JSON
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body = fuzz::asText(data, size);
    std::string error;
    const auto document = monetisation::ServerData::parse(body, error);
    if (!document) fuzz::checkMessage(error);

    checkLine(body);
    if (!Json::accept(body.begin(), body.end())) return 0;
    // Cuts of the body: every one for a short body, a spread of them otherwise.
    const std::size_t step = body.size() <= 512 ? 1 : body.size() / 256;
    for (std::size_t cut = 0; cut < body.size(); cut += step)
        if (isUtf8Boundary(body, cut)) checkLine(body.substr(0, cut));
    return 0;
}
