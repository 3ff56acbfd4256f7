// Runs dravik-cli in this process and keeps what it printed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dravik/cli/cli.h"

namespace fixture {

struct CliRun {
    int code;
    std::string out, err;
};

inline CliRun RunCli(const std::vector<std::string>& args,
                     const std::filesystem::path& programDir) {
    std::FILE* out = std::tmpfile();
    std::ostringstream err;
    const int code = DravikCli(args, programDir, out, err);
    std::fflush(out);
    std::rewind(out);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    std::fclose(out);
    return {code, text, err.str()};
}

// The lines of a log or listing, without their line ends.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace fixture
