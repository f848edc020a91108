/*
 * Checks how a folder is served as a web site: the content type of a name, the file a request path
 * leads to, the choice of a precompressed copy, and the headers that go with it. The plain
 * functions are tested directly with tables of cases, then the same rules are tested over HTTP
 * through a mounted httplib server. SiteFolder builds a fresh tree on disk for each test that
 * needs one, with links leading out of it, and removes it afterwards. In the server fixture the
 * extra route comes first, then the mount, the bind and the listening thread.
 */
#include "apps/sim/StaticSite.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace race_app {
namespace {

namespace fs = std::filesystem;

/// A site folder with a secret beside it, outside the site:
///   <tmp>/secret.txt
///   <tmp>/site/index.html, game.wasm, sub/index.html, sub/level.json, .env,
///             escape -> ../secret.txt, outside -> .. (links out of the site)
class SiteFolder {
public:
    SiteFolder() {
        std::random_device seed;
        // A random suffix keeps test processes running side by side from writing into, or
        // deleting, each other's tree.
        base_ = fs::temp_directory_path() / ("static-site-" + std::to_string(seed()));
        fs::create_directories(site() / "sub");
        write(base_ / "secret.txt", "top secret");
        write(site() / "index.html", "<!doctype html><title>race</title>");
        write(site() / "game.wasm", wasmBytes());
        write(site() / "sub" / "index.html", "sub index");
        write(site() / "sub" / "level.json", "{\"level\": 1}");
        write(site() / ".env", "hidden");
        // Two ways out without any "..": a link to a file, and one to the parent folder, through
        // which outside/secret.txt names a file that exists. A check of the path's text alone
        // would let both through.
        fs::create_symlink(base_ / "secret.txt", site() / "escape");
        fs::create_directory_symlink(base_, site() / "outside");
    }
    ~SiteFolder() {
        std::error_code ignored;
        // Links are removed, not followed, so the one back to base_ causes no loop. The error_code
        // overload reports a failed removal there instead of throwing out of the destructor.
        fs::remove_all(base_, ignored);
    }
    [[nodiscard]] fs::path site() const { return base_ / "site"; }
    // The temp folder may itself lie behind a link. Expected paths are built from this resolved
    // form so that they compare equal to the resolved files.
    [[nodiscard]] fs::path root() const { return fs::canonical(site()); }
    /// Bytes with NULs and high bytes, as a real .wasm has.
    [[nodiscard]] static std::string wasmBytes() { return std::string("\0asm\x01\0\0\0\xff\x80", 10); }

private:
    static void write(const fs::path& file, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before the next step. Binary mode and the string's own length keep NULs intact.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    fs::path base_;
};

TEST(StaticSiteTest, ContentTypesOfTheWebBuild) {
    // Only the last extension counts, in any letter case: "archive.tar.gz" is judged by "gz", and
    // "wasm" without a dot has no extension at all.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"index.html", "text/html; charset=utf-8"},   {"race.js", "text/javascript; charset=utf-8"},
        {"race.wasm", "application/wasm"},           {"race.data", "application/octet-stream"},
        {"remote.json", "application/json"},         {"INDEX.HTML", "text/html; charset=utf-8"},
        {"page.css", "text/css; charset=utf-8"},     {"archive.tar.gz", "application/octet-stream"},
        {"no-extension", "application/octet-stream"}, {"wasm", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(contentTypeFor(name), type) << name;
}

TEST(StaticSiteTest, ResolvesOnlyFilesInsideTheFolder) {
    SiteFolder folder;
    const fs::path root = folder.root();
    // Doubled slashes count as one, and a folder gives its index.html with or without the slash at
    // the end.
    const std::vector<std::pair<std::string, fs::path>> served = {
        {"/", root / "index.html"},
        {"/index.html", root / "index.html"},
        {"//index.html", root / "index.html"},
        {"/sub/", root / "sub" / "index.html"},
        {"/sub", root / "sub" / "index.html"},
        {"/sub/level.json", root / "sub" / "level.json"},
    };
    for (const auto& [request, file] : served) {
        const auto resolved = resolveSitePath(root, request);
        ASSERT_TRUE(resolved) << request;
        EXPECT_EQ(*resolved, file) << request;
    }
    // "/sub/.." and "/./index.html" stay inside the site and are refused all the same, so dot
    // segments are not merely resolved. The last case needs its length of 15 (11 characters, the
    // NUL, then ".js"): without it the string would end at the NUL and become "/index.html", which
    // is served.
    const std::vector<std::string> refused = {
        "/../secret.txt", "/sub/../../secret.txt", "/sub/..", "/./index.html", "/.env",
        "/escape",        "/outside/secret.txt",  "/missing.js", "index.html", "",
        "/sub\\..\\..\\secret.txt", std::string("/index.html\0.js", 15),
    };
    for (const auto& request : refused) EXPECT_FALSE(resolveSitePath(root, request)) << request;
}

/// The site and a route of its own on a loopback port, as `race serve` has them.
class StaticSiteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_.Get("/config/remote.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"remote\": true}", "application/json");
        });
        // Mounted before the server listens, so no request can arrive while the routes are still
        // being set up.
        ASSERT_EQ(mountStaticSite(server_, folder_.site().string()), std::nullopt);
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // listen_after_bind blocks until stop() is called, hence the thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    // Opens a new connection for each call. The result is empty when no response came, so callers
    // assert on it before reading the status or body.
    [[nodiscard]] httplib::Result get(const std::string& path) {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(5));
        return client.Get(path.c_str());
    }

    // Declared before the server and so destroyed after it: the files exist for as long as the
    // server does.
    SiteFolder folder_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(StaticSiteServerTest, ServesTheFilesWithTheirTypesAndExactBytes) {
    auto page = get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page->body, "<!doctype html><title>race</title>");

    auto wasm = get("/game.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->status, 200);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(wasm->body, SiteFolder::wasmBytes());

    // A route registered before the site keeps its path.
    auto document = get("/config/remote.json");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->body, "{\"remote\": true}");
}

