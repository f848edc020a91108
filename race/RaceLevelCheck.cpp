/*
 * Checks a loaded race level against what its race needs and gathers a message for each thing
 * found wrong. Both entry points at the end build a Checker over the scene and call run(), which
 * finds the session and the runners' root once and passes them to the single checks. The messages
 * collect in the LevelCheckContext that the Checker holds, and the checks for course events,
 * course design, contrast and HUD are handed that same context. A scene without a gamemanager
 * gives an empty result before any check runs. The lookup helpers answer a miss with null or an
 * empty Json, so their callers must test the result.
 */
#include "race/RaceLevelCheck.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleEffect.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"
#include "race/CameraFollow.h"
#include "race/ObstacleNumber.h"
#include "race/RaceLevelCheckParts.h"
#include "race/SliderScript.h"
#include "race/canvasmanager.h"
#include "race/gamemanager.h"

namespace race {

namespace {

/// The object's path, with its place among its siblings when some share its name.
std::string describeObject(const engine::Object& at) {
    // A root object has no parent to list its siblings, so its message carries the path alone.
    const std::vector<engine::Object*>* siblings = at.parent() ? &at.parent()->children() : nullptr;
    std::string text = "object \"" + at.path() + "\"";
    if (siblings == nullptr) return text;
    const auto same = std::count_if(siblings->begin(), siblings->end(),
                                    [&](const engine::Object* o) { return o->name() == at.name(); });
    // The count includes the object itself, so 1 means that the name is unique.
    if (same < 2) return text;
    // The index counts from 0 over all siblings, not just the namesakes: with children A, B, A the
    // last one reads "child 2 of its parent".
    const auto index = std::find(siblings->begin(), siblings->end(), &at) - siblings->begin();
    return text + " (child " + std::to_string(index) + " of its parent)";
}

}  // namespace

// A null `at` is for faults that belong to no object, such as a missing one; the message then
// follows the file name directly.
void LevelCheckContext::fault(const engine::Object* at, const std::string& message) {
    faults_.push_back(file_ + ": " + (at ? describeObject(*at) + ": " : std::string()) + message);
}

// Kept in a list apart from the faults, so that checkRaceLevel can leave the warnings out.
void LevelCheckContext::warn(const engine::Object* at, const std::string& message) {
    warnings_.push_back(file_ + ": " + (at ? describeObject(*at) + ": " : std::string()) + message);
}

// With several objects of that name the first in scene order wins. The scene keeps ownership of
// the object returned.
const engine::Object* LevelCheckContext::named(std::string_view name) const {
    for (const auto& o : scene_.objects)
        if (o->name() == name) return o.get();
    return nullptr;
}

const engine::Object* LevelCheckContext::atPath(std::string_view path) const {
    for (const auto& o : scene_.objects)
        if (o->path() == path) return o.get();
    return nullptr;
}

// Matches the type's name exactly, so a caller can ask for a behaviour without including its
// class. Components that are no longer alive are passed over.
const engine::Component* componentOf(const engine::Object& object, std::string_view type) {
    for (const auto& c : object.components())
        if (c->alive() && c->typeName() == type) return c.get();
    return nullptr;
}

// The value comes in its written Json form. An unknown field and a component without type
// information both give a default Json, so a misspelt field name raises no error here; comparing
// with an explicit value, as the course check does with false, keeps a missing field from passing
// for that value.
engine::Json fieldOf(const engine::Component& component, std::string_view field) {
    const engine::TypeInfo* type = component.typeInfo();
    const engine::FieldInfo* info = type ? type->field(field) : nullptr;
    return info ? info->write(component) : engine::Json();
}

// An object reference is read as the path string it is written as. Null can mean that the field is
// absent, holds no string, or names a path that no object has.
const engine::Object* referenceOf(const LevelCheckContext& level, const engine::Component& component,
                                  std::string_view field) {
    const engine::Json path = fieldOf(component, field);
    return path.is_string() ? level.atPath(path.get<std::string>()) : nullptr;
}

namespace {

// One review of one scene. It keeps a reference to the scene, which must outlive it.
class Checker {
public:
    Checker(const engine::LoadedScene& scene, const std::string& file) : level_(scene, file), scene_(scene) {}

