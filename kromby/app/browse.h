// Going through the sprites of a folder with Page Down / Page Up, in the order a person reads
// their names. No Qt: tests use it directly.
#pragma once

#include <string>
#include <vector>

// ".was", ".wap" or ".tcp", in any letter case.
bool IsSpriteFileName(const std::string& path);

// Runs of digits compare by their value ("hero2" before "hero10"), other characters ignoring
// letter case; names equal that way fall back to plain byte order, so the order is total.
bool NaturalLess(const std::string& a, const std::string& b);

// The sprite files of `path`'s folder, in natural order of their names.
std::vector<std::string> SpritesBeside(const std::string& path);

// The entry `step` (+1 or -1) places from `current` in `list`, wrapping at the ends. A `current`
// that is not in the list counts as standing where its name would be sorted in. Empty when the
// list is.
std::string Neighbour(const std::vector<std::string>& list, const std::string& current, int step);
