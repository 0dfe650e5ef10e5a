#pragma once

// Whether jbig2dec, which the JBIG2 decoder calls, could be opened (it is
// opened on the first image that needs it).

namespace zorva {

// The library's file name, also in the reason an image is not drawn.
#define ZORVA_JBIG2_SONAME "libjbig2dec.so.0"

bool Jbig2LibraryAvailable();

}  // namespace zorva
