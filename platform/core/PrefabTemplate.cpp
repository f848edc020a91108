#include "platform/core/PrefabTemplate.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "platform/core/JsonText.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// A bad count in level data must not build a million objects: one repeat
// makes at most this many copies, and one prefab's repeats (nested ones
// multiply) at most kMaxCopies.
constexpr std::size_t kMaxRepeat = 1000;
constexpr std::size_t kMaxCopies = 10000;

/// What one expansion has made so far, and may make.
struct Budget {
    std::size_t copies = 0;  ///< copies made by repeats
    std::size_t bytes = 0;   ///< the text of the values made (jsonTextBytes)
    std::size_t maxBytes = kNoByteLimit;

    std::optional<std::string> spend(std::size_t n) {
        bytes += n;
        if (bytes <= maxBytes) return std::nullopt;
        return sceneBytesPassed();
    }
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

/// The names a value of a prefab file may read: the items of the repeats
/// around it, innermost first, then the prefab's parameters. Scopes live on
/// the stack of the expansion, so that a repeat binds its item without a copy
/// of the parameters or of the item.
struct Scope {
    // A scope with this set ends the search in find, whatever its `outer` holds.
    const PrefabParams* params = nullptr;  ///< set on the outermost scope only
    const Scope* outer = nullptr;
    std::string_view name;  ///< a repeat's "as"
    const Json* value = nullptr;

    // Keeps a pointer to `params`, so the map must outlive the scope and the expansion that uses
    // it.
    static Scope of(const PrefabParams& params) {
        Scope scope;
        scope.params = &params;
        return scope;
    }
    [[nodiscard]] const Json* find(std::string_view wanted) const {
        // The nearest name wins: a repeat whose "as" equals a parameter's name hides that
        // parameter inside its template.
        for (const Scope* s = this; s != nullptr; s = s->outer) {
            if (s->params != nullptr) {
                const auto it = s->params->find(wanted);
                return it == s->params->end() ? nullptr : &it->second;
            }
            if (s->name == wanted) return s->value;
        }
        return nullptr;
    }
};

/// A reference "$name": a parameter, or the item of a repeat around it.
std::optional<std::string> lookup(std::string_view name, const Scope& scope, const Json*& found) {
    found = scope.find(name);
    if (found == nullptr) return "no parameter " + quotedPreview(name);
    return std::nullopt;
}

/// "$" and a plain name, nothing else: the only strings a prefab reads.
bool wholeReference(std::string_view s) {
    if (s.size() < 2 || s[0] != '$' || !isNameStart(s[1])) return false;
    for (char c : s.substr(1))
        if (!isNameChar(c)) return false;
    return true;
}

/// A string that reads like a reference but is none ("$a.b", "x${a}"): a
/// prefab reads only a whole "$name", and taking these as plain text would
/// hide the slip.
bool looksLikeReference(std::string_view s) {
    return !wholeReference(s) && ((s.size() > 1 && s[0] == '$' && isNameStart(s[1])) ||
                                  s.find("${") != std::string_view::npos);
}

std::optional<std::string> expandString(const std::string& s, const Scope& scope, Json& out) {
    if (looksLikeReference(s))
        return quotedPreview(s) + ": a prefab reads a parameter only as a whole string \"$name\"";
    if (!wholeReference(s)) {
        out = s;
        return std::nullopt;
    }
    const Json* found = nullptr;
    if (auto error = lookup(std::string_view(s).substr(1), scope, found)) return error;
    out = *found;
    return std::nullopt;
}

/// An object's name may put a parameter inside it ("Shuttle${number}",
/// "${number}"): an obstacle prefab names the object that knocks back by the
/// obstacle number its instance gives, and names are text. Only whole numbers
/// and texts stand in a name; nowhere else does a prefab read "${...}".
std::optional<std::string> expandName(const std::string& s, const Scope& scope, Json& out) {
    std::string text;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto open = s.find("${", i);
        text.append(s, i, open == std::string::npos ? std::string::npos : open - i);
        if (open == std::string::npos) break;
        const auto close = s.find('}', open + 2);
        if (close == std::string::npos) return "unclosed \"${\" in the name " + quotedPreview(s);
        const std::string_view ref = std::string_view(s).substr(open + 2, close - open - 2);
        if (!wholeReference("$" + std::string(ref))) return "the name " + quotedPreview(s) + " names no plain parameter";
        const Json* found = nullptr;
        if (auto error = lookup(ref, scope, found)) return error;
        if (found->is_string()) {
            text += found->get_ref<const std::string&>();
        } else if (found->is_number_integer() || found->is_number_unsigned()) {
            text += found->dump();
        } else {
            return quotedPreview(ref) + " is not text or a whole number, so it cannot stand in a name";
        }
        i = close + 1;
    }
    out = std::move(text);
    return std::nullopt;
}

