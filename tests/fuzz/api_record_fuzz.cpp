// The authored configuration record: read, or refused with a short message.

#include "FuzzCheck.h"
#include "monetisation/APIData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto record = monetisation::parseAPIData(fuzz::asText(data, size), "apidata.json", error);
    if (!record) {
        fuzz::checkMessage(error);
        return 0;
    }
    // The milestone walks rely on these once a record is accepted.
    FUZZ_CHECK(record->SingularTriggerLevelReachedEventname.size() >= record->SingularTriggerLevelReached.size());
    FUZZ_CHECK(record->AdCount.size() >= record->AdCountEventName.size());
    return 0;
}
