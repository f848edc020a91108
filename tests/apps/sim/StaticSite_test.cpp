/*
 * Checks how a folder is served over HTTP, at two levels. The plain tests call the deciding
 * functions directly: content type, path resolution, choice of encoding, byte ranges and hashed
 * names. The fixture tests mount a temporary site on a real loopback server running in its own
 * thread and look at status, headers and exact bodies. Both build on SiteFolder, which puts a
 * secret file beside the site and links to it from within, so that a path leading out of the
 * folder would show in the answer. Fixture tests add files after mounting, so the site has to look
 * on disk at each request.
 */
#include "apps/sim/StaticSite.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "apps/sim/LoopbackServer.h"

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
    // Builds the folder tree first, since writing a file does not create its parents. The random
    // number in the name keeps test processes that run at the same time out of each other's
    // folder.
    SiteFolder() {
        std::random_device seed;
        base_ = fs::temp_directory_path() / ("static-site-" + std::to_string(seed()));
        fs::create_directories(site() / "sub");
        write(base_ / "secret.txt", "top secret");
        write(site() / "index.html", "<!doctype html><title>race</title>");
        write(site() / "game.wasm", wasmBytes());
        write(site() / "sub" / "index.html", "sub index");
        write(site() / "sub" / "level.json", "{\"level\": 1}");
        write(site() / ".env", "hidden");
        fs::create_symlink(base_ / "secret.txt", site() / "escape");
        fs::create_directory_symlink(base_, site() / "outside");
    }
    // remove_all deletes a symbolic link and not what it points to, so the link "outside", which
    // leads back to the parent folder, does not send it round in circles. The error_code form
    // keeps a failed deletion from throwing out of the destructor.
    ~SiteFolder() {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    [[nodiscard]] fs::path site() const { return base_ / "site"; }
    // The path with its links resolved. The temporary folder may itself lie behind a link, as on
    // macOS, and resolved paths could then not be compared with site().
    [[nodiscard]] fs::path root() const { return fs::canonical(site()); }
    /// Bytes with NULs and high bytes, as a real .wasm has.
    [[nodiscard]] static std::string wasmBytes() { return std::string("\0asm\x01\0\0\0\xff\x80", 10); }

private:
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before anything reads them. Binary mode keeps line ends and NULs as given.
    static void write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    fs::path base_;
};

TEST(StaticSiteTest, ContentTypesOfTheWebBuild) {
    // The last extension decides, whatever its case: archive.tar.gz goes by gz, INDEX.HTML by
    // html. A bare "wasm" has no dot and so no extension, and falls to the general binary type as
    // unknown ones do.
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
    // A folder stands for its index.html, with or without the slash at the end, and a doubled
    // leading slash counts as one.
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
    // Refusal goes further than leaving the folder: "/sub/.." and "/./index.html" stay inside and
    // are refused for their dot segments, and .env for its leading dot. The links are refused
    // because of where they lead. The last text is built with its length, 15, since the NUL in it
    // would otherwise end the string at "/index.html".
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
    // The order matters: the route goes in before the site, or the site would be asked for its
    // path first. Port 0 lets the system pick a free one, so port() has an answer only after
    // binding, and the thread starts last.
    void SetUp() override {
        server_.Get("/config/remote.json", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"remote\": true}", "application/json");
        });
        ASSERT_EQ(mountStaticSite(server_, folder_.site().string()), std::nullopt);
        ASSERT_EQ(server_.bindLoopback(0), std::nullopt);
        port_ = server_.port();
        // run() occupies its thread while it serves, so it cannot be called from the test's own.
        thread_ = std::thread([this] { server_.run(); });
    }
    void TearDown() override {
        server_.stop();
        // stop() has to come first, or the join would wait for a server that goes on serving. If
        // SetUp failed before the thread was started there is nothing to join, and joining would
        // throw.
        if (thread_.joinable()) thread_.join();
    }
    /// GET `path` with `headers`, its body as it came (not decompressed).
    [[nodiscard]] httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
        // Each request has its own client and connection, so nothing carries over from one to the
        // next. The timeouts turn a server that hangs into a failed test after seconds.
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(std::chrono::seconds(5));
        client.set_read_timeout(std::chrono::seconds(5));
        client.set_decompress(false);
        // The result is empty when no answer came at all, which is why the tests ASSERT it before
        // reading the status.
        return client.Get(path.c_str(), headers);
    }

    // Members are destroyed in reverse order, so the folder outlives the server that reads from
    // it. The thread goes first and must have been joined by then: destroying a joinable
    // std::thread ends the program.
    SiteFolder folder_;
    LoopbackServer server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(StaticSiteServerTest, ServesTheFilesWithTheirTypesAndExactBytes) {
    auto page = get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // Tells the browser to go by the Content-Type sent and not to guess another from the bytes.
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page->body, "<!doctype html><title>race</title>");

    auto wasm = get("/game.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->status, 200);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    // The ten bytes begin with a NUL, so a body handled as a C string anywhere on the way would
    // arrive empty.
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
        // A refused path looks the same as a missing one: the answer does not tell whether there
        // is something behind it.
        EXPECT_EQ(response->status, 404) << path;
        // Several of these paths contain the word themselves, so an error page that repeats the
        // requested path fails here as well as one that leaks the file.
        EXPECT_EQ(response->body.find("secret"), std::string::npos) << path;
        EXPECT_EQ(response->body.find("hidden"), std::string::npos) << path;
    }
}

