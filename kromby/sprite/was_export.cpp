/*
 * Turns a loaded sprite into image files: one TGA or PNG per frame, one APNG or GIF animation per
 * direction, or a single PNG sheet with a JSON layout beside it. Every export first settles a
 * canvas, refuses a picture the format or the pixel cap cannot take, and then has FramePainter
 * draw each frame on that canvas with its hot spot at the canvas key point, enlarged by nearest
 * neighbour. Per-frame exports draw on two threads, and NamedInOrder names the staged files
 * strictly in frame order. ExportFileNames lists the same paths the exports write, without writing
 * anything.
 */
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>

#include "kd/file_io.h"
#include "kd/imagewrite/apng.h"
#include "kd/imagewrite/gif.h"
#include "kd/imagewrite/png.h"
#include "kd/imagewrite/scale.h"
#include "kd/imagewrite/sheet.h"
#include "kd/imagewrite/tga.h"
#include "kromby/sprite/helper_thread.h"
#include "kromby/sprite/was_draw.h"
#include "kromby/sprite/was_file.h"
#include "kromby/version.h"

std::string ExportBase(const std::string& fileName, const std::string& outDir) {
    // Only the file name's own "." counts, and a name without one keeps the whole path, so the
    // images always land beside the sprite.
#ifdef _WIN32
    const size_t nameAt = fileName.find_last_of("/\\") + 1;
#else
    // With no slash, rfind gives npos and the + 1 wraps it to 0, so the name starts at the
    // beginning of the string.
    const size_t nameAt = fileName.rfind('/') + 1;
#endif
    const size_t dot = fileName.rfind('.');
    // A dot that sits before nameAt belongs to a directory, so "a.b/hero" keeps all of "a.b/hero",
    // while "dir/hero.was" gives "dir/hero".
    const size_t baseLength = dot != std::string::npos && dot >= nameAt ? dot : fileName.size();
    if (outDir.empty()) return fileName.substr(0, baseLength);
    return kd::PathToUtf8(kd::PathFromUtf8(outDir) /
                          kd::PathFromUtf8(fileName.substr(nameAt, baseLength - nameAt)));
}

std::string FrameFileName(const std::string& base, int32_t framesPerDirection, int32_t index,
                          std::string_view extension) {
    char suffix[32];
    // The direction in hex, then the frame within it padded to three digits: with 8 frames a
    // direction, index 19 is direction 2, frame 3, and "hero" becomes "hero2003.tga". Callers pass
    // FramesPerDirection, which is at least 1, so the division is defined.
    std::snprintf(suffix, sizeof suffix, "%X%.3d.", unsigned(index / framesPerDirection),
                  int(index % framesPerDirection));
    return base + suffix + std::string(extension);
}

std::string AnimationFileName(const std::string& base, int32_t direction,
                              std::string_view extension) {
    char suffix[32];
    // Direction 10 of "hero" becomes "hero-A.gif".
    std::snprintf(suffix, sizeof suffix, "-%X.", unsigned(direction));
    return base + suffix + std::string(extension);
}

std::string TgaFileName(const std::string& fileName, int32_t framesPerDirection, int32_t index) {
    return FrameFileName(ExportBase(fileName), framesPerDirection, index, "tga");
}

const FrameFormat& TgaFormat() {
    // Bottom row first, as TGA files usually are.
    static const FrameFormat format{[](const kd::img::BgraView& frame, std::vector<uint8_t>& out) {
                                        kd::img::EncodeTga(frame, kd::img::TgaRows::BottomUp, out);
                                    },
                                    "tga", kd::img::kTgaMaxSide, kmsg::Msg::TgaTooLarge,
                                    [](int32_t width, int32_t height, std::vector<uint8_t>& out) {
                                        // The in-place writer puts the TGA header into `out` and
                                        // hands back a surface over its pixel area, so frames are
                                        // drawn straight into the file bytes and no separate
                                        // encoding pass is needed.
                                        const auto at = kd::img::StartTga(
                                            width, height, kd::img::TgaRows::BottomUp, out);
                                        return Surface32{width, height, at.stride, at.top};
                                    }};
    return format;
}

const FrameFormat& PngFormat() {
    // PNG states any int32 size, so only the pixel cap in CheckPictureSize limits it.
    static const FrameFormat format{kd::img::EncodePng, "png", INT32_MAX, kmsg::Msg::ImageTooLarge};
    return format;
}

