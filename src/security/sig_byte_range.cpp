/*
 * Fills in the byte range and signature contents of a PDF signature whose placeholders are already
 * in place. WriteSigByteRange finds the placeholders and writes the range, ComputeSigByteRange
 * also gathers the bytes to be signed, and PatchSigContents later puts the signature into the gap.
 * Every replacement keeps its length, so offsets computed earlier stay valid.
 */
#include "security/sig_byte_range.h"

#include <limits>
#include <utility>

namespace zorva {

// Positions are 1-based and 0 means not found: "<" in "ab<" from 1 gives 3. An empty needle
// matches at from, even just past the end.
int32_t RawPosFrom(std::string_view needle, std::string_view text, int32_t from) {
    if (from < 1) from = 1;
    const size_t at = static_cast<size_t>(from) - 1;
    if (at > text.size()) return 0;
    if (needle.empty()) return from;
    const size_t found = text.find(needle, at);
    if (found == std::string_view::npos) return 0;
    return static_cast<int32_t>(found + 1);
}

// part must be the end of the file, from partOffset to the last byte, and start is a 1-based
// position within part. On failure part is left unchanged.
SigByteRange WriteSigByteRange(std::string& part, int64_t partOffset, int64_t fileSize, int32_t start) {
    SigByteRange result;
    // Offsets are 32-bit throughout, in the range itself as in the callers.
    if (partOffset < 0 || fileSize > std::numeric_limits<int32_t>::max() ||
        fileSize - partOffset != static_cast<int64_t>(part.size()))
        return result;
    int32_t pos = start;
    int32_t found[6];
    static constexpr std::string_view kMarks[6] = {"/ByteRange", "[", "]", "/Contents", "<", ">"};
    // Each search starts at the previous hit, so the marks must appear in this order, with
    // /Contents after the range's closing bracket.
    for (size_t i = 0; i < 6; ++i) {
        pos = RawPosFrom(kMarks[i], part, pos);
        if (pos == 0) return result;
        found[i] = pos;
    }
    const int64_t open = found[1] - 1;                // "[" in part
    const int64_t close = found[2] - 1;               // "]" in part
    const int64_t L = partOffset + found[4] - 1;      // "<" in the file
    const int64_t G = partOffset + found[5] - 1;      // ">" in the file
    const int64_t N = fileSize;

    // The gap is the whole string, "<" and ">" included, as verifiers expect
    // of a signature that covers its whole file.
    std::string text = "0 " + std::to_string(L) + " " + std::to_string(G + 1) + " " + std::to_string(N - G - 1);
    // With "<" at 1000, ">" at 1101 and a file of 1500 bytes, the text is "0 1000 1102 398", 15
    // characters. A width of 20 adds five spaces; a width under 15 fails.
    const size_t width = static_cast<size_t>(close - open - 1);
    if (text.size() > width) return result;
    text.resize(width, ' ');

    part.replace(static_cast<size_t>(open + 1), width, text);
    result.ok = true;
    // Zero-based file offsets of the first hex digit and of the byte after ">": 1001 and 1102 in
    // that example.
    result.contentsStart = static_cast<int32_t>(L + 1);
    result.contentsEnd = static_cast<int32_t>(G + 1);
    result.fileSize = static_cast<int32_t>(N);
    result.byteRange = {0, static_cast<int32_t>(L), static_cast<int32_t>(G + 1), static_cast<int32_t>(N - G - 1)};
    return result;
}

SigByteRange ComputeSigByteRange(const std::string& bytes, int32_t start) {
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return SigByteRange();
    std::string patched = bytes;
    SigByteRange result = WriteSigByteRange(patched, 0, static_cast<int64_t>(bytes.size()), start);
    if (!result.ok) return result;
    result.bytes = std::move(patched);
    const size_t L = static_cast<size_t>(result.byteRange[1]);
    const size_t tail = static_cast<size_t>(result.byteRange[2]);
    // Everything outside the gap, in file order: 1000 + 398 bytes in the example.
    result.signedData.reserve(L + result.bytes.size() - tail);
    result.signedData.append(result.bytes, 0, L);
    result.signedData.append(result.bytes, tail, std::string::npos);
    return result;
}

std::string PatchSigContents(std::string bytes, int32_t contentsStart, int32_t contentsEnd,
                             const std::string& signature) {
    // Hex digits between "<" and ">": 1102 - 1001 - 1 = 100, enough for a signature of 50 bytes.
    const int64_t room = static_cast<int64_t>(contentsEnd) - contentsStart - 1;
    if (contentsStart < 0 || room < 0 || contentsStart + room > static_cast<int64_t>(bytes.size())) return {};
    if (2 * static_cast<int64_t>(signature.size()) > room) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    // Digits the signature does not use stay '0': 40 bytes fill 80 of 100 and leave 20 zeros.
    std::string digits(static_cast<size_t>(room), '0');
    for (size_t i = 0; i < signature.size(); ++i) {
        const auto b = static_cast<unsigned char>(signature[i]);
        digits[2 * i] = kHex[b >> 4];
        digits[2 * i + 1] = kHex[b & 0x0F];
    }
    bytes.replace(static_cast<size_t>(contentsStart), digits.size(), digits);
    return bytes;
}

}  // namespace zorva
