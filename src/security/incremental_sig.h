#pragma once

// Signing an editable copy of an import file without rewriting it: the file
// stays byte for byte and one appended update carries the signature field,
// its signature dictionary with placeholders, an optional visible
// appearance, the page or annotation array and the form that list the new
// field, and the fields filled in the copy. Earlier signatures of the file
// keep covering what they covered.
//
// The base is never held: its tail, its cross-reference data and the few
// objects the update changes are read from the file, and the rest is
// copied through as bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/byte_stream.h"

namespace zorva {

class TRuzuvAduDoc;
class PdfIncrementalUpdate;

// One prepared update over the import file as it is on disk.
struct IncrementalSigUpdate {
    IncrementalSigUpdate();
    ~IncrementalSigUpdate();
    IncrementalSigUpdate(const IncrementalSigUpdate&) = delete;
    IncrementalSigUpdate& operator=(const IncrementalSigUpdate&) = delete;

    std::unique_ptr<PdfIncrementalUpdate> update;  // reads the base in place
    IPtr<IPdfStream> baseFile;
    int64_t baseFileSize = 0;  // the file's bytes
    int64_t baseLength = 0;    // with the line feed the update adds when the file lacks one
    std::string section;       // the appended update, placeholders unfilled
    // The bytes the document's copy was made from, to be compared with the
    // file while it is copied; null when they are not in memory (then the
    // page tree of the file was compared instead).
    const uint8_t* openedBytes = nullptr;
    // Objects asked of the file on disk so far: the signing's reading work.
    uint64_t ObjectsRead() const;
};

// Prepares the update; false with a document error on failure.
bool PrepareIncrementalSig(TRuzuvAduDoc& doc, const std::string& reason, const std::string& location,
                           IncrementalSigUpdate& prepared);

// Hands the base (and its added line feed) to sink in pieces, checking that
// it is still the file the copy was made from. False with a document error
// when it cannot be read or has changed, or when sink returns false.
bool CopyIncrementalBase(TRuzuvAduDoc& doc, IncrementalSigUpdate& prepared,
                         const std::function<bool(const char* bytes, size_t n)>& sink);

// The import file followed by one appended update carrying the signature
// placeholders; false with a document error on failure (bytes empty, baseLength 0).
bool SerializeIncrementalSig(TRuzuvAduDoc& doc, const std::string& reason, const std::string& location,
                             std::string& bytes, int64_t& baseLength);

}  // namespace zorva