const AnimationFormat& ApngFormat() {
    static const AnimationFormat format{kd::img::EncodeApng, "png", INT32_MAX,
                                        kmsg::Msg::ImageTooLarge};
    return format;
}

const AnimationFormat& GifFormat() {
    static const AnimationFormat format{kd::img::EncodeGif, "gif", kd::img::kGifMaxSide,
                                        kmsg::Msg::GifTooLarge};
    return format;
}

std::optional<ExportKind> ExportKindNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, ExportKind> kNames[] = {
        {"tga", ExportKind::Tga},
        {"png", ExportKind::Png},
        {"apng", ExportKind::Apng},
        {"gif", ExportKind::Gif},
        {"sheet", ExportKind::Sheet}};
    // A plain exact match, so "PNG" or " png" gives nullopt.
    for (const auto& [n, kind] : kNames)
        if (n == name) return kind;
    return std::nullopt;
}

namespace {

// Refuses a picture the format cannot state, and one whose pixels (a forged header, a large
// scale) would ask for gigabytes.
void CheckPictureSize(int64_t width, int64_t height, int32_t maxSide, kmsg::Msg tooLarge) {
    // 2^27 pixels is 512 MiB at four bytes each. Example: a 1024 by 1024 canvas at scale 12 is
    // 12288 by 12288, about 151 million pixels, and is refused. Both sides are tested first, so
    // the product is taken only when it fits in 64 bits.
    constexpr int64_t kMaxPixels = int64_t(1) << 27;
    if (width > maxSide || height > maxSide || width * height > kMaxPixels)
        throw KrombyError(tooLarge, width, height);
}

// The frames of a direction, as exports count them: a sprite that says none still has one.
int32_t FramesPerDirection(const WasHeader& header) {
    return std::max<int32_t>(header.FramesPerDirection, 1);
}

// Draws frames on the export canvas, one after the other, and hands each one out scaled.
class FramePainter {
  public:
    FramePainter(const TWasFile& was, const ExportCanvas& canvas, int32_t scale)
        : was_(was),
          canvas_(canvas),
          scale_(scale),
          pixels_(size_t(canvas.Width) * 4 * size_t(canvas.Height)) {}

    // The view lies over buffers this painter reuses, so each Paint overwrites the pixels the
    // previous one returned.
    kd::img::BgraView Paint(int32_t index) {
        return kd::img::ScaleNearest(Canvas(index), scale_, scaled_);
    }

    // The same straight into `out`, of the scaled size.
    void PaintInto(int32_t index, const Surface32& out) {
        // At scale 1 the frame is rendered directly into `out`, with no intermediate canvas copy.
        if (scale_ == 1)
            was_.RenderExportFrame(canvas_, index, out);
        else
            kd::img::ScaleNearest(Canvas(index), scale_, out.Bits, out.Stride);
    }

  private:
    kd::img::BgraView Canvas(int32_t index) {
        // Rows are packed tight, four bytes a pixel, which matches the size of pixels_.
        const ptrdiff_t stride = ptrdiff_t(canvas_.Width) * 4;
        was_.RenderExportFrame(canvas_, index,
                               {canvas_.Width, canvas_.Height, stride, pixels_.data()});
        return {canvas_.Width, canvas_.Height, stride, pixels_.data()};
    }

    const TWasFile& was_;
    ExportCanvas canvas_;
    int32_t scale_;
    std::vector<uint8_t> pixels_, scaled_;
};

// Names files written out of order in their order, so that a failure leaves exactly what a
// one-thread export leaves: every file before the failed one, none after it.
class NamedInOrder {
  public:
    // Every slot starts empty and nothing has failed yet, so End is the count.
    explicit NamedInOrder(size_t count) : staged_(count), end_(count) {}

    // Where work stops: the first file that failed, or the count.
    size_t End() const { return end_.load(std::memory_order_relaxed); }

