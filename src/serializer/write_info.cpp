#include <string>
#include <vector>

#include "document/doc.h"
#include "document/doc_info.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {
constexpr int kInfoPdfxVersion = 7;
}  // namespace

void DocSerializer::WriteInfo() {
    if (infoNum_ == 0) return;
    const auto& entries = doc_.content.info;
    std::vector<int> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) keys.push_back(entry.first);

    IPtr<IPdfDict> info = PdfDict();
    for (int key : LegacyInfoKeyOrder(keys)) {
        const char* name = InfoKeyName(key);
        if (!name) continue;
        for (const auto& entry : entries) {
            if (entry.first != key) continue;
            info->Put(name, PdfLitStr(entry.second));
            break;
        }
    }
    const bool writeTrapped = doc_.hostSettings.trappedSet || !doc_.GetDocInfoValue(kInfoPdfxVersion).empty();
    // A custom entry named like a written key would repeat that key; the
    // coded entry wins.
    for (const auto& [key, value] : doc_.content.customInfo) {
        if (key.empty() || info->HasKey(key) || (writeTrapped && key == "Trapped")) continue;
        info->Put(key, PdfLitStr(value));
    }
    if (writeTrapped) info->Put("Trapped", PdfNameObj(doc_.settings.trapped ? "True" : "False"));
    WriteObj(infoNum_, info);
}

}  // namespace zorva
