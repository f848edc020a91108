/*
 * Turns a JSON list of scenes into an ordered table and holds the file and path helpers that
 * loading needs. A load reads the file whole, parses it, checks its shape and appends the entries
 * in file order, so an entry's place in the array becomes its scene index. The first fault ends
 * the load with a message and no catalog, not a partial one. Scene files and the prefab folder are
 * placed relative to the catalog's own folder.
 */
#include "platform/core/SceneCatalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "platform/core/JsonText.h"

namespace engine {

std::optional<std::string> readTextFile(const std::string& path) {
    // One open, one status and the reads: a scene load reads every file it
    // uses each time (JsonFileCache), so this stays lean.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> text;
    struct stat status {};
    // A folder opens on some systems and reads as empty text: it is no file.
    if (::fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode)) {
        text.emplace();
        // The reported size only saves regrowth. The loop below runs until read returns 0, so a
        // file whose size changed after fstat is still taken to its end.
        if (S_ISREG(status.st_mode) && status.st_size > 0) text->reserve(static_cast<std::size_t>(status.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                text->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                break;
            } else if (errno != EINTR) {
                // A failed read drops the text gathered so far, so a caller cannot mistake half a
                // file for a whole one. An interrupted read (EINTR) just goes round again.
                text.reset();
                break;
            }
        }
    }
    ::close(fd);
    return text;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& relative) {
    // With no folder a slash must not be added: "" and "prefabs" would become "/prefabs", at the
    // root of the disk. An absolute path stands as it is.
    if (folder.empty() || (!relative.empty() && relative.front() == '/')) return relative;
    return folder + "/" + relative;
}

std::optional<SceneCatalog> SceneCatalog::load(const std::string& path, std::string& error) {
    const auto text = readTextFile(path);
    if (!text) {
        error = path + ": cannot read the scene catalog";
        return std::nullopt;
    }
    std::string parseError;
    const auto parsed = parseJson(*text, parseError);
    if (!parsed) {
        error = path + ": " + parseError;
        return std::nullopt;
    }
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = path + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}";
        return std::nullopt;
    }
    SceneCatalog catalog;
    const std::string folder = folderOf(path);
    catalog.prefabFolder_ = joinPath(folder, "prefabs");
    int index = 0;
    for (const auto& entry : doc["scenes"]) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("file") || !entry["file"].is_string()) {
            error = path + ": scene " + std::to_string(index) + ": expected a name and a file";
            return std::nullopt;
        }
        // The key may be left out, which means false; present with another type, null included, it
        // refuses the catalog.
        const auto tutorial = entry.find("tutorial");
        if (tutorial != entry.end() && !tutorial->is_boolean()) {
            error = path + ": scene " + std::to_string(index) + ": \"tutorial\" must be true or false";
            return std::nullopt;
        }
        catalog.add(entry["name"].get<std::string>(), joinPath(folder, entry["file"].get<std::string>()),
                    tutorial != entry.end() && tutorial->get<bool>());
        ++index;
    }
    return catalog;
}

void SceneCatalog::add(std::string name, std::string path, bool tutorial) {
    entries_.push_back({std::move(name), std::move(path), tutorial});
}

const SceneCatalog::Entry* SceneCatalog::at(int index) const noexcept {
    // The -1 of indexOf ends here as null. The pointer returned is into the vector, so a later add
    // may leave it dangling.
    if (index < 0 || index >= size()) return nullptr;
    return &entries_[static_cast<std::size_t>(index)];
}

int SceneCatalog::indexOf(std::string_view name) const noexcept {
    // Names are not checked for duplicates; the first entry with the name wins.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace engine