    // Names every file that is next in line. One thread at a time does the naming, outside
    // the lock; another that brings a file meanwhile leaves it to that one and goes on working.
    void Staged(size_t i, kd::StagedFile file) {
        std::unique_lock lock(mutex_);
        if (i >= End()) return;  // dropped unnamed
        staged_[i] = std::move(file);
        // Another thread is already naming; it checks this slot again under the lock before it
        // stops, so the file is not left behind.
        if (naming_) return;
        naming_ = true;
        // The loop stops at the first gap, so file i is never named before every file ahead of it
        // has been.
        while (next_ < End() && staged_[next_]) {
            const size_t at = next_;
            kd::StagedFile ready = std::move(*staged_[at]);
            staged_[at].reset();
            // Publish runs unlocked so that other threads can stage their files meanwhile; the
            // slot is emptied first, so nobody else sees it.
            lock.unlock();
            std::exception_ptr error;
            try {
                ready.Publish();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            // A failure to name becomes the stopping point, just as a failure to draw does.
            if (error)
                StopAt(at, std::move(error));
            else
                ++next_;
        }
        naming_ = false;
    }

    void Failed(size_t i, std::exception_ptr error) {
        const std::lock_guard lock(mutex_);
        StopAt(i, std::move(error));
    }

    void RethrowFailure() const {
        if (error_) std::rethrow_exception(error_);
    }

  private:
    void StopAt(size_t i, std::exception_ptr error) {
        // End only ever moves down, so the earliest failure wins and keeps its error, whatever
        // order the threads report in.
        if (i >= End()) return;
        end_.store(i, std::memory_order_relaxed);
        error_ = std::move(error);
        // Files staged past the failure are dropped, so none after it is ever named.
        for (size_t j = i; j < staged_.size(); ++j) staged_[j].reset();
    }

    std::mutex mutex_;
    std::vector<std::optional<kd::StagedFile>> staged_;
    size_t next_ = 0;  // the first file not named yet
    bool naming_ = false;
    // Workers read End without the lock only to decide whether to take more work; a stale value
    // costs an extra frame at most, since Staged checks again under the lock.
    std::atomic<size_t> end_;
    std::exception_ptr error_;
};

}  // namespace

ExportCanvas TWasFile::ExportCanvasOf() const {
    // A lone frame gets a canvas of its own size; otherwise every frame is placed on the
    // sprite's common canvas so that all hot spots meet.
    const bool single = header_.Directions == 1 && header_.FramesPerDirection == 1;
    int64_t width = header_.Width, height = header_.Height;
    int32_t keyX = header_.KeyX, keyY = header_.KeyY;
    // The frame's size is clamped at zero, so a negative width or height yields an empty canvas.
    if (single && frameCount_ > 0) {
        width = std::max(frames_[0].Width, 0);
        height = std::max(frames_[0].Height, 0);
        keyX = frames_[0].KeyX;
        keyY = frames_[0].KeyY;
    }
    return {int32_t(width), int32_t(height), keyX, keyY};
}

void TWasFile::RenderExportFrame(const ExportCanvas& canvas, int32_t index,
                                 const Surface32& out) const {
    const TWasImage& frame = DrawableFrame(index);
    // The frame replaces every pixel of its clip, so only the rest of the canvas is cleared.
    const was_draw::Clip clip =
        was_draw::ClipFrame(out.Width, out.Height, canvas.KeyX, canvas.KeyY, frame);
    const int64_t width = std::max(canvas.Width, 0);
    auto clear = [&](int32_t y, int64_t from, int64_t to) {
        if (from < to) std::memset(out.Row(y) + 4 * from, 0, size_t(to - from) * 4);
    };
    for (int32_t y = 0; y < canvas.Height; ++y) {
        // Rows outside the clip's span [dy, dy + rows) are cleared entirely.
        if (clip.Empty() || y < clip.dy || y >= clip.dy + (clip.ey - clip.sy)) {
            clear(y, 0, width);
        } else {
            // Only the columns left and right of the frame are cleared. Example: a canvas 100 wide
            // with dx 10 and 50 frame columns clears [0, 10) and [60, 100); the min keeps both
            // ranges inside the row.
            clear(y, 0, std::min(clip.dx, width));
            clear(y, std::min(clip.dx + (clip.ex - clip.sx), width), width);
        }
    }
    was_draw::DrawFrame32(out, canvas.KeyX, canvas.KeyY, frame, workingPalette_);
}

ExportCanvas TWasFile::CheckedExportCanvas(int32_t scale, int32_t maxSide,
                                           kmsg::Msg tooLarge) const {
    const ExportCanvas canvas = ExportCanvasOf();
    CheckPictureSize(int64_t(canvas.Width) * scale, int64_t(canvas.Height) * scale, maxSide,
                     tooLarge);
    return canvas;
}

void TWasFile::ExportFrames(const FrameFormat& format, const ExportPlan& plan) const {
    const ExportCanvas canvas = CheckedExportCanvas(plan.Scale, format.MaxSide, format.TooLarge);
    const int32_t perDirection = FramesPerDirection(header_);
    // Two threads draw and write; the files still take their names in frame order.
    NamedInOrder named(frameCount_);
    std::atomic<size_t> next{0};
    RunWithHelper([&] {
        // Each thread gets its own painter and file buffer, since both are reused from frame to
        // frame; the painter is created inside the try, so a failed allocation is reported as that
        // frame's failure.
        std::optional<FramePainter> painter;
        std::vector<uint8_t> file;
        // Threads take indices in turn until End, so once a frame fails, later frames are no
        // longer drawn.
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < named.End();) {
            try {
                if (!painter) painter.emplace(*this, canvas, plan.Scale);
                // With an in-place writer, `file` already holds the whole image once the frame is
                // painted, so no encoder runs.
                if (format.InPlace)
                    painter->PaintInto(int32_t(i),
                                       format.InPlace(canvas.Width * plan.Scale,
                                                      canvas.Height * plan.Scale, file));
                else
                    format.Encode(painter->Paint(int32_t(i)), file);
                named.Staged(
                    i, kd::StagedFile(kd::PathFromUtf8(FrameFileName(plan.Base, perDirection,
                                                                     int32_t(i), format.Extension)),
                                      file));
            } catch (...) {
                // Recorded rather than thrown, so the other thread finishes the frames ahead of
                // this one.
                named.Failed(i, std::current_exception());
            }
        }
    });
    // Runs after both threads are done and throws the earliest failure; the files before it are
    // already named.
    named.RethrowFailure();
}

