// Exporting many sprites at once on every core, with the result of exporting them in turn.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Every exported file's name is its sprite's base followed by a suffix, so two sprites can
// write the same file only when their bases lie in one folder and one base begins with the
// other. Groups the bases (indices into `bases`, each group in increasing order) so that any
// two that could collide share a group. Letters are compared without case, for folders that
// ignore it.
std::vector<std::vector<size_t>> CollisionGroups(const std::vector<std::string>& bases);

// Runs work(i) for every index of `groups` on up to `threads` threads, a group's indices one
// after the other in their order, and calls report(i) in increasing order of i as soon as work
// has finished for i and every index before it. report runs on one thread at a time.
void RunGroups(const std::vector<std::vector<size_t>>& groups, unsigned threads,
               const std::function<void(size_t)>& work, const std::function<void(size_t)>& report);
