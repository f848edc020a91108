#include "platform/core/PrefabTemplate.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/core/JsonText.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// A bad count in level data must not build a million objects: one repeat
// makes at most this many copies, and one prefab's repeats (nested ones
// multiply) at most kMaxCopies.
constexpr std::size_t kMaxRepeat = 1000;
constexpr std::size_t kMaxCopies = 10000;

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; }

/// A reference "name.key.0": the parameter, then keys of objects or indices of arrays.
std::optional<std::string> lookup(std::string_view ref, const PrefabParams& params, const Json*& found) {
    const auto dot = ref.find('.');
    const std::string_view name = ref.substr(0, dot);
    const auto it = params.find(name);
    if (it == params.end()) return "no parameter " + quotedPreview(name);
    const Json* current = &it->second;
    std::string_view rest = dot == std::string_view::npos ? std::string_view() : ref.substr(dot + 1);
    while (!rest.empty()) {
        const auto next = rest.find('.');
        const std::string step(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        if (current->is_object()) {
            const auto member = current->find(step);
            if (member == current->end()) return quotedPreview(ref) + " has no key " + quotedPreview(step);
            current = &*member;
        } else if (current->is_array() && !step.empty() &&
                   step.find_first_not_of("0123456789") == std::string::npos && step.size() < 7) {
            const std::size_t index = std::stoul(step);
            if (index >= current->size()) return quotedPreview(ref) + ": index " + step + " is past the list's end";
            current = &(*current)[index];
        } else {
            return quotedPreview(ref) + ": " + quotedPreview(step) + " needs an object or a list";
        }
    }
    found = current;
    return std::nullopt;
}

bool wholeReference(std::string_view s) {
    if (s.size() < 2 || s[0] != '$' || !isNameStart(s[1])) return false;
    for (char c : s.substr(1))
        if (!isNameChar(c)) return false;
    return s.back() != '.';
}

std::optional<std::string> asText(const Json& value, std::string_view ref, std::string& out) {
    if (value.is_string()) {
        out += value.get<std::string>();
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        out += value.dump();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        out += d == std::floor(d) && std::fabs(d) < 1e15 ? std::to_string(static_cast<long long>(d)) : value.dump();
    } else if (value.is_boolean()) {
        out += value.get<bool>() ? "true" : "false";
    } else {
        return quotedPreview(ref) + " is not text or a number, so it cannot stand inside a string";
    }
    return std::nullopt;
}

std::optional<std::string> expandString(const std::string& s, const PrefabParams& params, Json& out) {
    if (s.starts_with("$$")) {
        out = s.substr(1);
        return std::nullopt;
    }
    if (wholeReference(s)) {
        const Json* found = nullptr;
        if (auto error = lookup(std::string_view(s).substr(1), params, found)) return error;
        out = *found;
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "$${") == 0) {
            text += "${";
            i += 2;
            continue;
        }
        if (s.compare(i, 2, "${") != 0) {
            text += s[i];
            continue;
        }
        const auto close = s.find('}', i + 2);
        if (close == std::string::npos) return "unclosed \"${\" in " + quotedPreview(s);
        const std::string_view ref = std::string_view(s).substr(i + 2, close - i - 2);
        const Json* found = nullptr;
        if (auto error = lookup(ref, params, found)) return error;
        if (auto error = asText(*found, ref, text)) return error;
        i = close;
    }
    out = std::move(text);
    return std::nullopt;
}

std::optional<std::string> readCount(const Json& value, const char* what, std::size_t& count) {
    if (!value.is_number_integer() && !value.is_number_unsigned())
        return std::string("\"repeat\": ") + what + " must be a whole number";
    const auto n = value.get<long long>();
    if (n < 0 || static_cast<unsigned long long>(n) > kMaxRepeat)
        return std::string("\"repeat\": ") + what + " must be 0 to " + std::to_string(kMaxRepeat);
    count = static_cast<std::size_t>(n);
    return std::nullopt;
}

std::optional<std::string> expandValue(const Json& in, const PrefabParams& params, Json& out, std::size_t& copies);

/// {"repeat": LIST or COUNT, "as": NAME, "count": N, "object": TEMPLATE}: one
/// copy of TEMPLATE per item (the first N items when "count" is given), each
/// with NAME bound to its item; a COUNT repeats over the numbers 1..COUNT.
std::optional<std::string> expandRepeat(const Json& entry, const PrefabParams& params, Json& array,
                                        std::size_t& copies) {
    for (const auto& [key, value] : entry.items())
        if (key != "repeat" && key != "as" && key != "count" && key != "object")
            return "\"repeat\": unknown key " + quotedPreview(key);
    const auto as = entry.find("as");
    const auto object = entry.find("object");
    if (as == entry.end() || !as->is_string() || as->get<std::string>().empty() ||
        !isNameStart(as->get<std::string>()[0]) || as->get<std::string>().find('.') != std::string::npos)
        return "\"repeat\" needs \"as\", the plain name each item takes";
    if (object == entry.end()) return "\"repeat\" needs \"object\", what each item builds";
    Json source;
    if (auto error = expandValue(entry["repeat"], params, source, copies)) return error;
    Json items = Json::array();
    if (source.is_array()) {
        items = std::move(source);
    } else {
        std::size_t n = 0;
        if (auto error = readCount(source, "the count", n)) return "\"repeat\" takes a list or a count; " + *error;
        for (std::size_t i = 1; i <= n; ++i) items.push_back(i);
    }
    std::size_t count = items.size();
    if (const auto limit = entry.find("count"); limit != entry.end()) {
        Json n;
        if (auto error = expandValue(*limit, params, n, copies)) return error;
        if (auto error = readCount(n, "\"count\"", count)) return error;
        if (count > items.size())
            return "\"repeat\" asks for " + std::to_string(count) + " items of a list of " +
                   std::to_string(items.size());
    }
    if (count > kMaxRepeat) return "\"repeat\" over more than " + std::to_string(kMaxRepeat) + " items";
    copies += count;
    if (copies > kMaxCopies) return "the prefab's repeats make more than " + std::to_string(kMaxCopies) + " copies";
    PrefabParams inner = params;
    const std::string name = as->get<std::string>();
    for (std::size_t i = 0; i < count; ++i) {
        inner[name] = items[i];
        Json built;
        if (auto error = expandValue(*object, inner, built, copies)) return error;
        array.push_back(std::move(built));
    }
    return std::nullopt;
}

