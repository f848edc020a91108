#pragma once

#include <optional>

#include "platform/ui/Widget.h"

namespace engine {

class TypeRegistry;

/// A meter of the HUD (race progress 0..100). The value always reads held in
/// [minValue, maxValue], and a whole number when wholeNumbers is set:
/// setting 140 on a 0..100 slider reads 100, and so does a scene file's 140
/// (a file that leaves the value out reads minValue on a range above 0).
class Slider final : public Widget {
public:
    /// Holds the value in range (and rounds it); a NaN is ignored.
    void setValue(float value) noexcept;
    [[nodiscard]] float value() const noexcept { return held(value_); }
    /// The value as a fraction 0..1 of the range (a bar's fill).
    [[nodiscard]] float normalizedValue() const noexcept;

    /// Changes the range and holds the value in it. Refused (false, nothing
    /// changed) when max <= min, or with whole numbers when no whole number
    /// lies in the range.
    bool setRange(float low, float high) noexcept;
    [[nodiscard]] float minValue() const noexcept { return min_; }
    [[nodiscard]] float maxValue() const noexcept { return max_; }
    void setWholeNumbers(bool wholeNumbers) noexcept;
    [[nodiscard]] bool wholeNumbers() const noexcept { return wholeNumbers_; }

    [[nodiscard]] std::optional<FieldError> validate() const override;

private:
    friend void registerUiTypes(TypeRegistry& registry);

    [[nodiscard]] static bool rangeFits(float low, float high, bool wholeNumbers) noexcept;
    [[nodiscard]] float held(float value) const noexcept;

    float min_ = 0.0f;
    float max_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

}  // namespace engine
