#include "apps/sim/session/RecordPlayer.h"

#include "apps/sim/session/BootServices.h"
#include "apps/sim/session/BotPlayer.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/HeadlessFrame.h"
#include "platform/core/Log.h"
#include "platform/core/SceneCatalog.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "race/MadeLevelScene.h"
#include "race/levelloader.h"

namespace race_app {

namespace {
constexpr const char* kLevelsKey = "Levels";
constexpr const char* kPlayerNameKey = "PlayerName";
}  // namespace

/// The record's touches, press, release, ... at their steps: each poll of
/// the input is one step, whatever the real time says.
class RecordPlayer::Touches final : public engine::InputSource {
public:
    explicit Touches(const RunRecord& record) : steps_(record.touches) {}
    void poll(double, std::vector<engine::TouchEvent>& out) override {
        ++step_;
        while (next_ < steps_.size() && steps_[next_] <= step_) {
            const bool press = next_ % 2 == 0;
            out.push_back({press ? engine::TouchEvent::Kind::Down : engine::TouchEvent::Kind::Up, {0.0f, 0.0f}});
            ++next_;
        }
    }

private:
    std::vector<std::int32_t> steps_;
    std::size_t next_ = 0;
    std::int32_t step_ = 0;
};

RecordPlayer::RecordPlayer(const RunRecord& record)
    : record_(record), touches_(std::make_shared<Touches>(record)) {}

void RecordPlayer::attach(engine::World& world) { world.input().setSource(touches_); }

void RecordPlayer::beforeStep(engine::World& world) {
    ++step_;
    if (step_ != record_.startStep) return;
    engine::Object* target = world.find(kStartButtonPath);
    auto* button = target != nullptr ? target->getComponent<engine::Button>() : nullptr;
    if (button == nullptr || !button->click()) engine::Log::error(std::string("no clickable button at ") + kStartButtonPath);
}

std::optional<RunRecord> loadRunRecord(const std::string& textOrFile, std::string& error) {
    std::string text = textOrFile;
    // A record's text is no path of a file that could be read: a word this long is a record's.
    if (textOrFile.size() <= RunRecordLimits::kMaxTextChars)
        if (auto file = engine::readTextFile(textOrFile)) text = std::move(*file);
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    RunRecordRefusal refusal;
    auto record = decodeRunRecord(text, refusal);
    if (!record) error = refusal.reason;
    return record;
}

std::optional<std::string> openLevelRound(GameSession& session, const std::string& levelsFolder, int level,
                                          std::uint64_t seed) {
    if (!isLevelsFolder(levelsFolder)) return levelsFolder + " is no levels folder (it has no scenes.json)";
    std::string error;
    const auto catalog = engine::SceneCatalog::load(engine::joinPath(levelsFolder, "scenes.json"), error);
    if (!catalog) return error;
    const race::LevelScenes scenes = race::levelScenes(*catalog);
    if (scenes.count < 1) return levelsFolder + " holds no level scenes";
    if (auto openError = session.open(levelsFolder, race::levelSceneFor(level, scenes))) return openError;
    // Past the handmade levels the game plays the level made from its number
    // (race::loadLevel), on the catalog that the open above has set.
    if (level > scenes.count) {
        int made = -1;
        if (auto makeError = race::prepareMadeLevel(session.world(), level, made))
            engine::Log::error(*makeError);  // the game plays the handmade scene then, as here
        else if (auto openError = session.world().openScene(made))
            return openError;
    }
    session.world().random().setSeed(seed);  // as RunRecorder seeds the round it records
    return std::nullopt;
}

std::optional<std::string> openRaceAgainst(GameSession& session, const std::string& levelsFolder,
                                           const RunRecord& record) {
    if (auto error = checkRunRecord(record)) return "the record makes no round: " + *error;
    return openLevelRound(session, levelsFolder, record.level, record.seed);
}

std::optional<std::string> openRecordedRound(GameSession& session, const std::string& levelsFolder,
                                             const RunRecord& record) {
    if (auto error = checkRunRecord(record)) return "the record makes no round: " + *error;
    std::string error;
    const auto catalog = engine::SceneCatalog::load(engine::joinPath(levelsFolder, "scenes.json"), error);
    const race::LevelScenes scenes = catalog ? race::levelScenes(*catalog) : race::LevelScenes{};
    session.settings().setString(kPlayerNameKey, record.player);
    // A level past the last scene is known by the stored level, as the boot loader leaves it.
    if (scenes.count > 0 && race::levelSceneFor(record.level, scenes) != record.level)
        session.settings().setInt(kLevelsKey, record.level);
    return openLevelRound(session, levelsFolder, record.level, record.seed);
}

void playRecordedRound(engine::World& world, const RunRecord& record, RoundResult& result,
                       const std::function<void()>& afterStep, RoundTrace* trace) {
    if (auto error = addBootServices(world)) engine::Log::error(*error);
    RecordPlayer player(record);
    player.attach(world);
    RoundReport round(world, 1);
    std::optional<RoundTally> tally;
    if (trace != nullptr) tally.emplace(world);
    for (std::int32_t i = 0; i < record.steps; ++i) {
        player.beforeStep(world);
        stepHeadlessFrame(world, static_cast<float>(RunRecord::kStepSeconds));
        if (tally) tally->afterFrame();
        static_cast<void>(round.ended());  // notes the end when it comes
        if (afterStep) afterStep();
    }
    result = round.result();
    if (tally) *trace = tally->trace();
}

}  // namespace race_app
