/*
 * Hands out shared configuration records by name, reading each from a JSON file in the folder on
 * first request and keeping it, so later callers get the same object.
 */
#include "monetisation/APIDataLibrary.h"

#include <cctype>

#include "platform/core/SceneCatalog.h"

namespace monetisation {

bool APIDataLibrary::isRecordName(std::string_view name) noexcept {
    // Refusing a leading dot, and separators below, keeps the name from forming a path outside the
    // folder.
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

std::shared_ptr<APIData> APIDataLibrary::get(std::string_view name, std::string& error) {
    // The cache comes before the name check, so a record given to add() is found under any name.
    if (const auto it = records_.find(name); it != records_.end()) return it->second;
    if (!isRecordName(name)) {
        error = "\"" + std::string(name) + "\" is not a configuration record name";
        return nullptr;
    }
    const std::string path = engine::joinPath(folder_, std::string(name) + ".json");
    const auto text = engine::readTextFile(path);
    if (!text) {
        error = path + ": cannot read the configuration record";
        return nullptr;
    }
    auto record = parseAPIData(*text, path, error);
    // Failures are not cached; the next request reads the file again.
    if (!record) return nullptr;
    auto shared = std::make_shared<APIData>(std::move(*record));
    records_.emplace(std::string(name), shared);
    return shared;
}

void APIDataLibrary::add(std::string name, std::shared_ptr<APIData> record) {
    // Replaces an existing entry, though holders of the earlier pointer keep the old record.
    records_[std::move(name)] = std::move(record);
}

}  // namespace monetisation
