#include "platform/core/Log.h"

#include <algorithm>
#include <utility>

#include "platform/core/Utf8.h"

namespace engine {

namespace {

struct SinkEntry {
    int id;
    Log::Sink sink;
};

// Sinks are per thread: a world and whoever watches its log share a thread,
// and worlds on other threads (rounds played in parallel) keep their own.
std::vector<SinkEntry>& sinks() {
    static thread_local std::vector<SinkEntry> all;
    return all;
}

thread_local int nextSinkId = 1;

}  // namespace

void Log::write(std::string_view line) { dispatch(line, false); }

void Log::error(std::string_view line) { dispatch(line, true); }

int Log::attach(Sink sink) {
    const int id = nextSinkId++;
    sinks().push_back({id, std::move(sink)});
    return id;
}

void Log::detach(int id) {
    auto& all = sinks();
    all.erase(std::remove_if(all.begin(), all.end(), [id](const SinkEntry& e) { return e.id == id; }),
              all.end());
}

void Log::dispatch(std::string_view line, bool isError) {
    // Lines quote what came from files, players and the network (names,
    // values, response bodies): every sink gets them with their control
    // characters escaped, so a terminal that prints them shows the text and
    // is not steered by it, and one line stays one line.
    std::string escaped;
    if (mayNeedEscapes(line)) {
        escaped = escapeControls(line);
        line = escaped;
    }
    // A sink may attach or detach another while we write: iterate over a copy.
    const auto current = sinks();
    for (const auto& entry : current) entry.sink(line, isError);
}

LogCapture::LogCapture()
    : id_(Log::attach([this](std::string_view line, bool) { lines_.emplace_back(line); })) {}

LogCapture::~LogCapture() { Log::detach(id_); }

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

std::size_t LogCapture::count(std::string_view line) const {
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace engine
