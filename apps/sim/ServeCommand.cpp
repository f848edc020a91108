/*
 * Serves one JSON document, and with --dir a folder as a site, from a LoopbackServer until a
 * signal or the server itself ends the run. The main thread checks the arguments, blocks the stop
 * signals, registers the routes, binds, and then stays in run(). A second thread waits for the
 * signals and calls stop(). The two share the server and the signalled flag, both locals of
 * runServe, so the thread is joined before they go.
 */
#include "apps/sim/ServeCommand.h"

#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "apps/sim/CommandLineHelp.h"
#include "apps/sim/LoopbackServer.h"
#include "apps/sim/StaticSite.h"
#include "platform/core/SceneCatalog.h"

namespace race_app {

// The view refers to a string literal, so it stays valid for the whole program.
std::string_view sampleRemoteDocument() noexcept {
    return R"({
    "SingularAPIKey": "sample-singular-api-key",
    "SingularSecretKey": "sample-singular-secret",
    "Time": 59,
    "SingularAdCount": 1,
    "TenjinTime": 59,
    "TenjinAdCount": 1,
    "TenjinId": "SAMPLETENJINAPIKEY",
    "AdjustTime": 59,
    "AdjustAdCount": 1,
    "AdjustId": "sampleadjusttoken",
    "Sandbox": 1,
    "KochavaId": "kosample-app-id",
    "KochavaTime": 59,
    "KochavaAdCount": 1,
    "URL": "Can you outrun them all? Race to the finish!",
    "TestingCount": 1,
    "TestingTime": 59
}
)";
}


namespace {

constexpr long long kDefaultPort = 8089;
constexpr long long kDefaultPagePort = 8080;

// Returns the exit code so that a caller can report and leave in one statement. It is for bad
// input: a failed bind returns kRuntimeFailure instead.
int refuse(const std::string& message) {
    std::cerr << "race serve: " << message << "\n";
    return kBadInput;
}

}  // namespace

// The handler owns its copy of the document, so the caller's string need not outlive the call.
// Workers may run it at the same time without a lock, since it only reads that copy.
void addRemoteDocumentRoute(httplib::Server& server, std::string document) {
    server.Get(std::string(kRemoteDocumentPath),
               [document = std::move(document)](const httplib::Request&, httplib::Response& response) {
                   response.set_content(document, "application/json");
               });
}

int runServe(const std::vector<std::string>& args) {
    std::string error;
    const auto line = findCommandHelp("serve")->parse(args, error);
    if (!line) return refuse(error);
    if (!line->positional().empty()) return refuse("serve takes no positional arguments");
    // The page is served on the usual development port; the remote document
    // alone on the port the authored fetcher address names.
    const auto port = line->integer("port", line->has("dir") ? kDefaultPagePort : kDefaultPort, 0,
                                    65535, error);
    if (!port) return refuse(error);
    std::string document(sampleRemoteDocument());
    if (line->has("document")) {
        const auto text = engine::readTextFile(line->text("document"));
        if (!text) return refuse("cannot read " + line->text("document"));
        document = *text;
    }

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the
    // server; every other thread (the server's workers too) has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of the one that creates it, so this must come before the
    // server or the stopper starts any thread.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LoopbackServer server;
    addRemoteDocumentRoute(server, std::move(document));
    // The folder's catch-all route comes after the document's.
    if (line->has("dir"))
        if (auto mountError = mountStaticSite(server, line->text("dir"))) return refuse(*mountError);
    if (auto bindError = server.bindLoopback(static_cast<int>(*port))) {
        std::cerr << "race serve: " << *bindError << "\n";
        return kRuntimeFailure;
    }
    // Asked of the server rather than taken from --port, since with --port 0 the real number is
    // known only after binding.
    const int bound = server.port();
    if (line->has("dir")) {
        std::cout << "serving the game at http://127.0.0.1:" << bound << "/ (open it in a browser)"
                  << std::endl;
    } else {
        std::cout << "serving http://127.0.0.1:" << bound << kRemoteDocumentPath << std::endl;
    }

    std::atomic<bool> signalled{false};
    // The flag is set before stop(), so when run() returns because of a signal, the check after it
    // already finds signalled true and sends no second one.
    std::thread stopper([&server, &signalled, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        signalled = true;
        server.stop();
    });
    const bool listened = server.run();
    // The server may also have stopped by itself: wake the stopper.
    if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
    // A SIGTERM sent to the stopper is blocked there, so sigwait takes it and the process is not
    // killed. Without the join, destroying a joinable std::thread would end the program.
    stopper.join();
    return listened ? kOk : kRuntimeFailure;
}

}  // namespace race_app
