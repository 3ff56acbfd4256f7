/*
 * Finds a library folder by trying the candidate places in order and taking the first where the
 * named subfolder is a directory; if none has it, the folder beside the program is used.
 */
#include "kromby/scheme/library_folders.h"

#include "kd/file_io.h"
#include "kd/xdg.h"

namespace kromby {

std::vector<std::filesystem::path> LibraryPlaces(const std::filesystem::path& programDir) {
    std::vector<std::filesystem::path> places{programDir};
    // An empty data home adds no place.
    if (const std::filesystem::path data = kd::XdgDataHome(); !data.empty())
        places.push_back(data / "kromby");
    // Found relative to the program, so an install moved to another prefix finds its data.
    places.push_back(
        (programDir / kd::PathFromUtf8(KD_DATA_FROM_BIN) / "kromby").lexically_normal());
    return places;
}

std::filesystem::path FindLibraryFolder(const std::filesystem::path& programDir,
                                        std::string_view name) {
    const std::filesystem::path folder = kd::PathFromUtf8(name);
    for (const std::filesystem::path& place : LibraryPlaces(programDir)) {
        std::error_code ec;
        // With the error_code overload, a place that is missing or cannot be examined counts as
        // not having the folder, and no exception is thrown.
        if (std::filesystem::is_directory(place / folder, ec)) return place / folder;
    }
    return programDir / folder;
}

}  // namespace kromby
