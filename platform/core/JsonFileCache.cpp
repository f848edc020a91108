/*
 * Saves repeated parsing by keeping each document beside the text it came from.
 */
#include "platform/core/JsonFileCache.h"

#include "platform/core/JsonText.h"
#include "platform/core/SceneCatalog.h"

namespace engine {

JsonFileCache::Document JsonFileCache::read(const std::string& path, std::string& error) {
    auto text = readTextFile(path);
    if (!text) {
        // A failed read or parse drops the kept entry, so stale content is not held; documents
        // already handed out live on through their shared pointers.
        files_.erase(path);
        return nullptr;
    }
    if (const auto kept = files_.find(path); kept != files_.end() && kept->second.text == *text)
        return kept->second.json;
    auto doc = parseJson(*text, error);
    if (!doc) {
        files_.erase(path);
        return nullptr;
    }
    File& file = files_[path];
    file.text = std::move(*text);
    file.json = std::make_shared<const nlohmann::json>(std::move(*doc));
    return file.json;
}

}  // namespace engine
