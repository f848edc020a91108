// The course events of a race level: a course calls its events' operations
// by name on each runner that passes, and a name no behaviour of the runner
// has is passed over without a word at run time. So each name is checked
// here against the runners that follow the course.

#include <algorithm>
#include <cstdio>

#include "platform/core/Object.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"
#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"
#include "race/RaceLevelCheckParts.h"

namespace race {

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string eventPlace(const engine::CourseEvent& event) {
    if (!event.near) return "at " + shortNumber(event.position);
    return "near (" + shortNumber(event.near->x) + ", " + shortNumber(event.near->y) + ", " +
           shortNumber(event.near->z) + ")";
}

namespace {

/// Edits (insertions, deletions, substitutions) that turn one name into another.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

class CourseEvents {
public:
    CourseEvents(LevelCheckContext& level, const engine::Object& runners) : level_(level), runners_(runners) {}

    void run() {
        for (const auto& o : level_.scene().objects)
            for (const engine::SplineCourse* course : o->getComponents<engine::SplineCourse>()) check(*course);
    }

private:
    /// The operations of every behaviour of the runners that follow `course`.
    std::vector<const engine::OperationInfo*> operationsOn(const engine::SplineCourse& course) const {
        std::vector<const engine::OperationInfo*> all;
        for (const engine::Object* runner : runners_.children()) {
            const auto* follower = runner->getComponent<engine::SplineFollower>();
            if (follower == nullptr || follower->course.get() != &course) continue;
            for (const auto& c : runner->components())
                if (const engine::TypeInfo* type = c->alive() ? c->typeInfo() : nullptr)
                    for (const engine::OperationInfo& op : type->operations) all.push_back(&op);
        }
        return all;
    }

    void check(const engine::SplineCourse& course) {
        const auto operations = operationsOn(course);
        if (operations.empty()) return;  // no runner follows it: nothing is called
        for (const engine::CourseEvent& event : course.events)
            for (const std::string& name : event.operations) checkCall(course, event, name, operations);
    }

    void checkCall(const engine::SplineCourse& course, const engine::CourseEvent& event, const std::string& name,
                   const std::vector<const engine::OperationInfo*>& operations) {
        bool found = false, takesNothing = false;
        for (const engine::OperationInfo* op : operations)
            if (op->name == name) {
                found = true;
                takesNothing |= op->arg != engine::ArgKind::Object;
            }
        const std::string what = "the course event " + eventPlace(event) + " calls \"" + name + "\", ";
        if (!found) {
            level_.fault(&course.object(), what + "which no runner on this course has" + nearest(name, operations) +
                                               "; correct the name or remove the call");
        } else if (!takesNothing && !event.object) {
            level_.fault(&course.object(), what + "which takes an object, and the event gives none: add its "
                                                  "\"object\" or remove the call");
        }
    }

    /// A suggestion for a misspelt name: the runners' operation closest to it.
    static std::string nearest(const std::string& name, const std::vector<const engine::OperationInfo*>& operations) {
        const engine::OperationInfo* best = nullptr;
        std::size_t bestDistance = name.size() / 3 + 1;  // further than this is another name
        for (const engine::OperationInfo* op : operations) {
            const std::size_t d = editDistance(name, op->name);
            if (d < bestDistance) bestDistance = d, best = op;
        }
        return best ? " (did you mean \"" + best->name + "\"?)" : std::string();
    }

    LevelCheckContext& level_;
    const engine::Object& runners_;
};

}  // namespace

void checkCourseEvents(LevelCheckContext& level, const engine::Object& runners) {
    CourseEvents(level, runners).run();
}

}  // namespace race
