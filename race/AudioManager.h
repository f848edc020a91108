#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace race {

/// The persistent audio object: the first copy lives for the whole run
/// across scene loads; a copy in a later scene removes its own object when
/// created. What it plays is the scene data of its object (its sound source).
class AudioManager final : public engine::Component {
public:
    /// The live copy.
    static thread_local engine::Ref<AudioManager> Instance;

    void onCreate() override;
};

}  // namespace race
