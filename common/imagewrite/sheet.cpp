/*
 * Describes a grid of equally sized cells as a JSON sprite sheet. It emits one frame per cell in
 * row-major order and one forward tag per row spanning that row's frames. A meta block gives the
 * whole sheet's size. The result is tab-indented text ending in a newline.
 */
#include "kd/imagewrite/sheet.h"

#include <nlohmann/json.hpp>

namespace kd::img {

std::string SheetJson(const SheetLayout& s) {
    using nlohmann::json;
    json frames = json::array();
    for (int32_t r = 0; r < s.rows; ++r)
        for (int32_t c = 0; c < s.columns; ++c) {
            // Row-major index into frameNames; at() throws std::out_of_range when fewer names than
            // rows times columns are given.
            const size_t i = size_t(r) * size_t(s.columns) + size_t(c);
            frames.push_back({
                {"filename", s.frameNames.at(i)},
                {"frame",
                 {{"x", c * s.cellWidth},
                  {"y", r * s.cellHeight},
                  {"w", s.cellWidth},
                  {"h", s.cellHeight}}},
                {"rotated", false},
                {"trimmed", false},
                {"spriteSourceSize", {{"x", 0}, {"y", 0}, {"w", s.cellWidth}, {"h", s.cellHeight}}},
                {"sourceSize", {{"w", s.cellWidth}, {"h", s.cellHeight}}},
                {"duration", s.durationMs},
                {"pivot", {{"x", s.pivotX}, {"y", s.pivotY}}},
            });
        }
    json tags = json::array();
    // Row r's tag covers frames r*columns to r*columns+columns-1, so with 4 columns row 2 spans 8
    // to 11. tagNames must hold one name per row.
    for (int32_t r = 0; r < s.rows; ++r)
        tags.push_back({{"name", s.tagNames.at(size_t(r))},
                        {"from", r * s.columns},
                        {"to", r * s.columns + s.columns - 1},
                        {"direction", "forward"}});
    const json sheet = {
        {"frames", frames},
        {"meta",
         {{"app", s.app},
          {"version", s.version},
          {"image", s.image},
          {"format", "RGBA8888"},
          {"size", {{"w", s.columns * s.cellWidth}, {"h", s.rows * s.cellHeight}}},
          {"scale", std::to_string(s.scale)},
          {"frameTags", tags}}},
    };
    return sheet.dump(1, '\t') + "\n";
}

}  // namespace kd::img
