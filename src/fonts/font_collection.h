#pragma once

// Font collections: several sfnt faces in one file behind a "ttcf" header,
// sharing tables. A face is found by its family name and cut out into a
// program of its own, so subsetting, outlines and embedding see a plain font.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// Reads length bytes at offset into out; false when the source ends sooner.
using SfntByteReader = std::function<bool(uint64_t offset, uint32_t length, std::string& out)>;

struct SfntFaceInfo {
    std::vector<std::string> families;  // name IDs 1 and 16, UTF-8, no repeats
    uint16_t macStyle = 0;              // head: bit 0 bold, bit 1 italic
    // Name IDs 1, 2, 6, 16 and 17 as read; the subfamilies are the first
    // record of their ID (English comes first in real fonts).
    std::vector<std::string> legacyFamilies, typoFamilies, psNames;
    std::string subfamily, typoSubfamily;
};

bool IsFontCollection(std::string_view data);
// The faces of a collection in header order, or the one face of a plain
// program; empty when the source is neither. A face whose directory cannot
// be read has no families.
std::vector<SfntFaceInfo> ReadSfntFaces(const SfntByteReader& read);
std::vector<SfntFaceInfo> ReadSfntFaces(std::string_view data);
// How well a face answers a request for (family, style bits): -1 when it
// does not, else lower is better. A face whose PostScript name is the
// request is 0; a family (name ID 1 or 16, ASCII letters compared without
// case and blanks ignored) is 1 in the plain style names of the style
// (Regular, Bold, Italic or Oblique, Bold Italic), 2 in another subfamily
// with the same style bits (name table subfamily or head), 3 in another
// style.
int32_t FaceMatchRank(const SfntFaceInfo& face, std::string_view family, int32_t style);
// Style bits of the face as its subfamily names and head give them.
int32_t FaceStyleBits(const SfntFaceInfo& face);
// The face of best FaceMatchRank, the first of equals; -1 for none.
int32_t FindFaceByFamily(const std::vector<SfntFaceInfo>& faces, std::string_view family, int32_t style);
// Face `face` of a collection as a program of its own; empty when data is
// not a collection, the face does not exist or its tables lie outside.
std::string ExtractCollectionFace(std::string_view data, uint32_t face);

}  // namespace zorva
