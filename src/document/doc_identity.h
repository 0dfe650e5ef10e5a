#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/doc_component.h"
#include "document/environment_settings.h"
#include "document/styles_custom_data.h"

namespace zorva {

class TRuzuvAduDoc;

// Extra catalog entries of the document being built; they live in the
// document content, so a new document starts without them.
struct DocIdentityTables {
    // Extra catalog entries in the order first given; a repeated key keeps
    // its place and takes the new value.
    std::vector<std::pair<std::string, std::string>> catalogEntries;
};

// Catalog entries of the document being built (dropped by a reset), and the
// host's keepsakes and environment settings (kept by a reset: they belong to
// the document object).
class DocIdentity final : public DocComponent {
public:
    explicit DocIdentity(TRuzuvAduDoc& doc);
    void OnReset() override;

    // Host data under (name, index): 1 stored, 0 for an empty name.
    int32_t StoreCustomData(const std::string& name, std::string data, int32_t index);
    bool RetrieveCustomDataBlobH(const std::string& name, int32_t index, std::string& out) const;
    // The data in the custom-data result string (all bytes), or null.
    const char* RetrieveCustomDataStr(const std::string& name, int32_t index);
    // Zero-terminated conversions into the shared code-unit array; null for null or empty input.
    const uint32_t* AllocUTF32(const char16_t* text, uint32_t& count);
    const uint16_t* AllocUTF16(const uint32_t* text, uint32_t& count);
    // Adds or replaces an extra catalog entry; false for an empty key.
    bool SetCatalogInfo(const std::string& key, const std::string& value);

    DocIdentityTables tables;
    HostKeepsakes keepsakes;
    EnvironmentSettings environment;

private:
    TRuzuvAduDoc& doc_;
};

// The identifier bytes of the last save (empty before one).
std::string GetDocIdentifierBytes(const TRuzuvAduDoc& doc, int32_t index);
// Raw bytes or upper-case hex in the 8-bit / UTF-16 result buffer.
const char* GetDocumentIdentifierA(TRuzuvAduDoc& doc, int32_t index, bool raw);
const char16_t* GetDocumentIdentifierW(TRuzuvAduDoc& doc, int32_t index, bool raw);

}  // namespace zorva
