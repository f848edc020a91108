#include "monetisation/ServerReqData.h"

#include <memory>

#include "monetisation/Integration.h"
#include "monetisation/RemoteConfigAddress.h"
#include "monetisation/RemoteDocumentLog.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/net/HttpClient.h"

namespace monetisation {

thread_local engine::Ref<ServerReqData> ServerReqData::instance;

void ServerReqData::onCreate() {
    if (instance && instance.get() != this) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(object());
    apiData.bind(world(), "ServerReqData");
}

void ServerReqData::onStart() { startSequence(fetch()); }

void ServerReqData::onDestroy() { request_.cancel(); }

std::string ServerReqData::address() const {
    if (const auto* given = world().service<RemoteConfigAddress>(); given != nullptr && !given->url.empty())
        return given->url;
    return url;
}

engine::Sequence ServerReqData::fetch() {
    auto* client = world().service<engine::HttpClient>();
    // Without a web client the run goes on as after a connection error.
    if (client == nullptr) {
        finished_ = true;
        co_return;
    }
    auto response = std::make_shared<std::optional<engine::HttpResponse>>();
    request_ = client->get(address(), world().mainThread(),
                           [response](engine::HttpResponse r) { *response = std::move(r); });
    while (!response->has_value()) co_await engine::waitNextFrame();
    process(**response);
    request_ = engine::HttpRequest();
    finished_ = true;
}

void ServerReqData::process(const engine::HttpResponse& response) {
    if (response.result == engine::HttpResult::ConnectionError) return;
    // Credentials and service identifiers never reach the log in the clear.
    engine::Log::write("json" + remoteDocumentLogText(response.body));
    std::string error;
    auto document = ServerData::parse(response.body, error);
    if (!document) {
        // A body the client could not take (too large) arrives empty: say why.
        const bool untaken = response.result == engine::HttpResult::DataProcessingError && response.body.empty();
        // A plain line, not an error one: a bad remote document is the
        // server's fault, and the game goes on with its authored values.
        engine::Log::write("remote configuration not applied: " + (untaken ? response.error : error));
        return;
    }
    serverData = std::move(document);
    if (apiData) serverData->applyTo(*apiData, TestMode);
    if (Integration::instance) {
        Integration::instance->Initialized();
        Integration::instance->StartSDK();
    }
}

}  // namespace monetisation
