// Linked into every test executable: the programs look for palette libraries and config.ini in
// the user's data and configuration folders after their own, and a test must never see the real
// ones, nor must the programs it starts. A test that needs those folders sets them itself.
#include <cstdlib>

namespace {

const bool kNoUserFolders = [] {
    ::setenv("XDG_DATA_HOME", "/nonexistent/kd-test/data", 1);
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/kd-test/config", 1);
    return true;
}();

}  // namespace
