// kromby-cli run in this process, its output kept.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "kromby/cli/cli.h"

struct CliRun {
    int code;
    std::string out, err;
};

inline CliRun Cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = KrombyCli(args, out, err);
    return {code, out.str(), err.str()};
}
