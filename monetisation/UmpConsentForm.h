#pragma once

#include "platform/core/Component.h"

namespace monetisation {

/// The form of the consent scene "GoogleUmpScene" (opened by the ad
/// controller's LoadUmpScene). The build has no consent SDK; the form lets
/// the player back into the game: `Continue` reopens the boot scene, whose
/// loader opens the stored level again.
class UmpConsentForm final : public engine::Component {
public:
    /// Bound to the form's continue control.
    void Continue();
};

}  // namespace monetisation
