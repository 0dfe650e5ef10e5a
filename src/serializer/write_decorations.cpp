// The header and footer settings travel with the file as private page-piece
// data of the catalog.

#include <cstdio>
#include <ctime>

#include "document/doc.h"
#include "serializer/doc_serializer.h"
#include "text/decorations.h"

namespace zorva {

namespace {

std::string LocalPdfDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

void DocSerializer::AddCatalogDecorations(IPdfDict& catalog) const {
    const std::string& xml = doc_.Part<Decorations>().tables.hfSettingsXml;
    if (xml.empty()) return;
    IPtr<IPdfDict> entry = PdfDict();
    entry->Put("LastModified", PdfLitStr(LocalPdfDate()));
    entry->Put("Private", PdfLitStr(xml));
    // Another family may have opened /PieceInfo already: join it.
    IPtr<IPdfObj> existing = catalog.Get("PieceInfo");
    auto* pieces = dynamic_cast<IPdfDict*>(existing.get());
    if (pieces) {
        pieces->Put("ZorvaHeaderFooter", entry);
        return;
    }
    IPtr<IPdfDict> pieceInfo = PdfDict();
    pieceInfo->Put("ZorvaHeaderFooter", entry);
    catalog.Put("PieceInfo", pieceInfo);
}

}  // namespace zorva
