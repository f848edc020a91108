/*
 * Turns JSON text into a configuration record, driven by tables instead of code per field.
 * parseAPIData() looks up each member name in kFields, and the stored member pointer selects the
 * codec for that field's type. Once all members are read, checkCoverage() compares the lengths of
 * lists that are used in parallel. The first failure ends the work, and the caller gets either a
 * whole record or an error text.
 */
#include "monetisation/APIData.h"

#include <variant>

#include "platform/core/FieldCodec.h"
#include "platform/core/JsonText.h"

namespace monetisation {

namespace {

using Member = std::variant<bool APIData::*, int APIData::*, std::string APIData::*,
                            std::vector<int> APIData::*, std::vector<std::string> APIData::*>;

// Ties a JSON key to the field it fills. The alternative held in `member` carries the field's
// type, so a field of a new type needs a new alternative in Member; a field without a row in the
// table is refused as unknown when a document names it.
struct FieldEntry {
    std::string_view name;
    Member member;
};

// Every field by its name, in declaration order.
const FieldEntry kFields[] = {
    {"isAdEnabled", &APIData::isAdEnabled},
    {"SingularTime", &APIData::SingularTime},
    {"SingularAdCount", &APIData::SingularAdCount},
    {"SingularAPIKey", &APIData::SingularAPIKey},
    {"SingularSecretKey", &APIData::SingularSecretKey},
    {"TenjinTime", &APIData::TenjinTime},
    {"TenjinAdCount", &APIData::TenjinAdCount},
    {"TenjinId", &APIData::TenjinId},
    {"KochavaTime", &APIData::KochavaTime},
    {"KochavaAdCount", &APIData::KochavaAdCount},
    {"KochavaId", &APIData::KochavaId},
    {"AdjustTime", &APIData::AdjustTime},
    {"AdjustAdCount", &APIData::AdjustAdCount},
    {"AdjustId", &APIData::AdjustId},
    {"Sandbox", &APIData::Sandbox},
    {"TestingTime", &APIData::TestingTime},
    {"TestingAdCount", &APIData::TestingAdCount},
    {"kochavaTriggerLevelReached", &APIData::kochavaTriggerLevelReached},
    {"kochavaTriggerLevelReachedEventname", &APIData::kochavaTriggerLevelReachedEventname},
    {"SingularTriggerLevelReached", &APIData::SingularTriggerLevelReached},
    {"SingularTriggerLevelReachedEventname", &APIData::SingularTriggerLevelReachedEventname},
    {"FirebaseTriggeredLevelReached", &APIData::FirebaseTriggeredLevelReached},
    {"FirebaseTriggeredLevelReachedEventname", &APIData::FirebaseTriggeredLevelReachedEventname},
    {"AdjustTriggeredLevelReached", &APIData::AdjustTriggeredLevelReached},
    {"AdjustTriggeredLevelReachedEventname", &APIData::AdjustTriggeredLevelReachedEventname},
    {"TenjinTriggeredLevelReached", &APIData::TenjinTriggeredLevelReached},
    {"TenjinTriggeredLevelReachedEventname", &APIData::TenjinTriggeredLevelReachedEventname},
    {"SingularTriggerSessionReached", &APIData::SingularTriggerSessionReached},
    {"SingularTriggerSessionReachedEventname", &APIData::SingularTriggerSessionReachedEventname},
    {"kochavaTriggerSessionReached", &APIData::kochavaTriggerSessionReached},
    {"kochavaTriggerSessionReachedEventname", &APIData::kochavaTriggerSessionReachedEventname},
    {"FirebaseTriggeredSessionReached", &APIData::FirebaseTriggeredSessionReached},
    {"FirebaseTriggeredSessionReachedEventname", &APIData::FirebaseTriggeredSessionReachedEventname},
    {"AdjustTriggeredSessionReached", &APIData::AdjustTriggeredSessionReached},
    {"AdjustTriggeredSessionReachedEventname", &APIData::AdjustTriggeredSessionReachedEventname},
    {"TenjinSessionLevelReached", &APIData::TenjinSessionLevelReached},
    {"TenjinTriggeredSessionReachedEventname", &APIData::TenjinTriggeredSessionReachedEventname},
    {"AdCount", &APIData::AdCount},
    {"AdCountEventName", &APIData::AdCountEventName},
    {"interstitialAndroidAdID", &APIData::interstitialAndroidAdID},
    {"rewardedAndroidAdID", &APIData::rewardedAndroidAdID},
    {"appOpenAndroidAdID", &APIData::appOpenAndroidAdID},
    {"shareURL", &APIData::shareURL},
};

// The record holds no references: nothing is ever resolved later.
class NoReferences final : public engine::LoadContext {
public:
    // The codecs require a load context, but none of the five field types in Member is a
    // reference, so a request to resolve one is simply dropped.
    void resolveLater(std::string, Assign) override {}
};

// Compares names exactly, including case: "kochavaId" does not find "KochavaId". Null means the
// document used a name that is not in the table.
const FieldEntry* findField(std::string_view name) {
    for (const FieldEntry& entry : kFields)
        if (entry.name == name) return &entry;
    return nullptr;
}

// Reads one value into the field that the entry points at. Returns nullopt on success or the
// codec's message, which the caller prefixes with the source and field name.
std::optional<std::string> readField(APIData& record, const FieldEntry& entry, const engine::Json& value) {
    NoReferences context;
    // std::visit instantiates the lambda for each pointer type. record.*member is an lvalue, so
    // decltype yields a reference, which has to be stripped before it can name a FieldCodec
    // specialisation.
    return std::visit(
        [&](auto member) {
            using V = std::remove_reference_t<decltype(record.*member)>;
            return engine::FieldCodec<V>::read(record.*member, value, context);
        },
        entry.member);
}

/// A name list that a milestone walk reads must cover its threshold list.
struct Coverage {
    // The threshold list, whose length sets the least length of `names`; the two text members
    // exist for the error message.
    std::vector<int> APIData::*bound;
    std::string_view boundName;
    std::vector<std::string> APIData::*names;
    std::string_view namesName;
};

// The level rows are all measured against SingularTriggerLevelReached and the session rows against
// kochavaTriggerSessionReached, not against the threshold list named after each service. A service
// whose names are walked by one of these two lists needs a row here, or a short name list would
// pass unnoticed.
const Coverage kCoverage[] = {
    {&APIData::SingularTriggerLevelReached, "SingularTriggerLevelReached",
     &APIData::SingularTriggerLevelReachedEventname, "SingularTriggerLevelReachedEventname"},
    {&APIData::SingularTriggerLevelReached, "SingularTriggerLevelReached",
     &APIData::FirebaseTriggeredLevelReachedEventname, "FirebaseTriggeredLevelReachedEventname"},
    {&APIData::SingularTriggerLevelReached, "SingularTriggerLevelReached",
     &APIData::AdjustTriggeredLevelReachedEventname, "AdjustTriggeredLevelReachedEventname"},
    {&APIData::SingularTriggerLevelReached, "SingularTriggerLevelReached",
     &APIData::TenjinTriggeredLevelReachedEventname, "TenjinTriggeredLevelReachedEventname"},
    {&APIData::kochavaTriggerSessionReached, "kochavaTriggerSessionReached",
     &APIData::SingularTriggerSessionReachedEventname, "SingularTriggerSessionReachedEventname"},
    {&APIData::kochavaTriggerSessionReached, "kochavaTriggerSessionReached",
     &APIData::FirebaseTriggeredSessionReachedEventname, "FirebaseTriggeredSessionReachedEventname"},
    {&APIData::kochavaTriggerSessionReached, "kochavaTriggerSessionReached",
     &APIData::AdjustTriggeredSessionReachedEventname, "AdjustTriggeredSessionReachedEventname"},
    {&APIData::kochavaTriggerSessionReached, "kochavaTriggerSessionReached",
     &APIData::TenjinTriggeredSessionReachedEventname, "TenjinTriggeredSessionReachedEventname"},
};

std::optional<std::string> checkCoverage(const APIData& record) {
    for (const Coverage& c : kCoverage) {
        // Extra names are allowed and missing ones are not: three thresholds with two names are
        // refused, two thresholds with three names pass. Two empty lists also pass, so an empty
        // document is a valid record.
        if ((record.*c.names).size() < (record.*c.bound).size())
            return std::string(c.namesName) + " has fewer entries than " + std::string(c.boundName);
    }
    // Here the requirement runs the other way: the counts must cover the names. Three counts with
    // two event names pass; two counts with three names do not.
    if (record.AdCount.size() < record.AdCountEventName.size())
        return std::string("AdCount has fewer entries than AdCountEventName");
    return std::nullopt;
}

}  // namespace

// `error` is written only on failure, so a caller should judge by the returned optional and not by
// whether the text is empty.
std::optional<APIData> parseAPIData(std::string_view text, const std::string& label, std::string& error) {
    std::string parseError;
    const auto doc = engine::parseJson(text, parseError);
    if (!doc) {
        error = label + ": " + parseError;
        return std::nullopt;
    }
    // An array or a bare number can be well-formed JSON, so the shape needs its own check before
    // the members are walked.
    if (!doc->is_object()) {
        error = label + ": expected one JSON object of configuration fields";
        return std::nullopt;
    }
    // Fields start at their defaults, which is what a member absent from the document keeps.
    APIData record;
    for (const auto& [name, value] : doc->items()) {
        const FieldEntry* entry = findField(name);
        if (entry == nullptr) {
            error = label + ": no configuration field \"" + engine::textPreview(name) + "\"";
            return std::nullopt;
        }
        // A failure discards the local record, so fields already read never reach the caller.
        if (auto fieldError = readField(record, *entry, value)) {
            error = label + ": field \"" + name + "\": " + *fieldError;
            return std::nullopt;
        }
    }
    // This waits until the loop has ended because a name list may come before its threshold list
    // in the document; checking during the loop would compare half-read data.
    if (auto coverageError = checkCoverage(record)) {
        error = label + ": " + *coverageError;
        return std::nullopt;
    }
    return record;
}

}  // namespace monetisation
