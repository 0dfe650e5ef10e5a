#include "document/doc_identity.h"

#include "document/doc.h"
#include "document/page.h"
#include "text/doc_fonts.h"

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

// Both /ID strings of a saved file are the same identifier, so the index
// does not choose between them.
std::string TRuzuvAduDoc::GetDocIdentifierBytes(int32_t) const { return content.fileId; }

const char* TRuzuvAduDoc::GetDocumentIdentifierA(int32_t index, bool raw) {
    const std::string bytes = GetDocIdentifierBytes(index);
    results.ansi = raw ? bytes : HexUpperNB(bytes);
    return results.ansi.c_str();
}

const char16_t* TRuzuvAduDoc::GetDocumentIdentifierW(int32_t index, bool raw) {
    const std::string bytes = GetDocIdentifierBytes(index);
    return WidenInto(results.wide, raw ? bytes : HexUpperNB(bytes));
}

std::string TRuzuvAduDoc::GetResourceListStr() const {
    std::string list;
    for (const FontEntry& font : Part<DocFonts>().tables.fonts) list += "Font " + font.name + "\n";
    return list;
}

const char* TRuzuvAduDoc::GetDocumentResourceListA() {
    results.ansi = GetResourceListStr();
    return results.ansi.c_str();
}

const char16_t* TRuzuvAduDoc::GetDocumentResourceListW() {
    return WidenInto(results.wide, GetResourceListStr());
}

bool TRuzuvAduDoc::SetCatalogInfo(const std::string& key, const std::string& value) {
    if (key.empty()) return false;
    auto& entries = content.identity.catalogEntries;
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return true;
        }
    }
    entries.emplace_back(key, value);
    return true;
}

bool TRuzuvAduDoc::SetPageThumbnail() { return false; }

}  // namespace zorva
