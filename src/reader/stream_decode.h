#pragma once

// Filters the reader applies to stream data taken from files. Every
// decoder's output is capped, so a few hostile bytes cannot grow into
// gigabytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/pdf_object.h"

namespace zorva {

// The largest decoded result of one filter step, in bytes.
size_t ReaderDecodeCap();
// Changes the cap process-wide (tests and fuzzers lower it); 0 restores the default.
void SetReaderDecodeCap(size_t cap);
// The most that copying content out of another file (page import and the
// repairs of imported content) decodes of one stream: content beyond it is
// kept as stored, so a few hostile bytes cannot fill memory.
size_t ImportedContentDecodeCap();

// zlib inflation of file data within the cap.
std::string InflateCapped(std::string_view data);

// One content filter by full or short name; unknown names leave the bytes unchanged.
std::string DecodeOneContentFilter(const std::string& name, std::string_view data);

// The data of a stream whose dictionary is dict, through its /Filter (a name
// or an array, applied in order) and the matching /DecodeParms entries
// (predictors after Flate and LZW); a /Crypt step passes the data on, as
// the loader has decrypted it. Values must be direct: this serves
// structures read before any reference can be resolved. Each step's output
// stops at maxOutput bytes or the reader cap, whichever is smaller; an
// unknown filter ends the chain with the bytes it was given.
std::string DecodeStructureStream(const IPtr<IPdfDict>& dict, std::string data, size_t maxOutput,
                                  bool* capped = nullptr);

}  // namespace zorva
