/*
 * Keeps lists of texts per page and serves them by 0-based position on the current page. Reads
 * copy the text into a shared buffer, so a returned pointer holds until the next read of the same
 * width; a bad index reads as empty.
 */
#include "document/doc.h"
#include "document/page_extras.h"

namespace zorva {

namespace {

const std::string* LgiText(const PageExtraTables& t, int32_t currentPage, int32_t index) {
    const auto found = t.lgiDicts.find(currentPage);
    if (found == t.lgiDicts.end() || index < 0 || index >= static_cast<int32_t>(found->second.size()))
        return nullptr;
    return &found->second[index];
}

}  // namespace

// Returns the list's new length, or 0 without a current page: the first text gives 1 and is read
// back at index 0.
int32_t PageExtras::AddLGIDictH(const std::string& text) {
    if (!doc_.CurrentPagePtr()) return 0;
    auto& list = tables.lgiDicts[doc_.content.currentPage];
    list.push_back(text);
    return static_cast<int32_t>(list.size());
}

const char* PageExtras::GetLGIDictContentA(int32_t index) {
    const std::string* text = LgiText(tables, doc_.content.currentPage, index);
    tables.lgiBuf = text ? *text : std::string();
    return tables.lgiBuf.c_str();
}

const char16_t* PageExtras::GetLGIDictContentW(int32_t index) {
    const std::string* text = LgiText(tables, doc_.content.currentPage, index);
    std::u16string& buf = tables.lgiBufW;
    buf.clear();
    // Widening goes through uint8_t so that byte E9 becomes 00E9; a signed char would give FFE9.
    if (text)
        for (char c : *text) buf.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return buf.c_str();
}

bool PageExtras::DeleteLGIDictH(int32_t index) {
    const auto found = tables.lgiDicts.find(doc_.content.currentPage);
    if (found == tables.lgiDicts.end() || index < 0 || index >= static_cast<int32_t>(found->second.size()))
        return false;
    // Later texts move down one index.
    found->second.erase(found->second.begin() + index);
    return true;
}

}  // namespace zorva
