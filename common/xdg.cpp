/*
 * Resolves an XDG base folder from its environment variable, falling back to a folder below $HOME;
 * both values pass through PathFromUtf8 to become native paths.
 */
#include "kd/xdg.h"

#include <cstdlib>

#include "kd/file_io.h"

namespace kd {

std::filesystem::path XdgHome(const char* variable, const char* belowHome) {
    const char* set = std::getenv(variable);
    if (set && *set) {
        const std::filesystem::path path = PathFromUtf8(set);
        if (path.is_absolute()) return path;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return PathFromUtf8(home) / belowHome;
    return {};
}

}  // namespace kd
