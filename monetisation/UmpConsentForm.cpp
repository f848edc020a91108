/*
 * Leaves the consent form by loading scene 0.
 */
#include "monetisation/UmpConsentForm.h"

#include "platform/core/World.h"

namespace monetisation {

void UmpConsentForm::Continue() { world().loadScene(0); }

}  // namespace monetisation