TEST_F(StaticSiteServerTest, RefusesPathsOutOfTheFolder) {
    // Percent-encoded dots are decoded by the server before the site sees them.
    for (const std::string path : {"/../secret.txt", "/%2e%2e/secret.txt", "/sub/%2E%2E/%2E%2E/secret.txt",
                                   "/escape", "/outside/secret.txt", "/.env", "/nothing-here"}) {
        auto response = get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 404) << path;
        // The secret file holds "top secret" and .env holds "hidden", so either word in a body
        // would show a leak. A 404 page that repeated the path "/../secret.txt" would fail here
        // too.
        EXPECT_EQ(response->body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(response->body.find("hidden"), std::string::npos) << path;
    }
}

TEST(StaticSiteTest, ChoosesTheBestEncodingTheBrowserAccepts) {
    using enum ContentEncoding;
    struct Case {
        std::string accept;
        bool brotli;
        bool gzip;
        ContentEncoding chosen;
    };
    // The highest weight among the copies at hand wins, and brotli wins a tie: 0.5 against 0.8
    // picks gzip, 0.8 against 0.8 picks brotli. A weight of 0, an unreadable one or one above 1
    // rules the coding out, so "br;q=2" falls back to the plain file. Names and the "q" ignore
    // case, and other parameters such as "level=9" are skipped.
    const std::vector<Case> cases = {
        {"gzip, deflate, br", true, true, brotli},   // what a browser sends over HTTPS
        {"gzip, deflate", true, true, gzip},         // ... and over plain HTTP
        {"gzip, deflate, br", false, true, gzip},    // no .br copy on disk
        {"gzip, deflate, br", false, false, identity},
        {"", true, true, identity},
        {"identity", true, true, identity},
        {"BR;Q=1, GZIP", true, true, brotli},
        {"x-gzip", false, true, gzip},
        {"br;q=0, gzip", true, true, gzip},
        {"br;q=0.5, gzip;q=0.8", true, true, gzip},
        {"br;q=0.8, gzip;q=0.8", true, true, brotli},
        {"*", true, true, brotli},
        {"*;q=0, gzip;q=0", true, true, identity},  // nothing acceptable: the plain file
        {"br;q=nonsense, gzip", true, true, gzip},
        {"br;q=2", true, false, identity},
        {"gzip;level=9;q=0.2, identity;q=0.1", false, true, gzip},
        {" ,, ; , br ;q=0.9 ", true, true, brotli},
    };
    for (const auto& [accept, haveBrotli, haveGzip, chosen] : cases)
        EXPECT_EQ(chooseEncoding(accept, haveBrotli, haveGzip), chosen) << '"' << accept << '"';
}

