#pragma once

// The font record that hosts receive for each font of a document, and the
// helpers around it: validity, its fixed-size name fields and the style
// bits its name implies. The library keeps its records in this type; the
// exports hand the same bytes out as the public record.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

// The value of FntPub::magic: the bytes "FNTP".
inline constexpr uint32_t kFntPubMagic = 0x50544E46u;

// 1,336 bytes in host byte order. Widths are in unitsPerEm units; style
// bit 0 bold, bit 1 italic.
struct FntPub {
    uint32_t magic;
    char fontName[128];  // NUL-terminated, at most 127 bytes
    char family[128];    // program family, else fontName
    uint8_t isTrueType;
    uint8_t hasTTProgram;
    uint8_t reserved0[2];
    int32_t unitsPerEm;
    int32_t ascent;
    int32_t descent;
    int32_t capHeight;
    uint32_t style;
    uint16_t widths[256];     // advance of each 8-bit code
    uint16_t toUnicode[256];  // 0 = the code itself
    uint8_t isCID;
    uint8_t ucs2;  // 2-byte codes are UTF-16 units
    uint8_t reserved1[2];
    const void* cmap;     // library-owned FntPubCidData of a CID record, or null
    const void* cid2uni;  // library-owned CID-to-Unicode map, or null
    double fontSize;      // points; 0 when never given
};

static_assert(sizeof(FntPub) == 1336);
static_assert(offsetof(FntPub, fontName) == 4);
static_assert(offsetof(FntPub, family) == 132);
static_assert(offsetof(FntPub, isTrueType) == 260);
static_assert(offsetof(FntPub, hasTTProgram) == 261);
static_assert(offsetof(FntPub, unitsPerEm) == 264);
static_assert(offsetof(FntPub, ascent) == 268);
static_assert(offsetof(FntPub, descent) == 272);
static_assert(offsetof(FntPub, capHeight) == 276);
static_assert(offsetof(FntPub, style) == 280);
static_assert(offsetof(FntPub, widths) == 284);
static_assert(offsetof(FntPub, toUnicode) == 796);
static_assert(offsetof(FntPub, isCID) == 1308);
static_assert(offsetof(FntPub, ucs2) == 1309);
static_assert(offsetof(FntPub, cmap) == 1312);
static_assert(offsetof(FntPub, cid2uni) == 1320);
static_assert(offsetof(FntPub, fontSize) == 1328);

// Called once per document font by the enumeration: (user data, record,
// kind 1 TrueType or OpenType / 2 other, base-font name, the same name
// again, -1 embedded TrueType / 0 other, 0, 0); the result is ignored.
using EnumDocFontsCallback = int32_t (*)(void* userData, const FntPub* font, int32_t kind,
                                         const char* baseFont, const char* baseFont2, int32_t embedded,
                                         int32_t zero1, int32_t zero2);

struct TPredefCMap;

// What the cmap pointer of a CID record leads to: the CMap its codes
// decode with and the width of every 2-byte code in 1/1000 em as the
// written font gives it. Owned by the record's builder.
struct FntPubCidData {
    const TPredefCMap* cmap = nullptr;
    // 65,536 entries, or empty when every code is 1000 wide.
    std::vector<uint16_t> widths;
};

// Non-null with the "FNTP" magic.
bool IsFntPub(const FntPub* record);
// A record with every byte 0 but the magic.
FntPub EmptyFntPub();
// Copies at most 127 bytes and a terminating NUL.
void SetFntPubText(char (&field)[128], std::string_view text);
// Bit 0 when the name contains "Bold", bit 1 when "Italic" or "Oblique".
uint32_t FntPubStyleOf(std::string_view fontName);
// Unicode value of a 2-byte code of a CID record; 0 when unknown.
uint32_t FntPubCidUnicode(const FntPub& record, uint16_t code);
// Width of a 2-byte code of a CID record in 1/1000 em: the written width,
// 1000 (the default width) when the record carries none.
uint32_t FntPubCidWidth(const FntPub& record, uint16_t code);

}  // namespace zorva
