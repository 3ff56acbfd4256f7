#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include "dravik/cli/cli.h"
#include "kd/file_io.h"

#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#endif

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

std::atomic<bool> cancelRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void RequestCancel(int) {
    cancelRequested.store(true);
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing unexpected leaves without a word: the last handler names it and fails.
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // A run cancelled by a signal ends its images, logs "Cancelled." and exits 130.
        std::signal(SIGINT, RequestCancel);
        std::signal(SIGTERM, RequestCancel);
        CliEnvironment env;
        env.cancel = &cancelRequested;
#ifdef _WIN32
        env.errIsTerminal = _isatty(_fileno(stderr)) != 0;
#else
        env.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
#endif
        return DravikCli(args, ProgramDir(argv[0]), stdout, std::cerr, env);
    } catch (const std::bad_alloc&) {
        std::fputs("dravik-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dravik-cli: unexpected failure: %s\n", e.what());
    } catch (...) {
        std::fputs("dravik-cli: unexpected failure\n", stderr);
    }
    return 1;
}
