/*
 * Reads the faces of a font program or collection, ranks them against a family and style, and cuts
 * one face out as a program. ReadSfntFaces reaches the font through a byte reader, so the source
 * need not be in memory, and gathers names and style bits into one SfntFaceInfo per face.
 * FindFaceByFamily works on those records alone. Its index follows the header order and so is the
 * face number ExtractCollectionFace takes, once -1 has been ruled out.
 */
#include "fonts/font_collection.h"

#include <algorithm>

#include "fonts/sfnt_assemble.h"
#include "fonts/sfnt_bytes.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// Name tables beyond this are damaged; real ones hold a few kilobytes.
constexpr uint32_t kMaxNameTable = 1u << 20;
// More faces than any real collection has; a larger count is damage.
constexpr uint32_t kMaxFaces = 4096;

uint32_t U32At(const std::string& s, size_t at) { return SfntBytes(s).U32(at); }

bool IsSfntVersion(uint32_t v) { return v == 0x00010000u || v == SfntTag("true") || v == SfntTag("OTTO"); }

// Offsets of the faces' table directories; empty when the source is no font.
std::vector<uint64_t> FaceOffsets(const SfntByteReader& read) {
    std::string head;
    if (!read(0, 12, head)) return {};
    const uint32_t tag = U32At(head, 0);
    if (IsSfntVersion(tag)) return {0};
    // A plain program is one face whose directory starts at 0; only a collection has a list of
    // offsets to read.
    if (tag != SfntTag("ttcf")) return {};
    const uint32_t count = U32At(head, 8);
    std::string table;
    // The count is bounded before it is multiplied, so the offset list is at most 4 * 4096 =
    // 16,384 bytes.
    if (count == 0 || count > kMaxFaces || !read(12, 4 * count, table)) return {};
    std::vector<uint64_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(U32At(table, 4ull * i));
    return out;
}

// UTF-16BE name bytes as UTF-8; Mac Roman bytes only when plain ASCII.
bool DecodeName(std::string_view bytes, bool wide, std::string& out) {
    if (!wide) {
        // ASCII bytes are already UTF-8 and can be copied; a byte from 0x80 up would need a Mac
        // Roman table, so such a name is refused.
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; }))
            return false;
        out.assign(bytes);
        return !out.empty();
    }
    std::u16string units;
    const SfntBytes in(bytes);
    // An odd last byte is dropped: 5 bytes give 2 units.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) units += static_cast<char16_t>(in.U16(k));
    out = utf8_from_u16(units);
    return !out.empty();
}

void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// The family, subfamily and PostScript names of a name table.
void ReadNames(std::string_view table, SfntFaceInfo& face) {
    const SfntBytes in(table);
    const uint16_t count = in.U16(2);
    const uint64_t storage = in.U16(4);
    // The whole record array must be present before the loop reads any of it.
    if (!in.Holds(6, 12ull * count)) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = 6 + 12ull * i;
        const uint16_t platform = in.U16(rec), encoding = in.U16(rec + 2), id = in.U16(rec + 6);
        if (id != 1 && id != 2 && id != 6 && id != 16 && id != 17) continue;
        // Platform 0 and Windows encodings 1 and 10 store UTF-16BE; Macintosh encoding 0 is the
        // one byte encoding taken.
        const bool wide = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!wide && !(platform == 1 && encoding == 0)) continue;
        // String offsets count from the storage area, not from the record; the 64-bit sum cannot
        // wrap.
        const uint64_t at = storage + in.U16(rec + 10);
        const uint16_t length = in.U16(rec + 8);
        std::string name;
        if (!in.Holds(at, length) || !DecodeName(table.substr(at, length), wide, name)) continue;
        if (id == 1 || id == 16) AddOnce(face.families, name);
        if (id == 1) AddOnce(face.legacyFamilies, name);
        if (id == 16) AddOnce(face.typoFamilies, name);
        if (id == 6) AddOnce(face.psNames, name);
        // DecodeName never succeeds with an empty name, so an empty field means that no record was
        // taken yet and the first one stays.
        if (id == 2 && face.subfamily.empty()) face.subfamily = name;
        if (id == 17 && face.typoSubfamily.empty()) face.typoSubfamily = name;
    }
}