    // The order of the calls is the order of the messages within each list. A missing runners'
    // root does not end the review: checkRunners reports it, checkMeters accepts null, and the
    // checks that dereference the root are skipped.
    RaceLevelReview run() {
        const gamemanager* session = first<gamemanager>();
        if (session == nullptr) return {};
        const engine::Object* root = named("partcipants");
        checkRunners(root);
        checkCountdown(*session);
        checkCameraAndCrown();
        checkMeters(root);
        checkObstacles(*session);
        checkFinish();
        if (root != nullptr) {
            checkRunnerParts(*root);
            checkNames(*session, *root);
            checkCourseEvents(level_, *root);
            checkCourseDesign(level_, *session, *root);
        }
        checkObstacleContrast(level_);
        checkHudLayout(level_);
        // Filled by position, so the order must stay that of RaceLevelReview's members: both are
        // lists of strings, and a swap would still compile.
        return {level_.take(), level_.takeWarnings()};
    }

    // Lets reviewRaceLevel set its options on the context before run().
    LevelCheckContext& context() noexcept { return level_; }

private:
    // The first component of the type in scene order; further ones are not looked at.
    template <class T>
    const T* first() const {
        for (const auto& o : scene_.objects)
            if (const T* c = o->getComponent<T>()) return c;
        return nullptr;
    }

    const engine::Object* named(const std::string& name) const { return level_.named(name); }

    void fault(const engine::Object* at, const std::string& message) { level_.fault(at, message); }

    // The order of the children decides the role: child 0 must be the player and the rest AI. Too
    // few runners does not stop the tag test, so one pass reports both.
    void checkRunners(const engine::Object* root) {
        if (root == nullptr) return fault(nullptr, "no object named \"partcipants\" holds the runners");
        if (root->childCount() < 2) fault(root, "a race needs at least two runners");
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            const engine::Object* runner = root->child(i);
            const char* expected = i == 0 ? "Player" : "AI";
            if (!runner->compareTag(expected))
                fault(runner, std::string("runner ") + std::to_string(i) + " must be tagged \"" +
                                  expected + "\" (the player's runner first, AI runners after it)");
        }
    }

    void checkCountdown(const gamemanager& session) {
        for (std::size_t i = 0; i < session.getSetGoImageList.size(); ++i)
            if (!session.getSetGoImageList[i])
                fault(&session.object(), "field \"getSetGoImageList\": countdown image " +
                                             std::to_string(i) + " is missing (three are needed)");
    }

    void checkCameraAndCrown() {
        bool mainCamera = false;
        for (const auto& o : scene_.objects)
            for (const CameraFollow* c : o->getComponents<CameraFollow>()) mainCamera |= c->mainCamera;
        if (!mainCamera) fault(nullptr, "no camera director has \"mainCamera\" set");
        if (named("crown") == nullptr) fault(nullptr, "no object named \"crown\"");
    }