TEST(StaticSiteTest, ChoosesTheBestEncodingTheBrowserAccepts) {
    using enum ContentEncoding;
    // brotli and gzip say which compressed copies exist; the choice depends on them as much as on
    // the header.
    struct Case {
        std::string accept;
        bool brotli;
        bool gzip;
        ContentEncoding chosen;
    };
    // The higher q wins, and brotli wins a tie: 0.5 against 0.8 gives gzip, 0.8 against 0.8 gives
    // brotli. A q of 0 refuses a coding, and one that is no number or above 1 does not get it
    // chosen. Names are matched whatever their case, x-gzip counts as gzip, and "*" stands for
    // codings not named. With no usable copy the plain file goes out.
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
    for (const auto& [accept, haveBrotli, haveGzip, chosen] : cases) {
        EXPECT_EQ(chooseEncoding(accept, haveBrotli, haveGzip), chosen) << '"' << accept << '"';
        // The server hands handlers (and the library's own compression,
        // which looks for a coding's name) the header normalised.
        const std::string normalised = normalisedAcceptEncoding(accept);
        // Normalising may rewrite the header but not its meaning: the choice must come out the
        // same from either form.
        EXPECT_EQ(chooseEncoding(normalised, haveBrotli, haveGzip), chosen) << '"' << accept << '"';
    }
    // The normal form lists br, gzip and identity in that order, drops refused compressions and
    // codings it does not know, such as deflate, and leaves out a q of 1. In "gzip;q=0, *" the
    // star is written out as what remains, "br, identity". A refusal of identity is kept, since
    // leaving it out would read as acceptance.
    for (const auto& [accept, normalised] : std::vector<std::pair<std::string, std::string>>{
             {"gzip;q=0, br;q=0", ""},
             {"br;q=0, gzip", "gzip"},
             {"*;q=0, identity", "identity"},
             {"gzip;q=0, *", "br, identity"},
             {"x-gzip;q=0.5, br;q=0.25, deflate", "br;q=0.25, gzip;q=0.5"},
             {"br, identity;q=0", "br, identity;q=0"},
             {"", ""},
         })
        EXPECT_EQ(normalisedAcceptEncoding(accept), normalised) << '"' << accept << '"';
}

