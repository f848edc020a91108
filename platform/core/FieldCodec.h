/*
 * Converts values between scene JSON and C++ types, with the codec for each type chosen at compile
 * time through template specialisation. A read first checks the kind of the JSON value, then its
 * size or range, and passes a failure up as text. Arrays and vectors hand each element to the
 * codec of the element type and put the index in front of its error, so a nested failure reads as
 * a trail of positions. References alone use the load context themselves: they queue a callback
 * that fills the field later, so a field must stay at its address until then. A failed read may
 * leave its output partly changed.
 */
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/JsonText.h"
#include "platform/core/LoadContext.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

using Json = nlohmann::json;

/// Names of an enum's values for scene files: specialise with a static
/// `entries` array of {name, value} pairs.
template <class E>
struct EnumNames;

/// Reads a field's value from scene JSON (and writes it back, for tools).
/// read() returns an error message, or nothing on success.
template <class T, class = void>
struct FieldCodec;

namespace detail {

/// The value as messages quote it: a short preview, whatever its size or depth.
inline std::string describe(const Json& j) { return jsonPreview(j); }

inline std::optional<std::string> expected(std::string_view what, const Json& got) {
    return "expected " + std::string(what) + ", got " + describe(got);
}

// `out` must point at N consecutive floats. They are stored one by one, so an error at a later
// element leaves the earlier ones already overwritten.
template <int N>
std::optional<std::string> readFloats(const Json& j, float* out) {
    if (!j.is_array() || j.size() != N)
        return expected("an array of " + std::to_string(N) + " numbers", j);
    for (int i = 0; i < N; ++i) {
        const Json& item = j[static_cast<std::size_t>(i)];
        if (!item.is_number()) return expected("an array of " + std::to_string(N) + " numbers", j);
        out[i] = item.get<float>();
        // Checked after the narrowing to float: 1e39 is a finite double in the JSON but lies
        // beyond float's range of about 3.4e38, and ends up infinite here.
        if (!std::isfinite(out[i])) return expected("finite numbers", j);
    }
    return std::nullopt;
}

}  // namespace detail

template <>
struct FieldCodec<bool> {
    static std::optional<std::string> read(bool& out, const Json& j, LoadContext&) {
        // Numbers are not taken as truth values: 0 and 1 are refused.
        if (!j.is_boolean()) return detail::expected("true or false", j);
        out = j.get<bool>();
        return std::nullopt;
    }
    static Json write(const bool& v) { return v; }
};

