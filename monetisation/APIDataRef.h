#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "monetisation/APIData.h"
#include "platform/core/FieldCodec.h"

namespace engine {
class World;
}

namespace monetisation {

/// A holder's reference to the shared configuration record. Scene data names
/// the record ("apiData": "apidata"); the holder binds the name to the
/// world's APIDataLibrary when it is created.
class APIDataRef {
public:
    APIDataRef() = default;
    explicit APIDataRef(std::string recordName) : name_(std::move(recordName)) {}

    /// Looks the named record up in the world's library, once. A missing
    /// name, library or record is a level-data error: it is logged as an
    /// error naming `holder`, and the reference stays empty.
    bool bind(engine::World& world, std::string_view holder);
    /// Refers to a record directly (programs, tests).
    void set(std::shared_ptr<APIData> record) noexcept { record_ = std::move(record); }

    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    void setName(std::string recordName) {
        name_ = std::move(recordName);
        record_.reset();
    }

    [[nodiscard]] APIData* get() const noexcept { return record_.get(); }
    [[nodiscard]] explicit operator bool() const noexcept { return record_ != nullptr; }
    APIData* operator->() const noexcept { return record_.get(); }
    APIData& operator*() const noexcept { return *record_; }

private:
    std::string name_;
    std::shared_ptr<APIData> record_;
};

}  // namespace monetisation

namespace engine {

/// Scene files name the record: a plain name, or null for none.
template <>
struct FieldCodec<monetisation::APIDataRef> {
    static std::optional<std::string> read(monetisation::APIDataRef& out, const Json& j, LoadContext&);
    static Json write(const monetisation::APIDataRef& v);
};

}  // namespace engine
