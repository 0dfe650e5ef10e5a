#pragma once

// Cross-reference data of an existing file: the trailer and one entry per
// object number, loaded from the chain of sections or rebuilt by a scan.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"

namespace zorva {

struct XRefEntry {
    int32_t type = 0;    // 0 free, 1 in use, 2 in an object stream
    int64_t offset = 0;  // type 1: file offset; type 2: object-stream number
    int32_t gen = 0;     // type 1 and 0: generation; type 2: index in the stream
};

struct XRefTable {
    IPtr<IPdfDict> trailer;
    std::unordered_map<uint32_t, XRefEntry> entries;
    // Where the file's offsets count from: the position of its header when
    // junk stands before it and the table counts from there, else 0.
    int64_t origin = 0;
    // What loading ignored or bounded, one sentence each, for the error log.
    std::vector<std::string> warnings;

    // The trailer's /Size; 0 without trailer or without an integer /Size
    // that fits 32 bits.
    uint32_t XRefSize() const;
    bool GetEntry(uint32_t number, XRefEntry& entry) const;
};

// Sections read through /Prev at most; a longer chain keeps what was read.
inline constexpr int kMaxXRefSections = 4096;

// Loads the chain named by the last "startxref", falling back to the whole-file
// scan; *repaired (may be null) tells whether the scan made the result.
std::unique_ptr<XRefTable> ReadXRefFromStream(const IPtr<IPdfStream>& stream, bool* repaired);

// Reads the section at offset and then its /Prev chain. Offsets already read
// are not read again, so a chain that loops back ends there. Object numbers
// that do not fit 32 bits throw std::range_error.
void ParseXRefAt(const IPtr<IPdfStream>& stream, int64_t offset, XRefTable* table, bool older);

}  // namespace zorva
