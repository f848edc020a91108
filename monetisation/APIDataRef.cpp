/*
 * Resolves the record name held by scene data into the shared record of the world's library, and
 * codes that name to and from JSON; reading checks only the name's form, and the record itself is
 * fetched when the holder calls bind.
 */
#include "monetisation/APIDataRef.h"

#include "monetisation/APIDataLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace monetisation {

bool APIDataRef::bind(engine::World& world, std::string_view holder) {
    // The first success sticks. A failed bind leaves the reference empty, so a later call looks
    // again, and setName drops the record to allow a new lookup.
    if (record_) return true;
    const std::string who(holder);
    if (name_.empty()) {
        engine::Log::error(who + ": no configuration record is set (apiData)");
        return false;
    }
    auto* library = world.service<APIDataLibrary>();
    if (library == nullptr) {
        engine::Log::error(who + ": no configuration library to find \"" + name_ + "\" in");
        return false;
    }
    std::string error;
    record_ = library->get(name_, error);
    if (!record_) engine::Log::error(who + ": " + error);
    return record_ != nullptr;
}

}  // namespace monetisation

namespace engine {

std::optional<std::string> FieldCodec<monetisation::APIDataRef>::read(monetisation::APIDataRef& out,
                                                                      const Json& j, LoadContext&) {
    if (j.is_null()) {
        out = monetisation::APIDataRef();
        return std::nullopt;
    }
    if (!j.is_string() || !monetisation::APIDataLibrary::isRecordName(j.get<std::string>()))
        return detail::expected("the name of a configuration record or null", j);
    out = monetisation::APIDataRef(j.get<std::string>());
    return std::nullopt;
}

Json FieldCodec<monetisation::APIDataRef>::write(const monetisation::APIDataRef& v) {
    // An empty name becomes null, which read turns back into an empty reference.
    if (v.name().empty()) return nullptr;
    return v.name();
}

}  // namespace engine
