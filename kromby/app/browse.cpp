/*
 * Lists the sprite files beside a given path and steps through them in natural name order.
 * NaturalCompare walks both strings together, comparing digit runs by value and other characters
 * case-blind, and NaturalLess breaks its ties by byte order. SpritesBeside sorts the folder's
 * sprite files by file name only. Neighbour finds the current entry, or where it would sort, and
 * wraps around the list.
 */
#include "kromby/app/browse.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kd/file_io.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// <0, 0 or >0, as strcmp.
int NaturalCompare(const std::string& a, const std::string& b) {
    // Example: "hero007" against "hero10". The runs "007" and "10" reduce to "7" (length 1) and
    // "10" (length 2), so the result is -1.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare digit runs by value without converting: leading zeros skipped, then the
            // longer run is larger, then the first differing digit decides.
            size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            for (size_t k = 0; k < ei - si; ++k)
                if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
            i = ei, j = ej;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i, ++j;
    }
    // One string ran out with everything equal so far, so the shorter one sorts first.
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return 0;
}

std::string NameOf(const std::string& path) {
    return kd::PathToUtf8(kd::PathFromUtf8(path).filename());
}

}  // namespace

bool IsSpriteFileName(const std::string& path) {
    const std::string ext = Lower(kd::PathToUtf8(kd::PathFromUtf8(path).extension()));
    return ext == ".was" || ext == ".wap" || ext == ".tcp";
}

bool NaturalLess(const std::string& a, const std::string& b) {
    const int c = NaturalCompare(a, b);
    // Names that NaturalCompare counts as equal, such as "a01" and "a1", fall back to byte order.
    // Here '0' < '1' puts "a01" first.
    return c != 0 ? c < 0 : a < b;
}

std::vector<std::string> SpritesBeside(const std::string& path) {
    std::vector<std::string> found;
    std::error_code ec;
    const std::filesystem::path folder = kd::PathFromUtf8(path).parent_path();
    // A bare file name has an empty parent, so "." lists the working directory. An error opening
    // or advancing the iterator ends the loop, keeping what was found so far.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        // An entry whose kind cannot be read makes is_directory return false, so it is still
        // judged by its extension.
        if (!it->is_directory(fec) && IsSpriteFileName(kd::PathToUtf8(it->path())))
            found.push_back(kd::PathToUtf8(it->path()));
    }
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return NaturalLess(NameOf(a), NameOf(b));
    });
    return found;
}

std::string Neighbour(const std::vector<std::string>& list, const std::string& current, int step) {
    if (list.empty()) return {};
    const long n = long(list.size());
    const auto here = std::find(list.begin(), list.end(), current);
    long i;
    if (here != list.end()) {
        i = long(here - list.begin()) + step;
    } else {
        // Not listed (gone, or never a sprite): the first name after it, or the last before it.
        const std::string name = NameOf(current);
        // The index of the first listed name that sorts after `current`. For list [a, c] and
        // current "b", after=1, so step +1 gives c and step -1 gives index 0, a.
        const long after =
            long(std::find_if(list.begin(), list.end(),
                              [&](const std::string& p) { return NaturalLess(name, NameOf(p)); }) -
                 list.begin());
        i = step > 0 ? after : after - 1;
    }
    // Keeps a negative index in range. For i=-1 and n=3, ((-1 % 3) + 3) % 3 = 2, the last entry. A
    // step past the end wraps to 0 the same way.
    return list[size_t(((i % n) + n) % n)];
}
