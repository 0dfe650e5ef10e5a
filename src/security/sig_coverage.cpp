/*
 * Compares the four byte-range numbers of a signature with the import file as it now is on disk,
 * so that bytes appended after signing show up as lost coverage.
 */
#include "security/sig_coverage.h"

#include "document/doc.h"
#include "forms/sig_dict.h"
#include "foundation/utf8_files.h"
#include "import/import_state.h"
#include "import/incremental_update_doc.h"

namespace zorva {

int32_t VerifySigFieldFlagsH(TRuzuvAduDoc& doc, const std::string* fieldName) {
    const char *subFilter, *reason, *location, *name;
    bool hasByteRange = false, described = false;
    if (!GetSigDictInfo(doc, subFilter, reason, location, name, hasByteRange, described, fieldName)) return -1;
    const SigDictRaw& raw = doc.Part<SigDictInspection>().raw;
    if (raw.byteRangeVals.size() != 4 || raw.contentsBytes.empty()) return -1;

    const ImportState& import = doc.Part<ImportState>();
    if (!import.IsOpen()) return -1;
    std::string file;
    if (ReadRegularFile(ImportFsPath(import), file) != FileReadStatus::kOk) return -1;

    uint32_t b[4];
    for (size_t i = 0; i < 4; ++i) b[i] = static_cast<uint32_t>(raw.byteRangeVals[i]);
    // Summed in 64 bits, since two 32-bit values could wrap. For the range 0 100 300 50 the end is
    // 350, and in a file of 352 bytes the loop looks at bytes 350 and 351.
    const uint64_t end = static_cast<uint64_t>(b[2]) + b[3];
    if (b[0] != 0 || b[2] < b[1] || file.size() < end) return -1;
    for (size_t i = static_cast<size_t>(end); i < file.size(); ++i) {
        switch (file[i]) {
            case '\0': case '\t': case '\n': case '\f': case '\r': case ' ': continue;
            default: return 0;
        }
    }
    return 2;
}

}  // namespace zorva