// The second template argument is void only for integral types other than bool, so this codec
// drops out for every other type.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::optional<std::string> read(T& out, const Json& j, LoadContext&) {
        // The test is on how the number is stored, not on its value: 3.0 is held as floating point
        // and is refused.
        if (!j.is_number_integer()) return detail::expected("a whole number", j);
        // The parser stores non-negative whole numbers as unsigned. They are compared as 64-bit
        // unsigned values, so one above the signed maximum cannot wrap to a negative. For an 8-bit
        // unsigned field, 300 exceeds 255 and is refused.
        if (j.is_number_unsigned()) {
            const auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return detail::expected("a whole number in range", j);
            out = static_cast<T>(v);
            return std::nullopt;
        }
        const auto v = j.get<std::int64_t>();
        // Negative values arrive here. An unsigned T has a minimum of 0, so -1 is refused. The `v
        // > 0` guard keeps negatives out of the unsigned comparison, where -5 would turn into a
        // huge number and fail for signed fields too.
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
            (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
            return detail::expected("a whole number in range", j);
        out = static_cast<T>(v);
        return std::nullopt;
    }
    static Json write(const T& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::optional<std::string> read(T& out, const Json& j, LoadContext&) {
        if (!j.is_number()) return detail::expected("a number", j);
        out = j.get<T>();
        if (!std::isfinite(out)) return detail::expected("a finite number", j);
        return std::nullopt;
    }
    static Json write(const T& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static std::optional<std::string> read(std::string& out, const Json& j, LoadContext&) {
        if (!j.is_string()) return detail::expected("a string", j);
        out = j.get<std::string>();
        return std::nullopt;
    }
    static Json write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<glm::vec2> {
    static std::optional<std::string> read(glm::vec2& out, const Json& j, LoadContext&) {
        return detail::readFloats<2>(j, &out.x);
    }
    static Json write(const glm::vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<glm::vec3> {
    static std::optional<std::string> read(glm::vec3& out, const Json& j, LoadContext&) {
        return detail::readFloats<3>(j, &out.x);
    }
    static Json write(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<glm::vec4> {
    static std::optional<std::string> read(glm::vec4& out, const Json& j, LoadContext&) {
        return detail::readFloats<4>(j, &out.x);
    }
    static Json write(const glm::vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

/// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
    static std::optional<std::string> read(glm::quat& out, const Json& j, LoadContext&) {
        glm::vec3 degrees;
        // Read into a local first, so a malformed array leaves the rotation as it was.
        if (auto error = detail::readFloats<3>(j, &degrees.x)) return error;
        out = eulerToQuat(degrees);
        return std::nullopt;
    }
    static Json write(const glm::quat& q) {
        const glm::vec3 e = quatToEuler(q);
        return Json::array({e.x, e.y, e.z});
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::optional<std::string> read(E& out, const Json& j, LoadContext&) {
        std::string names;
        // The list of names grows while the search runs, so when nothing matches the message can
        // offer every accepted name. A value that is not a string takes the same path to that
        // message.
        for (const auto& [name, value] : EnumNames<E>::entries) {
            if (j.is_string() && j.get<std::string>() == name) {
                out = value;
                return std::nullopt;
            }
            names += names.empty() ? "" : ", ";
            names += name;
        }
        return detail::expected("one of " + names, j);
    }
    static Json write(const E& v) {
        // When two names share a value, the first entry is the one written. A value with no entry
        // becomes null, which read() refuses.
        for (const auto& [name, value] : EnumNames<E>::entries)
            if (value == v) return name;
        return nullptr;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::optional<std::string> read(std::vector<T>& out, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) return detail::expected("an array", j);
        // References fill their slot later: the vector must not reallocate after this.
        out.assign(j.size(), T{});
        for (std::size_t i = 0; i < j.size(); ++i) {
            // For a vector of floats, [1, "x"] fails with "element 1: expected a number, got" and
            // the preview. Elements are read in place because a reference element hands out its
            // own address.
            if (auto error = FieldCodec<T>::read(out[i], j[i], ctx))
                return "element " + std::to_string(i) + ": " + *error;
        }
        return std::nullopt;
    }
    static Json write(const std::vector<T>& v) {
        Json j = Json::array();
        for (const T& item : v) j.push_back(FieldCodec<T>::write(item));
        return j;
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    static std::optional<std::string> read(std::array<T, N>& out, const Json& j, LoadContext& ctx) {
        // The length is part of the type, so a shorter list is refused instead of keeping defaults
        // for the rest.
        if (!j.is_array() || j.size() != N)
            return detail::expected("an array of exactly " + std::to_string(N) + " elements", j);
        for (std::size_t i = 0; i < N; ++i) {
            if (auto error = FieldCodec<T>::read(out[i], j[i], ctx))
                return "element " + std::to_string(i) + ": " + *error;
        }
        return std::nullopt;
    }
    static Json write(const std::array<T, N>& v) {
        Json j = Json::array();
        for (const T& item : v) j.push_back(FieldCodec<T>::write(item));
        return j;
    }
};

/// A value kept as the file writes it, for a component that builds scene
/// entries from it (ChildMaking::add checks it then).
template <>
struct FieldCodec<Json> {
    static std::optional<std::string> read(Json& out, const Json& j, LoadContext&) {
        out = j;
        return std::nullopt;
    }
    static Json write(const Json& v) { return v; }
};

/// A reference is an object path (see the scene loader), or null for none.
/// For a component type the object's first component of that type is taken.
template <class T>
struct FieldCodec<Ref<T>> {
    static std::optional<std::string> read(Ref<T>& out, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            out.reset();
            return std::nullopt;
        }
        if (!j.is_string()) return detail::expected("an object path or null", j);
        Ref<T>* slot = &out;
        // Success here means only that the path is a string. The target may not be built yet, so
        // the lookup waits, and a missing component is reported by the callback. The callback
        // writes through `slot`, so the Ref must neither move nor be destroyed before it runs.
        ctx.resolveLater(j.get<std::string>(), [slot](Object& target) -> std::optional<std::string> {
            if constexpr (std::is_same_v<T, Object>) {
                slot->reset(&target);
                return std::nullopt;
            } else {
                T* component = target.getComponent<T>();
                if (component == nullptr)
                    return "object \"" + target.path() + "\" has no component of the field's type";
                slot->reset(component);
                return std::nullopt;
            }
        });
        return std::nullopt;
    }
    static Json write(const Ref<T>& v) {
        if (!v) return nullptr;
        if constexpr (std::is_same_v<T, Object>) {
            return v->path();
        } else {
            // A component is written as the path of its object, the form read() expects; which
            // component it was on that object is not recorded.
            return v->object().path();
        }
    }
};

}  // namespace engine
