/*
 * Makes the AI behaviours known to the engine's type registry by name, together with the members
 * scene data may set and the operations it may call. The registration is one function that adds
 * the classes in turn, and it keeps no state of its own.
 */
#include "ai/AiTypes.h"

#include "ai/crowd.h"
#include "ai/enemyforce.h"
#include "ai/enemyscript.h"

namespace ai {

void registerAiTypes(engine::TypeRegistry& registry) {
    // Each string is a key that data uses and the member pointer is what it reaches, so renaming a
    // member here without its string leaves the key as it was.
    registry.add<enemyscript>("enemyscript")
        .field("rayPos", &enemyscript::rayPos)
        .field("orgOffset", &enemyscript::orgOffset)
        .field("startOffset", &enemyscript::startOffset)
        .field("crownPos", &enemyscript::crownPos)
        .operation("LadderStart", &enemyscript::LadderStart)
        .operation("LadderExit", &enemyscript::LadderExit)
        .operation("animSpeed", &enemyscript::animSpeed)
        .operation("animSlow", &enemyscript::animSlow)
        .operation("CrouchStartMethod", &enemyscript::CrouchStartMethod)
        .operation("CrouchEndMethod", &enemyscript::CrouchEndMethod)
        .operation("CrawlMethodStart", &enemyscript::CrawlMethodStart)
        .operation("CrawlMethodEnd", &enemyscript::CrawlMethodEnd)
        .operation("JumpMethod", &enemyscript::JumpMethod)
        .operation("JumpExitMethod", &enemyscript::JumpExitMethod)
        .operation("JumpStartAnim", &enemyscript::JumpStartAnim)
        .operation("JumpEndAnim", &enemyscript::JumpEndAnim)
        .operation("RandomStop", &enemyscript::RandomStop)
        .operation("LaserMethod", &enemyscript::LaserMethod);
    // "stop" and "DanceMethod" are registered for the delayed calls that run them.
    registry.add<enemyforce>("enemyforce")
        .field("myColls", &enemyforce::myColls)
        .field("force", &enemyforce::force)
        .operation("looseMethod", &enemyforce::looseMethod)
        .operation("stop", &enemyforce::stop)
        .operation("DanceMethod", &enemyforce::DanceMethod);
    // The position in the wave, such as `childno` and `listno`, is not registered; those start
    // from their member defaults.
    registry.add<crowd>("crowd").field("speed", &crowd::speed);
}

}  // namespace ai
