#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/FieldCodec.h"

namespace engine {

/// How a JSON file was written: the order of every object's keys and the
/// text of every number, which the parsed value does not keep ("0.30" and
/// "0.3" parse alike, and objects come back with their keys sorted).
class JsonForm {
public:
    /// The form of a JSON text, or nothing when it is not JSON (parse it
    /// first with parseJson for the message).
    [[nodiscard]] static std::optional<JsonForm> of(std::string_view text);

    [[nodiscard]] bool isObject() const noexcept { return kind_ == Kind::Object; }
    [[nodiscard]] bool isArray() const noexcept { return kind_ == Kind::Array; }
    /// The member under `key`, or nullptr.
    [[nodiscard]] const JsonForm* member(std::string_view key) const;
    /// The item at `index`, or nullptr.
    [[nodiscard]] const JsonForm* item(std::size_t index) const;
    /// The keys of an object in the order the text gives them.
    [[nodiscard]] std::vector<std::string_view> keys() const;
    /// A number's text as written ("" for anything else).
    [[nodiscard]] const std::string& numberText() const noexcept { return number_; }

private:
    enum class Kind { Scalar, Object, Array };
    friend class JsonFormBuilder;

    Kind kind_ = Kind::Scalar;
    std::string number_;
    std::vector<std::pair<std::string, JsonForm>> members_;
    std::vector<JsonForm> items_;
};

/// The text of a scene, prefab or data file of the game, in the one form the
/// repository keeps them in and the editor writes:
///
///   - keys in the order the file had them (`original`); keys it did not have
///     come after them: "name", "type", "prefab", "tag", "active", "enabled",
///     "position", "rotation", "scale", then a place's "before", "section",
///     "metres", "lane", "height" first, then the others by name, then
///     "set", "components", "children", "objects";
///   - a number equal to the one the file had at that place keeps its text
///     ("0.30", "1.0", "6"); any other is written as the shortest text that
///     reads back as the same value (the same 32-bit float for one that is
///     exactly a float: 0.95, not 0.949999988079071), a whole number without
///     a fraction unless the number it replaces had one (5.0 becomes 4.0);
///   - a value on one line when it fits within 100 columns, otherwise one
///     member or item a line, indented by four spaces; a newline at the end.
///
/// A file already in this form is written back byte for byte when nothing
/// changed; an edit changes the lines of the values it changed.
[[nodiscard]] std::string sceneText(const Json& document, const JsonForm* original);

}  // namespace engine