SfntFaceInfo ReadFace(const SfntByteReader& read, uint64_t base) {
    SfntFaceInfo face;
    std::string dir;
    // The directory is read twice: its first 12 bytes give the table count, which sizes the second
    // read. The largest count, 65,535, asks for 1,048,572 bytes.
    if (!read(base, 12, dir)) return face;
    const uint32_t tables = SfntBytes(dir).U16(4);
    if (!read(base, 12 + 16 * tables, dir)) return face;
    const SfntBytes in(dir);
    for (uint32_t i = 0; i < tables; ++i) {
        const uint64_t rec = 12 + 16ull * i;
        const uint32_t tag = in.U32(rec), offset = in.U32(rec + 8), length = in.U32(rec + 12);
        std::string data;
        // Table offsets count from the start of the source even inside a collection, so base is
        // not added. The length limit comes before the read, since a damaged length could ask for
        // gigabytes.
        if (tag == SfntTag("name") && length <= kMaxNameTable && read(offset, length, data))
            ReadNames(data, face);
        else if (tag == SfntTag("head") && length >= 46 && read(offset, 46, data))
            face.macStyle = SfntBytes(data).U16(44);
    }
    return face;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Names in PDF files and file names drop the blanks of a family name
// ("NimbusSans" for "Nimbus Sans"), so blanks do not count.
bool SameFamily(std::string_view a, std::string_view b) {
    // Both sides skip blanks before the end test, so trailing blanks do not count either. For
    // "Nimbus Sans" and "NimbusSans", i steps over the blank after "Nimbus" while j stays, then
    // "S" meets "S" and both run out together.
    size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == ' ') ++i;
        while (j < b.size() && b[j] == ' ') ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (LowerAscii(a[i++]) != LowerAscii(b[j++])) return false;
    }
}

bool AnySame(const std::vector<std::string>& names, std::string_view family) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return SameFamily(n, family); });
}

bool Contains(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (SameName(text.substr(i, word.size()), word)) return true;
    return false;
}

int32_t SubfamilyBits(std::string_view subfamily) {
    // Words are found inside longer ones, so "Semibold Italic" gives 1 + 2 = 3.
    return (Contains(subfamily, "bold") ? 1 : 0) +
           (Contains(subfamily, "italic") || Contains(subfamily, "oblique") ? 2 : 0);
}

// The plain names of each style, as families of four faces use them.
bool IsPlainStyleName(std::string_view subfamily, int32_t style) {
    // Rows are indexed by the style bits. Short rows repeat a name because an unfilled entry would
    // be a null pointer, which cannot become a string_view.
    static const char* const kNames[4][3] = {{"Regular", "Roman", "Book"},
                                             {"Bold", "Bold", "Bold"},
                                             {"Italic", "Oblique", "Italic"},
                                             {"Bold Italic", "Bold Oblique", "BoldItalic"}};
    for (const char* name : kNames[style & 3])
        if (SameName(subfamily, name)) return true;
    return false;
}

}  // namespace

bool IsFontCollection(std::string_view data) { return data.size() >= 12 && data.substr(0, 4) == "ttcf"; }

std::vector<SfntFaceInfo> ReadSfntFaces(const SfntByteReader& read) {
    std::vector<SfntFaceInfo> faces;
    for (uint64_t base : FaceOffsets(read)) faces.push_back(ReadFace(read, base));
    return faces;
}

std::vector<SfntFaceInfo> ReadSfntFaces(std::string_view data) {
    return ReadSfntFaces([data](uint64_t offset, uint32_t length, std::string& out) {
        // The range is checked first because substr throws when the offset lies past the end.
        if (!SfntBytes(data).Holds(offset, length)) return false;
        out.assign(data.substr(offset, length));
        return true;
    });
}

