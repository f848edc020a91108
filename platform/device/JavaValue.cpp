/*
 * Makes symbol values and renders values as text.
 */
#include "platform/device/JavaValue.h"

namespace engine {

JavaValue JavaValue::symbol(std::string name) {
    // Built as a string and then given its own kind, so a symbol and a string of equal text still
    // compare unequal.
    JavaValue value(std::move(name));
    value.kind_ = Kind::Symbol;
    return value;
}

std::string JavaValue::describe() const {
    switch (kind_) {
        case Kind::Null: return "null";
        case Kind::String:
        case Kind::Symbol: return text_;
        case Kind::Int: return std::to_string(number_);
        case Kind::Bool: return number_ != 0 ? "true" : "false";
        case Kind::Object: return "object#" + std::to_string(handle_.id);
    }
    return "null";
}

}  // namespace engine
