#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "monetisation/APIData.h"

namespace monetisation {

/// The game's authored configuration records by name, each loaded from
/// "<folder>/<name>.json" the first time it is asked for and then shared by
/// every holder: a write by one holder is seen by all. Nothing is written
/// back to the file. A world service (`world.setService<APIDataLibrary>`).
class APIDataLibrary {
public:
    explicit APIDataLibrary(std::string folder = {}) : folder_(std::move(folder)) {}

    /// The folder of the record files (the levels' "config" folder).
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    [[nodiscard]] const std::string& folder() const noexcept { return folder_; }

    /// The shared record of this name, loading it on first use; null and an
    /// error message when the name is not a plain name or its file is
    /// missing or refused.
    [[nodiscard]] std::shared_ptr<APIData> get(std::string_view name, std::string& error);
    /// Adds or replaces a record under a name without a file (programs, tests).
    void add(std::string name, std::shared_ptr<APIData> record);

    /// True for names of letters, digits, '_', '-' and '.', not starting with '.'.
    [[nodiscard]] static bool isRecordName(std::string_view name) noexcept;

private:
    std::string folder_;
    std::map<std::string, std::shared_ptr<APIData>, std::less<>> records_;
};

}  // namespace monetisation
