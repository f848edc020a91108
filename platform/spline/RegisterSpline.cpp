/*
 * Ties type and field names, as strings, to the members of the two spline components. The path a
 * SplineCourse builds is left out, since onCreate() derives it again from the points and the
 * object's transform.
 */
#include "platform/spline/RegisterSpline.h"

#include "platform/spline/SplineCourse.h"
#include "platform/spline/SplineFollower.h"

namespace engine {

void registerSplineTypes(TypeRegistry& registry) {
    registry.add<SplineCourse>("SplineCourse")
        .field("points", &SplineCourse::points)
        .field("events", &SplineCourse::events);
    registry.add<SplineFollower>("SplineFollower")
        .field("course", &SplineFollower::course)
        .field("follow", &SplineFollower::follow)
        .field("followSpeed", &SplineFollower::followSpeed)
        .field("motionOffset", &SplineFollower::motionOffset)
        .field("applyYaw", &SplineFollower::applyYaw)
        .field("startPosition", &SplineFollower::startPosition);
}

}  // namespace engine
