#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// A Java object as the Android bridge knows it: an id (from 1, in the order
/// the bridge made them) and its class.
struct JavaHandle {
    int id = 0;
    std::string className;

    bool operator==(const JavaHandle&) const = default;
};

/// A value passed to or returned from Java: null, a string, an int, a bool,
/// an object, or a symbol (a static field the bridge has no value for, named
/// "Class.FIELD").
class JavaValue {
public:
    enum class Kind { Null, String, Int, Bool, Object, Symbol };

    JavaValue() noexcept = default;
    JavaValue(std::string text) : kind_(Kind::String), text_(std::move(text)) {}
    JavaValue(std::string_view text) : kind_(Kind::String), text_(text) {}
    JavaValue(const char* text) : kind_(Kind::String), text_(text ? text : "") {}
    JavaValue(int number) noexcept : kind_(Kind::Int), number_(number) {}
    JavaValue(bool flag) noexcept : kind_(Kind::Bool), number_(flag ? 1 : 0) {}
    JavaValue(JavaHandle object) : kind_(Kind::Object), handle_(std::move(object)) {}
    [[nodiscard]] static JavaValue symbol(std::string name);

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] bool isNull() const noexcept { return kind_ == Kind::Null; }
    [[nodiscard]] bool isObject() const noexcept { return kind_ == Kind::Object; }
    /// The text of a string or the name of a symbol; empty for other kinds.
    [[nodiscard]] const std::string& text() const noexcept { return text_; }
    [[nodiscard]] int asInt() const noexcept { return kind_ == Kind::Int ? number_ : 0; }
    [[nodiscard]] bool asBool() const noexcept { return kind_ == Kind::Bool && number_ != 0; }
    /// The object; id 0 for other kinds.
    [[nodiscard]] const JavaHandle& handle() const noexcept { return handle_; }

    /// As recorded in a call's arguments: strings and symbols as they are,
    /// numbers in decimal, "true"/"false", "null", objects as "object#<id>".
    [[nodiscard]] std::string describe() const;

    bool operator==(const JavaValue&) const = default;

private:
    Kind kind_ = Kind::Null;
    std::string text_;
    int number_ = 0;
    JavaHandle handle_;
};

}  // namespace engine
