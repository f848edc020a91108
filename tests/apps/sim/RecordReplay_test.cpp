// A round played from its record is the round that wrote it: the same report,
// and the ghost's runner on the same line, step for step. Working the ghost
// out in the middle of another round changes nothing of that round.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/sim/session/BotRound.h"
#include "apps/sim/session/GameSession.h"
#include "apps/sim/session/GhostLink.h"
#include "apps/sim/session/GhostRunner.h"
#include "apps/sim/session/RecordPlayer.h"
#include "apps/sim/session/RunRecorder.h"
#include "platform/core/Object.h"
#include "race/canvasmanager.h"
#include "race/MadeLevelScene.h"
#include "race/gamemanager.h"

namespace {

const std::string kLevels = std::string(RACE_SOURCE_DIR) + "/levels";
constexpr int kLevel = 2;
constexpr std::uint64_t kSeed = 5;

// The player is taken as the first child of Particpants. Looked up anew at each call, because the
// instance changes with the session; null while there is no session or no participants.
engine::Object* playerRunner() {
    const race::gamemanager* session = race::gamemanager::Instance.get();
    return session != nullptr && session->Particpants ? session->Particpants->child(0) : nullptr;
}

// Wraps the one result as a report of its own, so that comparing two strings compares everything
// the report writes about a round.
std::string reportOf(const race_app::RoundResult& result) { return race_app::RoundReport::json({result}, 1); }

/// A novice bot's round of the level, recorded, with the player's position after every step.
struct PlayedRound {
    race_app::RunRecord record;
    race_app::RoundResult result;
    std::vector<glm::vec3> positions;
};

// The bot's own frame callback drives the recording: after each frame the recorder takes the step,
// then the position is stored, then duringStep runs. The checks are EXPECTs because a gtest ASSERT
// returns without a value and cannot stand in a function that returns one.
PlayedRound playRecorded(const std::function<void(int step)>& duringStep = {}) {
    race::gamemanager::resetRoundState();
    PlayedRound played;
    race_app::GameSession session({"", kSeed, "", true});
    EXPECT_FALSE(session.open(kLevels, kLevel).has_value());
    race_app::RunRecorder recorder(session.world(), kSeed);
    int step = 0;
    race_app::BotRoundOptions options;
    options.seed = kSeed;
    options.skill = race_app::findBotSkill("novice");
    const auto afterFrame = [&] {
        // Called once for every stored position, which is what lets a test hold record.steps
        // against positions.size().
        recorder.afterStep();
        played.positions.push_back(playerRunner()->position());
        // Steps are counted from 1 and after the position is stored, so during step 600 positions
        // already holds 600 entries. The count moves only when there is a callback to give it to.
        if (duringStep) duringStep(++step);
    };
    EXPECT_FALSE(race_app::playBotRound(session.world(), options, played.result, nullptr, afterFrame).has_value());
    std::string error;
    const auto record = recorder.record(error);
    EXPECT_TRUE(record.has_value()) << error;
    // Without a record the default one stays in place and the failed EXPECT above has already
    // marked the test.
    if (record) played.record = *record;
    return played;
}

TEST(RecordReplay, ARecordedRoundPlaysAgainToTheSameReportAndTheGhostKeepsItsLine) {
    const PlayedRound played = playRecorded();
    ASSERT_EQ(played.result.outcome, "won");
    EXPECT_EQ(played.record.level, kLevel);
    EXPECT_GT(played.record.touches.size(), 4u) << "the novice should stop and go a few times";
    EXPECT_EQ(played.record.steps, static_cast<std::int32_t>(played.positions.size()));

    // The first round has left its state in the statics; the replay must start from the same clean
    // state as the round it is compared with.
    race::gamemanager::resetRoundState();
    race_app::RoundResult replayed;
    {
        // The seed comes from the record, and the block ends this session before the ghost is
        // worked out below.
        race_app::GameSession session({"", played.record.seed, "", true});
        ASSERT_FALSE(race_app::openRecordedRound(session, kLevels, played.record).has_value());
        race_app::playRecordedRound(session.world(), played.record, replayed);
    }
    EXPECT_EQ(reportOf(replayed), reportOf(played.result));

    std::string error;
    // The options carry seed 1 while the round was played on seed 5. The reports can only agree if
    // the replay takes its seed from the record.
    const auto ghost = race_app::GhostRunner::replay(kLevels, played.record, {.settingsPath = "", .seed = 1, .configUrl = "", .frameExact = true}, error);
    ASSERT_TRUE(ghost.has_value()) << error;
    EXPECT_EQ(reportOf(ghost->result()), reportOf(played.result));
    // positions[0] is the place after the first step, and poseAt counts steps from 1, hence the i
    // + 1. The comparison is exact, with no tolerance: a replay that drifts by one bit fails at
    // the step where it begins.
    for (std::size_t i = 0; i < played.positions.size(); ++i)
        ASSERT_EQ(ghost->poseAt(static_cast<std::int64_t>(i) + 1).position, played.positions[i]) << "step " << i + 1;
    // A step far past the end gives the last pose, so a ghost that has run out of record stands
    // where it stopped.
    EXPECT_EQ(ghost->poseAt(1'000'000).position, played.positions.back());
    ASSERT_TRUE(ghost->finishStep().has_value());
    // The record runs on for at least one step after the finish, so the finish step lies strictly
    // inside it.
    EXPECT_LT(*ghost->finishStep(), played.record.steps);
}

TEST(RecordReplay, AGhostWorkedOutInTheMiddleOfARoundChangesNothingOfIt) {
    // The undisturbed round is the yardstick: same level, seed and skill as the one below, without
    // a ghost replayed in between.
    const PlayedRound alone = playRecorded();
    std::optional<race_app::GhostRunner> ghost;
    race::gamemanager* session = nullptr;
    const PlayedRound beside = playRecorded([&](int step) {
        // The replay happens once, well into the round. A round shorter than 600 steps would leave
        // ghost empty and fail the ASSERT after it.
        if (step != 600) return;
        session = race::gamemanager::Instance.get();
        std::string error;
        ghost = race_app::GhostRunner::replay(kLevels, alone.record, {.settingsPath = "", .seed = 1, .configUrl = "", .frameExact = true}, error);
        // The replay plays a whole round through the same static instance, so the pointer must be
        // put back before the outer round takes its next step.
        EXPECT_EQ(race::gamemanager::Instance.get(), session) << "the round's session is its own again";
        // levelRepeat is the flag that starts a round. Were it left false, the outer round would
        // no longer count as started.
        EXPECT_TRUE(race::gamemanager::levelRepeat) << "the round's state is back";
    });
    ASSERT_TRUE(ghost.has_value());
    EXPECT_NE(session, nullptr);
    EXPECT_EQ(reportOf(beside.result), reportOf(alone.result));
    // Reports alone could agree after a small shift, so the positions of every step and the record
    // itself are compared too.
    EXPECT_EQ(beside.positions, alone.positions);
    EXPECT_EQ(beside.record, alone.record);
}

TEST(RecordReplay, ALinkRacesTheSameFieldUnderThePlayersOwnNameOrOpensWithANotice) {
    const PlayedRound sender = playRecorded();
    const race_app::SessionOptions options{.settingsPath = "", .seed = 1, .configUrl = "", .frameExact = true};
    std::string notice;
    // The link is the encoded record and nothing else; the level is opened from the local folder.
    const auto ghost = race_app::ghostFromLink(race_app::encodeRunRecord(sender.record), kLevels, options, notice);
    ASSERT_TRUE(ghost.has_value()) << notice;
    EXPECT_EQ(ghost->poseAt(sender.record.steps).position, sender.positions.back());

    // The friend's own session, under their own name, plays the same input on the link's round.
    race::gamemanager::resetRoundState();
    race_app::RoundResult raced;
    {
        // Seed 77 is not the record's 5. Opening the race has to put the record's seed in its
        // place, or the same input would run on another round.
        race_app::GameSession session({"", 77, "", true});
        session.settings().setString("PlayerName", "Bo");
        ASSERT_FALSE(race_app::openRaceAgainst(session, kLevels, sender.record).has_value());
        race_app::playRecordedRound(session.world(), sender.record, raced);
        // Racing a sender's record must not write the sender's name over the one in this player's
        // settings.
        EXPECT_EQ(session.settings().getString("PlayerName", ""), "Bo");
    }
    // The display name is the HUD's label: the round and its report are the sender's.
    EXPECT_EQ(reportOf(raced), reportOf(sender.result));

    // Three unusable links: one too short, one long and meaningless, and the first 12 characters
    // of a sound one, as when a message cuts it.
    for (const std::string& text : {std::string("AAAA"), std::string(3000, 'A'),
                                    race_app::encodeRunRecord(sender.record).substr(0, 12)}) {
        // Emptied each time, so that the notice of the text before cannot satisfy the search
        // below.
        notice.clear();
        EXPECT_FALSE(race_app::ghostFromLink(text, kLevels, options, notice).has_value());
        EXPECT_NE(notice.find("opens as usual"), std::string::npos) << notice;
    }
}

TEST(RecordReplay, ALevelPastTheLastSceneOpensOnTheSceneTheGamePlaysItOnUnderItsNumber) {
    race_app::RunRecord record;
    record.level = 13;  // past the twelve level scenes: the game makes it from its number
    record.steps = 1;
    race::gamemanager::resetRoundState();
    race_app::GameSession session({"", 1, "", true});
    ASSERT_FALSE(race_app::openRecordedRound(session, kLevels, record).has_value());
    ASSERT_NE(race::canvasmanager::Instance.get(), nullptr);
    // The number and the scene are separate: levelNo stays 13 although the scene is the one shared
    // by made levels.
    EXPECT_EQ(race::canvasmanager::Instance->levelNo, 13);
    EXPECT_EQ(session.world().activeSceneIndex(), session.world().catalog().indexOf(race::kMadeLevelSceneName))
        << "the made level 13, as the game plays it, not a handmade scene";
    race_app::RunRecorder recorder(session.world(), record.seed);
    // The first step passes before the round is started. The recorder sees it and counts it, but
    // has no round to write yet.
    session.world().step(static_cast<float>(race_app::RunRecord::kStepSeconds));
    recorder.afterStep();
    std::string error;
    EXPECT_FALSE(recorder.record(error).has_value());  // not started yet
    race::gamemanager::levelRepeat = true;             // what the start control does
    session.world().step(static_cast<float>(race_app::RunRecord::kStepSeconds));
    recorder.afterStep();
    const auto written = recorder.record(error);
    ASSERT_TRUE(written.has_value()) << error;
    EXPECT_EQ(written->level, 13);
    // Step 1 was taken unstarted and step 2 is the first with levelRepeat set, so the start is
    // recorded as 2.
    EXPECT_EQ(written->startStep, 2);
}

TEST(RecordReplay, RoundsThatMakeNoRecordSayWhy) {
    race::gamemanager::resetRoundState();
    race_app::GameSession session({"", kSeed, "", true});
    ASSERT_FALSE(session.open(kLevels, kLevel).has_value());
    race_app::RunRecorder recorder(session.world(), kSeed);
    // Steps alone do not make a round: nothing here sets levelRepeat, so after 30 steps there is
    // still no start to record.
    for (int i = 0; i < 30; ++i) {
        session.world().step(static_cast<float>(race_app::RunRecord::kStepSeconds));
        recorder.afterStep();
    }
    std::string error;
    EXPECT_FALSE(recorder.record(error).has_value());
    EXPECT_NE(error.find("not started"), std::string::npos) << error;

    race_app::RunRecord elsewhere;
    elsewhere.steps = 10;
    // A folder that is not there comes back as an error value, even on a session that already has
    // a level open.
    EXPECT_TRUE(race_app::openRecordedRound(session, kLevels + "/no-such-folder", elsewhere).has_value());
}

}  // namespace

