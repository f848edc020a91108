/*
 * Describes the rigid body and collider components to a type registry, pairing a text name with a
 * member pointer for each field exposed. Collider is added before the box, sphere and capsule
 * types, which name it as their base and add just their own sizes.
 */
#include "platform/physics/RegisterPhysics.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"

namespace engine {

void registerPhysicsTypes(TypeRegistry& registry) {
    registry.add<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("freezeRotation", &RigidBody::freezeRotation);
    // center is bound with setCenter as well; the other fields here have a member pointer alone.
    registry.add<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider::center, &Collider::setCenter);
    registry.add<BoxCollider>("BoxCollider").base<Collider>().field("size", &BoxCollider::size);
    registry.add<SphereCollider>("SphereCollider")
        .base<Collider>()
        .field("radius", &SphereCollider::radius);
    registry.add<CapsuleCollider>("CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height);
}

}  // namespace engine
