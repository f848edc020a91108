#include "platform/net/WebHttpClient.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <utility>

// clang-format off
EM_JS(int, race_web_same_origin, (const char* url), {
    if (typeof location === "undefined" || typeof URL === "undefined") return 0;
    try {
        return new URL(UTF8ToString(url), location.href).origin === location.origin ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

namespace engine {

namespace {

/// What one fetch carries to its callbacks. Owned by the fetch: freed by the
/// callback that ends it, whether or not the caller still wants the result.
struct FetchContext {
    std::shared_ptr<HttpDelivery> delivery;
    std::size_t maxBodyBytes = 0;
};

HttpResponse connectionError(std::string why) {
    HttpResponse response;
    response.result = HttpResult::ConnectionError;
    response.error = std::move(why);
    return response;
}

/// The response of a fetch that ended with a status: 0 (or the close marker
/// 65535) means no response arrived at all.
HttpResponse responseOf(const emscripten_fetch_t& fetch, std::size_t maxBodyBytes) {
    const long status = fetch.status;
    if (status == 0 || status == 0xFFFF)
        return connectionError(std::string("no response from ") + fetch.url + " (" +
                               (fetch.statusText[0] != '\0' ? fetch.statusText : "network error") + ")");
    HttpResponse response;
    response.status = status;
    if (fetch.numBytes > maxBodyBytes) {
        response.result = HttpResult::DataProcessingError;
        response.error = "response body of " + std::to_string(fetch.numBytes) + " bytes is larger than " +
                         std::to_string(maxBodyBytes);
        return response;
    }
    if (fetch.data != nullptr) response.body.assign(fetch.data, static_cast<std::size_t>(fetch.numBytes));
    if (status >= 400) {
        response.result = HttpResult::ProtocolError;
        response.error = "HTTP status " + std::to_string(status);
    } else {
        response.result = HttpResult::Success;
    }
    return response;
}

/// Both the success and the error callback: a failed XMLHttpRequest with an
/// HTTP status still carries a whole response (a 404 page, say).
void finished(emscripten_fetch_t* fetch) {
    std::unique_ptr<FetchContext> context(static_cast<FetchContext*>(fetch->userData));
    HttpResponse response = responseOf(*fetch, context->maxBodyBytes);
    // Closing a completed fetch only frees it (an in-flight one would be
    // aborted, which this client never does: see get()).
    emscripten_fetch_close(fetch);
    context->delivery->deliver(std::move(response));
}

}  // namespace

WebHttpClient::WebHttpClient(HttpSettings settings) : settings_(settings.sanitised()) {}

bool WebHttpClient::isSameOrigin(std::string_view url) {
    const std::string text(url);
    return race_web_same_origin(text.c_str()) == 1;
}

HttpRequest WebHttpClient::get(const std::string& url, MainThreadQueue& queue, Completion done) {
    auto delivery = std::make_shared<HttpDelivery>(queue, std::move(done));
    if (!isSupportedUrl(url)) {
        delivery->deliver(connectionError("not an http or https address: " + url));
        return HttpRequest(std::move(delivery));
    }
    if (!isSameOrigin(url)) {
        delivery->deliver(connectionError("only the page's own origin is fetched, not " + url));
        return HttpRequest(std::move(delivery));
    }

    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, "GET");
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attributes.timeoutMSecs = static_cast<unsigned long>(settings_.totalTimeout.count());
    attributes.onsuccess = finished;
    attributes.onerror = finished;
    // Cancelling the handle drops the completion (HttpDelivery) but lets the
    // transfer run out: emscripten 3.1.6 cannot abort an XMLHttpRequest in
    // flight without its later events writing into the freed fetch.
    auto context = std::make_unique<FetchContext>(FetchContext{delivery, settings_.maxBodyBytes});
    attributes.userData = context.get();
    if (emscripten_fetch(&attributes, url.c_str()) == nullptr) {
        delivery->deliver(connectionError("the browser refused to start a request for " + url));
        return HttpRequest(std::move(delivery));
    }
    context.release();  // the fetch's callback owns it from here
    return HttpRequest(std::move(delivery));
}

}  // namespace engine
