// The sprite document: one animated palette sprite held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kd/imagewrite/animation.h"
#include "kd/imagewrite/surface.h"
#include "kromby/sprite/was_types.h"

// How much a file may make us allocate. The format itself bounds neither the frame count nor
// a frame's size (an end-of-row code fills any width, rows may share their codes), so a few
// hundred bytes could otherwise ask for gigabytes.
struct WasLimits {
    uint32_t MaxFrames = 1u << 20;       // directions x frames per direction
    uint64_t MaxTotalPixels = 1u << 28;  // decoded pixels of all frames together (512 MiB)
};

// The picture exported frames are drawn on: its size and where the frame's hot spot goes.
struct ExportCanvas {
    int32_t Width = 0, Height = 0, KeyX = 0, KeyY = 0;
};

// Turns one drawn frame (B, G, R, A, straight alpha) into the bytes of an image file.
using FrameEncoder = std::function<void(const kd::img::BgraView& frame, std::vector<uint8_t>& out)>;
// For a format that stores the pixels as they are: makes `out` the whole file of a
// `width` × `height` picture, header included, and returns its pixels as the surface to draw
// the frame on, which spares copying every frame into the file.
using FrameInPlace =
    std::function<Surface32(int32_t width, int32_t height, std::vector<uint8_t>& out)>;

// An image file format frames can be exported to.
struct FrameFormat {
    FrameEncoder Encode;
    std::string_view Extension;  // without its dot
    int32_t MaxSide;             // the largest side its header can state
    kmsg::Msg TooLarge;          // what a picture beyond that, or beyond 2^27 pixels, raises
    FrameInPlace InPlace = {};   // when set, used instead of Encode (the same bytes)
};
const FrameFormat& TgaFormat();
const FrameFormat& PngFormat();

// An animated image file format each direction can be exported to.
struct AnimationFormat {
    kd::img::Animation::Encoder Encode;
    std::string_view Extension;
    int32_t MaxSide;
    kmsg::Msg TooLarge;
};
const AnimationFormat& ApngFormat();
const AnimationFormat& GifFormat();

// What an export writes: a file per frame, an animation per direction, or one sheet.
enum class ExportKind { Tga, Png, Apng, Gif, Sheet };
// The kind by its command-line name ("tga", "png", "apng", "gif", "sheet"), or nothing.
std::optional<ExportKind> ExportKindNamed(std::string_view name);

// How frames are exported: where, how large and how fast.
struct ExportPlan {
    // File names start with this: the sprite's path without its extension (ExportBase).
    std::string Base;
    int32_t Scale = 1;      // each pixel becomes Scale × Scale
    int32_t DelayMs = 100;  // how long each frame shows in animations and sheets

    // What the command line and the window offer.
    static constexpr int32_t kMaxScale = 8;
    static constexpr int32_t kMaxDelayMs = 999999999;
};

class TWasFile {
  public:
    TWasFile() = default;

    // Reads and decodes the whole file. If the file cannot be read the document is unchanged;
    // any later failure leaves it not loaded.
    void LoadFromFile(const std::string& path);
    // The same from bytes already in memory; `path` becomes FileName().
    void LoadFromMemory(std::span<const uint8_t> bytes, const std::string& path,
                        const WasLimits& limits = {});
    void Close();

    // Alpha-blends frame `index` over the surface with its hot spot at (x, y).
    void DrawFrame(const Surface24& surface, int32_t x, int32_t y, int32_t index) const;
    // The same in the colours of `palette` instead of the working ones.
    void DrawFrame(const Surface24& surface, int32_t x, int32_t y, int32_t index,
                   const WasPalette& palette) const;
    // Writes frame `index` with its alpha into the surface, replacing what was there.
    void DrawFrame32(const Surface32& surface, int32_t x, int32_t y, int32_t index) const;

    // Recolours working entries first..last from the file's palette through `matrix`.
    void DyeRange(int32_t first, int32_t last, DyeMatrix matrix);
    WasPalette GetPalette() const { return workingPalette_; }
    void SetPalette(const WasPalette& palette) { workingPalette_ = palette; }
    void ResetPalette() { workingPalette_ = filePalette_; }

    // Writes the loaded file back with the working palette; the old file at `path` is replaced
    // only once the new one is complete.
    void SaveToFile(const std::string& path) const;
    // Writes every frame as a 32-bit TGA next to the sprite (see TgaFileName).
    void ExportTGA() const;