TEST(StaticSiteTest, ServesOneByteRangeAtMost) {
    struct Case {
        std::string header;
        RangeAsked asked;
        ByteRange range;
    };
    // All for a body of 10 bytes, each range given as first byte and length. The header's last
    // byte is inclusive, so 2-5 is 4 bytes from 2. A suffix counts from the end: -3 starts at 10 -
    // 3 = 7, and -30 is cut to the whole body. 10- begins just past the last byte, 9, and -0 asks
    // for nothing, so neither can be satisfied.
    const std::vector<Case> cases = {
        {"bytes=0-0", RangeAsked::one, {0, 1}},
        {"bytes=2-5", RangeAsked::one, {2, 4}},
        {"bytes=6-", RangeAsked::one, {6, 4}},
        {"bytes=4-1000", RangeAsked::one, {4, 6}},  // clipped to the end
        {"bytes=-3", RangeAsked::one, {7, 3}},
        {"bytes=-30", RangeAsked::one, {0, 10}},
        {"bytes=10-", RangeAsked::unsatisfiable, {}},
        {"bytes=-0", RangeAsked::unsatisfiable, {}},
        // Not served as ranges: the whole body.
        {"", RangeAsked::whole, {}},
        {"bytes=0-1,4-5", RangeAsked::whole, {}},
        {"bytes=0-,0-,0-", RangeAsked::whole, {}},
        {"bytes=5-2", RangeAsked::whole, {}},
        {"bytes=a-b", RangeAsked::whole, {}},
        {"bytes=--1", RangeAsked::whole, {}},
        {"items=0-1", RangeAsked::whole, {}},
        {"bytes=99999999999999999999-", RangeAsked::whole, {}},
    };
    for (const auto& [header, asked, range] : cases) {
        ByteRange got{};
        ASSERT_EQ(askedRange(header, 10, got), asked) << header;
        // The range has a meaning only when one was asked for; for the other answers its contents
        // are not looked at.
        if (asked == RangeAsked::one) {
            EXPECT_EQ(got.first, range.first) << header;
            EXPECT_EQ(got.length, range.length) << header;
        }
    }
}

TEST(StaticSiteTest, TellsContentHashedNames) {
    // The pattern is a name, a dot, exactly 16 lowercase hex digits, a dot and an extension. The
    // digits are not compared with the content: sixteen zeros pass.
    for (const std::string name : {"race.0123456789abcdef.wasm", "race.fedcba9876543210.js", "a.0000000000000000.data"})
        EXPECT_TRUE(isContentHashed(name)) << name;
    // Each of these misses by one thing: no hash, capital letters, 15 or 17 digits, no name before
    // the hash, no extension or no dot after it, or a letter that is not hex. A wrong yes would be
    // costly, since such files are cached for a year.
    for (const std::string name : {"race.wasm", "index.html", "race.0123456789ABCDEF.wasm", "race.0123456789abcde.wasm",
                                   "race.0123456789abcdef0.wasm", ".0123456789abcdef.js", "race.0123456789abcdef.",
                                   "race.0123456789abcdefjs", "race.g123456789abcdef.js", "0123456789abcdef.js"})
        EXPECT_FALSE(isContentHashed(name)) << name;
}

/// Content-hashed files with precompressed copies, as the web build writes them.
TEST_F(StaticSiteServerTest, SendsThePrecompressedCopyTheBrowserAccepts) {
    // The three bodies differ in their words and are not really compressed, so the body alone
    // shows which file was sent.
    const fs::path site = folder_.site();
    const std::string wasm = "race.0123456789abcdef.wasm";
    std::ofstream(site / wasm, std::ios::binary) << "plain wasm";
    std::ofstream(site / (wasm + ".br"), std::ios::binary) << "brotli wasm";
    std::ofstream(site / (wasm + ".gz"), std::ios::binary) << "gzip wasm";
    // This one has no .br copy, so a browser that takes both codings has to be given the gzip one.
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
        auto response = get(path, {{"Accept-Encoding", accept}});
        ASSERT_TRUE(response) << path << " " << accept;
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, body) << path << " " << accept;
        // An absent header reads as an empty string, so the plain file must come without a
        // Content-Encoding.
        EXPECT_EQ(response->get_header_value("Content-Encoding"), encoding) << path << " " << accept;
        // The type is that of the file asked for, not of the .br or .gz copy that was sent.
        EXPECT_EQ(response->get_header_value("Content-Type"), contentTypeFor(path));
        // Expected on the plain answer too: a shared cache that stored it without this could hand
        // it to browsers that asked for another coding, or the reverse.
        EXPECT_EQ(response->get_header_value("Vary"), "Accept-Encoding");
        // 31536000 seconds are 365 days. A browser may go that long without asking again, which
        // only works because changed content gets a new hash and so a new name.
        EXPECT_EQ(response->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    }
    // The page that names them is taken afresh at every load.
    auto page = get("/");
    ASSERT_TRUE(page);
    // no-cache lets a browser keep the page but makes it ask before each use. A page kept without
    // asking would go on naming the hashed files of an earlier build.
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
}

