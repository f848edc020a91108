#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace monetisation {

/// Once per run, has the analytics SDK check its dependencies and, when they
/// are available, logs the SDK's predefined login event. A persistent
/// singleton; a later copy destroys its own object before it can check.
class FirebaseManager final : public engine::Component {
public:
    /// The singleton.
    static thread_local engine::Ref<FirebaseManager> instance;

    void onCreate() override;
    void onStart() override;
};

}  // namespace monetisation
