#pragma once

#include <optional>
#include <string>

#include "monetisation/APIDataRef.h"
#include "monetisation/ServerData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

namespace engine {
class TypeRegistry;
}

namespace monetisation {

void registerMonetisationTypes(engine::TypeRegistry& registry);

/// The remote configuration fetcher: once per run, before its first frame,
/// sends one GET for the remote document, applies a document that parses
/// onto the shared configuration record, then lets the integration evaluate
/// registrations and restart its services. A persistent singleton; a later
/// copy destroys its own object at once, so only the first one ever fetches.
///
/// The transfer runs on the world's HttpClient (a service) while frames go
/// on; its limits are the client's HttpSettings, the fetcher adds none. A
/// RemoteConfigAddress service, when set, replaces the scene's address. The
/// game's boot objects (levels/prefabs/services.json) give
/// http://127.0.0.1:8089/config/remote.json, where `race serve` serves the
/// sample document; with nothing there the run goes on with the authored
/// values.
class ServerReqData final : public engine::Component {
public:
    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

    /// Whether this run's fetch has ended, applied or not (for tools and tests).
    [[nodiscard]] bool fetchFinished() const noexcept { return finished_; }

private:
    friend void registerMonetisationTypes(engine::TypeRegistry& registry);

    engine::Sequence fetch();
    [[nodiscard]] std::string address() const;
    void process(const engine::HttpResponse& response);

    std::optional<ServerData> serverData;  ///< the document of the latest successful parse
    APIDataRef apiData;                    ///< the shared configuration record
    std::string url;                       ///< address of the remote document
    bool TestMode = false;                 ///< the document's testing values replace the thresholds
    static thread_local engine::Ref<ServerReqData> instance;

    engine::HttpRequest request_;  ///< the GET in flight; cancelled if the fetcher dies first
    bool finished_ = false;
};

}  // namespace monetisation
