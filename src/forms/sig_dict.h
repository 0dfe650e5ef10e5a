#pragma once

// Reading back a signature dictionary: the one of a signed signature field
// of the import file, or the document's own signature as it will be
// written. The texts and raw entries stay in the document until the next
// inspection, so the host record can point into them.

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// The entries of the last inspected signature dictionary, as read.
struct SigDictRaw {
    std::vector<int32_t> byteRangeVals;  // each value truncated to 32 bits
    std::string contentsBytes;
    std::string certBytes;  // the string, or the first string of an array
    std::string filterName;
    std::string signTime;  // /M as stored
    std::string contactText;
    std::string authType;
    int32_t revision = -1;
    int32_t version = 0;
    int32_t authTime = 0;
    std::vector<int32_t> changesVals;  // at most three
};

class SigDictInspection final : public DocComponent {
public:
    explicit SigDictInspection(TRuzuvAduDoc& /*doc*/) {}
    void OnReset() override { Clear(); }
    // Back to no inspection: empty texts, default raw entries.
    void Clear() {
        for (std::string& text : texts) text.clear();
        raw = SigDictRaw();
    }

    enum Text { kSubFilter, kReason, kLocation, kName, kTextCount };
    std::string texts[kTextCount];
    SigDictRaw raw;
};

// Describes the first signed signature field of the import file whose
// partial name is *fieldName (any name when null), else, without a name,
// the document's own signature when it has a signature field. The import
// file's fields are searched with their kids, depth first, the entries of
// /Fields being level 1 and nothing below level 32 visited. The four texts
// point into the document; false when nothing was described.
bool GetSigDictInfo(TRuzuvAduDoc& doc, const char*& subFilter, const char*& reason, const char*& location,
                    const char*& name, bool& hasByteRange, bool& described, const std::string* fieldName);

}  // namespace zorva