TEST_F(StaticSiteServerTest, AnswersOneRangeOfAPlainFileAndTheWholeOfAnythingElse) {
    const fs::path site = folder_.site();
    const std::string digits = "0123456789";
    std::ofstream(site / "digits.txt", std::ios::binary) << digits;
    std::ofstream(site / "packed.wasm", std::ios::binary) << "plain wasm";
    std::ofstream(site / "packed.wasm.br", std::ios::binary) << "brotli wasm";
    // As many ranges as a head of 8 KB holds: once answered as one
    // multipart body built whole in memory.
    std::string many = "bytes=0-";
    // 8 characters and 2000 times 3 more make a header value of 6008, which still fits in the 8
    // KB.
    for (int i = 0; i < 2000; ++i) many += ",0-";

    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
        std::string body;
        std::string contentRange;
    };
    // Content-Range gives first and last byte, both inclusive, and the full size: 8-100 of 10
    // bytes becomes 8-9/10. A 416 names only the size. An If-Range tag that does not match turns
    // the request into one for the whole file, so a browser does not join parts of two versions.
    // For packed.wasm the Accept-Encoding decides: with br the range is ignored, without it the
    // plain file is cut.
    const std::vector<Case> cases = {
        {"/digits.txt", {{"Range", "bytes=2-4"}}, 206, "234", "bytes 2-4/10"},
        {"/digits.txt", {{"Range", "bytes=-3"}}, 206, "789", "bytes 7-9/10"},
        {"/digits.txt", {{"Range", "bytes=8-100"}}, 206, "89", "bytes 8-9/10"},
        {"/digits.txt", {{"Range", "bytes=10-"}}, 416, "", "bytes */10"},
        {"/digits.txt", {{"Range", "bytes=0-0,2-2"}}, 200, digits, ""},
        {"/digits.txt", {{"Range", many}}, 200, digits, ""},
        {"/digits.txt", {{"Range", "bytes=2-4"}, {"If-Range", "\"an old version\""}}, 200, digits, ""},
        // A part of a compressed copy would not decode: the copy is sent whole.
        {"/packed.wasm", {{"Range", "bytes=0-1"}, {"Accept-Encoding", "br"}}, 200, "brotli wasm", ""},
        {"/packed.wasm", {{"Range", "bytes=0-1,3-4"}, {"Accept-Encoding", "br"}}, 200, "brotli wasm", ""},
        {"/packed.wasm", {{"Range", "bytes=0-4"}}, 206, "plain", "bytes 0-4/10"},
    };
    for (const auto& [path, headers, status, body, contentRange] : cases) {
        // A label for failure messages only; 40 characters keep the 6008-character header out of
        // them.
        const std::string what = path + " " + headers.begin()->second.substr(0, 40);
        auto response = get(path, headers);
        ASSERT_TRUE(response) << what;
        EXPECT_EQ(response->status, status) << what;
        EXPECT_EQ(response->body, body) << what;
        EXPECT_EQ(response->get_header_value("Content-Range"), contentRange) << what;
        // For a whole answer the length must be that of the bytes sent, so 11 for the brotli copy
        // and not the 10 of the plain file.
        if (status == 200) {
            EXPECT_EQ(response->get_header_value("Content-Length"), std::to_string(body.size())) << what;
        }
    }
    // The range applies to the ETag's version.
    const auto whole = get("/digits.txt");
    ASSERT_TRUE(whole);
    // The counterpart of the outdated tag above: with the current ETag in If-Range the part is
    // sent.
    auto part = get("/digits.txt", {{"Range", "bytes=2-4"}, {"If-Range", whole->get_header_value("ETag")}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "234");
}