    // Export in its steps, so that another format is only another encoder. The canvas every
    // frame is drawn on.
    ExportCanvas ExportCanvasOf() const;
    // Draws frame `index` on `canvas` (the canvas's size), replacing what was there.
    void RenderExportFrame(const ExportCanvas& canvas, int32_t index, const Surface32& out) const;
    // Draws, encodes and writes every frame to FrameFileName(plan.Base, ..., its extension). A
    // picture the format cannot state, or of more than 2^27 pixels once scaled, is refused
    // before anything is written. A file that already holds the bytes is left alone; none is
    // ever left cut short.
    void ExportFrames(const FrameFormat& format, const ExportPlan& plan) const;
    // One animation per direction, looping forever, as plan.Base + "-D." + its extension (D the
    // direction in upper-case hexadecimal); refused as a whole like ExportFrames.
    void ExportAnimations(const AnimationFormat& format, const ExportPlan& plan) const;
    // One PNG of every frame, a row per direction and a column per frame, each cell the canvas
    // (scaled), as plan.Base + "-sheet.png", and its description as plan.Base + "-sheet.json".
    void ExportSheet(const ExportPlan& plan) const;
    // Exports as `kind`.
    void Export(ExportKind kind, const ExportPlan& plan) const;
    // The files Export(kind, plan) writes, in the order it writes them.
    std::vector<std::string> ExportFileNames(ExportKind kind, const ExportPlan& plan) const;

    int32_t DirectionCount() const { return header_.Directions; }
    int32_t FrameCount() const { return header_.FramesPerDirection; }
    const std::string& FileName() const { return fileName_; }
    bool Loaded() const { return loaded_; }
    int32_t FrameKeyX(int32_t i) const { return frames_[size_t(i)].KeyX; }
    int32_t FrameKeyY(int32_t i) const { return frames_[size_t(i)].KeyY; }
    int32_t FrameWidth(int32_t i) const { return frames_[size_t(i)].Width; }
    int32_t FrameHeight(int32_t i) const { return frames_[size_t(i)].Height; }

    const WasHeader& Header() const { return header_; }
    std::span<const TWasImage> Frames() const { return {frames_.data(), frameCount_}; }
    const std::vector<uint8_t>& ExtraHeader() const { return extraHeader_; }
    const WasPalette& FilePalette() const { return filePalette_; }
    const WasPalette& WorkingPalette() const { return workingPalette_; }
    // Every byte of the file after the palette.
    std::span<const uint8_t> Body() const {
        return std::span<const uint8_t>(raw_).subspan(bodyAt_);
    }

  private:
    // The export canvas, refused (before anything is written) when, scaled, it is more than a
    // format can state.
    ExportCanvas CheckedExportCanvas(int32_t scale, int32_t maxSide, kmsg::Msg tooLarge) const;
    void ResetContent();
    void Parse(const std::string& path, const WasLimits& limits);
    const TWasImage& DrawableFrame(int32_t index) const;

    WasHeader header_;
    // The first frameCount_ entries are the frames. The vector and the pixel arrays keep their
    // memory across loads (a viewer reloads often, and fresh pages cost more than decoding);
    // Close releases it.
    std::vector<TWasImage> frames_;
    size_t frameCount_ = 0;
    std::vector<uint8_t> extraHeader_;
    WasPalette filePalette_{};
    WasPalette workingPalette_{};
    std::string fileName_;
    // The whole file as read; the body is its tail from bodyAt_, saved back unchanged.
    std::vector<uint8_t> raw_;
    std::vector<uint8_t> spare_;  // the next file is read here, so a failed read changes nothing
    size_t bodyAt_ = 0;
    bool loaded_ = false;
};

// The name frame `index` of a sprite loaded from `fileName` is exported to: the path up to the
// last "." of its file name, the direction in upper-case hexadecimal, the frame within the
// direction in at least three decimal digits, ".tga".
std::string TgaFileName(const std::string& fileName, int32_t framesPerDirection, int32_t index);
// The start of every exported file's name: the sprite's path up to the last "." of its file
// name; with `outDir`, that folder joined with the file name of it.
std::string ExportBase(const std::string& fileName, const std::string& outDir = {});
// `base`, the direction in upper-case hexadecimal, the frame in at least three digits, ".ext".
std::string FrameFileName(const std::string& base, int32_t framesPerDirection, int32_t index,
                          std::string_view extension);
// `base`, "-", the direction in upper-case hexadecimal, ".ext".
std::string AnimationFileName(const std::string& base, int32_t direction,
                              std::string_view extension);
