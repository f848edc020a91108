#include "platform/core/JsonText.h"

namespace engine {

namespace {

// Walks the text once more only to learn where and why parsing failed.
class ErrorFinder {
public:
    using json = nlohmann::json;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception&) {
        message = "not valid JSON near byte " + std::to_string(position);
        if (!token.empty() && token.size() < 40) message += " (at \"" + token + "\")";
        return false;
    }
    std::string message = "not valid JSON";
};

}  // namespace

std::optional<nlohmann::json> parseJson(std::string_view text, std::string& error) {
    auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!doc.is_discarded()) return doc;
    ErrorFinder finder;
    nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
    error = finder.message;
    return std::nullopt;
}

}  // namespace engine
