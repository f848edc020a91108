#pragma once

#include "platform/core/Component.h"

namespace obstacles {

/// A runner's entry for the course event that arms a stone dropper. Course
/// events call operations on the passing runner, with the event's object as
/// the argument; this passes the call on to that dropper's `TurnOnBool`.
class DropperCue final : public engine::Component {
public:
    /// Arms the `stoneobs` of `dropper`; an object without one is logged.
    void ArmDropper(engine::Object& dropper);
};

}  // namespace obstacles