TEST_F(StaticSiteServerTest, RevalidatesByETag) {
    const fs::path site = folder_.site();
    std::ofstream(site / "level.json", std::ios::binary) << "{\"level\": 1}";
    std::ofstream(site / "level.json.gz", std::ios::binary) << "gzip level";
    const auto first = get("/level.json");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(etag.front(), '"');

    // The forms a browser or a cache in between may send: the tag itself, the tag marked weak, the
    // tag in a list, and a star that matches whatever version there is.
    for (const std::string& match : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
        auto again = get("/level.json", {{"If-None-Match", match}});
        ASSERT_TRUE(again) << match;
        EXPECT_EQ(again->status, 304) << match;
        EXPECT_EQ(again->body, "") << match;
        // A 304 carries the tag and the caching rule again, so the stored copy stays usable and
        // goes on being checked.
        EXPECT_EQ(again->get_header_value("ETag"), etag) << match;
        EXPECT_EQ(again->get_header_value("Cache-Control"), "no-cache") << match;
    }
    // The compressed copy is another version of the file, with its own tag.
    auto compressed = get("/level.json", {{"If-None-Match", etag}, {"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->status, 200);
    EXPECT_EQ(compressed->body, "gzip level");
    // With one tag for both, a browser holding the plain file would be told that the compressed
    // answer had not changed.
    EXPECT_NE(compressed->get_header_value("ETag"), etag);

    // A rebuilt file is sent again, under a new tag.
    std::ofstream(site / "level.json", std::ios::binary) << "{\"level\": 22}";
    // Moves the time two seconds on, because a file rewritten within the clock's resolution may
    // keep its old time. The new content is also one byte longer, so size and time both differ
    // from the first version.
    fs::last_write_time(site / "level.json", fs::last_write_time(site / "level.json") + std::chrono::seconds(2));
    auto changed = get("/level.json", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "{\"level\": 22}");
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

TEST_F(StaticSiteServerTest, SendsNoCodingTheBrowserRefuses) {
    const fs::path site = folder_.site();
    // Each copy carries its coding's name in its body, while the plain text names neither. The
    // searches below can therefore tell a wrong copy even if the header were missing.
    std::ofstream(site / "page.js", std::ios::binary) << "console.log('plain');";
    std::ofstream(site / "page.js.br", std::ios::binary) << "brotli js";
    std::ofstream(site / "page.js.gz", std::ios::binary) << "gzip js";
    // A text file of no copy, and a route's own text body, which the
    // library would compress itself for a browser that names the coding.
    for (const std::string path : {"/page.js", "/sub/level.json", "/config/remote.json"}) {
        // Three ways of refusing both: by name, by name beside a coding the site does not offer,
        // and by a star that leaves only identity.
        for (const std::string refusal : {"gzip;q=0, br;q=0", "br;q=0, gzip;q=0, deflate", "*;q=0, identity"}) {
            auto response = get(path, {{"Accept-Encoding", refusal}});
            ASSERT_TRUE(response) << path << " " << refusal;
            EXPECT_EQ(response->status, 200) << path << " " << refusal;
            EXPECT_EQ(response->get_header_value("Content-Encoding"), "") << path << " " << refusal;
            EXPECT_EQ(response->body.find("brotli"), std::string::npos) << path << " " << refusal;
            EXPECT_EQ(response->body.find("gzip"), std::string::npos) << path << " " << refusal;
        }
    }
    // Refusing one coding must not switch off the other: br is ruled out, yet the gzip copy still
    // goes out.
    auto gzip = get("/page.js", {{"Accept-Encoding", "br;q=0, gzip"}});
    ASSERT_TRUE(gzip);
    EXPECT_EQ(gzip->body, "gzip js");
}

TEST(StaticSiteMountTest, RefusesAMissingFolder) {
    LoopbackServer server;
    // The folder is checked at mounting, before the server is bound or run, so a mistyped path
    // shows at the start and not as a 404 for each request.
    const auto error = mountStaticSite(server, "/no/such/folder/for/the/site");
    ASSERT_TRUE(error);
    // The message has to repeat the path as it was given, so that whoever started the server can
    // see what was wrong.
    EXPECT_NE(error->find("/no/such/folder/for/the/site"), std::string::npos);
}

}  // namespace
}  // namespace race_app
