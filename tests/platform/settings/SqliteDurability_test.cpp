#ifndef __EMSCRIPTEN__

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "platform/settings/SqliteSettingsStore.h"

namespace engine {
namespace {

// The writer cycles over kKeys keys; its write number w stores generation w / kKeys of key
// w % kKeys. After every kBatch writes it records how many writes have returned.
constexpr int kKeys = 1500;
constexpr int kBatch = 8;
constexpr const char* kProgressKey = "progress";

[[nodiscard]] std::string keyName(int index) {
    return "key/" + std::to_string(index);
}

/// The value of `index` in `generation`: it names both, and its body (some long enough to
/// span several pages) follows from them, so a torn or mixed value cannot pass for one.
[[nodiscard]] std::string valueFor(int index, int generation) {
    std::string value = std::to_string(index) + ":" + std::to_string(generation) + ":";
    std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761U ^
                          static_cast<std::uint32_t>(generation + 1) * 40503U;
    const std::size_t length = 16 + state % 3000;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1664525U + 1013904223U;
        value.push_back(static_cast<char>('a' + (state >> 24) % 26));
    }
    return value;
}

/// The generation `value` was written in, if it is exactly a value written for `index`.
[[nodiscard]] std::optional<int> generationOf(int index, const std::string& value) {
    const std::string prefix = std::to_string(index) + ":";
    if (value.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::size_t end = value.find(':', prefix.size());
    if (end == std::string::npos || end == prefix.size() || end - prefix.size() > 6)
        return std::nullopt;
    const std::string digits = value.substr(prefix.size(), end - prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int generation = std::stoi(digits);
    if (value != valueFor(index, generation)) return std::nullopt;
    return generation;
}

/// Runs in the forked child: writes until killed, one key per write.
[[noreturn]] void runWriter(const std::string& path, int readyPipe) {
    alarm(30);  // never outlive a parent that failed to kill us
    SqliteOpenResult opened = SqliteSettingsStore::open(path);
    if (opened.status != SqliteOpenStatus::Opened) _exit(2);
    const char ready = 1;
    if (write(readyPipe, &ready, 1) != 1) _exit(3);
    SqliteSettingsStore& store = *opened.store;
    for (int written = 0;;) {
        store.setString(keyName(written % kKeys), valueFor(written % kKeys, written / kKeys));
        if (++written % kBatch == 0) store.setInt(kProgressKey, written);
    }
}

/// Kills the writer when a check bails out early.
class Writer {
  public:
    explicit Writer(pid_t pid) noexcept : pid_(pid) {}
    ~Writer() {
        if (pid_ > 0) kill();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    /// Kills the writer and returns its wait status.
    int kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_;
};

/// What is wrong with the settings a killed writer left, given its progress marker.
[[nodiscard]] std::vector<std::string> findProblems(const SqliteSettingsStore& store) {
    const int progress = store.getInt(kProgressKey, 0);
    std::vector<std::string> problems;
    if (progress <= 0) problems.push_back("the writer recorded no progress");
    for (int index = 0; index < kKeys; ++index) {
        const std::string key = keyName(index);
        const bool doneBeforeMarker = index < progress;
        if (!store.hasKey(key)) {
            if (doneBeforeMarker) problems.push_back(key + " is missing");
            continue;
        }
        const std::optional<int> generation = generationOf(index, store.getString(key, ""));
        if (!generation) {
            problems.push_back(key + " holds a torn or mixed value");
            continue;
        }
        const long writeNumber = static_cast<long>(*generation) * kKeys + index;
        // At most one batch can have returned after the marker that made it to disk.
        if (writeNumber >= progress + kBatch)
            problems.push_back(key + " holds a value written after the last batch");
        // The last write of this key that returned before the marker must have survived.
        const long lastBeforeMarker =
            index + static_cast<long>(kKeys) * ((progress - 1 - index) / kKeys);
        if (doneBeforeMarker && writeNumber < lastBeforeMarker)
            problems.push_back(key + " lost a write that had returned");
    }
    return problems;
}

TEST(SqliteDurabilityTest, KilledWriterLeavesOnlyWholeValuesUpToItsMarker) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(300, 1500);
    for (int run = 0; run < 4; ++run) {
        const int delay = delayMs(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay) +
                     " ms");
        settings_test::TempFolder folder;
        ASSERT_TRUE(folder.valid());
        const std::string path = folder.file("settings.db");

        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeEnds[0]);
            runWriter(path, pipeEnds[1]);
        }
        Writer writer(pid);
        close(pipeEnds[1]);
        char ready = 0;
        const bool started = read(pipeEnds[0], &ready, 1) == 1;
        close(pipeEnds[0]);
        ASSERT_TRUE(started) << "the writer could not open " << path;

        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        const int status = writer.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, status " << status;

        SqliteOpenResult reopened = SqliteSettingsStore::open(path);
        ASSERT_EQ(reopened.status, SqliteOpenStatus::Opened) << reopened.detail;
        const std::vector<std::string> problems = findProblems(*reopened.store);
        EXPECT_TRUE(problems.empty())
            << problems.size() << " problems, first: " << problems.front() << " (progress "
            << reopened.store->getInt(kProgressKey, 0) << ")";
    }
}

}  // namespace
}  // namespace engine

#endif