std::optional<std::string> expandValue(const Json& in, const Scope& scope, Json& out, Budget& budget);

/// What `in` expands to: the value a whole reference names, read where it
/// stands, or else `in` expanded into `scratch`.
std::optional<std::string> expandedView(const Json& in, const Scope& scope, Json& scratch, const Json*& value,
                                        Budget& budget) {
    if (in.is_string() && wholeReference(in.get_ref<const std::string&>()))
        return lookup(std::string_view(in.get_ref<const std::string&>()).substr(1), scope, value);
    value = &scratch;
    return expandValue(in, scope, scratch, budget);
}

/// {"repeat": LIST, "as": NAME, "object": TEMPLATE}: one copy of TEMPLATE
/// per item of LIST (a list, or a parameter that is one), each with NAME
/// bound to its item.
std::optional<std::string> expandRepeat(const Json& entry, const Scope& scope, Json& array, Budget& budget) {
    for (const auto& [key, value] : entry.items())
        if (key != "repeat" && key != "as" && key != "object")
            return "\"repeat\": unknown key " + quotedPreview(key);
    const auto as = entry.find("as");
    const auto object = entry.find("object");
    if (as == entry.end() || !as->is_string() || !wholeReference("$" + as->get<std::string>()))
        return "\"repeat\" needs \"as\", the plain name each item takes";
    if (object == entry.end()) return "\"repeat\" needs \"object\", what each item builds";
    Json source;
    const Json* list = nullptr;
    if (auto error = expandedView(entry["repeat"], scope, source, list, budget)) return error;
    if (!list->is_array()) return "\"repeat\" takes a list, got " + jsonPreview(*list);
    if (list->size() > kMaxRepeat) return "\"repeat\" over more than " + std::to_string(kMaxRepeat) + " items";
    budget.copies += list->size();
    if (budget.copies > kMaxCopies) return "the prefab's repeats make more than " + std::to_string(kMaxCopies) + " copies";
    Scope inner{nullptr, &scope, as->get_ref<const std::string&>(), nullptr};
    for (const Json& item : *list) {
        inner.value = &item;
        Json built;
        if (auto error = expandValue(*object, inner, built, budget)) return error;
        array.push_back(std::move(built));
    }
    return std::nullopt;
}

/// Expands the members of an object into `out`; a prefab's root leaves out
/// what declares its parameters.
std::optional<std::string> expandMembers(const Json& in, const Scope& scope, Json& out, Budget& budget,
                                         bool prefabRoot = false) {
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    for (const auto& [key, value] : in.items()) {
        if (prefabRoot && (key == "params" || key == "ranges")) continue;
        Json built;
        if (key == "name" && value.is_string() && value.get_ref<const std::string&>().find("${") != std::string::npos) {
            if (auto error = expandName(value.get_ref<const std::string&>(), scope, built)) return error;
            if (auto error = budget.spend(built.get_ref<const std::string&>().size() + 2)) return error;
        } else if (auto error = expandValue(value, scope, built, budget)) {
            return error;
        }
        // The members come in key order: each goes at the end.
        members.emplace_hint(members.end(), key, std::move(built));
    }
    return std::nullopt;
}

std::optional<std::string> expandValue(const Json& in, const Scope& scope, Json& out, Budget& budget) {
    if (in.is_string()) {
        // A parameter's value is copied where it is named: a large one named
        // in every copy of a repeat is what the budget is for.
        if (auto error = expandString(in.get_ref<const std::string&>(), scope, out)) return error;
        return budget.spend(out.is_string() ? out.get_ref<const std::string&>().size() + 2 : jsonTextBytes(out));
    }
    if (auto error = budget.spend(in.is_structured() ? 2 : 8)) return error;
    if (in.is_array()) {
        out = Json::array();
        out.get_ref<Json::array_t&>().reserve(in.size());
        for (const Json& item : in) {
            if (item.is_object() && item.contains("repeat")) {
                if (auto error = expandRepeat(item, scope, out, budget)) return error;
                continue;
            }
            Json built;
            if (auto error = expandValue(item, scope, built, budget)) return error;
            out.push_back(std::move(built));
        }
        return std::nullopt;
    }
    if (in.is_object()) return expandMembers(in, scope, out, budget);
    out = in;
    return std::nullopt;
}

