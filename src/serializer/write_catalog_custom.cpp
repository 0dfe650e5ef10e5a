#include <array>
#include <string_view>

#include "document/doc.h"
#include "document/doc_identity.h"
#include "foundation/pdf_object.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Keys whose values the engine alone decides; an extra entry never sets them.
bool IsReservedCatalogKey(std::string_view key) {
    static constexpr std::array<std::string_view, 9> kReserved{
        "Type", "Pages", "Root", "URI", "Names", "AcroForm", "Outlines", "StructTreeRoot", "Metadata"};
    for (std::string_view reserved : kReserved)
        if (key == reserved) return true;
    return false;
}

}  // namespace

// Runs after the engine's own entries: an extra entry fills a key only when
// none of them took it, which is where a later entry of the engine would have
// replaced it anyway. A key with a zero byte has no written name form.
void DocSerializer::AddCatalogCustomEntries(IPdfDict& catalog) const {
    for (const auto& [key, value] : doc_.Part<DocIdentity>().tables.catalogEntries) {
        if (IsReservedCatalogKey(key) || key.find('\0') != std::string::npos || catalog.HasKey(key)) continue;
        catalog.Put(key, PdfLitStr(value));
    }
}

}  // namespace zorva
