#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::setValue(float value) noexcept {
    if (std::isnan(value)) return;
    value_ = held(value);
}

float Slider::normalizedValue() const noexcept { return (value() - min_) / (max_ - min_); }

bool Slider::setRange(float low, float high) noexcept {
    if (!std::isfinite(low) || !std::isfinite(high) || !rangeFits(low, high, wholeNumbers_)) return false;
    min_ = low;
    max_ = high;
    value_ = held(value_);
    return true;
}

void Slider::setWholeNumbers(bool wholeNumbers) noexcept {
    // A fractional range with no whole number in it keeps fractional values.
    if (wholeNumbers && !rangeFits(min_, max_, true)) return;
    wholeNumbers_ = wholeNumbers;
    value_ = held(value_);
}

bool Slider::rangeFits(float low, float high, bool wholeNumbers) noexcept {
    if (!(high > low)) return false;
    return !wholeNumbers || std::ceil(low) <= high;
}

float Slider::held(float value) const noexcept {
    // min/max rather than clamp: a range being edited may be empty for a while.
    float v = std::min(std::max(value, min_), max_);
    if (wholeNumbers_) {
        v = std::round(v);
        // Rounding may step out of a fractional range: take the nearest whole number inside.
        if (v > max_) v = std::floor(max_);
        if (v < min_) v = std::ceil(min_);
    }
    return v;
}

std::optional<FieldError> Slider::validate() const {
    if (auto error = Widget::validate()) return error;
    if (!(max_ > min_)) return FieldError{"maxValue", "must be greater than minValue"};
    if (!rangeFits(min_, max_, wholeNumbers_))
        return FieldError{"wholeNumbers", "no whole number lies between minValue and maxValue"};
    return std::nullopt;
}

}  // namespace engine
