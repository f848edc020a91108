/*
 * Ties the type, field and operation names used by scene files to the obstacle classes and their
 * members. Field and operation calls chain on the type just added, so a member left out of its
 * chain is not exposed here. The compiler catches a renamed member but not a changed string, which
 * would stop matching scenes that use the old one.
 */
#include "obstacles/ObstaclesTypes.h"

#include "obstacles/DropStones.h"
#include "obstacles/DropperCue.h"
#include "obstacles/balls.h"
#include "obstacles/glovesObs.h"
#include "obstacles/laser.h"
#include "obstacles/punch.h"
#include "obstacles/refree.h"
#include "obstacles/squareMoveObs.h"
#include "obstacles/stickObs.h"
#include "obstacles/stoneobs.h"
#include "obstacles/threadmill.h"

namespace obstacles {

void registerObstaclesTypes(engine::TypeRegistry& registry) {
    registry.add<stickObs>("stickObs")
        .field("change", &stickObs::change)
        .field("moveSpeed", &stickObs::moveSpeed)
        .field("startPos", &stickObs::startPos)
        .field("lastPos", &stickObs::lastPos);
    registry.add<laser>("laser")
        .field("rayPos", &laser::rayPos)
        .field("startPos", &laser::startPos)
        .field("LastPos", &laser::LastPos)
        .field("speed", &laser::speed)
        .field("directions", &laser::directions);
    // The operation "DropStones" is a method of stoneobs, separate from the component type
    // registered under the same name below.
    registry.add<stoneobs>("stoneobs")
        .field("childNo", &stoneobs::childNo)
        .field("waitTime", &stoneobs::waitTime)
        .operation("TurnOnBool", &stoneobs::TurnOnBool)
        .operation("DropStones", &stoneobs::DropStones);
    // Scenes set only the depth: onStart computes the end points and `down`, and `speed` starts at
    // its default of 10.
    registry.add<DropStones>("DropStones").field("valueY", &DropStones::valueY);
    registry.add<DropperCue>("DropperCue").operation("ArmDropper", &DropperCue::ArmDropper);
    registry.add<squareMoveObs>("squareMoveObs").field("pathWays", &squareMoveObs::pathWays);
    registry.add<glovesObs>("glovesObs")
        .field("rotate", &glovesObs::rotate)
        .field("handleScale", &glovesObs::handleScale)
        .field("speed", &glovesObs::speed);
    // "Move" is registered only so that the sinking pad's delayed call can find it.
    registry.add<balls>("balls")
        .field("controller", &balls::controller)
        .field("sunkZone", &balls::sunkZone)
        .operation("Move", &balls::Move);
    registry.add<threadmill>("threadmill");
    registry.add<punch>("punch");
    registry.add<refree>("refree");
}

}  // namespace obstacles
