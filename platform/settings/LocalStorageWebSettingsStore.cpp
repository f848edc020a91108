/*
 * Persists settings in the browser's localStorage through small JavaScript functions, with C++ on
 * top handling types and failures. A write tags the value with its type and tries the page; if
 * refused, the value goes to unsaved_, which read() consults first. Reads fetch the tagged text in
 * two steps, a length and then a copy, and decode it into a variant that the typed getters check.
 * open() chooses a memory store instead when the page cannot take a write.
 */
#include "platform/settings/LocalStorageWebSettingsStore.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/core/Log.h"
#include "platform/settings/MemorySettingsStore.h"

// The page side. Strings cross as (pointer, length) so that embedded NULs
// survive; a read gives the stored text's length, then copies it into a
// buffer of that size.
// clang-format off
EM_JS(int, race_storage_available, (), {
    try {
        // Merely touching localStorage can throw when the browser blocks it, so this test sits
        // inside the try as well.
        if (typeof localStorage === "undefined" || localStorage === null) return 0;
        var probe = "\u0000race-storage-probe";
        // The object can exist and still refuse writes, for example when its quota is used up, so
        // a real write is tried and then removed.
        localStorage.setItem(probe, "1");
        localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});

// Returns 1 when stored and 0 when setItem throws. Kind 0 is an int already formatted as decimal
// text; any other kind is a string.
EM_JS(int, race_storage_set, (const char* key, int keyLength, int kind, const char* value, int valueLength), {
    var bytesOf = function(pointer, length) { return HEAPU8.slice(pointer, pointer + length); };
    var textOf = function(bytes) { return new TextDecoder("utf-8").decode(bytes); };
    var stored;
    if (kind === 0) {
        stored = "i:" + textOf(bytesOf(value, valueLength));
    } else {
        var bytes = bytesOf(value, valueLength);
        // The fatal decoder throws on invalid UTF-8 instead of substituting replacement
        // characters, which would lose the original bytes. The catch then maps each byte to one
        // character, so the single byte 0xFF is stored as "b:" followed by U+00FF.
        try {
            stored = "s:" + new TextDecoder("utf-8", {fatal: true}).decode(bytes);
        } catch (e) {
            var binary = "";
            for (var i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
            stored = "b:" + binary;
        }
    }
    try {
        localStorage.setItem(textOf(bytesOf(key, keyLength)), stored);
        return 1;
    } catch (e) {
        return 0;
    }
});

// Returns the byte count including the two-character tag, or -1 for a missing key or a failed
// read, so 0 still means an existing empty entry. The bytes wait in Module.raceStorageRead for
// race_storage_take().
EM_JS(int, race_storage_get, (const char* key, int keyLength), {
    var stored = null;
    try {
        stored = localStorage.getItem(new TextDecoder("utf-8").decode(HEAPU8.slice(key, key + keyLength)));
    } catch (e) {
        stored = null;
    }
    if (stored === null) return -1;
    var bytes;
    if (stored.startsWith("b:")) {
        bytes = new Uint8Array(stored.length);
        // Undoes the one-character-per-byte form. TextEncoder would turn U+00FF into two bytes
        // here, and the string would come back longer than it was written.
        for (var i = 0; i < stored.length; i++) bytes[i] = stored.charCodeAt(i) & 0xff;
    } else {
        bytes = new TextEncoder().encode(stored);
    }
    Module.raceStorageRead = bytes;
    return bytes.length;
});

// Must directly follow the race_storage_get() that returned the size: the buffer needs that many
// bytes, and another successful get replaces the waiting data.
EM_JS(void, race_storage_take, (char* buffer), {
    HEAPU8.set(Module.raceStorageRead, buffer);
    Module.raceStorageRead = null;
});

EM_JS(void, race_storage_remove, (const char* key, int keyLength), {
    try {
        localStorage.removeItem(new TextDecoder("utf-8").decode(HEAPU8.slice(key, key + keyLength)));
    } catch (e) {
    }
});
// clang-format on

namespace engine {

namespace {

int length(std::string_view text) { return static_cast<int>(text.size()); }

/// The stored text of a key, or nothing when it is missing.
std::optional<std::string> fetchStored(const std::string& key) {
    const int size = race_storage_get(key.data(), length(key));
    if (size < 0) return std::nullopt;
    // The size is in bytes, not JavaScript characters, so it is exactly what the copy fills.
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0) race_storage_take(text.data());
    return text;
}

/// Reads "i:<decimal int>"; anything else (overflow, junk) is no int.
std::optional<int> parseInt(std::string_view digits) {
    // The longest int, "-2147483648", has 11 characters, so the limit of 12 rejects no value that
    // to_string writes and keeps the parse well inside long long.
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    const std::string text(digits);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Requiring the parse to end at the last character rejects "12x"; the range test rejects
    // "2147483648", which fits long long but not int.
    if (errno != 0 || end != text.c_str() + text.size() || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

bool LocalStorageWebSettingsStore::available() { return race_storage_available() == 1; }

std::unique_ptr<SettingsStore> LocalStorageWebSettingsStore::open(const std::string& prefix) {
    if (!available()) {
        Log::error("Settings: this page has no usable localStorage; the game runs on default settings "
                   "and will not save changes.");
        return std::make_unique<MemorySettingsStore>();
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SettingsStore>(new LocalStorageWebSettingsStore(prefix));
}

// Prefix "game" and key "coins" give "game/coins". Only localStorage uses this full form; unsaved_
// is keyed by the bare key.
std::string LocalStorageWebSettingsStore::storageKey(std::string_view key) const {
    std::string full = prefix_;
    full += '/';
    full += key;
    return full;
}

std::optional<LocalStorageWebSettingsStore::Value> LocalStorageWebSettingsStore::read(
    std::string_view key) const {
    // A refused write leaves any older value in localStorage, so memory must be checked first or
    // the getter would return the old one.
    if (const auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    const auto stored = fetchStored(storageKey(key));
    // Needs a one-letter tag and a colon; shorter or untagged text counts as missing.
    if (!stored || stored->size() < 2 || (*stored)[1] != ':') return std::nullopt;
    const std::string_view payload = std::string_view(*stored).substr(2);
    switch ((*stored)[0]) {
        case 'i':
            if (auto value = parseInt(payload)) return Value(*value);
            return std::nullopt;
        case 's':
        // Both string tags share a path because race_storage_get() has already turned "b:" entries
        // back into raw bytes.
        case 'b':
            return Value(std::string(payload));
        default:
            return std::nullopt;
    }
}

void LocalStorageWebSettingsStore::write(std::string_view key, const Value& value) {
    const std::string full = storageKey(key);
    const bool isInt = std::holds_alternative<int>(value);
    const std::string text = isInt ? std::to_string(std::get<int>(value)) : std::get<std::string>(value);
    if (race_storage_set(full.data(), length(full), isInt ? 0 : 1, text.data(), length(text)) == 1) {
        // Once a write succeeds, the older value held in memory must go, because read() would
        // prefer it over the one just stored.
        if (const auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
        return;
    }
    unsaved_.insert_or_assign(std::string(key), value);
    failed(key);
}

void LocalStorageWebSettingsStore::failed(std::string_view key) {
    // The flag is never reset, so a full quota logs one error per store, naming the first key
    // refused, rather than one per write.
    if (reportedFailure_) return;
    reportedFailure_ = true;
    Log::error("Settings: localStorage refused to save " + std::string(key) +
               "; changes are kept for this session only.");
}

int LocalStorageWebSettingsStore::getInt(std::string_view key, int defaultValue) const {
    const auto value = read(key);
    // A value of the other type yields the default, with no conversion: a stored string "42" is
    // not read as an int.
    return value && std::holds_alternative<int>(*value) ? std::get<int>(*value) : defaultValue;
}

void LocalStorageWebSettingsStore::setInt(std::string_view key, int value) { write(key, Value(value)); }

std::string LocalStorageWebSettingsStore::getString(std::string_view key,
                                                    std::string_view defaultValue) const {
    const auto value = read(key);
    if (value && std::holds_alternative<std::string>(*value)) return std::get<std::string>(*value);
    return std::string(defaultValue);
}

void LocalStorageWebSettingsStore::setString(std::string_view key, std::string_view value) {
    write(key, Value(std::string(value)));
}

// Uses the same decoding as the getters, so a malformed entry counts as absent even though
// localStorage holds it.
bool LocalStorageWebSettingsStore::hasKey(std::string_view key) const { return read(key).has_value(); }

void LocalStorageWebSettingsStore::deleteKey(std::string_view key) {
    // Both places are cleared; a value left in memory would make the key still appear present.
    if (const auto it = unsaved_.find(key); it != unsaved_.end()) unsaved_.erase(it);
    const std::string full = storageKey(key);
    race_storage_remove(full.data(), length(full));
}

}  // namespace engine