std::optional<std::string> expandValue(const Json& in, const PrefabParams& params, Json& out, std::size_t& copies) {
    if (in.is_string()) return expandString(in.get<std::string>(), params, out);
    if (in.is_array()) {
        out = Json::array();
        for (const Json& item : in) {
            if (item.is_object() && item.contains("repeat")) {
                if (auto error = expandRepeat(item, params, out, copies)) return error;
                continue;
            }
            Json built;
            if (auto error = expandValue(item, params, built, copies)) return error;
            out.push_back(std::move(built));
        }
        return std::nullopt;
    }
    if (in.is_object()) {
        out = Json::object();
        for (const auto& [key, value] : in.items()) {
            Json built;
            if (auto error = expandValue(value, params, built, copies)) return error;
            out[key] = std::move(built);
        }
        return std::nullopt;
    }
    out = in;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> expandTemplate(const Json& in, const PrefabParams& params, Json& out) {
    std::size_t copies = 0;
    return expandValue(in, params, out, copies);
}

std::optional<std::string> prefabParams(const Json& prefab, const Json* given, PrefabParams& params) {
    if (!prefab.is_object()) return "a prefab must hold one JSON object";
    const auto declared = prefab.find("params");
    if (declared != prefab.end()) {
        if (!declared->is_object()) return "\"params\" must map each parameter's name to its default";
        for (const auto& [name, value] : declared->items()) {
            if (name.empty() || !isNameStart(name[0]) || name.find('.') != std::string::npos)
                return "parameter name " + quotedPreview(name) + " is not a plain name";
            params[name] = value;
        }
    }
    if (given != nullptr) {
        if (!given->is_object()) return "\"with\" must map parameter names to values";
        for (const auto& [name, value] : given->items()) {
            const auto it = params.find(name);
            if (it == params.end()) return "\"with\": the prefab has no parameter " + quotedPreview(name);
            it->second = value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> expandPrefab(const Json& prefab, const Json* given, Json& out) {
    PrefabParams params;
    if (auto error = prefabParams(prefab, given, params)) return error;
    Json body = prefab;
    body.erase("params");
    return expandTemplate(body, params, out);
}

namespace {

std::string referencedName(std::string_view ref) { return std::string(ref.substr(0, ref.find('.'))); }

/// Follows expandString's reading of a string: the parameters it names.
void stringUse(const std::string& s, const std::set<std::string>& bound, TemplateUse& use) {
    auto note = [&](std::string_view ref) {
        std::string name = referencedName(ref);
        if (!bound.contains(name)) use.params.insert(std::move(name));
    };
    if (s.starts_with("$$")) return;
    if (wholeReference(s)) return note(std::string_view(s).substr(1));
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "$${") == 0) {
            i += 2;
        } else if (s.compare(i, 2, "${") == 0) {
            const auto close = s.find('}', i + 2);
            note(std::string_view(s).substr(i + 2, close == std::string::npos ? std::string::npos : close - i - 2));
            if (close == std::string::npos) return;
            i = close;
        }
    }
}

void valueUse(const Json& value, const std::set<std::string>& bound, TemplateUse& use) {
    if (value.is_string()) return stringUse(value.get_ref<const std::string&>(), bound, use);
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) valueUse(item, bound, use);
        return;
    }
    if (!value.is_array()) return;
    for (const Json& item : value) {
        if (!item.is_object() || !item.contains("repeat")) {
            valueUse(item, bound, use);
            continue;
        }
        use.repeats = true;
        valueUse(item["repeat"], bound, use);
        if (item.contains("count")) valueUse(item["count"], bound, use);
        std::set<std::string> inner = bound;
        if (const auto as = item.find("as"); as != item.end() && as->is_string()) inner.insert(as->get<std::string>());
        if (item.contains("object")) valueUse(item["object"], inner, use);
    }
}

std::string escapeString(const std::string& s) {
    // A leading "$$" makes the whole rest plain; elsewhere only "${" is read.
    if (s.starts_with("$")) return "$" + s;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "${") == 0) out += "$";
        out += s[i];
    }
    return out;
}

}  // namespace

TemplateUse templateUse(const Json& value) {
    TemplateUse use;
    valueUse(value, {}, use);
    return use;
}

std::optional<std::string> escapeTemplate(const Json& value, Json& out) {
    if (value.is_string()) {
        out = escapeString(value.get<std::string>());
        return std::nullopt;
    }
    if (value.is_array()) {
        out = Json::array();
        for (const Json& item : value) {
            if (item.is_object() && item.contains("repeat"))
                return "a list item with a \"repeat\" key would be read as a repeat in a prefab file";
            Json escaped;
            if (auto error = escapeTemplate(item, escaped)) return error;
            out.push_back(std::move(escaped));
        }
        return std::nullopt;
    }
    if (value.is_object()) {
        out = Json::object();
        for (const auto& [key, item] : value.items()) {
            Json escaped;
            if (auto error = escapeTemplate(item, escaped)) return error;
            out[key] = std::move(escaped);
        }
        return std::nullopt;
    }
    out = value;
    return std::nullopt;
}

}  // namespace engine
