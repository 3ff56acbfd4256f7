// config.ini: which palette packages a run opens.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dravik/core/messages.h"

namespace dravik {

struct Workspace;
class Log;
class WPackages;

constexpr int kMaxPackages = 64;
constexpr const char kDefaultPackage[] = "mypal.wdf";
// A configuration names at most 64 short names: anything larger is not one.
constexpr uint64_t kMaxConfigBytes = uint64_t(1) << 20;

// The config.ini a run reads: the one beside the program when there is one (so the build tree
// and unpacked copies keep working), else the user's ($XDG_CONFIG_HOME/dravik/config.ini, by
// default ~/.config/dravik/config.ini) when there is one, else the one beside the program
// (which, missing, is an empty configuration).
std::filesystem::path FindConfig(const std::filesystem::path& programDir);

// The package names of section [wdf]: "num" names (at most 64) taken from name0, name1, ...,
// an absent name giving an empty one; "mypal.wdf" alone when "num" is missing or not above 0.
// Section and key names ignore case and the first of repeated keys counts, as the platform's
// profile functions had it.
std::vector<std::string> PackageNamesFromConfig(std::string_view text);
// The same from a file into `names`. A missing file is an empty configuration. Anything but
// a regular file (a directory, a FIFO, a device), a file over kMaxConfigBytes or one that
// cannot be read is refused without reading it: the failure says why, and `names` is left
// empty.
std::optional<Failure> ReadPackageConfig(const std::filesystem::path& path,
                                         std::vector<std::string>& names);

// Opens the packages `names`, relative names taken from `gameDir`; every failure is an error
// line. With `changed`, closes all open packages first and says so in the log.
void OpenPalettePackages(Log& log, WPackages& packages, const std::vector<std::string>& names,
                         const std::filesystem::path& gameDir, bool changed);
// The same with the names read from `configPath`; a refused configuration is an error line
// and opens nothing.
void OpenPalettePackages(Workspace& ws, const std::filesystem::path& configPath,
                         const std::filesystem::path& gameDir, bool changed);

}  // namespace dravik
