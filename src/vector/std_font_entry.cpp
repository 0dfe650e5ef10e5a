#include "vector/std_font_entry.h"

#include <utility>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/checked_int.h"
#include "text/doc_fonts.h"

namespace zorva {

std::string UseStandardFontEntry(TRuzuvAduDoc& doc, std::string_view name) {
    DocFonts& fonts = doc.Part<DocFonts>();
    std::string alias;
    const int32_t found = fonts.FindFontEntry(name);
    if (found >= 0) {
        alias = fonts.tables.fonts[static_cast<size_t>(found)].alias;
    } else {
        // A standard font with nothing loaded: the writer gives it its
        // standard dictionary when the document is saved.
        FontEntry entry;
        entry.alias = fonts.NextFreeFontAlias(CheckedCast<int32_t>(fonts.tables.fonts.size()));
        entry.name = std::string(name);
        // Handles are never reused, so after a compaction the next handle
        // can lie past the table's end.
        entry.handle = fonts.tables.NextHandle();
        alias = entry.alias;
        fonts.tables.fonts.push_back(std::move(entry));
    }
    if (TRuzuvAduPage* surface = doc.CurrentSurface()) surface->UseFont(alias);
    return alias;
}

}  // namespace zorva
