/*
 * Binds the two component types and their members to text names in the type registry, which is how
 * scene data can reach them without compiled knowledge of the classes.
 */
#include "extras/ExtrasTypes.h"

#include "extras/materialmanager.h"
#include "extras/share.h"

namespace extras {

void registerExtrasTypes(engine::TypeRegistry& registry) {
    // The strings are what scene files spell, so renaming a C++ member must leave its string alone
    // or existing scenes stop matching.
    registry.add<materialmanager>("materialmanager")
        .field("materials", &materialmanager::materials)
        .field("test", &materialmanager::test)
        .field("tl", &materialmanager::tl)
        .field("ChangeColors", &materialmanager::ChangeColors)
        .field("startTheme", &materialmanager::startTheme)
        .operation("apply", &materialmanager::apply)
        .operation("applyTopColr", &materialmanager::applyTopColr)
        .operation("applyBotColr", &materialmanager::applyBotColr);
    registry.add<share>("share").field("subject", &share::subject).field("body", &share::body).field("apiData", &share::apiData).operation("OnAndroidTextSharingClick", &share::OnAndroidTextSharingClick).operation("OniOSTextSharingClick", &share::OniOSTextSharingClick).operation("RateUs", &share::RateUs);
}

}  // namespace extras
