#pragma once

// Bounds-checked big-endian reads over a font program. Every read names the
// byte range it needs; a range outside the data reads as zero, so no caller
// can step past the end however the tables lie.

#include <cstdint>
#include <string_view>

namespace zorva {

class SfntBytes {
public:
    explicit SfntBytes(std::string_view data) : data_(data) {}
    size_t Size() const { return data_.size(); }
    std::string_view Data() const { return data_; }
    // True when [offset, offset + length) lies inside the data.
    bool Holds(uint64_t offset, uint64_t length) const {
        return offset <= data_.size() && length <= data_.size() - offset;
    }
    uint8_t U8(uint64_t at) const { return Holds(at, 1) ? static_cast<uint8_t>(data_[at]) : 0; }
    uint16_t U16(uint64_t at) const {
        return Holds(at, 2) ? static_cast<uint16_t>((U8(at) << 8) | U8(at + 1)) : 0;
    }
    int16_t S16(uint64_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(uint64_t at) const {
        return Holds(at, 4) ? (static_cast<uint32_t>(U16(at)) << 16) | U16(at + 2) : 0;
    }

private:
    std::string_view data_;
};

// A table directory record; offset and length 0 when the table is absent.
struct SfntTable {
    uint32_t offset = 0;
    uint32_t length = 0;
    bool Present() const { return offset != 0; }
};

constexpr uint32_t SfntTag(const char (&t)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(t[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 8) | static_cast<uint8_t>(t[3]);
}

// The first record with tag in the directory of the face at base; absent
// when the directory does not fit in the data.
inline SfntTable FindSfntTable(const SfntBytes& in, uint64_t base, uint32_t tag) {
    const uint16_t count = in.U16(base + 4);
    if (!in.Holds(base + 12, 16ull * count)) return {};
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = base + 12 + 16ull * i;
        if (in.U32(rec) == tag) return {in.U32(rec + 8), in.U32(rec + 12)};
    }
    return {};
}

}  // namespace zorva
