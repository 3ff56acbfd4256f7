#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kd/file_io.h"
#include "kd/imagewrite/tga.h"
#include "kromby/sprite/was_file.h"

std::string ExportFileName(const std::string& fileName, int32_t framesPerDirection, int32_t index,
                           std::string_view extension) {
    // Only the file name's own "." counts, and a name without one keeps the whole path, so the
    // images always land beside the sprite.
#ifdef _WIN32
    const size_t nameAt = fileName.find_last_of("/\\") + 1;
#else
    const size_t nameAt = fileName.rfind('/') + 1;
#endif
    const size_t dot = fileName.rfind('.');
    const size_t baseLength = dot != std::string::npos && dot >= nameAt ? dot : fileName.size();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%X%.3d.", unsigned(index / framesPerDirection),
                  int(index % framesPerDirection));
    return fileName.substr(0, baseLength) + suffix + std::string(extension);
}

std::string TgaFileName(const std::string& fileName, int32_t framesPerDirection, int32_t index) {
    return ExportFileName(fileName, framesPerDirection, index, "tga");
}

ExportCanvas TWasFile::ExportCanvasOf() const {
    // A lone frame gets a canvas of its own size; otherwise every frame is placed on the
    // sprite's common canvas so that all hot spots meet.
    const bool single = header_.Directions == 1 && header_.FramesPerDirection == 1;
    int64_t width = header_.Width, height = header_.Height;
    int32_t keyX = header_.KeyX, keyY = header_.KeyY;
    if (single && frameCount_ > 0) {
        width = std::max(frames_[0].Width, 0);
        height = std::max(frames_[0].Height, 0);
        keyX = frames_[0].KeyX;
        keyY = frames_[0].KeyY;
    }
    // TGA sizes are 16-bit; the pixel cap keeps a forged header from asking for gigabytes.
    constexpr int64_t kMaxCanvasPixels = int64_t(1) << 27;
    if (width > kd::img::kTgaMaxSide || height > kd::img::kTgaMaxSide ||
        width * height > kMaxCanvasPixels)
        throw KrombyError(kmsg::Msg::TgaTooLarge, width, height);
    return {int32_t(width), int32_t(height), keyX, keyY};
}

void TWasFile::RenderExportFrame(const ExportCanvas& canvas, int32_t index,
                                 const Surface32& out) const {
    if (canvas.Width > 0)
        for (int32_t y = 0; y < canvas.Height; ++y)
            std::memset(out.Row(y), 0, size_t(canvas.Width) * 4);
    DrawFrame32(out, canvas.KeyX, canvas.KeyY, index);
}

void TWasFile::ExportFrames(const FrameEncoder& encode, std::string_view extension) const {
    const ExportCanvas canvas = ExportCanvasOf();
    const size_t rowBytes = size_t(canvas.Width) * 4;
    std::vector<uint8_t> pixels(rowBytes * size_t(canvas.Height)), file;
    const Surface32 surface{canvas.Width, canvas.Height, ptrdiff_t(rowBytes), pixels.data()};
    const kd::img::BgraView view{canvas.Width, canvas.Height, ptrdiff_t(rowBytes), pixels.data()};
    const int32_t perDirection = std::max<int32_t>(header_.FramesPerDirection, 1);
    for (size_t i = 0; i < frameCount_; ++i) {
        RenderExportFrame(canvas, int32_t(i), surface);
        encode(view, file);
        kd::WriteFileComplete(
            kd::PathFromUtf8(ExportFileName(fileName_, perDirection, int32_t(i), extension)), file);
    }
}

void TWasFile::ExportTGA() const {
    // Bottom row first, as TGA files usually are.
    ExportFrames(
        [](const kd::img::BgraView& frame, std::vector<uint8_t>& out) {
            kd::img::EncodeTga(frame, kd::img::TgaRows::BottomUp, out);
        },
        "tga");
}
