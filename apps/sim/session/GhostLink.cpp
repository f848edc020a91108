/*
 * Joins the recorder, the record's text form and the ghost's replay, turning each failure into an
 * empty result with a reason.
 */
#include "apps/sim/session/GhostLink.h"

namespace race_app {

std::optional<std::string> encodeRound(const RunRecorder& recorder, std::string& error) {
    const auto record = recorder.record(error);
    if (!record) return std::nullopt;
    return encodeRunRecord(*record);
}

std::optional<GhostRunner> ghostFromLink(std::string_view text, const std::string& levelsFolder,
                                         const SessionOptions& options, std::string& notice) {
    RunRecordRefusal refusal;
    const auto record = decodeRunRecord(text, refusal);
    // Text that does not decode stops here, before a world is built for it.
    if (!record) {
        notice = "This challenge link cannot be raced (" + refusal.reason + "): the game opens as usual.";
        return std::nullopt;
    }
    std::string error;
    auto ghost = GhostRunner::replay(levelsFolder, *record, options, error);
    // On success the caller's notice is left untouched, so test the returned optional, not the
    // notice.
    if (!ghost) notice = "This challenge link cannot be raced in this version (" + error + "): the game opens as usual.";
    return ghost;
}

}  // namespace race_app
