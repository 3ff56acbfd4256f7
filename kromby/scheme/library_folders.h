// Where the viewer finds its two palette library folders.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace kromby {

// The library folders' names, on disk whatever language the windows speak.
inline constexpr std::string_view kLibraryFolderNames[2] = {"梦幻调色板", "大话调色板"};

// The places a library folder is looked for, first first: beside the program (the build tree
// and unpacked copies keep working), the user's data folder ($XDG_DATA_HOME/kromby, by default
// ~/.local/share/kromby), then the installation's share/kromby found from the program's folder.
std::vector<std::filesystem::path> LibraryPlaces(const std::filesystem::path& programDir);

// `name` in the first of LibraryPlaces that has it as a folder; beside the program when none
// has, so that the message about a missing folder names the first place looked at.
std::filesystem::path FindLibraryFolder(const std::filesystem::path& programDir,
                                        std::string_view name);

}  // namespace kromby