/// No string of the value is a reference and no list item is a repeat:
/// expanding it copies it unchanged.
bool holdsNoTemplate(const Json& value) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        return !wholeReference(s) && !looksLikeReference(s);
    }
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (!holdsNoTemplate(item)) return false;
        return true;
    }
    if (value.is_array()) {
        for (const Json& item : value)
            if ((item.is_object() && item.contains("repeat")) || !holdsNoTemplate(item)) return false;
    }
    return true;
}

/// Why a value given for a parameter is outside its range [lowest, highest]
/// (whole numbers when both ends are), or nothing.
std::optional<std::string> outOfRange(const Json& value, const Json& range) {
    const bool whole = range[0].is_number_integer() && range[1].is_number_integer();
    const bool fits = value.is_number() && (!whole || value.is_number_integer()) &&
                      value.get<double>() >= range[0].get<double>() && value.get<double>() <= range[1].get<double>();
    if (fits) return std::nullopt;
    return std::string("must be ") + (whole ? "a whole number" : "a number") + " from " + range[0].dump() + " to " +
           range[1].dump() + ", got " + jsonPreview(value);
}

}  // namespace

std::string sceneBytesPassed() {
    return "the scene's prefabs build more than " + std::to_string(kMaxSceneBytes >> 20) +
           " MiB of values (through all its prefabs and repeats)";
}

std::optional<std::string> expandTemplate(const Json& in, const PrefabParams& params, Json& out) {
    Budget budget;
    return expandValue(in, Scope::of(params), out, budget);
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
    const auto ranges = prefab.find("ranges");
    if (ranges != prefab.end()) {
        if (!ranges->is_object()) return "\"ranges\" must map parameters to [lowest, highest]";
        for (const auto& [name, range] : ranges->items()) {
            if (!params.contains(name)) return "\"ranges\": no parameter " + quotedPreview(name);
            if (!range.is_array() || range.size() != 2 || !range[0].is_number() || !range[1].is_number())
                return "\"ranges\": " + quotedPreview(name) + " needs [lowest, highest]";
        }
    }
    if (given != nullptr) {
        if (!given->is_object()) return "\"with\" must map parameter names to values";
        for (const auto& [name, value] : given->items()) {
            const auto it = params.find(name);
            if (it == params.end()) return "\"with\": the prefab has no parameter " + quotedPreview(name);
            if (ranges != prefab.end() && ranges->contains(name))
                if (auto error = outOfRange(value, (*ranges)[name])) return "\"with\" " + quotedPreview(name) + ": " + *error;
            it->second = value;
        }
    }
    return std::nullopt;
}

bool prefabIsPlain(const Json& prefab) {
    return prefab.is_object() && !prefab.contains("params") && !prefab.contains("ranges") && holdsNoTemplate(prefab);
}

std::optional<std::string> expandPrefab(const Json& prefab, const Json* given, Json& out, std::size_t maxBytes,
                                        std::size_t* built) {
    PrefabParams params;
    if (auto error = prefabParams(prefab, given, params)) return error;
    // The body is the prefab without its declarations, expanded with no copy of the whole.
    Budget budget;
    budget.maxBytes = maxBytes;
    if (auto error = expandMembers(prefab, Scope::of(params), out, budget, true)) return error;
    if (built != nullptr) *built = budget.bytes;
    return std::nullopt;
}

namespace {

/// Follows expandString's reading of a string: the parameter it names.
void stringUse(const std::string& s, const std::set<std::string>& bound, TemplateUse& use) {
    if (wholeReference(s) && !bound.contains(s.substr(1))) use.params.insert(s.substr(1));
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
        std::set<std::string> inner = bound;
        if (const auto as = item.find("as"); as != item.end() && as->is_string()) inner.insert(as->get<std::string>());
        if (item.contains("object")) valueUse(item["object"], inner, use);
    }
}

}  // namespace

