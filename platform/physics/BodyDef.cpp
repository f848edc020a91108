/*
 * Checks a body definition field by field and returns the message of the first check that fails,
 * or nullopt when all pass.
 */
#include "platform/physics/BodyDef.h"

#include "platform/physics/Validation.h"

namespace engine::physics {

std::optional<std::string> validateBodyDef(const BodyDef& def) {
    // An enum can hold a value outside its enumerators, for instance after a cast from an integer.
    if (def.type != BodyType::Dynamic && def.type != BodyType::Kinematic) {
        return "body: unknown body type";
    }
    if (!isFinite(def.position)) return "body: position is not finite";
    if (!isUsableRotation(def.rotation))
        return "body: rotation is not a finite non-zero quaternion";
    if (!isFinite(def.velocity)) return "body: velocity is not finite";
    if (!isFinite(def.angularVelocity)) return "body: angular velocity is not finite";
    if (!isPositive(def.mass)) return "body: mass must be a finite number > 0";
    // Zero drag passes, whereas zero mass is refused above.
    if (!isNonNegative(def.linearDrag)) return "body: linear drag must be a finite number >= 0";
    if (!isNonNegative(def.angularDrag)) return "body: angular drag must be a finite number >= 0";
    return std::nullopt;
}

}  // namespace engine::physics
