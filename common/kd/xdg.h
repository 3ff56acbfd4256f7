// The user's base folders of the XDG base directory conventions.
#pragma once

#include <filesystem>

namespace kd {

// $`variable` when it holds an absolute path (the conventions ignore a relative one), else
// $HOME/`belowHome`; empty when neither is usable.
std::filesystem::path XdgHome(const char* variable, const char* belowHome);

// ~/.local/share and ~/.config, or what XDG_DATA_HOME and XDG_CONFIG_HOME name instead.
inline std::filesystem::path XdgDataHome() {
    return XdgHome("XDG_DATA_HOME", ".local/share");
}
inline std::filesystem::path XdgConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

}  // namespace kd
