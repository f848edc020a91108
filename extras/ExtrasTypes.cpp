#include "extras/ExtrasTypes.h"

#include "extras/materialmanager.h"

namespace extras {

void registerExtrasTypes(engine::TypeRegistry& registry) {
    registry.add<materialmanager>("materialmanager")
        .field("materials", &materialmanager::materials)
        .field("test", &materialmanager::test)
        .field("tl", &materialmanager::tl)
        .field("ChangeColors", &materialmanager::ChangeColors)
        .operation("apply", &materialmanager::apply)
        .operation("applyTopColr", &materialmanager::applyTopColr)
        .operation("applyBotColr", &materialmanager::applyBotColr);
}

}  // namespace extras
