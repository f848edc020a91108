/*
 * Ties the race module's component classes to the string names that level data and the level
 * checks use for them. Each chain starts with the type's name, then pairs names with data members
 * and methods; no component is created and no operation runs here. The names come back as data:
 * checkCourseEvents compares the calls in a course's events with the operation names of the
 * runners' components, and componentOf and fieldOf find types and fields by name.
 */
#include "race/RaceTypes.h"

#include "race/AudioManager.h"
#include "race/CameraFollow.h"
#include "race/CourseBuilder.h"
#include "race/CourseEnd.h"
#include "race/GoSign.h"
#include "race/OnCourse.h"
#include "race/RunnerField.h"
#include "race/RunnerMeters.h"
#include "race/SliderScript.h"
#include "race/FanRows.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"
#include "race/levelloader.h"
#include "race/playerForce.h"
#include "race/playerScript.h"

namespace race {

// A renamed member stops this from compiling, but a changed string compiles and leaves existing
// level data naming something that is gone. Treat the strings as part of the level format and
// change both together.
void registerRaceTypes(engine::TypeRegistry& registry) {
    // Registering an operation does not make it callable from every course: operationsOn gathers
    // names from live components on runners that follow that course. An event calling "reduceSize"
    // is reported unless such a runner carries a component offering it.
    registry.add<gamemanager>("gamemanager")
        .field("respawnPos", &gamemanager::respawnPos)
        .field("popEffects", &gamemanager::popEffects)
        .field("playerPos", &gamemanager::playerPos)
        .field("getSetGoImageList", &gamemanager::getSetGoImageList)
        .field("randomNames", &gamemanager::randomNames)
        .operation("StartGameMethod", &gamemanager::StartGameMethod)
        .operation("Winmethod", &gamemanager::Winmethod)
        .operation("reduceSize", &gamemanager::reduceSize);
    // Fields and operations are separate lists. An event that calls "move" does not match the
    // field of that name, and "MoveCamera" is not suggested: for four letters the distance must be
    // below 4 / 3 + 1 = 2, and it is 7.
    registry.add<CameraFollow>("CameraFollow")
        .field("Player", &CameraFollow::Player)
        .field("nextCamera", &CameraFollow::nextCamera)
        .field("cameraRotate", &CameraFollow::cameraRotate)
        .field("lastPos", &CameraFollow::lastPos)
        .field("Smooth", &CameraFollow::Smooth)
        .field("move", &CameraFollow::move)
        .field("cameraMoveSpeed", &CameraFollow::cameraMoveSpeed)
        .field("mainCamera", &CameraFollow::mainCamera)
        .operation("MoveCamera", &CameraFollow::MoveCamera);
    // The HUD check reads several of these members directly. An unset panel is skipped, and the
    // race HUD is laid out when both uIPanel and distanceMeter are set. The character limit of
    // nameChange sets the length of the sample name, with 12 letters used when there is no
    // positive limit.
    registry.add<canvasmanager>("canvasmanager")
        .field("menuPanel", &canvasmanager::menuPanel)
        .field("uIPanel", &canvasmanager::uIPanel)
        .field("winPanel", &canvasmanager::winPanel)
        .field("namePanel", &canvasmanager::namePanel)
        .field("failPanel", &canvasmanager::failPanel)
        .field("levelText", &canvasmanager::levelText)
        .field("shadowText", &canvasmanager::shadowText)
        .field("eliminatedText", &canvasmanager::eliminatedText)
        .field("eliminatedShadow", &canvasmanager::eliminatedShadow)
        .field("nameText", &canvasmanager::nameText)
        .field("distanceMeter", &canvasmanager::distanceMeter)
        .field("nameChange", &canvasmanager::nameChange)
        .operation("DisplayInfo", &canvasmanager::DisplayInfo)
        .operation("ChangeMethod", &canvasmanager::ChangeMethod)
        .operation("ExitMethod", &canvasmanager::ExitMethod)
        .operation("saveName", &canvasmanager::saveName)
        .operation("exit", &canvasmanager::exit)
        .operation("PrivacyPolicy", &canvasmanager::PrivacyPolicy)
        .operation("EliminatedTextMethod", &canvasmanager::EliminatedTextMethod)
        .operation("RetryMethod", &canvasmanager::RetryMethod)
        .operation("MenuRetryMethod", &canvasmanager::MenuRetryMethod)
        .operation("NextLevel", &canvasmanager::NextLevel)
        .operation("adcall", &canvasmanager::adcall);
    // With fields and no operations, this type adds nothing to the names a course event can call,
    // even when it sits on a runner.
    registry.add<OnCourse>("OnCourse")
        .field("section", &OnCourse::section)
        .field("metres", &OnCourse::metres)
        .field("lane", &OnCourse::lane)
        .field("height", &OnCourse::height);
    registry.add<GoSign>("GoSign").field("seconds", &GoSign::seconds);
    registry.add<CourseBuilder>("CourseBuilder")
        .field("sections", &CourseBuilder::sections)
        .field("width", &CourseBuilder::width)
        .field("edges", &CourseBuilder::edges)
        .field("runnerHeight", &CourseBuilder::runnerHeight);
    registry.add<CourseEnd>("CourseEnd").field("course", &CourseEnd::course).field("lift", &CourseEnd::lift);
    registry.add<RunnerField>("RunnerField")
        .field("runners", &RunnerField::runners)
        .field("lanes", &RunnerField::lanes)
        .field("height", &RunnerField::height)
        .field("playerPrefab", &RunnerField::playerPrefab)
        .field("aiPrefab", &RunnerField::aiPrefab)
        .field("components", &RunnerField::components);
    // The first "field" is the registry call, the quoted one is the name of a data member.
    registry.add<RunnerMeters>("RunnerMeters").field("field", &RunnerMeters::field).field("meter", &RunnerMeters::meter);
    registry.add<FanRows>("FanRows")
        .field("perSide", &FanRows::perSide)
        .field("side", &FanRows::side)
        .field("first", &FanRows::first)
        .field("spacing", &FanRows::spacing)
        .field("scale", &FanRows::scale)
        .field("material", &FanRows::material)
        .field("mesh", &FanRows::mesh);
    registry.add<SliderScript>("SliderScript")
        .field("PlatformA", &SliderScript::PlatformA)
        .field("PlatformB", &SliderScript::PlatformB)
        .field("Player", &SliderScript::Player)
        .field("isPlayer", &SliderScript::isPlayer);
    // Event calls match these names exactly, including case. A call to "SlowDwon" is a fault, and
    // since its distance of 2 from "SlowDown" is under the limit of 8 / 3 + 1 = 3, the message can
    // suggest that name. Operations of a runner's components are pooled, so a name shared with
    // another component counts as needing no object if either version does not take one.
    registry.add<playerScript>("playerScript")
        .field("orgOffset", &playerScript::orgOffset)
        .field("changeOffset", &playerScript::changeOffset)
        .operation("CrawlEnter", &playerScript::CrawlEnter)
        .operation("CrawlExit", &playerScript::CrawlExit)
        .operation("LadderStart", &playerScript::LadderStart)
        .operation("LadderExit", &playerScript::LadderExit)
        .operation("SlowDown", &playerScript::SlowDown)
        .operation("SpeedUp", &playerScript::SpeedUp)
        .operation("CrouchStartMethod", &playerScript::CrouchStartMethod)
        .operation("CrouchEndMethod", &playerScript::CrouchEndMethod)
        .operation("JumpMethod", &playerScript::JumpMethod)
        .operation("JumpExitMethod", &playerScript::JumpExitMethod)
        .operation("JumpStartAnim", &playerScript::JumpStartAnim)
        .operation("JumpEndAnim", &playerScript::JumpEndAnim)
        .operation("LaserMethod", &playerScript::LaserMethod);
    // "DanceMethod" is registered for the delayed call that runs it.
    registry.add<playerForce>("playerForce")
        .field("force", &playerForce::force)
        .operation("TurnOff", &playerForce::TurnOff)
        .operation("DanceMethod", &playerForce::DanceMethod);
    // A bare registration still matters: it gives the type the name by which componentOf can find
    // it.
    registry.add<levelloader>("levelloader");
    registry.add<AudioManager>("AudioManager");
}

}  // namespace race
