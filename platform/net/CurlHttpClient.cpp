/*
 * Runs each web request as one blocking libcurl transfer on its own thread and hands the outcome
 * to a delivery object shared with the returned request. A transfer gathers the body up to a size
 * limit, polls an abort check while it runs, and is then sorted into a result class with an error
 * text. Two flags link a worker to the client: one tells all workers to stop, the other tells the
 * client that a thread can be joined. The worker list has no lock, so calls on one client must not
 * overlap.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace engine {

namespace {

/// What the write callback collects: the body, up to a limit.
struct BodySink {
    std::string data;
    std::size_t limit = 0;
    // Tells a body cut off by the limit from other write errors, so that the error text can name
    // the limit.
    bool overLimit = false;
};

// The stored size never passes the limit, so the subtraction cannot wrap, whereas adding the two
// lengths could. With a limit of 10 and 8 bytes stored, a chunk of 2 still fits and a chunk of 3
// ends the transfer.
std::size_t collectBody(char* bytes, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<BodySink*>(user);
    const std::size_t length = size * count;
    if (length > sink.limit - sink.data.size()) {
        sink.overLimit = true;
        return 0;  // makes libcurl end the transfer with a write error
    }
    sink.data.append(bytes, length);
    return length;
}

/// Called by libcurl during the transfer (also while it waits); non-zero aborts.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& shouldAbort = *static_cast<const std::function<bool()>*>(user);
    return shouldAbort() ? 1 : 0;
}

// Runs on the thread that calls get, before its worker starts; concurrent first callers wait here
// until the setup is done.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/// The result class of a finished transfer.
HttpResult classify(CURLcode code, const BodySink& body, long status) {
    if (body.overLimit) return HttpResult::DataProcessingError;
    switch (code) {
        case CURLE_OK:
            // A 404 is a completed transfer, so it becomes a ProtocolError and still keeps its
            // body.
            return status >= 400 ? HttpResult::ProtocolError : HttpResult::Success;
        case CURLE_WRITE_ERROR:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_OUT_OF_MEMORY:
            return HttpResult::DataProcessingError;
        default:
            // Refused, unresolved, timed out, too slow, cut off, TLS failures,
            // too many redirects: no usable response arrived.
            return HttpResult::ConnectionError;
    }
}

// libcurl copies the URL but keeps bare pointers to the body, the abort check and the error
// buffer, so these three must outlive the transfer.
void setOptions(CURL* handle, const std::string& url, const HttpSettings& s, BodySink& body,
                const std::function<bool()>& shouldAbort, char* errorText) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With maxRedirects at 0 a 302 is not followed but returned as it is, and counts as Success
    // because it is below 400.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, s.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, s.maxRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(s.totalTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, s.lowSpeedBytesPerSecond);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.lowSpeedTime.count()));
    // Worker threads must not get signals (name lookups with a timeout use them otherwise).
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // Progress reporting is off by default, and without this line checkAbort would never be
    // called.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &shouldAbort);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
}

/// One blocking transfer, run on a worker thread.
HttpResponse transfer(const std::string& url, const HttpSettings& settings,
                      const std::function<bool()>& shouldAbort) {
    HttpResponse response;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
        response.result = HttpResult::ConnectionError;
        response.error = "cannot start a web request";
        return response;
    }
    BodySink body;
    body.limit = settings.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    setOptions(handle, url, settings, body, shouldAbort, errorText);
    const CURLcode code = curl_easy_perform(handle);
    // Must come before the cleanup, which frees the handle that holds the status.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(handle);

    response.result = classify(code, body, response.status);
    if (body.overLimit) {
        response.error = "response body larger than " + std::to_string(settings.maxBodyBytes) + " bytes";
    } else if (code != CURLE_OK) {
        // libcurl does not fill the buffer for every failure, so the general text for the code
        // stands in.
        response.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    } else if (response.result == HttpResult::ProtocolError) {
        response.error = "HTTP status " + std::to_string(response.status);
    }
    // Half a body is no body: only a whole response keeps what it carried.
    if (code == CURLE_OK) response.body = std::move(body.data);
    // A transfer that times out halfway through a 200 response would otherwise report 200 beside a
    // connection error.
    if (response.result == HttpResult::ConnectionError) response.status = 0;
    return response;
}

}  // namespace

CurlHttpClient::CurlHttpClient(HttpSettings settings) : settings_(settings.sanitised()) {}

CurlHttpClient::~CurlHttpClient() {
    // Set before the first join, so that all running transfers wind down together instead of each
    // being waited for in full.
    stopping_->store(true);
    for (Worker& worker : workers_) worker.thread.join();
}

HttpRequest CurlHttpClient::get(const std::string& url, MainThreadQueue& queue, Completion done) {
    joinFinishedWorkers();
    auto delivery = std::make_shared<HttpDelivery>(queue, std::move(done));
    if (!isSupportedUrl(url)) {
        HttpResponse refused;
        refused.result = HttpResult::ConnectionError;
        refused.error = "not an http or https address";
        // A refused address takes the same delivery route as a real response, but starts no
        // thread.
        delivery->deliver(std::move(refused));
        return HttpRequest(std::move(delivery));
    }
    initialiseCurlOnce();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Everything is captured by value, including the shared flags, so the thread never reaches
    // into the client itself.
    std::thread thread([url, settings = settings_, delivery, finished, stopping = stopping_] {
        const std::function<bool()> shouldAbort = [&] { return stopping->load() || delivery->cancelled(); };
        HttpResponse response = transfer(url, settings, shouldAbort);
        // Asked again because a cancel or stop can arrive after libcurl's last check; the response
        // is then dropped.
        if (!shouldAbort()) delivery->deliver(std::move(response));
        finished->store(true);
    });
    workers_.push_back({std::move(thread), std::move(finished)});
    return HttpRequest(std::move(delivery));
}

// Does not raise the stop flag, so running transfers go on to their normal end and deliver their
// responses.
void CurlHttpClient::awaitTransfers() {
    for (Worker& worker : workers_) worker.thread.join();
    workers_.clear();
}

void CurlHttpClient::joinFinishedWorkers() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            // The flag is the worker's last step, so this join hardly waits. It must precede the
            // erase, since destroying a joinable std::thread ends the program.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
