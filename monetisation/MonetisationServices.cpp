/*
 * Builds the monetisation services as members and gives the world plain pointers to them, the SDKs
 * under their interface types, so components never name the simulated classes.
 */
#include "monetisation/MonetisationServices.h"

#include "platform/core/World.h"

namespace monetisation {

// The call log is missing from this list but declared ahead of the SDKs, so it exists when they
// receive it.
MonetisationServices::MonetisationServices(engine::World& world, MonetisationOptions options)
    : library_(std::move(options.configFolder)),
      address_{std::move(options.configUrl)},
      http_(engine::makeHttpClient(options.http)),
      analytics_(calls_, &world.mainThread()),
      singular_(calls_),
      tenjin_(calls_),
      adjust_(calls_) {
    world.setService<APIDataLibrary>(&library_);
    world.setService<RemoteConfigAddress>(&address_);
    world.setService<engine::HttpClient>(http_.get());
    world.setService<engine::AnalyticsSdk>(&analytics_);
    world.setService<engine::SingularSdk>(&singular_);
    world.setService<engine::TenjinSdk>(&tenjin_);
    world.setService<engine::AdjustSdk>(&adjust_);
}

MonetisationServices::~MonetisationServices() = default;

}  // namespace monetisation
