#include "kd/imagewrite/apng.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "kd/imagewrite/png.h"

namespace kd::img {
namespace {

constexpr size_t kSignatureBytes = 8;
// The longest delay a frame control states in milliseconds (its numerator is 16 bits).
constexpr uint32_t kMaxDelayMs = 65535;

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

void PutBe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Ends the chunk whose length field starts at `at`: its length and its CRC.
void CloseChunk(std::vector<uint8_t>& out, size_t at) {
    const size_t data = out.size() - at - 8;
    if (data > 0x7FFFFFFFu) throw std::runtime_error("APNG encoder: a frame is too large");
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(data >> (24 - 8 * i));
    PutBe32(out, uint32_t(crc32(0, out.data() + at + 4, uInt(data + 4))));
}

size_t OpenChunk(std::vector<uint8_t>& out, std::string_view type) {
    const size_t at = out.size();
    PutBe32(out, 0);
    out.insert(out.end(), type.begin(), type.end());
    return at;
}

// The PNG's IHDR chunk (whole) and its image data: the IDAT payloads joined.
struct PngParts {
    std::vector<uint8_t> ihdr, data;
};

void SplitPng(const std::vector<uint8_t>& png, PngParts& parts) {
    parts.ihdr.clear();
    parts.data.clear();
    for (size_t at = kSignatureBytes; at + 12 <= png.size();) {
        const size_t length = Be32(&png[at]);
        const std::string_view type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        if (type == "IHDR")
            parts.ihdr.assign(png.begin() + ptrdiff_t(at),
                              png.begin() + ptrdiff_t(at + 12 + length));
        if (type == "IDAT")
            parts.data.insert(parts.data.end(), png.begin() + ptrdiff_t(at + 8),
                              png.begin() + ptrdiff_t(at + 8 + length));
        at += 12 + length;
    }
}

// A delay as the fraction a frame control states: milliseconds while they fit, else hundredths,
// else whole seconds.
std::pair<uint32_t, uint32_t> DelayFraction(uint32_t ms) {
    if (ms <= kMaxDelayMs) return {ms, 1000};
    if (ms % 10 == 0 && ms / 10 <= kMaxDelayMs) return {ms / 10, 100};
    return {std::min<uint32_t>((ms + 500) / 1000, kMaxDelayMs), 1};
}

struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The smallest rectangle holding every pixel where `a` and `b` differ; empty when equal.
Rect Changed(const BgraView& a, const BgraView& b) {
    int32_t top = 0, bottom = a.height;
    while (top < bottom && std::memcmp(a.Row(top), b.Row(top), a.RowBytes()) == 0) ++top;
    if (top == bottom) return {};
    while (std::memcmp(a.Row(bottom - 1), b.Row(bottom - 1), a.RowBytes()) == 0) --bottom;
    int32_t left = a.width, right = 0;
    for (int32_t y = top; y < bottom; ++y) {
        const uint8_t *p = a.Row(y), *q = b.Row(y);
        int32_t l = 0, r = a.width;
        while (l < left && std::memcmp(p + 4 * l, q + 4 * l, 4) == 0) ++l;
        while (r > right && std::memcmp(p + 4 * (r - 1), q + 4 * (r - 1), 4) == 0) --r;
        left = std::min(left, l);
        right = std::max(right, r);
    }
    return {left, top, right - left, bottom - top};
}

class Writer {
  public:
    Writer(const Animation& animation, std::vector<uint8_t>& out) : a_(animation), out_(out) {}

