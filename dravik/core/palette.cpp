/*
 * Finds and reads the palette of one cache entry. EntryInfo reads little-endian fields from its
 * 256-byte record, and EntryPaletteName chooses between a weapon palette and an equip palette from
 * them. LoadEntryPalette opens that name through WFile, checks the magic, and packs up to 256
 * blue-green-red entries into 16-bit 5-6-5 colours. The Log overload writes any failure.
 */
#include "dravik/core/palette.h"

#include "dravik/core/log.h"
#include "dravik/core/wfile.h"
#include "kd/le.h"

namespace dravik {
namespace {

// Positions past the 256-byte record read as 0, so an EquipPos taken from the record cannot read
// outside it.
uint8_t ByteAt(const std::array<uint8_t, 256>& bytes, uint64_t at) {
    return at < bytes.size() ? bytes[size_t(at)] : 0;
}

int16_t S16At(const std::array<uint8_t, 256>& bytes, uint64_t at) {
    return int16_t(ByteAt(bytes, at) | ByteAt(bytes, at + 1) << 8);
}

}  // namespace

uint32_t EntryInfo::EquipPos() const {
    return kd::LoadU32(bytes.data() + 4);
}
int32_t EntryInfo::WeaponId() const {
    return kd::LoadS32(bytes.data() + 8);
}
int16_t EntryInfo::EquipSub() const {
    return S16At(bytes, EquipPos());
}
int16_t EntryInfo::EquipId() const {
    return S16At(bytes, uint64_t(EquipPos()) + 4);
}

std::string EntryPaletteName(const EntryInfo& info) {
    // A zero EquipPos selects the weapon palette.
    if (info.EquipPos() == 0) return Format("mypal/weapon\\%d.pal", info.WeaponId());
    const int16_t id = info.EquipId();
    // Ids 0 to 8191 take the two-number name. A negative id becomes 32768 or more as uint16_t and
    // takes the one-number name.
    if (uint16_t(id) < 8192) return Format("mypal/equip\\%d_%d.pal", id, info.EquipSub());
    return Format("mypal/equip\\%d.pal", id);
}

PaletteLookup LoadEntryPalette(const EntryInfo& info, WFile& file, EntryPalette& palette) {
    const std::string name = EntryPaletteName(info);
    // A file that does not open gives a default lookup that carries no failure.
    if (file.Open(name) != 0) return {};

    uint8_t head[4] = {};
    file.Read(head, 4, nullptr);
    if (kd::LoadU32(head) != kPalMagic) return {false, Failure(Msg::NotPalFile, name)};
    uint8_t counts[4] = {};
    file.Read(counts, 4, nullptr);
    int count = kd::LoadS16(counts);
    file.Skip(kd::LoadS16(counts + 2));
    // The clamp comes after the skip, so the skip uses the raw second field.
    if (count > 256) count = 256;
    if (count <= 0) return {true, std::nullopt};

    uint8_t entries[256 * 4] = {};
    file.Read(entries, count * 4, nullptr);
    for (int k = 0; k < count; ++k) {
        const uint8_t* e = entries + k * 4;  // blue, green, red, unused
        // For blue 0xFF, green 0x80 and red 0x10: 2<<11 | 32<<5 | 31 gives 0x141F. Slots past
        // `count` keep their earlier values.
        palette[size_t(k)] = uint16_t((e[2] >> 3) << 11 | (e[1] >> 2) << 5 | e[0] >> 3);
    }
    return {true, std::nullopt};
}

void LoadEntryPalette(Log& log, const EntryInfo& info, WFile& file, EntryPalette& palette) {
    if (const PaletteLookup lookup = LoadEntryPalette(info, file, palette); lookup.failure)
        log.Write(*lookup.failure);
}

}  // namespace dravik
