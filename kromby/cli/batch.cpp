#include "kromby/cli/batch.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <tuple>

#include "kd/file_io.h"

namespace {

// The folder and the file name start of a base, in the form compared.
struct Key {
    std::string folder, name;
};

Key KeyOf(const std::string& base) {
    namespace fs = std::filesystem;
    const fs::path path = kd::PathFromUtf8(base);
    std::error_code ec;
    // The same folder reached by another spelling ("a/./b", a link) is still the same folder.
    fs::path folder = fs::weakly_canonical(fs::absolute(path.parent_path(), ec), ec);
    if (ec) folder = path.parent_path().lexically_normal();
    std::string name = kd::PathToUtf8(path.filename());
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return {kd::PathToUtf8(folder), std::move(name)};
}

size_t Find(std::vector<size_t>& parent, size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

std::vector<std::vector<size_t>> CollisionGroups(const std::vector<std::string>& bases) {
    const size_t n = bases.size();
    std::vector<Key> keys;
    keys.reserve(n);
    for (const std::string& b : bases) keys.push_back(KeyOf(b));
    std::vector<size_t> order(n), parent(n);
    std::iota(order.begin(), order.end(), 0);
    std::iota(parent.begin(), parent.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::tie(keys[a].folder, keys[a].name) < std::tie(keys[b].folder, keys[b].name);
    });
    // In sorted order the names beginning with a name follow it directly: a stack of the names
    // that begin the current one joins each name to the longest of them.
    std::vector<size_t> stack;
    for (size_t i : order) {
        while (!stack.empty() && (keys[stack.back()].folder != keys[i].folder ||
                                  !keys[i].name.starts_with(keys[stack.back()].name)))
            stack.pop_back();
        if (!stack.empty()) parent[Find(parent, i)] = Find(parent, stack.back());
        stack.push_back(i);
    }
    std::vector<std::vector<size_t>> groups;
    std::vector<size_t> groupOf(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        size_t& g = groupOf[Find(parent, i)];
        if (g == SIZE_MAX) g = groups.size(), groups.emplace_back();
        groups[g].push_back(i);
    }
    return groups;
}

void RunGroups(const std::vector<std::vector<size_t>>& groups, unsigned threads,
               const std::function<void(size_t)>& work, const std::function<void(size_t)>& report) {
    size_t count = 0;
    for (const auto& g : groups) count += g.size();
    std::mutex mutex;
    std::vector<bool> done(count);
    size_t reported = 0;
    std::atomic<size_t> nextGroup = 0;
    auto run = [&] {
        for (size_t g; (g = nextGroup++) < groups.size();)
            for (size_t i : groups[g]) {
                work(i);
                const std::lock_guard lock(mutex);
                done[i] = true;
                for (; reported < count && done[reported]; ++reported) report(reported);
            }
    };
    std::vector<std::jthread> helpers;
    try {
        for (unsigned t = 1; t < std::min<size_t>(threads, groups.size()); ++t)
            helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // fewer threads: the ones there are share the work
    }
    run();
}
