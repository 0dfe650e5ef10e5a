/*
 * Builds the Info dictionary from the document's stored entries and writes it as object infoNum_,
 * or does nothing when that number is 0. Coded entries go in first, in the order
 * LegacyInfoKeyOrder gives, then custom ones, then the Trapped name. The dates and version keys
 * that PDF/X and PDF/VT call for come last, filling in only dates the entries leave empty.
 */
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/doc_info.h"
#include "document/page_extras.h"
#include "document/doc_settings.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {
constexpr int kInfoPdfxVersion = 7;
constexpr int kInfoCreationDate = 10;
constexpr int kInfoModDate = 11;
}  // namespace

void DocSerializer::WriteInfo() {
    if (infoNum_ == 0) return;
    const DocInformation& docInfo = doc_.Part<DocInformation>();
    const auto& entries = docInfo.tables.info;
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
    // Entry 7 wins over the document's own version text. The result only steers the tests below;
    // the fallback text is not itself put in the dictionary.
    std::string pdfx = docInfo.GetDocInfoValue(kInfoPdfxVersion);
    if (pdfx.empty()) pdfx = doc_.content.pdfxVersion;
    const std::string& vt = doc_.Part<PageExtras>().tables.dparts.vtVersion;
    // Settled before the custom loop, which must leave out a custom Trapped entry when this one is
    // going to be written.
    const bool writeTrapped = doc_.Part<DocSetup>().hostSettings.trappedSet || !pdfx.empty();
    // A custom entry named like a written key would repeat that key; the
    // coded entry wins.
    for (const auto& [key, value] : docInfo.tables.customInfo) {
        if (key.empty() || info->HasKey(key) || (writeTrapped && key == "Trapped")) continue;
        info->Put(key, PdfLitStr(value));
    }
    if (writeTrapped) info->Put("Trapped", PdfNameObj(doc_.settings.trapped ? "True" : "False"));
    // PDF/X and PDF/VT need both dates; they come from the save's one clock
    // reading, as do the packet's dates.
    if (!pdfx.empty() || !vt.empty()) {
        if (docInfo.GetDocInfoValue(kInfoCreationDate).empty())
            info->Put("CreationDate", PdfLitStr(doc_.content.saveDate));
        if (docInfo.GetDocInfoValue(kInfoModDate).empty()) info->Put("ModDate", PdfLitStr(doc_.content.saveDate));
    }
    if (!vt.empty()) {
        // Makes the same choice as /ModDate above, the stored date or else saveDate, so the two
        // keys agree.
        const std::string modDate = docInfo.GetDocInfoValue(kInfoModDate);
        info->Put("GTS_PDFVTVersion", PdfLitStr(vt));
        info->Put("GTS_PDFVTModDate", PdfLitStr(modDate.empty() ? doc_.content.saveDate : modDate));
    }
    WriteObj(infoNum_, info);
}

}  // namespace zorva
