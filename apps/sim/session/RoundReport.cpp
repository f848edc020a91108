/*
 * Builds one round's result from two sources: log lines caught by a sink that the constructor
 * attaches, and the HUD singleton's panels, polled through ended(). The sink collects qualifiers
 * while the round runs, ended() fixes the outcome and end time, and result() combines them with
 * the eliminated runner. Poll ended() after each frame, because the recorded end is the world time
 * of the poll that first sees a panel.
 */
#include "apps/sim/session/RoundReport.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "apps/sim/session/GameStaticsScope.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_app {

namespace {
constexpr std::string_view kQualifiedMark = "got";

bool shown(const engine::Ref<engine::Object>& panel) { return panel && panel->activeInHierarchy(); }

/// Seconds as the report writes them: to the hundredth.
double hundredths(double seconds) { return std::round(seconds * 100.0) / 100.0; }
}  // namespace

RoundReport::RoundReport(engine::World& world, int round) : world_(world) {
    result_.level = world.activeSceneIndex();
    result_.round = round;
    // Read once from a static, so a later change to it does not alter this round's result.
    result_.repeat = race::gamemanager::levelRepeat;
    startedAt_ = world.time().time;
    scopeDepth_ = GameStaticsScope::depth();
    logSink_ = engine::Log::attach([this](std::string_view line, bool) { onLogLine(line); });
}

// The sink's lambda holds `this`, so it has to be detached before the object goes.
RoundReport::~RoundReport() { engine::Log::detach(logSink_); }

void RoundReport::onLogLine(std::string_view line) {
    if (GameStaticsScope::depth() != scopeDepth_) return;  // a ghost's round played meanwhile
    // "<name>got<place>": the place is the next one, so a name that happens
    // to end in "got<digits>" is not taken for a qualification.
    const auto mark = line.rfind(kQualifiedMark);
    // Searching from the right splits "Margot1got2" into "Margot1" and place 2; a mark at 0 would
    // leave an empty name.
    if (mark == std::string_view::npos || mark == 0) return;
    const std::string_view digits = line.substr(mark + kQualifiedMark.size());
    int place = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), place);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return;
    // With two names held only place 3 is accepted, so repeated or skipped places are dropped.
    if (place != static_cast<int>(result_.qualified.size()) + 1) return;
    result_.qualified.emplace_back(line.substr(0, mark));
}

std::optional<std::string> RoundReport::outcomeShown() const {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr) return std::nullopt;
    // The win panel is tested first and decides if both show.
    if (shown(hud->winPanel)) return "won";
    if (shown(hud->failPanel)) return "lost";
    return std::nullopt;
}

bool RoundReport::ended() {
    // Once set, the end stays, even if the panel is hidden later.
    if (endedAt_) return true;
    const auto outcome = outcomeShown();
    if (!outcome) return false;
    endedAt_ = world_.time().time;
    result_.outcome = *outcome;
    return true;
}

RoundResult RoundReport::result() const {
    RoundResult result = result_;
    if (!endedAt_) result.outcome = "unfinished";
    // Before the end, the seconds run to the current world time; 12.346 becomes 12.35.
    result.seconds = hundredths((endedAt_ ? *endedAt_ : world_.time().time) - startedAt_);
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    // Read from the HUD at each call, not kept from the round's end; an empty text means nobody
    // was eliminated.
    if (hud != nullptr && hud->eliminatedText && !hud->eliminatedText->getText().empty())
        result.eliminated =
            EliminatedRunner{hud->eliminatedText->getText(), race::gamemanager::destroyObject};
    return result;
}

std::string RoundReport::json(const std::vector<RoundResult>& rounds, int storedLevel) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RoundResult& r : rounds) {
        nlohmann::ordered_json round = nlohmann::ordered_json::object();
        round["level"] = r.level;
        round["round"] = r.round;
        round["repeat"] = r.repeat;
        round["outcome"] = r.outcome;
        round["qualified"] = r.qualified;
        // Stays JSON null when nobody was eliminated, so the key is present in each round.
        nlohmann::ordered_json eliminated(nullptr);
        if (r.eliminated) eliminated = {{"name", r.eliminated->name}, {"index", r.eliminated->index}};
        round["eliminated"] = std::move(eliminated);
        round["seconds"] = r.seconds;
        list.push_back(std::move(round));
    }
    nlohmann::ordered_json report = nlohmann::ordered_json::object();
    report["rounds"] = std::move(list);
    report["stored_level"] = storedLevel;
    return report.dump();
}

}  // namespace race_app