namespace {

// The name field takes 16 characters, a record's name 32 bytes: a long
// name is cut to whole characters, and the record made with it is sound.
TEST(RecordReplay, ANameLongerThanARecordTakesIsCutToWholeCharacters) {
    const std::string smile = "\xF0\x9F\x98\x80";  // four bytes of UTF-8
    std::string smiles;
    // 16 characters of four bytes make 64 bytes, twice what a record's name takes.
    for (int i = 0; i < 16; ++i) smiles += smile;
    const struct {
        std::string typed;
        std::size_t keptBytes;
    } cases[] = {
        {"Ana", 3},
        {smiles, 32},                               // 8 of the 16
        {std::string(31, 'a') + "\xC3\xA9", 31},    // the two-byte letter does not fit whole
        {std::string(40, 'a'), 32},
    };
    for (const auto& c : cases) {
        const std::string kept = race_app::recordedName(c.typed);
        // keptBytes counts bytes, not characters. In the third case 31 letters and a two-byte one
        // make 33 bytes; cutting at 32 would leave half a letter, so 31 are kept.
        EXPECT_EQ(kept, c.typed.substr(0, c.keptBytes));
        race_app::RunRecord record;
        record.player = kept;
        record.steps = 1;
        // checkRunRecord returns a refusal or nothing, so no value means the name passed the same
        // check that a name read from a link must pass.
        EXPECT_FALSE(race_app::checkRunRecord(record).has_value()) << kept;
    }
}

}  // namespace
