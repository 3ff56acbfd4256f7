#include "kromby/scheme/library_folders.h"

#include <gtest/gtest.h>

#include "kd/file_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// An installed layout: PREFIX/bin/kromby beside PREFIX/share/kromby, and a home folder.
enum Place { Beside, XdgData, HomeData, Installed, Nowhere };

struct LookupCase {
    const char* name;
    std::vector<Place> present;  // where the folder exists
    const char* xdgDataHome;     // relative to the test folder; "" unsets, "rel" stays relative
    Place expected;
};

class LibraryLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(LibraryLookup, TakesTheFirstPlaceThatHasTheFolder) {
    const LookupCase& c = GetParam();
    TempDir dir;
    const fs::path bin = dir.Path() / "prefix" / "bin";
    const std::map<Place, fs::path> places{
        {Beside, bin},
        {XdgData, dir.Path() / "xdg" / "kromby"},
        {HomeData, dir.Path() / "home" / ".local" / "share" / "kromby"},
        {Installed, dir.Path() / "prefix" / "share" / "kromby"},
        {Nowhere, bin}};
    fs::create_directories(bin);
    const fs::path name = kd::PathFromUtf8(kromby::kLibraryFolderNames[1]);
    for (Place p : c.present) fs::create_directories(places.at(p) / name);
    // The other library folder everywhere else shows that each folder is looked up alone.
    fs::create_directories(places.at(Beside) / kd::PathFromUtf8(kromby::kLibraryFolderNames[0]));

    ScopedEnv env;
    env.Set("HOME", (dir.Path() / "home").string());
    const std::string xdg = c.xdgDataHome;
    env.Set("XDG_DATA_HOME", xdg.empty()    ? std::nullopt
                             : xdg == "rel" ? std::optional<std::string>("xdg")
                                            : std::optional((dir.Path() / xdg).string()));

    EXPECT_EQ(kromby::FindLibraryFolder(bin, kromby::kLibraryFolderNames[1]),
              places.at(c.expected) / name);
    EXPECT_EQ(kromby::FindLibraryFolder(bin, kromby::kLibraryFolderNames[0]),
              bin / kd::PathFromUtf8(kromby::kLibraryFolderNames[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Order, LibraryLookup,
    testing::Values(
        LookupCase{"beside_the_program_first", {Beside, XdgData, Installed}, "xdg", Beside},
        LookupCase{"then_the_users_data", {XdgData, Installed}, "xdg", XdgData},
        LookupCase{"then_the_install", {Installed}, "xdg", Installed},
        LookupCase{"home_without_xdg_variable", {HomeData, Installed}, "", HomeData},
        // The conventions ignore a relative XDG_DATA_HOME.
        LookupCase{"relative_xdg_ignored", {XdgData, HomeData}, "rel", HomeData},
        // Missing everywhere: the message names the place beside the program.
        LookupCase{"nowhere", {}, "xdg", Nowhere}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