TEST(StaticSiteTest, TellsContentHashedNames) {
    // The hash is exactly 16 lowercase hex digits between two dots, with a name before it and an
    // extension after it.
    for (const std::string name : {"race.0123456789abcdef.wasm", "race.fedcba9876543210.js", "a.0000000000000000.data"})
        EXPECT_TRUE(isContentHashed(name)) << name;
    // Among the near misses are capital digits, 15 or 17 digits, a "g", an empty name, an empty
    // extension and a missing dot. Taking one for a hashed name would let a browser keep a file
    // that may change.
    for (const std::string name : {"race.wasm", "index.html", "race.0123456789ABCDEF.wasm", "race.0123456789abcde.wasm",
                                   "race.0123456789abcdef0.wasm", ".0123456789abcdef.js", "race.0123456789abcdef.",
                                   "race.0123456789abcdefjs", "race.g123456789abcdef.js", "0123456789abcdef.js"})
        EXPECT_FALSE(isContentHashed(name)) << name;
}

/// Content-hashed files with precompressed copies, as the web build writes them.
TEST_F(StaticSiteServerTest, SendsThePrecompressedCopyTheBrowserAccepts) {
    const fs::path site = folder_.site();
    const std::string wasm = "race.0123456789abcdef.wasm";
    // These files appear after the mount, so the site cannot depend on a listing made at that
    // time. Each holds a plain label instead of compressed data, and the body thus tells which
    // copy was sent.
    std::ofstream(site / wasm, std::ios::binary) << "plain wasm";
    std::ofstream(site / (wasm + ".br"), std::ios::binary) << "brotli wasm";
    std::ofstream(site / (wasm + ".gz"), std::ios::binary) << "gzip wasm";
    std::ofstream(site / "race.0123456789abcdef.js", std::ios::binary) << "plain js";
    std::ofstream(site / "race.0123456789abcdef.js.gz", std::ios::binary) << "gzip js";

    struct Case {
        std::string path;
        std::string accept;
        std::string body;
        std::string encoding;
    };
    const std::vector<Case> cases = {
        {"/" + wasm, "gzip, deflate, br", "brotli wasm", "br"},
        {"/" + wasm, "gzip, deflate", "gzip wasm", "gzip"},
        {"/" + wasm, "identity", "plain wasm", ""},
        {"/race.0123456789abcdef.js", "gzip, deflate, br", "gzip js", "gzip"},
    };
    for (const auto& [path, accept, body, encoding] : cases) {
        httplib::Client client("127.0.0.1", port_);
        // The client must hand over the body as it was sent; the labels are no real gzip or brotli
        // data and could not be decoded.
        client.set_decompress(false);
        auto response = client.Get(path.c_str(), {{"Accept-Encoding", accept}});
        ASSERT_TRUE(response) << path << " " << accept;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, body) << path << " " << accept;
        // A missing header reads as an empty string, which is how the plain file's case expects no
        // Content-Encoding.
        EXPECT_EQ(response->get_header_value("Content-Encoding"), encoding) << path << " " << accept;
        // The type is that of the requested name, not of the .br or .gz copy, because the browser
        // uses the decoded content.
        EXPECT_EQ(response->get_header_value("Content-Type"), contentTypeFor(path));
        // Expected for the plain file as well: a shared cache must not hand one browser's encoding
        // to another that cannot read it.
        EXPECT_EQ(response->get_header_value("Vary"), "Accept-Encoding");
        // 31536000 s is 365 days. Such a lifetime suits only names that change with their content,
        // hence the check for a hash in the name.
        EXPECT_EQ(response->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    }
    // The page that names them is taken afresh at every load.
    auto page = get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
}

TEST(StaticSiteMountTest, RefusesAMissingFolder) {
    httplib::Server server;
    // Mounting reports the failure as a text that names the folder; nullopt would mean success.
    const auto error = mountStaticSite(server, "/no/such/folder/for/the/site");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("/no/such/folder/for/the/site"), std::string::npos);
}

}  // namespace
}  // namespace race_app
