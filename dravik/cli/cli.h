#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// What the process around the command line gives it.
struct CliEnvironment {
    // Set (by a signal handler) to cancel a run.
    const std::atomic<bool>* cancel = nullptr;
    // Whether standard error is a terminal: only then is the live progress line drawn.
    bool errIsTerminal = false;
};

// dravik-cli: one run as the window's "Go" makes it, or a listing of the cache. `args`
// excludes the program name; `programDir` is where config.ini is looked for; log lines go to
// `out` unless --log names a file (a listing's log lines go to `err` then). Returns 0 for a
// clean run; 2 for a run with error lines, or whose log or `out` could not be written; 1 when
// the run could not start (bad arguments, a refused configuration, a log that cannot be
// created); 130 when it was cancelled.
int DravikCli(const std::vector<std::string>& args, const std::filesystem::path& programDir,
              std::FILE* out, std::ostream& err, const CliEnvironment& env = {});
