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
};

bool IsFontCollection(std::string_view data);
// The faces of a collection in header order, or the one face of a plain
// program; empty when the source is neither. A face whose directory cannot
// be read has no families.
std::vector<SfntFaceInfo> ReadSfntFaces(const SfntByteReader& read);
std::vector<SfntFaceInfo> ReadSfntFaces(std::string_view data);
// The first face of that family (ASCII letters compared without case) in
// the style bits, else the first of that family in any style; -1 for none.
int32_t FindFaceByFamily(const std::vector<SfntFaceInfo>& faces, std::string_view family, int32_t style);
// Face `face` of a collection as a program of its own; empty when data is
// not a collection, the face does not exist or its tables lie outside.
std::string ExtractCollectionFace(std::string_view data, uint32_t face);

}  // namespace zorva
