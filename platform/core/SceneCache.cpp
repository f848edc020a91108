#include "platform/core/SceneCache.h"

#include <cstring>

#include "platform/core/JsonText.h"
#include "platform/core/PrefabTemplate.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// The instances of one prefab kept with different "with" values: more than
// the levels of the game give one prefab, so that going through every level
// keeps them all, and few enough that a stream of different values cannot
// make the cache grow without end.
constexpr std::size_t kMaxExpansions = 16;

}  // namespace

bool sameJson(const Json& a, const Json& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
                if (i.key() != j.key() || !sameJson(*i, *j)) return false;
            return true;
        }
        case Json::value_t::array: {
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!sameJson(a[i], b[i])) return false;
            return true;
        }
        case Json::value_t::number_float: {
            const double x = a.get<double>();
            const double y = b.get<double>();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        default: return a == b;
    }
}

SceneCache::Prefab::Prefab(JsonFileCache::Document json)
    : json_(std::move(json)), plain_(prefabIsPlain(*json_)), plainBytes_(plain_ ? jsonTextBytes(*json_) : 0) {}

std::optional<std::string> SceneCache::Prefab::instance(const Json* with, std::shared_ptr<const Json>& body,
                                                        std::size_t maxBytes, std::size_t& bytes) {
    if (plain_) {
        // Nothing to substitute: the instance is the document itself, once its
        // "with" has been checked.
        PrefabParams params;
        if (auto error = prefabParams(*json_, with, params)) return error;
        body = json_;
        bytes = plainBytes_;
        return std::nullopt;
    }
    for (const Expansion& kept : expansions_) {
        if (kept.with.has_value() != (with != nullptr)) continue;
        if (with == nullptr || sameJson(*kept.with, *with)) {
            body = kept.body;
            bytes = kept.bytes;
            return std::nullopt;
        }
    }
    auto expanded = std::make_shared<Json>();
    if (auto error = expandPrefab(*json_, with, *expanded, maxBytes, &bytes)) return error;
    if (expansions_.size() == kMaxExpansions) expansions_.pop_front();
    expansions_.push_back({with == nullptr ? std::nullopt : std::optional<Json>(*with), expanded, bytes});
    body = std::move(expanded);
    return std::nullopt;
}

std::shared_ptr<SceneCache::Prefab> SceneCache::prefab(const std::string& path, std::string& error) {
    auto doc = files_.read(path, error);
    if (!doc) {
        prefabs_.erase(path);
        return nullptr;
    }
    auto& kept = prefabs_[path];
    if (!kept || &kept->json() != doc.get()) kept = std::make_shared<Prefab>(std::move(doc));
    return kept;
}

}  // namespace engine