int32_t FaceStyleBits(const SfntFaceInfo& face) {
    // Each source can only add a bit: macStyle 0 with the subfamily "Bold Oblique" still gives 3.
    return (face.macStyle & 3) | SubfamilyBits(face.subfamily) | SubfamilyBits(face.typoSubfamily);
}

int32_t FaceMatchRank(const SfntFaceInfo& face, std::string_view family, int32_t style) {
    if (family.empty()) return -1;
    // A PostScript name already identifies one face, so the style is not looked at.
    if (std::any_of(face.psNames.begin(), face.psNames.end(),
                    [&](const std::string& n) { return SameName(n, family); }))
        return 0;
    const bool legacy = AnySame(face.legacyFamilies, family);
    const bool typo = AnySame(face.typoFamilies, family);
    // Faces read before the subfamilies were kept have only families.
    if (!legacy && !typo && !AnySame(face.families, family)) return -1;
    style &= 3;
    // The subfamily that goes with the family name matched: a family of
    // many weights names its four plain faces by ID 1 and 2, the others by
    // ID 16 and 17.
    if ((legacy && IsPlainStyleName(face.subfamily, style)) ||
        (typo && IsPlainStyleName(face.typoSubfamily.empty() ? face.subfamily : face.typoSubfamily, style)))
        return 1;
    // Take a light face with ID 1 "Foo Light", ID 2 "Regular", ID 16 "Foo" and ID 17 "Light". A
    // request for "Foo" in style 0 matches only the typographic family, "Light" is no plain name,
    // and the equal bits give 2. A face with ID 1 "Foo" and ID 2 "Regular" gets 1 and wins. A
    // request for "Foo Light" gives the light face 1.
    return FaceStyleBits(face) == style ? 2 : 3;
}

int32_t FindFaceByFamily(const std::vector<SfntFaceInfo>& faces, std::string_view family, int32_t style) {
    int32_t best = -1, bestRank = -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        const int32_t rank = FaceMatchRank(faces[i], family, style);
        // The strict comparison keeps the earlier face on a tie; bestRank below 0 means nothing
        // has matched yet.
        if (rank >= 0 && (bestRank < 0 || rank < bestRank)) {
            best = static_cast<int32_t>(i);
            bestRank = rank;
        }
    }
    return best;
}

std::string ExtractCollectionFace(std::string_view data, uint32_t face) {
    if (!IsFontCollection(data)) return {};
    const SfntBytes in(data);
    const uint32_t count = in.U32(8);
    // An index equal to the count is already outside, which also turns away a collection of no
    // faces.
    if (face >= count || !in.Holds(12, 4ull * count)) return {};
    const uint64_t base = in.U32(12 + 4ull * face);
    const uint32_t version = in.U32(base);
    const uint16_t tables = in.U16(base + 4);
    if (!IsSfntVersion(version) || tables == 0 || !in.Holds(base + 12, 16ull * tables)) return {};
    std::vector<std::pair<uint32_t, std::string>> copied;
    uint64_t total = 0;
    for (uint32_t i = 0; i < tables; ++i) {
        const uint64_t rec = base + 12 + 16ull * i;
        const uint32_t tag = in.U32(rec), offset = in.U32(rec + 8), length = in.U32(rec + 12);
        if (!in.Holds(offset, length)) return {};
        // Tables that repeat the file's bytes would copy it many times over.
        total += length;
        // Example: three records naming the same 1 MB of a 2 MB file sum to 3 MB and end the
        // extraction before the third copy.
        if (total > data.size()) return {};
        std::string table(data.substr(offset, length));
        // The assembler sums the new program into head itself.
        if (tag == SfntTag("head") && table.size() >= 12) SfntPutU32(table, 8, 0);
        copied.emplace_back(tag, std::move(table));
    }
    // The face keeps its own version tag, so an "OTTO" face does not turn into a TrueType one.
    return AssembleSfnt(version, std::move(copied));
}

}  // namespace zorva
