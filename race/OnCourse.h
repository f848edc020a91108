#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace race {

/// A section of the course as a placement names it: its "name", or its
/// number from 1 (written as the file wrote it); empty for none.
struct SectionName {
    std::string text;
    bool number = false;  ///< the file wrote a number (3), not a text ("3")
    [[nodiscard]] bool empty() const noexcept { return text.empty(); }
};
/// Reads a section's name: a text, a whole number from 1, or "" / null for none.
[[nodiscard]] std::optional<std::string> readSectionName(const engine::Json& j, SectionName& out);

/// Places its object along the race course at load: `metres` from the
/// course's start (or from the start of `section`), `lane` metres to the
/// right of the runners' line and `height` metres above the track, turned
/// with the course's heading there; the object's own rotation is taken in
/// that turned frame. The file keeps what was written, so a longer section
/// moves everything placed in the sections after it. An object placed so
/// gives no "position" of its own.
class OnCourse final : public engine::Component {
public:
    SectionName section;
    double metres = 0.0;
    float lane = 0.0f;
    float height = 0.0f;

    [[nodiscard]] std::optional<engine::FieldError> bindScene(const std::vector<engine::Object*>& roots) override;
};

}  // namespace race

template <>
struct engine::FieldCodec<race::SectionName> {
    static std::optional<std::string> read(race::SectionName& out, const Json& j, LoadContext&) {
        return race::readSectionName(j, out);
    }
    static Json write(const race::SectionName& name);
};