    void Run() {
        if (a_.count <= 0 || a_.width <= 0 || a_.height <= 0)
            throw std::runtime_error("APNG encoder: an animation needs frames and pixels");
        const size_t rowBytes = size_t(a_.width) * 4;
        shown_.resize(rowBytes * size_t(a_.height));
        const BgraView shownView{a_.width, a_.height, ptrdiff_t(rowBytes), shown_.data()};
        const uint32_t delay = uint32_t(a_.delayMs);

        for (int32_t i = 0; i < a_.count; ++i) {
            const BgraView frame = a_.frame(i);
            Rect rect = i == 0 ? Rect{0, 0, a_.width, a_.height} : Changed(frame, shownView);
            if (i > 0 && rect.width == 0 && pendingDelay_ + delay <= kMaxDelayMs) {
                pendingDelay_ += delay;
                continue;
            }
            if (i > 0) Flush();
            // An unchanged frame that cannot lengthen the last one still needs a picture.
            if (rect.width == 0) rect = {0, 0, 1, 1};
            EncodePng(
                {rect.width, rect.height, frame.stride, frame.Row(rect.y) + ptrdiff_t(rect.x) * 4},
                png_);
            SplitPng(png_, pending_);
            if (i == 0) Begin(pending_.ihdr);
            pendingRect_ = rect;
            pendingDelay_ = delay;
            for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
                std::memcpy(&shown_[rowBytes * size_t(y) + size_t(rect.x) * 4],
                            frame.Row(y) + ptrdiff_t(rect.x) * 4, size_t(rect.width) * 4);
        }
        Flush();
        // The frame count is known only now.
        for (int i = 0; i < 4; ++i) out_[actl_ + 8 + size_t(i)] = uint8_t(frames_ >> (24 - 8 * i));
        const size_t crcAt = actl_ + 8 + 8;
        const uint32_t crc = uint32_t(crc32(0, out_.data() + actl_ + 4, 4 + 8));
        for (int i = 0; i < 4; ++i) out_[crcAt + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        CloseChunk(out_, OpenChunk(out_, "IEND"));
    }

  private:
    void Begin(const std::vector<uint8_t>& ihdr) {
        static constexpr uint8_t kSignature[kSignatureBytes] = {0x89, 'P',  'N',  'G',
                                                                0x0D, 0x0A, 0x1A, 0x0A};
        out_.assign(kSignature, kSignature + kSignatureBytes);
        out_.insert(out_.end(), ihdr.begin(), ihdr.end());
        actl_ = OpenChunk(out_, "acTL");
        PutBe32(out_, 0);  // frames, filled in at the end
        PutBe32(out_, 0);  // plays: for ever
        CloseChunk(out_, actl_);
    }

    // Writes the pending frame: its control, then its data (IDAT for the first).
    void Flush() {
        size_t at = OpenChunk(out_, "fcTL");
        PutBe32(out_, sequence_++);
        PutBe32(out_, uint32_t(pendingRect_.width));
        PutBe32(out_, uint32_t(pendingRect_.height));
        PutBe32(out_, uint32_t(pendingRect_.x));
        PutBe32(out_, uint32_t(pendingRect_.y));
        const auto [num, den] = DelayFraction(pendingDelay_);
        PutBe16(out_, num);
        PutBe16(out_, den);
        out_.push_back(0);  // dispose: none, the next frame is drawn over this one
        out_.push_back(0);  // blend: source, so a changed pixel takes its new alpha too
        CloseChunk(out_, at);

        const bool first = frames_ == 0;
        at = OpenChunk(out_, first ? "IDAT" : "fdAT");
        if (!first) PutBe32(out_, sequence_++);
        out_.insert(out_.end(), pending_.data.begin(), pending_.data.end());
        CloseChunk(out_, at);
        ++frames_;
    }

    const Animation& a_;
    std::vector<uint8_t>& out_;
    std::vector<uint8_t> shown_, png_;  // what a viewer shows after the last frame; scratch
    PngParts pending_;
    Rect pendingRect_;
    uint32_t pendingDelay_ = 0;
    uint32_t sequence_ = 0, frames_ = 0;
    size_t actl_ = 0;
};

}  // namespace

void EncodeApng(const Animation& animation, std::vector<uint8_t>& out) {
    Writer(animation, out).Run();
}

}  // namespace kd::img
