// A plain program around a fuzz harness, for the ordinary test run: feeds
// every file of the given corpus folders to LLVMFuzzerTestOneInput, then a
// fixed number of inputs made from them by seeded mutations, the same ones
// every run.
//
//   NAME_replay [--generated N] [--seed S] FOLDER_OR_FILE...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Defined by the harness linked with this program, under the entry point name that libFuzzer
// calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// A place that is neither a folder nor a regular file is skipped without a message, and a file
// reached through two places is read twice.
std::vector<std::string> readCorpus(const std::vector<std::string>& places) {
    std::vector<fs::path> files;
    for (const std::string& place : places) {
        std::error_code error;
        if (fs::is_directory(place, error)) {
            for (const auto& entry : fs::recursive_directory_iterator(place, error))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(place, error)) {
            files.emplace_back(place);
        }
    }
    std::sort(files.begin(), files.end());  // the same order on every machine
    std::vector<std::string> corpus;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

/// splitmix64: small, and the same sequence everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Unsigned arithmetic wraps by definition, and the odd increment takes the state through
        // all 2^64 values before it repeats.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of 0 it returns 0 without dividing and without advancing the state.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t state_;
};

// Fragments that reach the readers' edges: deep nesting, odd numbers,
// escapes, wrong types.
const std::string_view kTokens[] = {
    "[", "]", "{", "}", "\"", ",", ":", "null", "true", "-1", "0", "1e999", "-0.0",
    "2147483648", "nan", "inf", "\\u0000", "\\ud800", "\xff", "\"children\":[{\"name\":\"a\"}]",
    "{\"name\":\"x\",\"children\":[", "\"components\":[{\"type\":\"Transform\"}]", "\"prefab\":\"",
    "../", "./", "click ", " press\n", " release\n", "#", "0x", "\n",
};

// Works on its own copy, so the corpus entry stays as read. One to four edits are made in a row,
// each on the result of the one before.
std::string mutate(std::string text, Random& random) {
    const int steps = 1 + static_cast<int>(random.below(4));
    for (int i = 0; i < steps; ++i) {
        const std::size_t at = random.below(text.size() + 1);
        switch (random.below(6)) {
            case 0:
                // Flips one bit of one byte. The bit is drawn before the byte, as C++17 evaluates
                // the right side of an assignment first; an empty text has no byte to flip.
                if (!text.empty()) text[random.below(text.size())] ^= static_cast<char>(1u << random.below(8));
                break;
            case 1: text.insert(at, kTokens[random.below(std::size(kTokens))]); break;
            case 2: text.erase(at, random.below(16)); break;
            case 3: {
                const std::size_t length = random.below(64);
                // Doubles a stretch of up to 63 bytes, cut short at the end of the text: "abcd"
                // with at 1 and length 2 becomes "abcbcd".
                text.insert(at, text.substr(at, length));
                break;
            }
            case 4: {
                // One fragment many times over: nesting and width.
                const std::string_view token = kTokens[random.below(std::size(kTokens))];
                std::string run;
                for (std::size_t k = 1 + random.below(2000); k > 0; --k) run += token;
                text.insert(at, run);
                break;
            }
            default: text.resize(at); break;
        }
    }
    return text;
}

// The result goes unused in main: a property broken in FUZZ_CHECK aborts the program, so the
// closing "passed" line is not reached then.
int feed(const std::string& input) {
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t generated = 200;
    std::uint64_t seed = 1;
    std::vector<std::string> places;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--generated" && i + 1 < argc) {
            generated = std::stoul(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::stoull(argv[++i]);
        } else {
            places.push_back(arg);
        }
    }
    const std::vector<std::string> corpus = readCorpus(places);
    // Stops here because the loop below picks entries by index and needs at least one.
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus files in the given places\n");
        return 2;
    }
    for (const std::string& input : corpus) feed(input);
    Random random(seed);
    // One generator serves both the choice of entry and its edits, so an input depends on the
    // draws made for those before it.
    for (std::size_t i = 0; i < generated; ++i) feed(mutate(corpus[random.below(corpus.size())], random));
    std::printf("%zu corpus inputs and %zu generated inputs passed\n", corpus.size(), generated);
    return 0;
}
