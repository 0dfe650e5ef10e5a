#pragma once

// JBIG2 data of a PDF image stream (the embedded organisation: segments
// without a file header, the shared segments of /JBIG2Globals apart)
// decoded to the samples the filter yields: one bit per pixel, rows padded
// to a byte, 0 black, which is the inverse of JBIG2's own polarity.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

struct Jbig2Page {
    std::string bits;  // height rows of stride bytes
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
};

// Decodes the page of data, with the segments of globals (may be empty)
// read first. Data that ends inside a segment gives the page as far as it
// was drawn, and why (when given) says where it ends. A page beyond
// kMaxDecodedPixels, or one that needs more working memory than a page of
// that size warrants, is refused before it is allocated: false with
// *tooLarge set. Data the decoder rejects: false. On false out is emptied
// and why says what was wrong. A caller that reads only bytesWanted bytes of
// the page (when not 0) gets only the rows that hold them, and a page taller
// than the limit is refused only when those rows are beyond it.
bool DecodeJbig2(const std::string& data, const std::string& globals, Jbig2Page& out,
                 std::string* why = nullptr, bool* tooLarge = nullptr, uint64_t bytesWanted = 0);

}  // namespace zorva
