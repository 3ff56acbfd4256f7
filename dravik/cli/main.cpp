#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include "dravik/cli/cli.h"
#include "kd/file_io.h"

namespace {

// The program's own directory, where config.ini lives.
std::filesystem::path ProgramDir(const char* argv0) {
    std::error_code ec;
#ifdef __linux__
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
#endif
    return std::filesystem::absolute(std::filesystem::path(argv0), ec).parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing unexpected leaves without a word: the last handler names it and fails.
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        return DravikCli(args, ProgramDir(argv[0]), stdout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::fputs("dravik-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dravik-cli: unexpected failure: %s\n", e.what());
    } catch (...) {
        std::fputs("dravik-cli: unexpected failure\n", stderr);
    }
    return 1;
}
