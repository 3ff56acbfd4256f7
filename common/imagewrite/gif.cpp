#include "kd/imagewrite/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "kd/imagewrite/quantise.h"

namespace kd::img {
namespace {

constexpr uint8_t kOpaqueAlpha = 128;  // alpha from here up shows the pixel's colour
constexpr uint8_t kTransparent = 0;    // the palette index of transparent pixels
constexpr size_t kMaxColours = 255;    // the rest of a 256-entry palette
constexpr int kMaxDelay = 0xFFFF;      // centiseconds a graphic control block can hold
constexpr Rgb kNoColour = 0xFFFFFFFF;  // outside the 24 bits of a colour

// Whether the four pixels from `bgra` are all transparent. Sprite frames are mostly
// transparent (the demo sprite's 86 %): skipping four at a time took an eighth off the time
// spent outside giflib.
bool FourTransparent(const uint8_t* bgra) {
    static constexpr uint8_t kAlphaTops[8] = {0, 0, 0, 0x80, 0, 0, 0, 0x80};
    uint64_t mask, low, high;
    std::memcpy(&mask, kAlphaTops, 8);
    std::memcpy(&low, bgra, 8);
    std::memcpy(&high, bgra + 8, 8);
    return ((low | high) & mask) == 0;
}

Rgb ColourAt(const uint8_t* bgra) {
    return Rgb(bgra[2]) << 16 | Rgb(bgra[1]) << 8 | bgra[0];
}

// The distinct opaque colours of the animation, an open-addressing table: first their pixel
// counts, then their palette indices. Sprites use a few hundred colours at most, so the table
// stays in the cache; consecutive pixels of one colour are looked up once.
class ColourTable {
  public:
    ColourTable() { Resize(1024); }

    void Count(const BgraView& view) {
        Rgb last = kNoColour;
        uint64_t run = 0;
        for (int32_t y = 0; y < view.height; ++y) {
            const uint8_t* px = view.Row(y);
            for (int32_t x = 0; x < view.width; ++x, px += 4) {
                if (x + 4 <= view.width && FourTransparent(px)) {
                    x += 3, px += 12;
                    continue;
                }
                if (px[3] < kOpaqueAlpha) continue;
                const Rgb colour = ColourAt(px);
                if (colour == last) {
                    ++run;
                    continue;
                }
                if (run) Slot(last).count += run;
                last = colour;
                run = 1;
            }
        }
        if (run) Slot(last).count += run;
    }

    std::vector<ColourCount> Histogram() const {
        std::vector<ColourCount> histogram;
        histogram.reserve(used_);
        for (const Entry& e : entries_)
            if (e.colour != kNoColour) histogram.push_back({e.colour, e.count});
        return histogram;
    }

    // Gives every colour its nearest palette entry (index 0 being transparent).
    void AssignIndices(const NearestColour& nearest) {
        for (Entry& e : entries_)
            if (e.colour != kNoColour) e.index = uint8_t(1 + nearest(e.colour));
    }

    // The palette index of `colour`. A colour the first pass never saw (a frame drawn
    // differently the second time) still gets its nearest entry.
    uint8_t IndexOf(Rgb colour, const NearestColour& nearest) {
        Entry& e = Slot(colour);
        if (e.count == 0) {
            e.count = 1;
            e.index = uint8_t(1 + nearest(colour));
        }
        return e.index;
    }

  private:
    struct Entry {
        Rgb colour = kNoColour;
        uint8_t index = kTransparent;
        uint64_t count = 0;
    };

    size_t Home(Rgb colour) const { return (colour * 0x9E3779B1u) >> shift_; }

    Entry& Slot(Rgb colour) {
        for (size_t i = Home(colour);; i = (i + 1) & (entries_.size() - 1)) {
            Entry& e = entries_[i];
            if (e.colour == colour) return e;
            if (e.colour == kNoColour) {
                if (2 * (used_ + 1) > entries_.size()) {  // at most half full
                    Resize(entries_.size() * 2);
                    return Slot(colour);
                }
                ++used_;
                e.colour = colour;
                return e;
            }
        }
    }

