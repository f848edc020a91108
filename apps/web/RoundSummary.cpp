/*
 * Builds the text of the results card from the round's shared state. Finishing order is worked out
 * by watching: update() appends a runner to finished_ in the first call that finds it without a
 * race tag, so skipped frames cost precision in the order. lines() later reads that list and adds
 * the unfinished runners from the HUD's meters. The session and HUD singletons are looked up
 * afresh in each call, and a missing one gives an empty or default result.
 */
#include "apps/web/RoundSummary.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race_web {

namespace {
/// Placings per line of the card.
constexpr std::size_t kPerLine = 3;

// The teens are tested first because their last digit misleads: 21 gives "21st", but 11 and 111
// give "11th" and "111th".
std::string ordinal(std::size_t n) {
    const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

bool shown(const engine::Ref<engine::Object>& object) { return object && object->activeInHierarchy(); }
}  // namespace

void RoundSummary::update() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    if (session != scene_) {
        // scene_ is only compared, never dereferenced. A changed session, including a change to
        // none, drops the old round's finishers.
        scene_ = session;
        finished_.clear();
    }
    if (session == nullptr) return;
    for (const auto& runner : session->playerList) {
        if (!runner || runner->compareTag("Player") || runner->compareTag("AI")) continue;
        const bool known = std::any_of(finished_.begin(), finished_.end(), [&](const auto& r) { return r.get() == runner.get(); });
        // Runners that lose their tags between the same two calls are placed in playerList order.
        if (!known) finished_.emplace_back(runner.get());
    }
}

std::string RoundSummary::nameOf(const engine::Object& runner) const {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    return session != nullptr && session->playerPos.get() == &runner ? playerName() : runner.name();
}

std::string RoundSummary::playerName() {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    const std::string shown = hud != nullptr && hud->nameText ? hud->nameText->getText() : std::string();
    return shown.empty() ? "You" : shown;
}

std::string RoundSummary::eliminatedLabel() const {
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (hud == nullptr || !hud->eliminatedText || hud->eliminatedText->getText().empty()) return {};
    return hud->eliminatedText->getText() + " is eliminated";
}

std::vector<std::string> RoundSummary::lines() const {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    const race::canvasmanager* hud = race::canvasmanager::Instance.get();
    if (session == nullptr || hud == nullptr) return {};
    // The win panel takes precedence if both panels are active.
    const bool won = shown(hud->winPanel);
    if (!won && !shown(hud->failPanel)) return {};

    // Finishers in order, then the others as the meters rank them.
    std::vector<const engine::Object*> order;
    for (const auto& runner : finished_)
        if (runner) order.push_back(runner.get());
    // The search keeps a finisher that still has a meter from being listed twice.
    for (const auto& meter : hud->sliders) {
        const engine::Object* runner = meter ? meter->Player.get() : nullptr;
        if (runner != nullptr && std::find(order.begin(), order.end(), runner) == order.end()) order.push_back(runner);
    }
    std::vector<std::string> out;
    // order holds no null, so a missing player is simply not found and a win then gets no placing
    // headline.
    const auto you = std::find(order.begin(), order.end(), session->playerPos.get());
    if (won && race::gamemanager::killedno == 1) {
        out.push_back("Level " + std::to_string(hud->levelNo) + " cleared!");
    } else if (won && you != order.end()) {
        out.push_back("You finished " + ordinal(static_cast<std::size_t>(you - order.begin()) + 1) + ": on to round 2");
    } else if (!won) {
        out.push_back("The " + std::to_string(std::max(session->winPos, 0)) + " places filled before you finished");
    }
    std::string line;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!line.empty()) line += "   ";
        line += std::to_string(i + 1) + ". " + nameOf(*order[i]);
        // A line closes after every third placing and after the last, so seven runners give lines
        // of 3, 3 and 1.
        if ((i + 1) % kPerLine == 0 || i + 1 == order.size()) {
            out.push_back(line);
            line.clear();
        }
    }
    return out;
}

}  // namespace race_web
