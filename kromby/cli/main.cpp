#include <cstdio>
#include <iostream>

#include "kromby/cli/cli.h"

int main(int argc, char** argv) {
    // The last handler: whatever escapes the tool becomes a message and a failure status.
    try {
        return KrombyCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    } catch (...) {
        std::fputs("kromby-cli: unexpected failure\n", stderr);
        return 1;
    }
}
