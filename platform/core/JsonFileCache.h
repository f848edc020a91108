#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

namespace engine {

/// Parsed JSON files, kept for as long as their text stays the same. Every
/// request reads the file again and compares its bytes with the text the
/// kept document was parsed from, so an edited file is seen at once, whatever
/// its time stamps say; only the parse is saved.
///
/// A world's scene loads read through one (SceneCache): the kit's prefab
/// files are shared by every level, and a level is opened again for every
/// round.
class JsonFileCache {
public:
    using Document = std::shared_ptr<const nlohmann::json>;

    /// The document of the file's current text (shared: a document handed out
    /// stays whole when the file changes and a later read replaces it).
    /// Nothing when the file cannot be read (error left empty) or does not
    /// parse (error: the parser's message, see parseJson).
    [[nodiscard]] Document read(const std::string& path, std::string& error);

private:
    struct File {
        std::string text;  ///< the bytes the document was parsed from
        Document json;
    };
    std::unordered_map<std::string, File> files_;
};

}  // namespace engine
