#include "apps/sim/session/BotSkill.h"

#include <array>

namespace race_app {

namespace {

// The population of players the balance report plays. The reaction times
// span what people show at a touch screen (0.4 s for someone new to the
// game, down to an expert who has learnt a level's rhythm and acts as the
// obstacle comes); timing precision and foresight grow with skill. We have
// no player data: the rows are meant to span the range, not to match it.
constexpr std::array kSkills{
    //        name       hold   react  let-go press  fore   ahead  margin slip   start range
    BotSkill{"hold",     true,  0.0,   0.0,   0.0,   0.0,   0.0,   0.0,   0.0,   0.5, 4.0},
    BotSkill{"novice",   false, 0.40,  0.25,  0.40,  0.0,   0.6,   0.6,   0.15,  0.5, 4.0},
    BotSkill{"casual",   false, 0.25,  0.15,  0.25,  0.5,   0.8,   0.5,   0.05,  0.5, 4.0},
    BotSkill{"skilled",  false, 0.12,  0.06,  0.10,  1.0,   1.0,   0.4,   0.0,   0.5, 4.0},
    BotSkill{"expert",   false, 0.0,   0.0,   0.0,   1.0,   1.2,   0.3,   0.0,   0.5, 4.0},
};

constexpr std::string_view kDefault = "skilled";

}  // namespace

std::span<const BotSkill> botSkills() noexcept { return kSkills; }

const BotSkill* findBotSkill(std::string_view name) noexcept {
    for (const BotSkill& skill : kSkills)
        if (skill.name == name) return &skill;
    return nullptr;
}

const BotSkill& defaultBotSkill() noexcept { return *findBotSkill(kDefault); }

std::string botSkillNames() {
    std::string names;
    for (const BotSkill& skill : kSkills) names += (names.empty() ? "" : ", ") + std::string(skill.name);
    return names;
}

}  // namespace race_app
