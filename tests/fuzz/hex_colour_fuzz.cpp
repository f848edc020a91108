// Hexadecimal colour text of the theme entries: a colour within 0..1, or a
// short message; a colour written back reads as the same colour.

#include <cmath>

#include "FuzzCheck.h"
#include "extras/materialmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using extras::materialmanager;
    const auto parsed = materialmanager::hexToColor(fuzz::asText(data, size));
    if (!parsed.color) {
        fuzz::checkMessage(parsed.error);
        return 0;
    }
    const glm::vec4 c = *parsed.color;
    for (int i = 0; i < 4; ++i) FUZZ_CHECK(c[i] >= 0.0f && c[i] <= 1.0f);
    const auto byte = [](float unit) { return static_cast<glm::u8>(std::lround(unit * 255.0f)); };
    const glm::u8vec4 bytes(byte(c.x), byte(c.y), byte(c.z), 255);
    const auto again = materialmanager::hexToColor(materialmanager::colorToHex(bytes));
    FUZZ_CHECK(again.color && glm::vec3(*again.color) == glm::vec3(c) && again.color->w == 1.0f);
    return 0;
}
