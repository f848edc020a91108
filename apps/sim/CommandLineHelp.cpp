/*
 * Describes the program's commands in one table and derives both the option parsing and the help
 * texts from it, so the two cannot drift apart. commandHelps builds the table once and shares it;
 * findCommandHelp picks a command's entry, whose parse turns the option list into the sets
 * CommandLine::parse wants and whose text lays the same list out for reading. programUsage and
 * programHelp walk the whole table. asksForHelp stands apart and has to be asked before an entry's
 * parse.
 */
#include "apps/sim/CommandLineHelp.h"

#include <algorithm>
#include <set>

#include "apps/sim/session/BotSkill.h"

namespace race_app {

namespace {

// text() ends with this block and programHelp cuts it off again by its first line, so a change to
// "exit codes:" has to be made there too.
const char* const kExitCodes =
    "exit codes:\n"
    "  0  success\n"
    "  1  a failure while running (an error in the game's log, a round that did not end,\n"
    "     a port another server holds)\n"
    "  2  bad arguments or files (an unknown option, a scene or script that does not load)\n";

// The form of an option's value decides how it is parsed: empty makes a bare flag, a leading
// bracket makes the value optional, anything else makes it required. Defaults and limits named in
// the meanings are only text; the code that reads an option passes its own fallback and range to
// CommandLine, and the two have to agree. Line breaks in a meaning are realigned by text(), but
// those in a summary or synopsis are printed as they stand and bring their own indentation.
std::vector<CommandHelp> makeCommandHelps() {
    return {
        {"play",
         "SCENE_OR_LEVELS [options]",
         "Plays a scene file, or a levels folder (its scenes.json), headless at a fixed frame\n"
         "time and prints the game's log.",
         {
             {"level", "N", "the scene of a levels folder to start at: its index in scenes.json\n"
                           "(default 0, the boot scene)"},
             {"frames", "N", "play N frames (not with --seconds or --bot)"},
             {"seconds", "T", "play T seconds of game time (default 10; with --bot the round's limit,\n"
                             "default 180)"},
             {"seed", "S", "the seed of every random choice, so that a run can be repeated (default 1)"},
             {"frame-time", "DT", "seconds of game time a frame, from 0.0001 to 1 (default 1/60)"},
             {"input", "FILE", "a script of input, one step a line: \"<seconds> press\", \"<seconds> release\"\n"
                               "or \"<seconds> click PATH\" for a HUD control; \"#\" starts a comment"},
             {"bot", "[SKILL]", "a seeded player of that skill plays a round to its end (not with --input):\n" +
                                    botSkillNames() + " (default " + std::string(defaultBotSkill().name) + ")"},
             {"rounds", "K", "with --bot: K rounds from the boot scene, across levels (not with --level)"},
             {"report", "json", "print the round's report as JSON, as the last line"},
             {"ghost", "RECORD", "play a run record (its text, or a file holding it) on its level and seed,\n"
                                 "its touches as the player's, to its end (not with --level, --seed,\n"
                                 "--input, --bot, --frames, --seconds, --frame-time or --settings)"},
             {"record", "FILE", "write the round's run record (a line of base64url) to FILE: one round\n"
                                "of a level from its menu, at the default frame time, without --settings"},
             {"settings", "FILE", "keep the settings store in this SQLite file between runs\n"
                              "(default: in memory)"},
             {"config-url", "URL", "fetch the remote configuration from URL instead of the authored address"},
         }},
        {"validate",
         "FILE_OR_LEVELS...",
         "Checks scene files, or every scene of a levels folder, and for race levels what the\n"
         "race relies on (runners, countdown, cameras, meters, obstacle numbers). Prints \"ok FILE\"\n"
         "for each good file and one line for each fault.",
         {}},
        {"make",
         "N [--levels DIR] [--out FILE]",
         "Makes level N (13 on: the levels after the handmade ones) from the levels folder's kit,\n"
         "as the game makes it past the last handmade level, and prints its scene file. The same\n"
         "N gives the same level on every build; the first variant that the level checks pass\n"
         "is taken.",
         {
             {"levels", "DIR", "the levels folder whose prefabs and themes the level is made of\n(default levels)"},
             {"out", "FILE", "write the scene file here instead of printing it"},
         }},
        {"edit",
         "FILE [options] [--object PATH COMMAND...]...",
         "The authoring tool: opens a scene or prefab file in editing mode, runs the commands,\n"
         "redraws the previews and writes the file back. A COMMAND is an operation, a field edit\n"
         "Class.field=JSON or Class.field/i/key=JSON, position=X,Y,Z, rotation=X,Y,Z or create=NAME.",
         {
             {"object", "PATH", "the object (\"a/b/c\" from the roots) the commands after it work on"},
             {"out", "FILE", "write the edited file here instead of over FILE"},
             {"prefabs", "DIR", "the folder of prefabs the file refers to (default: prefabs beside it)"},
             {"dt", "SECONDS", "the time step editor behaviours see, from 0 to 1 (default 0)"},
             {"draw", "", "print the previews' lines and cubes"},
             {"onto-course", "", "place what stands on a race level's course along it (sections, metres,\n"
                                 "lanes), respawn points before their obstacles and course events in\n"
                                 "their sections; written only when every pose stays within 1e-4 m"},
         }},
        {"show",
         "LEVEL [--level N] (--svg FILE | --points STEP)...",
         "A race level as a designer reads it. LEVEL is a scene file, or a levels folder with\n"
         "--level N; it loads as validate loads it. --svg draws the level from above and in\n"
         "profile: the course with its sections and zones, the lanes, every obstacle with its\n"
         "reach over its motion, the respawn points joined to their obstacles, the course events.",
         {
             {"level", "N", "with a levels folder: the scene to show, its index in scenes.json"},
             {"svg", "FILE", "write the drawing to FILE, an SVG to open in a browser"},
             {"points", "STEP", "print the course's world points every STEP metres (0.1 to 1000), with\n"
                                "each point's course position and section"},
         }},
        {"balance",
         "LEVELS [--skills S,...] [--seeds N] [--made A-B] [--jobs J] [--shard I/N] [--ghost RECORD]\n"
         "             [--out FILE] | --merge FILES... [--out FILE]",
         "The balance report: plays seeded bot rounds of every level of a levels folder on threads\n"
         "and writes them as JSON lines (--out FILE) and a page with plots beside it (FILE with\n"
         "the extension .html). The same seeds give the same report whatever --jobs is and\n"
         "however the run is split.",
         {
             {"skills", "S,...", "the bot skills that play every level, of " + botSkillNames() + "\n(default all of them)"},
             {"seeds", "N", "play seeds 1..N of every level and skill (default 100)"},
             {"made", "A-B", "play made levels A to B (13 on) instead of the folder's levels, made from\n"
                             "its kit as the game makes them"},
             {"jobs", "J", "rounds played at once on threads (default: every core)"},
             {"shard", "I/N", "play only the seeds s with (s - 1) mod N = I - 1, for one machine of many"},
             {"ghost", "RECORD", "race a run record (its text, or a file holding it) as one more runner:\n"
                                 "its round is played from it and written as a \"ghost\" line, with the\n"
                                 "rounds of each skill that finished ahead of it (not with --shard)"},
             {"out", "FILE", "the JSON lines file (default balance.jsonl); the page goes beside it"},
             {"merge", "", "join the JSON lines of shards (the words are their files) into one report"},
         }},
        {"serve",
         "[options]",
         "Serves the remote configuration document at /config/remote.json on 127.0.0.1, and\n"
         "with --dir the browser build as well, until interrupted. It answers only to its own\n"
         "address (Host 127.0.0.1:PORT or localhost:PORT) and only GET and HEAD; it sends the\n"
         "precompressed copies of the build's files the browser accepts.",
         {
             {"dir", "DIR", "the browser build to serve at / (e.g. build/web/dist)"},
             {"port", "P", "the port, 0 for any free one (default 8089; 8080 with --dir); a port\n"
                           "another server holds is an error"},
             {"document", "FILE", "serve this remote configuration document instead of the sample one"},
         }},
    };
}

}  // namespace

// An option added to the table is accepted here without further work. Only the form of the line is
// checked: combinations that the meanings rule out, such as frames with seconds, pass.
std::optional<CommandLine> CommandHelp::parse(const std::vector<std::string>& args, std::string& error) const {
    std::set<std::string> valued;
    std::set<std::string> flags;
    std::set<std::string> optional;
    // The conditional yields one of the three sets itself, not a copy, since all are lvalues of
    // one type, so the insert lands in the set chosen. For play, seed with "S" goes to valued and
    // bot with "[SKILL]" to optional; for edit, draw with "" goes to flags.
    for (const auto& option : options)
        (option.value.empty() ? flags : option.value.starts_with("[") ? optional : valued).insert(option.name);
    return CommandLine::parse(args, valued, flags, error, optional);
}

std::string CommandHelp::text() const {
    std::string help = "usage: race " + name + " " + synopsis + "\n\n" + summary + "\n";
    if (!options.empty()) {
        help += "\noptions:\n";
        for (const auto& option : options) {
            std::string head = "  --" + option.name + (option.value.empty() ? "" : " " + option.value);
            constexpr std::size_t kColumn = 22;
            // Pads to column 22, or by two blanks if the head is too long for that: "  --frames N"
            // has 12 characters and grows to 22, while a head of 21 would grow to 23. The new size
            // is always above the old, so resize cannot cut anything off.
            head.resize(std::max(head.size() + 2, kColumn), ' ');
            // A copy, as the table is shared and const. Each insertion goes in just after the line
            // break found, so searching on from at + 1 passes over the added blanks to the next
            // break.
            std::string meaning = option.meaning;
            // Continuation lines of a meaning line up under its first.
            for (std::size_t at = meaning.find('\n'); at != std::string::npos; at = meaning.find('\n', at + 1))
                meaning.insert(at + 1, std::string(head.size(), ' '));
            help += head + meaning + "\n";
        }
    }
    return help + "\n" + kExitCodes;
}

const std::vector<CommandHelp>& commandHelps() {
    // Built on the first call and kept to the end of the program; C++ runs this initialisation
    // once even with several threads. Nothing changes the vector afterwards, so references and
    // pointers to its entries stay valid.
    static const std::vector<CommandHelp> helps = makeCommandHelps();
    return helps;
}

const CommandHelp* findCommandHelp(const std::string& name) {
    // Iterates by reference, so the address returned is that of the shared table's entry and not
    // of a loop copy. Names must match exactly, and the caller has to handle null for an unknown
    // one.
    for (const auto& help : commandHelps())
        if (help.name == name) return &help;
    return nullptr;
}

std::string programUsage() {
    std::string usage = "usage:\n";
    for (const auto& help : commandHelps()) usage += "  race " + help.name + " " + help.synopsis + "\n";
    return usage + "  race --help | race COMMAND --help\n";
}

std::string programHelp() {
    std::string help =
        "race: the headless game. Plays scenes at a fixed frame time, validates and edits scene\n"
        "files, and serves the browser build.\n\n" +
        programUsage();
    for (const auto& command : commandHelps()) {
        // text() puts a line break before the exit codes, and the erase starts at that break, so
        // the rest still ends with one newline. rfind takes the last match, so the same words in a
        // meaning would do no harm; with no match erase would throw.
        std::string text = command.text();
        // The exit codes are said once, at the end.
        text.erase(text.rfind("\nexit codes:"));
        help += "\n" + text;
    }
    return help + "\n" + kExitCodes;
}

// Needed before CommandHelp::parse because no table entry lists help: parse would report --help as
// unknown and take -h as a positional word. Every word is looked at, even one in the place of an
// option's value, so "--out --help" asks for help as well.
bool asksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& word) { return word == "--help" || word == "-h"; });
}

}  // namespace race_app