    // Returns early when the HUD's structure is wrong, since there are then no meters to compare.
    // A wrong count does not stop it: with 3 meters for 5 runners, it is reported and meters 0 to
    // 2 are still matched with their runners.
    void checkMeters(const engine::Object* root) {
        const canvasmanager* hud = first<canvasmanager>();
        if (hud == nullptr) return fault(nullptr, "no race HUD (canvasmanager)");
        // The order of the tests matters: both references are known to be set before the panel is
        // dereferenced.
        if (!hud->uIPanel || !hud->distanceMeter || hud->uIPanel->child(0) != hud->distanceMeter.get())
            return fault(&hud->object(), "field \"distanceMeter\" must be the first child of \"uIPanel\"");
        const engine::Object& meters = *hud->distanceMeter;
        // A null root counts as 0 runners, which also keeps the loop below from reaching
        // root->child().
        const std::size_t runners = root ? root->childCount() : 0;
        if (meters.childCount() != runners)
            fault(&meters, std::to_string(meters.childCount()) + " progress meters for " +
                               std::to_string(runners) + " runners");
        for (std::size_t i = 0; i < meters.childCount() && i < runners; ++i) {
            // At most one fault for each meter, as each branch relies on the ones before it. The
            // two platforms are compared only when both are set, and only exactly equal positions
            // count as coinciding.
            const SliderScript* meter = meters.child(i)->getComponent<SliderScript>();
            if (meter == nullptr) {
                fault(meters.child(i), "is no progress meter (no SliderScript)");
            } else if (meter->Player.get() != root->child(i)) {
                fault(meters.child(i), "meter " + std::to_string(i) + " must belong to runner \"" +
                                           root->child(i)->name() + "\"");
            } else if (meter->PlatformA && meter->PlatformB &&
                       meter->PlatformA->position() == meter->PlatformB->position()) {
                fault(meters.child(i), "PlatformA and PlatformB coincide");
            }
        }
    }

    /// The object or one of its descendants is an "enemy" a runner meets.
    static bool sendsBack(const engine::Object& object) {
        if (object.compareTag("enemy")) return true;
        return std::any_of(object.children().begin(), object.children().end(),
                           [](const engine::Object* child) { return sendsBack(*child); });
    }

    // Numbers start at 1 while the table starts at 0, so obstacle n belongs to respawnPos[n - 1].
    // With a table of 4, the numbers 1 to 4 pass, and 0 and 5 are faults.
    void checkObstacleName(const engine::Object& obstacle, const gamemanager& session) {
        const auto n = obstacleNumber(obstacle.name());
        // The test against 1 is needed for 0, which the comparison with the table's size would let
        // through.
        if (!n || *n < 1 || static_cast<std::size_t>(*n) > session.respawnPos.size())
            fault(&obstacle, "an obstacle must be named with its number, 1 to " +
                                 std::to_string(session.respawnPos.size()) +
                                 " (the respawn table's length)");
    }

    /// Obstacle names are read where a runner is knocked back: on touching an
    /// "enemy" collider, and in a course event that knocks back with its object.
    /// Other events' objects (a dropper to arm) are no obstacles.
    void checkObstacles(const gamemanager& session) {
        for (const auto& o : scene_.objects)
            if (o->compareTag("enemy")) checkObstacleName(*o, session);
        // Gathers the objects of all course events, whatever their operations, so that the next
        // loop does not take a numbered event object for scenery.
        std::vector<const engine::Object*> eventObjects;
        for (const auto& o : scene_.objects)
            for (const engine::SplineCourse* course : o->getComponents<engine::SplineCourse>())
                for (const engine::CourseEvent& event : course->events)
                    if (event.object) eventObjects.push_back(event.object.get());
        // The tag may sit on a descendant: a numbered parent whose parts are tagged "enemy" is
        // accepted.
        for (const auto& o : scene_.objects)
            if (obstacleNumber(o->name()) && !sendsBack(*o) &&
                std::find(eventObjects.begin(), eventObjects.end(), o.get()) == eventObjects.end())
                fault(o.get(), "named with an obstacle number, but nothing of it sends a runner back (no "
                               "object tagged \"enemy\" in it): scenery carries no number; give it a name");
        // One operation that knocksBack() accepts is enough to hold the event's object to the
        // naming rule.
        for (const auto& o : scene_.objects)
            for (const engine::SplineCourse* course : o->getComponents<engine::SplineCourse>())
                for (const engine::CourseEvent& event : course->events)
                    if (event.object && std::any_of(event.operations.begin(), event.operations.end(),
                                                    [](const std::string& op) { return knocksBack(op); }))
                        checkObstacleName(*event.object, session);
    }

