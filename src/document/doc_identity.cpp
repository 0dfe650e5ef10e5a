#include "document/doc_identity.h"
#include "document/import_file_access.h"

#include "document/doc.h"

namespace zorva {

namespace {

std::string HexUpperNB(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

const char16_t* WidenInto(std::u16string& buffer, const std::string& bytes) {
    buffer.clear();
    for (unsigned char b : bytes) buffer.push_back(b);
    return buffer.c_str();
}

}  // namespace

DocIdentity::DocIdentity(TRuzuvAduDoc& doc) : doc_(doc) {}

// Keepsakes and environment settings outlive the document being built.
void DocIdentity::OnReset() { tables = DocIdentityTables{}; }

// With an import file open, element index of its trailer /ID; else the
// document's own identifier, which both /ID strings of a saved file hold.
std::string GetDocIdentifierBytes(const TRuzuvAduDoc& doc, int32_t index) {
    std::string bytes;
    if (ImportFileIdentifier(doc, index, bytes)) return bytes;
    return doc.content.fileId;
}

const char* GetDocumentIdentifierA(TRuzuvAduDoc& doc, int32_t index, bool raw) {
    const std::string bytes = GetDocIdentifierBytes(doc, index);
    doc.results.ansi = raw ? bytes : HexUpperNB(bytes);
    return doc.results.ansi.c_str();
}

const char16_t* GetDocumentIdentifierW(TRuzuvAduDoc& doc, int32_t index, bool raw) {
    const std::string bytes = GetDocIdentifierBytes(doc, index);
    return WidenInto(doc.results.wide, raw ? bytes : HexUpperNB(bytes));
}

bool DocIdentity::SetCatalogInfo(const std::string& key, const std::string& value) {
    if (key.empty()) return false;
    auto& entries = tables.catalogEntries;
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return true;
        }
    }
    entries.emplace_back(key, value);
    return true;
}

}  // namespace zorva