namespace {

/// Whether a string of a prefab file reads the parameter `name`.
bool readsParameter(const std::string& s, const std::string& name) { return s == "$" + name; }

/// The one item of a list that is an object with `key` equal to `value`, or nullptr.
const Json* onlyItemWith(const Json& list, const char* key, const std::string& value) {
    const Json* found = nullptr;
    if (!list.is_array()) return nullptr;
    for (const Json& item : list) {
        if (!item.is_object() || item.contains("repeat") || item.value(key, Json()) != value) continue;
        if (found != nullptr) return nullptr;
        found = &item;
    }
    return found;
}

/// Whether a name written with parameters ("Shuttle${number}") can become
/// `name`: its literal parts in order, each "${...}" standing for at least
/// one character. A wildcard match that keeps the last wildcard to fall back
/// to, so that it takes time in proportion to the lengths, whatever the name.
bool canBecome(std::string_view pattern, std::string_view name) {
    // The pattern as characters, -1 for "any one character" and -2 for "any more".
    std::vector<int> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto close = pattern.substr(i, 2) == "${" ? pattern.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            tokens.push_back(static_cast<unsigned char>(pattern[i]));
            continue;
        }
        tokens.push_back(-1);
        tokens.push_back(-2);
        i = close;
    }
    std::size_t t = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (t < tokens.size() && tokens[t] == -2) {
            starAt = t++;
            resumeAt = n;
        } else if (t < tokens.size() && (tokens[t] == -1 || tokens[t] == static_cast<unsigned char>(name[n]))) {
            ++t, ++n;
        } else if (starAt != std::string_view::npos) {
            t = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t] == -2) ++t;
    return t == tokens.size();
}

/// The one child of `list` named `name`, or else the one whose name, written
/// with parameters, can become it.
const Json* childNamed(const Json& list, const std::string& name) {
    if (const Json* exact = onlyItemWith(list, "name", name)) return exact;
    const Json* found = nullptr;
    for (const Json& item : list) {
        if (!item.is_object() || item.contains("repeat") || !item.contains("name") || !item["name"].is_string()) continue;
        const std::string& written = item["name"].get_ref<const std::string&>();
        if (written.find("${") == std::string::npos || !canBecome(written, name)) continue;
        if (found != nullptr) return nullptr;
        found = &item;
    }
    return found;
}

}  // namespace

std::size_t parameterReads(const Json& value, const std::string& name) {
    if (value.is_string()) return readsParameter(value.get_ref<const std::string&>(), name) ? 1 : 0;
    std::size_t reads = 0;
    if (value.is_structured())
        for (const Json& item : value) reads += parameterReads(item, name);
    return reads;
}

std::optional<std::string> fieldParameter(const Json& prefab, const std::string& path, const std::string& type,
                                          const std::string& field) {
    if (!prefab.is_object()) return std::nullopt;
    // The object the path names, written in the prefab file itself (not by a
    // repeat, nor by a prefab it places).
    const Json* object = &prefab;
    std::size_t start = 0;
    while (object != nullptr && start < path.size()) {
        const auto slash = path.find('/', start);
        const std::string step = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? path.size() : slash + 1;
        object = object->contains("children") && (*object)["children"].is_array() ? childNamed((*object)["children"], step)
                                                                              : nullptr;
        if (object != nullptr && object->contains("prefab")) object = nullptr;
    }
    if (object == nullptr || !object->contains("components")) return std::nullopt;
    const Json* component = onlyItemWith((*object)["components"], "type", type);
    if (component == nullptr || !component->contains(field) || !(*component)[field].is_string()) return std::nullopt;
    const std::string& written = (*component)[field].get_ref<const std::string&>();
    if (!wholeReference(written)) return std::nullopt;
    const auto declared = prefab.find("params");
    if (declared == prefab.end() || !declared->is_object() || !declared->contains(written.substr(1)))
        return std::nullopt;
    return written.substr(1);
}

TemplateUse templateUse(const Json& value) {
    TemplateUse use;
    valueUse(value, {}, use);
    return use;
}

std::optional<std::string> escapeTemplate(const Json& value, Json& out) {
    if (value.is_string()) {
        if (wholeReference(value.get_ref<const std::string&>()) || looksLikeReference(value.get_ref<const std::string&>()))
            return "the text " + quotedPreview(value.get_ref<const std::string&>()) +
                   " would be read as a parameter in a prefab file";
        out = value;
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