void TWasFile::ExportAnimations(const AnimationFormat& format, const ExportPlan& plan) const {
    const ExportCanvas canvas = CheckedExportCanvas(plan.Scale, format.MaxSide, format.TooLarge);

    FramePainter painter(*this, canvas, plan.Scale);
    std::vector<uint8_t> file;
    const int32_t perDirection = FramesPerDirection(header_);
    // Rounds up, so a short last direction still gets its own file: 10 frames at 4 a direction
    // give 3 files, the last with 2 frames.
    const int32_t directions =
        int32_t((frameCount_ + size_t(perDirection) - 1) / size_t(perDirection));
    for (int32_t d = 0; d < directions; ++d) {
        const int32_t first = d * perDirection;
        // The single painter feeds the encoder one frame at a time, each view replacing the one
        // before.
        const kd::img::Animation animation{
            canvas.Width * plan.Scale, canvas.Height * plan.Scale,
            std::min<int32_t>(perDirection, int32_t(frameCount_) - first), plan.DelayMs,
            [&](int32_t i) { return painter.Paint(first + i); }};
        format.Encode(animation, file);
        kd::WriteFileComplete(kd::PathFromUtf8(AnimationFileName(plan.Base, d, format.Extension)),
                              file);
    }
}

void TWasFile::ExportSheet(const ExportPlan& plan) const {
    const ExportCanvas canvas = ExportCanvasOf();
    const int32_t rows = std::max<int32_t>(header_.Directions, 1);
    const int32_t columns = FramesPerDirection(header_);
    // The sheet holds one row per direction and one column per frame, and its total size is
    // checked against the PNG limits, because it does not go through CheckedExportCanvas.
    const int64_t width = int64_t(canvas.Width) * plan.Scale * columns;
    const int64_t height = int64_t(canvas.Height) * plan.Scale * rows;
    CheckPictureSize(width, height, PngFormat().MaxSide, PngFormat().TooLarge);

    FramePainter painter(*this, canvas, plan.Scale);
    // Zero-filled, so any cell that receives no frame stays transparent.
    std::vector<uint8_t> sheet(size_t(width) * size_t(height) * 4, 0);
    // Only the bare file name goes into the layout, since the image and the JSON sit side by side.
    const std::string nameBase = kd::PathToUtf8(kd::PathFromUtf8(plan.Base).filename());
    kd::img::SheetLayout layout;
    layout.image = nameBase + "-sheet.png";
    layout.app = "kromby";
    layout.version = kKrombyVersion;
    layout.cellWidth = canvas.Width * plan.Scale;
    layout.cellHeight = canvas.Height * plan.Scale;
    layout.rows = rows;
    layout.columns = columns;
    layout.scale = plan.Scale;
    layout.durationMs = plan.DelayMs;
    // The pivot is the key point as a fraction of the cell: key 16 in a cell 32 wide gives 0.5.
    layout.pivotX = canvas.Width > 0 ? double(canvas.KeyX) / canvas.Width : 0;
    layout.pivotY = canvas.Height > 0 ? double(canvas.KeyY) / canvas.Height : 0;
    for (int32_t r = 0; r < rows; ++r) {
        layout.tagNames.push_back("direction " + std::to_string(r));
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t i = r * columns + c;
            // A name is added for every cell, including those with no frame, so that names keep
            // their positions in the grid.
            layout.frameNames.push_back(FrameFileName(nameBase, columns, i, "png"));
            if (size_t(i) >= frameCount_) continue;  // a frame the file lacks stays clear
            const kd::img::BgraView cell = painter.Paint(i);
            if (cell.RowBytes() == 0) continue;  // nothing to place (and no pixels to point at)
            // Cell row y of row r, column c goes to sheet row r * cellHeight + y at byte c *
            // RowBytes. Example: cells 32 by 48 in 8 columns make the sheet 256 wide, so r 1, c 2,
            // y 0 starts at 48 * 1024 + 2 * 128 = 49408.
            for (int32_t y = 0; y < cell.height; ++y)
                std::memcpy(
                    &sheet[(size_t(r) * size_t(cell.height) + size_t(y)) * size_t(width) * 4 +
                           size_t(c) * cell.RowBytes()],
                    cell.Row(y), cell.RowBytes());
        }
    }
    std::vector<uint8_t> png;
    kd::img::EncodePng({int32_t(width), int32_t(height), ptrdiff_t(width) * 4, sheet.data()}, png);
    kd::WriteFileComplete(kd::PathFromUtf8(plan.Base + "-sheet.png"), png);
    const std::string json = kd::img::SheetJson(layout);
    kd::WriteFileComplete(kd::PathFromUtf8(plan.Base + "-sheet.json"),
                          std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
}

