#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace race_app {

/// Where the remote configuration document is served.
inline constexpr std::string_view kRemoteDocumentPath = "/config/remote.json";

/// `race serve [--dir DIR] [--port P] [--document FILE]`: serves the remote
/// configuration document at http://127.0.0.1:P/config/remote.json (P 8089
/// by default, 0 for any free port), and with --dir the browser build at /
/// (P 8080 by default), until interrupted, on a LoopbackServer (what it
/// refuses is listed there). Without --document it serves the sample
/// document. A port another server holds is a failure (exit code 1).
/// Returns the program's exit code. Native builds only.
int runServe(const std::vector<std::string>& args);

/// Answers GET kRemoteDocumentPath with `document` as application/json.
/// Register it before a route that answers every path (a static site).
void addRemoteDocumentRoute(httplib::Server& server, std::string document);

/// The sample remote configuration document: every member set, placeholder
/// credentials, thresholds that register every install.
[[nodiscard]] std::string_view sampleRemoteDocument() noexcept;

}  // namespace race_app