    void Resize(size_t size) {
        std::vector<Entry> old(size);
        old.swap(entries_);
        shift_ = 32 - std::countr_zero(size);
        for (const Entry& e : old) {
            if (e.colour == kNoColour) continue;
            size_t i = Home(e.colour);
            while (entries_[i].colour != kNoColour) i = (i + 1) & (size - 1);
            entries_[i] = e;
        }
    }

    std::vector<Entry> entries_;
    size_t used_ = 0;
    int shift_ = 0;
};

// Where a frame's opaque pixels lie; outside it the frame is transparent.
struct Rect {
    int32_t left = 0, top = 0, width = 1, height = 1;
};

// The palette indices of `view` into `indices`, and the rectangle around its opaque pixels
// (the top left pixel when there is none: an image has at least one).
Rect MapFrame(const BgraView& view, ColourTable& table, const NearestColour& nearest,
              std::vector<uint8_t>& indices) {
    int32_t left = view.width, right = -1, top = view.height, bottom = -1;
    Rgb last = kNoColour;
    uint8_t lastIndex = kTransparent;
    for (int32_t y = 0; y < view.height; ++y) {
        const uint8_t* px = view.Row(y);
        uint8_t* out = indices.data() + size_t(y) * size_t(view.width);
        int32_t first = -1, end = 0;
        for (int32_t x = 0; x < view.width; ++x, px += 4) {
            if (x + 4 <= view.width && FourTransparent(px)) {
                std::memset(out + x, kTransparent, 4);
                x += 3, px += 12;
                continue;
            }
            if (px[3] < kOpaqueAlpha) {
                out[x] = kTransparent;
                continue;
            }
            const Rgb colour = ColourAt(px);
            if (colour != last) last = colour, lastIndex = table.IndexOf(colour, nearest);
            out[x] = lastIndex;
            if (first < 0) first = x;
            end = x + 1;
        }
        if (first >= 0) {
            left = std::min(left, first);
            right = std::max(right, end);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (right < 0) return {};
    return {left, top, right - left, bottom - top};
}

// giflib writes through a C callback: no exception may cross it, so a failed append is
// remembered and raised once giflib has returned.
struct Sink {
    std::vector<uint8_t>* out;
    bool outOfMemory = false;
};

int Append(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* sink = static_cast<Sink*>(gif->UserData);
    try {
        sink->out->insert(sink->out->end(), bytes, bytes + length);
        return length;
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
        return 0;
    }
}

class GifStream {
  public:
    explicit GifStream(std::vector<uint8_t>& out) : sink_{&out} {
        int error = 0;
        gif_ = EGifOpen(&sink_, Append, &error);
        if (!gif_) Fail(error);
        // The version is otherwise taken from the extensions of a whole file in memory, which
        // a file written as it goes does not have.
        EGifSetGifVersion(gif_, true);
    }
    ~GifStream() {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }
    GifStream(const GifStream&) = delete;
    GifStream& operator=(const GifStream&) = delete;

    GifFileType* get() const { return gif_; }

    void Check(int result) const {
        if (result == GIF_ERROR) Fail(gif_->Error);
    }

    void Close() {
        int error = 0;
        const int result = EGifCloseFile(gif_, &error);
        gif_ = nullptr;
        if (result == GIF_ERROR) Fail(error);
    }

  private:
    [[noreturn]] void Fail(int error) const {
        if (sink_.outOfMemory) throw std::bad_alloc();
        const char* reason = GifErrorString(error);
        throw std::runtime_error(std::string("GIF encoder: ") + (reason ? reason : "failed"));
    }

    Sink sink_;
    GifFileType* gif_ = nullptr;
};

void PutScreen(GifStream& gif, const Animation& animation, const std::vector<Rgb>& palette) {
    int bits = 1;
    while ((size_t(1) << bits) < palette.size() + 1) ++bits;
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[1 + i] = {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                          GifByteType(palette[i])};
    ColorMapObject map{int(colours.size()), bits, false, colours.data()};
    // The background is the transparent entry: what a decoder clears a disposed frame to.
    gif.Check(
        EGifPutScreenDesc(gif.get(), animation.width, animation.height, 8, kTransparent, &map));
    // Loop forever: the usual application extension with a loop count of 0.
    static const char kApplication[] = "NETSCAPE2.0";
    static const uint8_t kLoopForever[] = {1, 0, 0};
    gif.Check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE));
    gif.Check(EGifPutExtensionBlock(gif.get(), 11, kApplication));
    gif.Check(EGifPutExtensionBlock(gif.get(), sizeof kLoopForever, kLoopForever));
    gif.Check(EGifPutExtensionTrailer(gif.get()));
}

void PutImage(GifStream& gif, std::vector<uint8_t>& indices, int32_t stride, const Rect& rect,
              int delay) {
    // Each frame is cleared to the background (transparent) after it has shown, so the next
    // starts from nothing: its transparent pixels never show the frame before, and outside
    // its rectangle the picture is transparent.
    const GraphicsControlBlock control{DISPOSE_BACKGROUND, false, delay, kTransparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    gif.Check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension));
    gif.Check(
        EGifPutImageDesc(gif.get(), rect.left, rect.top, rect.width, rect.height, false, nullptr));
    for (int32_t y = rect.top; y < rect.top + rect.height; ++y)
        gif.Check(EGifPutLine(gif.get(),
                              indices.data() + size_t(y) * size_t(stride) + size_t(rect.left),
                              rect.width));
}

}  // namespace

