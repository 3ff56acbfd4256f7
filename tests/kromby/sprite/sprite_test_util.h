// Small helpers shared by the sprite tests.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "builders/was_builder.h"
#include "kromby/sprite/was_file.h"

namespace fixture {

inline TWasFile LoadBytes(const Bytes& bytes, const WasLimits& limits = {}) {
    TWasFile was;
    was.LoadFromMemory(bytes, "mem.was", limits);
    return was;
}

// The message of the error `f` raises, or "" when it raises none.
inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The message of the viewer error `f` raises: its code and arguments.
inline std::optional<kmsg::Message> MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const KrombyError& e) {
        return e.Message();
    }
    return std::nullopt;
}

inline std::string RowError(int row) {
    return "第" + std::to_string(row) + "行遇到错误数据啦！";
}

// A palette whose every entry differs: entry i = i * 257 (wrapping).
inline WasPalette DistinctPalette() {
    WasPalette p{};
    for (int i = 0; i < 256; ++i) p[size_t(i)] = uint16_t(i * 257 + 1);
    return p;
}

inline WasPixel Px(int alpha, int index) {
    return WasPixel{uint8_t(alpha), uint8_t(index)};
}

// Two directions of two frames with every alpha code, hot spots in and outside the canvas.
inline Bytes TwoByTwoSprite() {
    Sprite s;
    s.Header.Directions = 2;
    s.Header.FramesPerDirection = 2;
    s.Header.Width = 7;
    s.Header.Height = 5;
    s.Header.KeyX = 3;
    s.Header.KeyY = 4;
    s.Palette = DistinctPalette();
    for (int f = 0; f < 4; ++f) {
        std::vector<WasPixel> px;
        for (int i = 0; i < 6 * 4; ++i) px.push_back(Px((i + f * 5) % 33, i * 7 + f));
        s.Frames.push_back(Frame::Encode(f == 3 ? 9 : 2, f == 2 ? -3 : 3, 6, 4, px));
    }
    return s.Build();
}

}  // namespace fixture
