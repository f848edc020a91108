#include "platform/editor/SceneText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace engine {

/// Builds a JsonForm from the parser's events. Only the containers still
/// open are on the stack; each is the last entry of its parent, which gets
/// no new entry before it closes, so the pointers stay valid.
class JsonFormBuilder {
public:
    using json = nlohmann::json;
    explicit JsonFormBuilder(JsonForm& root) : root_(root) {}

    bool null() { return scalar(""); }
    bool boolean(bool) { return scalar(""); }
    bool number_integer(json::number_integer_t v) { return scalar(std::to_string(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return scalar(std::to_string(v)); }
    bool number_float(json::number_float_t, const json::string_t& text) { return scalar(text); }
    bool string(json::string_t&) { return scalar(""); }
    bool binary(json::binary_t&) { return scalar(""); }
    bool start_object(std::size_t) { return open(JsonForm::Kind::Object); }
    bool start_array(std::size_t) { return open(JsonForm::Kind::Array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        open_.back()->members_.emplace_back(k, JsonForm());
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    /// Where the next value goes: the root, the member just keyed, or a new item.
    JsonForm& next() {
        if (open_.empty()) return root_;
        JsonForm& parent = *open_.back();
        if (parent.kind_ == JsonForm::Kind::Object) return parent.members_.back().second;
        return parent.items_.emplace_back();
    }
    bool scalar(std::string number) {
        next().number_ = std::move(number);
        return true;
    }
    bool open(JsonForm::Kind kind) {
        JsonForm& made = next();
        made.kind_ = kind;
        open_.push_back(&made);
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    JsonForm& root_;
    std::vector<JsonForm*> open_;
};

std::optional<JsonForm> JsonForm::of(std::string_view text) {
    JsonForm form;
    JsonFormBuilder builder(form);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
    return form;
}

const JsonForm* JsonForm::member(std::string_view key) const {
    for (const auto& [name, value] : members_)
        if (name == key) return &value;
    return nullptr;
}

const JsonForm* JsonForm::item(std::size_t index) const { return index < items_.size() ? &items_[index] : nullptr; }

std::vector<std::string_view> JsonForm::keys() const {
    std::vector<std::string_view> out;
    for (const auto& [name, value] : members_) out.emplace_back(name);
    return out;
}

namespace {

constexpr std::size_t kLineWidth = 100;
constexpr std::size_t kIndent = 4;

int keyRank(std::string_view key) {
    // A place along a course reads in the order it is found: from what, how
    // far, then beside and above the line.
    static constexpr std::array<std::string_view, 14> first = {
        "name", "type",  "prefab",  "tag",     "active", "enabled", "position",
        "rotation", "scale", "before", "section", "metres", "lane", "height"};
    static constexpr std::array<std::string_view, 4> last = {"set", "components", "children", "objects"};
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i] == key) return static_cast<int>(i);
    for (std::size_t i = 0; i < last.size(); ++i)
        if (last[i] == key) return 100 + static_cast<int>(i);
    return 50;
}

/// The object's keys: those the file had, in its order, then the new ones.
std::vector<std::string> orderedKeys(const Json& object, const JsonForm* form) {
    std::vector<std::string> keys;
    if (form != nullptr && form->isObject()) {
        for (std::string_view key : form->keys())
            if (object.contains(key) && std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.emplace_back(key);
    }
    std::vector<std::string> added;
    for (const auto& [key, value] : object.items())
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) added.push_back(key);
    std::stable_sort(added.begin(), added.end(),
                     [](const std::string& a, const std::string& b) { return keyRank(a) < keyRank(b); });
    keys.insert(keys.end(), added.begin(), added.end());
    return keys;
}

/// The shortest text that reads back as `d`: for a double that is exactly a
/// 32-bit float, the shortest that reads back as that float.
std::string shortestText(double d) {
    const float f = static_cast<float>(d);
    char text[40];
    if (std::isfinite(d) && static_cast<double>(f) == d) {
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(f));
            if (std::strtof(text, nullptr) == f) {
                d = std::strtod(text, nullptr);
                break;
            }
        }
    }
    if (d == std::trunc(d) && std::abs(d) < 1e15) return std::to_string(static_cast<std::int64_t>(d));
    return Json(d).dump();
}

/// Whether the file's number text stands for the value written: the same
/// number, or, for a value that is exactly a 32-bit float, the text a field
/// of that precision read it from.
bool sameNumber(const Json& value, const std::string& text) {
    if (text.empty()) return false;
    const double read = std::strtod(text.c_str(), nullptr);
    const double written = value.get<double>();
    if (read == written) return !(value.is_number_float() && written == 0.0 && std::signbit(read) != std::signbit(written));
    const float f = static_cast<float>(written);
    return value.is_number_float() && static_cast<double>(f) == written && static_cast<float>(read) == f;
}

bool writtenWithFraction(const std::string& text) { return text.find_first_of(".eE") != std::string::npos; }

std::string scalarText(const Json& value, const JsonForm* form) {
    if (!value.is_number()) return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::string& was = form != nullptr ? form->numberText() : std::string();
    if (sameNumber(value, was)) return was;
    std::string text = value.is_number_float() ? shortestText(value.get<double>()) : value.dump();
    // A whole number in place of one written "5.0" keeps that look: "4.0".
    if (writtenWithFraction(was) && !writtenWithFraction(text)) text += ".0";
    return text;
}

const JsonForm* memberForm(const JsonForm* form, std::string_view key) {
    return form != nullptr && form->isObject() ? form->member(key) : nullptr;
}

const JsonForm* itemForm(const JsonForm* form, std::size_t index) {
    return form != nullptr && form->isArray() ? form->item(index) : nullptr;
}

std::string keyText(const std::string& key) { return Json(key).dump(-1, ' ', false, Json::error_handler_t::replace); }

/// The value on one line; cut short once longer than `limit`, since a value
/// that long goes on lines of its own (and a large value costs no more than
/// the line it cannot fill).
std::string inlineText(const Json& j, const JsonForm* form, std::size_t limit) {
    if (j.is_object()) {
        std::string text = "{";
        for (const std::string& key : orderedKeys(j, form)) {
            if (text.size() > limit) return text;
            if (text.size() > 1) text += ", ";
            text += keyText(key) + ": " + inlineText(j[key], memberForm(form, key), limit - std::min(limit, text.size()));
        }
        return text + "}";
    }
    if (j.is_array()) {
        std::string text = "[";
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (text.size() > limit) return text;
            if (i > 0) text += ", ";
            text += inlineText(j[i], itemForm(form, i), limit - std::min(limit, text.size()));
        }
        return text + "]";
    }
    return scalarText(j, form);
}

void emit(const Json& j, const JsonForm* form, std::size_t indent, std::size_t column, std::string& out) {
    const std::size_t room = kLineWidth - std::min(kLineWidth, column);
    const std::string text = inlineText(j, form, room);
    if (!j.is_structured() || j.empty() || text.size() <= room) {
        out += text;
        return;
    }
    const std::string inner(indent + kIndent, ' ');
    if (j.is_object()) {
        out += "{\n";
        const auto keys = orderedKeys(j, form);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string prefix = inner + keyText(keys[i]) + ": ";
            out += prefix;
            emit(j[keys[i]], memberForm(form, keys[i]), indent + kIndent, prefix.size(), out);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += std::string(indent, ' ') + "}";
        return;
    }
    out += "[\n";
    for (std::size_t i = 0; i < j.size(); ++i) {
        out += inner;
        emit(j[i], itemForm(form, i), indent + kIndent, inner.size(), out);
        out += i + 1 < j.size() ? ",\n" : "\n";
    }
    out += std::string(indent, ' ') + "]";
}

}  // namespace

std::string sceneText(const Json& document, const JsonForm* original) {
    std::string text;
    emit(document, original, 0, 0, text);
    return text + "\n";
}

}  // namespace engine
