#pragma once

// Appended updates to the document's import file: the document keeps at
// most one update under way, begun from the file's current bytes on disk.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "document/doc.h"
#include "document/doc_component.h"
#include "foundation/pdf_object.h"
#include "reader/incremental_update.h"

namespace zorva {

class TRuzuvAduDoc;
class ImportState;

// The document's update under way, or none.
class IncrementalUpdateState final : public DocComponent {
public:
    explicit IncrementalUpdateState(TRuzuvAduDoc&) {}
    void OnReset() override { update.reset(); }

    std::unique_ptr<PdfIncrementalUpdate> update;
    // The base file as the update found it: its path, size and SHA-256, so
    // that a file changed on disk since is never overwritten with the old
    // bytes and the update.
    std::string basePath;
    uint64_t baseSize = 0;
    std::string baseDigest;
};

inline IncrementalUpdateState& IncrementalUpdateOf(TRuzuvAduDoc& doc) {
    return doc.Part<IncrementalUpdateState>();
}

// The import file as the file system names it: the UTF-16 name when it was
// opened by one (its 8-bit form may name nothing), else the 8-bit name.
std::string ImportFsPath(const ImportState& state);

// True when the import file can be read and its open source, if any, is
// neither encrypted nor repaired.
bool IncrUpdateCapable(TRuzuvAduDoc& doc);
// Starts an update over the import file's bytes; replaces any earlier one.
bool IncrUpdateBegin(TRuzuvAduDoc& doc);
// The new annotation's object number, 0 on failure.
uint32_t IncrUpdateAppendAnnot(TRuzuvAduDoc& doc, int32_t pageIndex, const IPtr<IPdfDict>& annot);
// Writes the updated file to path (which may be the import file itself)
// and ends the update; on failure the update stays for another try.
bool IncrUpdateSaveToFile(TRuzuvAduDoc& doc, std::u16string_view path);

}  // namespace zorva
