#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace race_app {

/// `race balance`: plays seeded bot rounds of every level in parallel and
/// writes the balance report, as JSON lines and as a page.
///
///   race balance LEVELS [--seeds N] [--jobs J] [--shard I/N] [--out FILE]
///   race balance --merge FILES... [--out FILE]
///
/// Seeds 1..N (default 100) on every level; --shard I/N plays the seeds s
/// with (s - 1) mod N = I - 1, so N shards played anywhere and merged give
/// the report of one run, byte for byte. --out names the JSON lines file
/// (default balance.jsonl); the page goes beside it with the extension
/// .html. Returns the program's exit code.
[[nodiscard]] int runBalance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace race_app
