/*
 * Builds palette files and ZIP packages for fixtures. BuildPal writes an 8-byte header, then
 * filler, then colour entries. WriteZipPackage adds each named buffer to a new archive,
 * alternating stored and deflated entries.
 */
#include "builders/cache_package.h"

#include <zip.h>

#include <stdexcept>

#include "kd/file_io.h"
#include "kd/le.h"

namespace fixture {

Bytes BuildPal(const std::vector<PalColour>& colours, std::optional<int16_t> count, int16_t skip,
               uint32_t magic) {
    Bytes out(8);
    kd::StoreU32(out.data(), magic);
    // A given count may disagree with the entries actually written. Without one, 3 colours store
    // 3.
    kd::StoreU16(out.data() + 4, uint16_t(count.value_or(int16_t(colours.size()))));
    kd::StoreU16(out.data() + 6, uint16_t(skip));
    // The file is 8 + skip + 4 × colours bytes long: 2 colours with skip 3 give 19. A negative
    // skip writes no filler but is still stored in the header.
    for (int i = 0; i < skip; ++i) out.push_back(0xEE);
    for (const PalColour& c : colours) {
        out.push_back(c.Blue);
        out.push_back(c.Green);
        out.push_back(c.Red);
        out.push_back(0);
    }
    return out;
}

void WriteZipPackage(const std::filesystem::path& path, const std::map<std::string, Bytes>& files) {
    int error = 0;
    // ZIP_TRUNCATE makes the archive replace anything already at the path.
    zip_t* z = zip_open(kd::PathToUtf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("cannot create " + path.string());
    bool deflate = false;
    for (const auto& [name, bytes] : files) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it at zip_close, so
        // `files` must outlive this call.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A source that was not added is still owned here. zip_discard drops the archive
            // unwritten.
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("cannot add " + name);
        }
        zip_set_file_compression(z, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 0);
        // The order follows the map's sorted names: first stored, second deflated, and so on.
        deflate = !deflate;
    }
    if (zip_close(z) != 0) {
        // A failed zip_close leaves the handle open, so it is discarded.
        zip_discard(z);
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace fixture