    // Tag and trigger must be on the same object; a trigger collider on a child of the "climb"
    // object does not count. The first match ends the search.
    void checkFinish() {
        for (const auto& o : scene_.objects)
            if (o->compareTag("climb"))
                for (const engine::Collider* c : o->getComponents<engine::Collider>())
                    if (c->isTrigger) return;
        fault(nullptr, "no finish trigger: the push arena needs an object tagged \"climb\" with a trigger "
                       "collider where the runners qualify");
    }

    // Collects everything a runner lacks before reporting, so each runner gets at most one fault
    // that lists it all.
    void checkRunnerParts(const engine::Object& root) {
        for (const engine::Object* runner : root.children()) {
            std::vector<std::string> missing;
            // The parts are found by child index, not by name, so reordering a runner's children
            // breaks this.
            const engine::Object* model = runner->child(0);
            const engine::Object* dust = runner->child(1);
            if (model == nullptr || model->getComponent<engine::Animator>() == nullptr)
                missing.push_back("an Animator on its first child (the model)");
            if (dust == nullptr || dust->getComponent<engine::ParticleEffect>() == nullptr)
                missing.push_back("a ParticleEffect on its second child (the dust)");
            if (runner->getComponent<engine::RigidBody>() == nullptr) missing.push_back("a RigidBody");
            // Unlike the RigidBody, which must be on the runner itself, the collider may be on a
            // descendant.
            if (runner->getComponentInChildren<engine::Collider>(true) == nullptr)
                missing.push_back("a collider on its body");
            const auto* follower = runner->getComponent<engine::SplineFollower>();
            if (follower == nullptr || !follower->course) missing.push_back("a SplineFollower on a course");
            const bool ai = runner->compareTag("AI");
            // A runner without the "AI" tag is held to the player's behaviours, so a wrong tag can
            // show up here as well as in checkRunners.
            for (const char* behaviour : ai ? std::vector<const char*>{"enemyscript", "enemyforce"}
                                            : std::vector<const char*>{"playerScript", "playerForce"})
                if (componentOf(*runner, behaviour) == nullptr)
                    missing.push_back(std::string("its behaviour \"") + behaviour + "\"");
            if (missing.empty()) continue;
            std::string list;
            // Joins the parts as a sentence would: two give "a and b", three give "a, b and c".
            for (std::size_t i = 0; i < missing.size(); ++i)
                list += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
            fault(runner, std::string(ai ? "AI" : "the player's") + " runner lacks " + list);
        }
    }

    /// Each AI runner takes a name of its own from the list when the race starts.
    void checkNames(const gamemanager& session, const engine::Object& root) {
        // Counts by tag rather than by position, so a runner that lacks the "AI" tag needs no name
        // here.
        std::size_t ai = 0;
        for (const engine::Object* runner : root.children()) ai += runner->compareTag("AI") ? 1 : 0;
        // Spare names are fine: 5 names for 4 AI runners pass, 3 are a fault.
        if (session.randomNames.size() < ai)
            fault(&session.object(), "field \"randomNames\": " + std::to_string(session.randomNames.size()) +
                                         " names for " + std::to_string(ai) +
                                         " AI runners; give at least one name for each");
    }

    LevelCheckContext level_;
    const engine::LoadedScene& scene_;
};

}  // namespace

// Runs the whole review and drops its warnings; the context keeps its default for repeated hits.
std::vector<std::string> checkRaceLevel(const engine::LoadedScene& scene, const std::string& file) {
    return Checker(scene, file).run().faults;
}

RaceLevelReview reviewRaceLevel(const engine::LoadedScene& scene, const std::string& file,
                                const ReviewOptions& options) {
    Checker checker(scene, file);
    // Must come before run(), because the course design check reads the limit while it runs.
    checker.context().setMostRepeatedHits(options.mostRepeatedHits);
    return checker.run();
}

}  // namespace race
