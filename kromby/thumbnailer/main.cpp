// kromby-thumbnailer: the thumbnail a file manager shows for a sprite file.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "kd/file_io.h"
#include "kd/le.h"
#include "kromby/sprite/was_types.h"
#include "kromby/thumbnailer/thumbnail.h"
#include "kromby/version.h"

namespace {

const char kUsage[] =
    "Usage: kromby-thumbnailer -s SIZE INPUT OUTPUT\n"
    "       kromby-thumbnailer --help | --version\n"
    "Writes OUTPUT, a PNG of the first frame of direction 0 of the sprite INPUT (.was, .wap,\n"
    ".tcp) on its canvas, scaled so that its longer side is SIZE pixels.\n"
    "  -s SIZE    the longer side of the thumbnail, 1 to 4096\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "A file that is not a sprite, or has no picture, gives exit status 1 and no OUTPUT.\n";

// Prints the problem and the usage on stderr and gives exit status 2, which keeps a wrong command
// line apart from a failed sprite (status 1).
int Usage(const std::string& problem) {
    std::fprintf(stderr, "kromby-thumbnailer: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Gives the exit status; any failure throws instead, and main turns that into status 1.
int Run(const std::vector<std::string>& args) {
    if (args.size() == 1 && args[0] == "--help") {
        std::fputs(kUsage, stdout);
        // A closed or full stdout makes the help exit with 1 rather than claim success.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("kromby-thumbnailer %s\n", kKrombyVersion);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (args.size() != 4 || args[0] != "-s") return Usage("expected -s SIZE INPUT OUTPUT");
    const std::string& text = args[1];
    // At most four digits, and nothing but digits, so std::stoi can neither overflow nor throw;
    // "0100" passes as 100, while "5000" fits four digits but fails the range.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != text.npos ||
        std::stoi(text) < 1 || std::stoi(text) > kthumb::kMaxSize)
        return Usage("SIZE must be a whole number from 1 to 4096, not '" + text + "'");
    const int32_t size = std::stoi(text);

    // Sprites of the games are a few megabytes; the first two bytes decide whether the rest is
    // read at all.
    std::vector<uint8_t> bytes;
    // Only the two head bytes are checked before the rest is wanted, and the whole read is capped
    // at 2^28 bytes.
    kd::ReadWholeFile(kd::PathFromUtf8(args[2]), bytes,
                      {.maxBytes = uint64_t(1) << 28,
                       .headBytes = 2,
                       .wantRest = [](std::span<const uint8_t> head) {
                           return head.size() == 2 && kd::LoadU16(head.data()) == kWasMagic;
                       }});
    // Throws before OUTPUT is touched, so a file that is not a sprite or has no picture leaves no
    // file behind.
    const std::vector<uint8_t> png = kthumb::SpriteThumbnailPng(bytes, size);
    // Complete or not at all: a file manager must never cache half a picture.
    kd::WriteFileComplete(kd::PathFromUtf8(args[3]), png);
    return 0;
}

}  // namespace

// Out-of-memory is reported by name; every caught failure ends in status 1.
int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("kromby-thumbnailer: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kromby-thumbnailer: %s\n", e.what());
    } catch (...) {
        std::fputs("kromby-thumbnailer: unexpected failure\n", stderr);
    }
    return 1;
}
