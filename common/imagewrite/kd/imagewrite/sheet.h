// Sprite sheets: frames laid out in a grid, described by the JSON array layout that game
// engines and texture tools import.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kd::img {

struct SheetLayout {
    std::string image;  // the sheet's file name
    std::string app, version;
    int32_t cellWidth = 0, cellHeight = 0;  // every cell, scale applied
    int32_t rows = 0, columns = 0;          // a row per direction, a column per frame
    int32_t scale = 1;
    int32_t durationMs = 100;
    double pivotX = 0, pivotY = 0;        // the hot spot as a fraction of the cell
    std::vector<std::string> frameNames;  // rows × columns, row by row
    std::vector<std::string> tagNames;    // one per row
};

// The JSON text describing `layout`: "frames" in frame order, "meta" with one tag per row.
std::string SheetJson(const SheetLayout& layout);

}  // namespace kd::img