void TWasFile::Export(ExportKind kind, const ExportPlan& plan) const {
    switch (kind) {
        case ExportKind::Tga:
            return ExportFrames(TgaFormat(), plan);
        case ExportKind::Png:
            return ExportFrames(PngFormat(), plan);
        case ExportKind::Apng:
            return ExportAnimations(ApngFormat(), plan);
        case ExportKind::Gif:
            return ExportAnimations(GifFormat(), plan);
        case ExportKind::Sheet:
            return ExportSheet(plan);
    }
}

std::vector<std::string> TWasFile::ExportFileNames(ExportKind kind, const ExportPlan& plan) const {
    std::vector<std::string> names;
    const int32_t perDirection = FramesPerDirection(header_);
    switch (kind) {
        case ExportKind::Tga:
        case ExportKind::Png:
            // The same names ExportFrames writes, one per frame.
            for (size_t i = 0; i < frameCount_; ++i)
                names.push_back(
                    FrameFileName(plan.Base, perDirection, int32_t(i),
                                  (kind == ExportKind::Tga ? TgaFormat() : PngFormat()).Extension));
            break;
        case ExportKind::Apng:
        case ExportKind::Gif:
            // One name for each direction, taken at its first frame, as ExportAnimations writes
            // them.
            for (size_t i = 0; i < frameCount_; i += size_t(perDirection))
                names.push_back(AnimationFileName(plan.Base, int32_t(i) / perDirection,
                                                  kind == ExportKind::Apng ? "png" : "gif"));
            break;
        case ExportKind::Sheet:
            names = {plan.Base + "-sheet.png", plan.Base + "-sheet.json"};
            break;
    }
    return names;
}

void TWasFile::ExportTGA() const {
    // Only the base is given, so every other plan field keeps its default.
    ExportFrames(TgaFormat(), {ExportBase(fileName_)});
}
