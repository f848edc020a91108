#pragma once

#include <string>

namespace monetisation {

/// The address the program gives for the remote configuration document of
/// this run (`race play --config-url URL`); when set and not empty it
/// replaces the fetcher's scene value. A world service.
struct RemoteConfigAddress {
    std::string url;
};

}  // namespace monetisation
