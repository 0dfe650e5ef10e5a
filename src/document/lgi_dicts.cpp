#include "document/doc.h"

namespace zorva {

namespace {

const std::string* LgiText(const DocContent& c, int32_t index) {
    const auto found = c.lgiDicts.find(c.currentPage);
    if (found == c.lgiDicts.end() || index < 0 || index >= static_cast<int32_t>(found->second.size()))
        return nullptr;
    return &found->second[index];
}

}  // namespace

int32_t TRuzuvAduDoc::AddLGIDictH(const std::string& text) {
    if (!CurrentPagePtr()) return 0;
    auto& list = content.lgiDicts[content.currentPage];
    list.push_back(text);
    return static_cast<int32_t>(list.size());
}

const char* TRuzuvAduDoc::GetLGIDictContentA(int32_t index) {
    const std::string* text = LgiText(content, index);
    content.pageExtras.lgiBuf = text ? *text : std::string();
    return content.pageExtras.lgiBuf.c_str();
}

const char16_t* TRuzuvAduDoc::GetLGIDictContentW(int32_t index) {
    const std::string* text = LgiText(content, index);
    std::u16string& buf = content.pageExtras.lgiBufW;
    buf.clear();
    if (text)
        for (char c : *text) buf.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return buf.c_str();
}

bool TRuzuvAduDoc::DeleteLGIDictH(int32_t index) {
    const auto found = content.lgiDicts.find(content.currentPage);
    if (found == content.lgiDicts.end() || index < 0 || index >= static_cast<int32_t>(found->second.size()))
        return false;
    found->second.erase(found->second.begin() + index);
    return true;
}

}  // namespace zorva
