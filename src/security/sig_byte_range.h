#pragma once

// The signature placeholders of a finished file, found and filled in place.
// A signed file is written with /ByteRange [0 9999999999 9999999999
// 9999999999] and a /Contents string of zero digits; the byte range is
// written over the first and the signature's digits over the second,
// without parsing the file, so nothing in it moves.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

struct SigByteRange {
    bool ok = false;
    std::string bytes;       // the input with the /ByteRange numbers written in
    std::string signedData;  // the two covered ranges of bytes, concatenated
    int32_t contentsStart = 0;  // offset of the first byte after "<"
    int32_t contentsEnd = 0;    // offset of ">" plus 1
    int32_t fileSize = 0;
    std::array<int32_t, 4> byteRange{};
};

// The 1-based position of the first needle in text at or after the 1-based
// position from (below 1 counts as 1); 0 when there is none or from lies more
// than one byte beyond the end. An empty needle gives from itself.
int32_t RawPosFrom(std::string_view needle, std::string_view text, int32_t from);

// Finds /ByteRange, its brackets, /Contents and its angle brackets, in that
// order, from the 1-based position start (past a base file's own signatures
// in an update), and writes the range over the placeholder. Not ok when a
// placeholder is missing, the range does not fit the brackets, or the file
// is too large for 32-bit offsets.
SigByteRange ComputeSigByteRange(const std::string& bytes, int32_t start);

// As ComputeSigByteRange over the last part of a file of fileSize bytes,
// part standing at partOffset (the earlier bytes are not needed to find
// the placeholders): the range is written into part, start counts from 1
// within part, and the result carries file offsets but neither bytes nor
// signed data. Not ok as above.
SigByteRange WriteSigByteRange(std::string& part, int64_t partOffset, int64_t fileSize, int32_t start);

// bytes with signature written as lower-case hexadecimal digits from
// contentsStart, the rest of the room left "0"; empty when it does not fit.
std::string PatchSigContents(std::string bytes, int32_t contentsStart, int32_t contentsEnd,
                             const std::string& signature);

}  // namespace zorva
