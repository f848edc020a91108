#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "monetisation/APIData.h"

namespace monetisation {

/// The remote configuration document: one JSON object whose members, named
/// exactly (case-sensitive) as these fields, overwrite part of the
/// configuration record. Made only by parse(); every field starts empty.
struct ServerData {
    std::string SingularAPIKey;
    std::string SingularSecretKey;
    int Time = 0;  ///< goes to SingularTime
    int SingularAdCount = 0;
    int TenjinTime = 0;
    int TenjinAdCount = 0;
    std::string TenjinId;
    int AdjustTime = 0;
    int AdjustAdCount = 0;
    std::string AdjustId;
    int Sandbox = 0;
    std::string KochavaId;
    int KochavaTime = 0;
    int KochavaAdCount = 0;
    std::string URL;       ///< goes to shareURL
    int TestingCount = 0;  ///< goes to TestingAdCount
    int TestingTime = 0;

    /// Parses a document body. Members of other names are ignored and a
    /// missing member stays empty. The body is refused whole, with a message
    /// that never quotes a member's value, when it is not one JSON object in
    /// UTF-8 or when a member of the document has the wrong type: a string
    /// member must be a string, a number member a whole number in the 32-bit
    /// signed range (10.0 is whole; 10.5 is not). A member given twice takes
    /// its last value, as the JSON parser reads it.
    [[nodiscard]] static std::optional<ServerData> parse(std::string_view text, std::string& error);

    /// Copies every member onto its field of the record (an empty member
    /// empties the field); in test mode the four registration thresholds then
    /// take TestingTime and the four ad counts TestingCount.
    void applyTo(APIData& record, bool testMode) const;
};

}  // namespace monetisation