void EncodeGif(const Animation& animation, std::vector<uint8_t>& out) {
    const int32_t width = animation.width, height = animation.height;
    if (width > kGifMaxSide || height > kGifMaxSide)
        throw std::runtime_error("GIF: a side of the picture is above 65535 pixels");
    if (width <= 0 || height <= 0 || animation.count <= 0)
        throw std::runtime_error("GIF: the animation has no picture");
    if (animation.delayMs < 0) throw std::runtime_error("GIF: the frame delay is negative");
    const auto frame = [&](int32_t index) {
        const BgraView view = animation.frame(index);
        if (view.width != width || view.height != height)
            throw std::runtime_error("GIF: a frame's size differs from the animation's");
        return view;
    };

    // First pass: the colours of every frame, for one palette.
    ColourTable table;
    for (int32_t i = 0; i < animation.count; ++i) table.Count(frame(i));
    const std::vector<Rgb> palette = ChoosePalette(table.Histogram(), kMaxColours);
    const NearestColour nearest(palette);
    table.AssignIndices(nearest);

    out.clear();
    GifStream gif(out);
    PutScreen(gif, animation, palette);

    // Second pass: each frame's indices; a frame is written once the next one differs, with the
    // time up to it. Frame i starts at i × delayMs, rounded to centiseconds, so rounding never
    // accumulates over a long animation.
    const auto start = [&](int64_t index) { return (index * animation.delayMs + 5) / 10; };
    const auto put = [&](std::vector<uint8_t>& indices, const Rect& rect, int32_t first,
                         int32_t end) {
        int64_t delay = std::max<int64_t>(1, start(end) - start(first));
        for (; delay > kMaxDelay; delay -= kMaxDelay)
            PutImage(gif, indices, width, rect, kMaxDelay);
        PutImage(gif, indices, width, rect, int(delay));
    };
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<uint8_t> shown(pixels), next(pixels);
    Rect shownRect = MapFrame(frame(0), table, nearest, shown);
    int32_t shownFrom = 0;
    for (int32_t i = 1; i < animation.count; ++i) {
        const Rect rect = MapFrame(frame(i), table, nearest, next);
        if (std::memcmp(next.data(), shown.data(), pixels) == 0) continue;
        put(shown, shownRect, shownFrom, i);
        shown.swap(next);
        shownRect = rect;
        shownFrom = i;
    }
    put(shown, shownRect, shownFrom, animation.count);
    gif.Close();
}

}  // namespace kd::img
