#include "document/doc.h"
#include "document/doc_info.h"
#include "serializer/doc_serializer.h"

namespace zorva {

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
    for (const auto& [key, value] : doc_.content.customInfo)
        if (!key.empty()) info->Put(key, PdfLitStr(value));
    WriteObj(infoNum_, info);
}

}  // namespace zorva
