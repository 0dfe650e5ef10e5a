// Font selection: finding, creating and activating font-table entries.

#include <algorithm>
#include <set>

#include "document/doc.h"
#include "fonts/std14_fonts.h"
#include "foundation/number_text.h"
#include "text/doc_fonts.h"
#include "text/host_fonts.h"
#include "text/program_fonts.h"

namespace zorva {

namespace {

// Turns a font request into an entry of the font table and makes that entry the active one. A
// selection by name looks for a host program when embedding is asked for or the resolved name is
// not a standard font, and otherwise uses an entry under the standard name. Entries are looked up
// before one is appended, so repeated selections share an entry. Callers hold handles while
// currentFont holds a position, and the two can differ once the table is compacted.
constexpr int32_t kErrFontNotFound = 352;
constexpr int32_t kFlagsFontNotFound = 0x02000000;

// Returns the position, not the handle. The push may move the whole vector, so references to
// entries taken earlier must not be used afterwards.
int32_t AppendFontEntry(FontTables& tables, const std::string& key, std::string alias) {
    FontEntry entry;
    entry.alias = std::move(alias);
    entry.name = key;
    entry.handle = tables.NextHandle();
    tables.fonts.push_back(std::move(entry));
    return static_cast<int32_t>(tables.fonts.size()) - 1;
}

}  // namespace

// Returns the position of the program's entry, or -1 with no entry added. It activates nothing;
// LoadFont does that with the result.
int32_t SelectProgramFont(TRuzuvAduDoc& doc, const std::string& name, int32_t style) {
    DocFonts& fonts = doc.Part<DocFonts>();
    const ProgramFontChoice choice =
        FindProgramFont(doc.Part<HostFonts>().scan, fonts.settings.fontSearchPaths, name, style,
                        fonts.tables.ActiveAlternates());
    if (choice.fileName.empty()) return -1;
    FontTables& tables = fonts.tables;
    const int32_t program = ProgramIndexFor(tables, choice);
    if (program < 0) return -1;
    // The key comes from the loaded program and the choice, not directly from the requested name,
    // so different spellings can reach the same entry.
    const std::string key = ProgramFontKey(tables.ttFonts[static_cast<size_t>(program)], choice);
    int32_t index = fonts.FindFontEntry(key);
    if (index >= 0) return index;
    index = AppendFontEntry(tables, key, fonts.NextFreeFontAlias(static_cast<int32_t>(tables.fonts.size())));
    FontEntry& entry = tables.fonts[static_cast<size_t>(index)];
    entry.isTrueType = true;
    entry.embed = true;
    entry.ttIndex = program;
    entry.filePath = choice.path;
    return index;
}

// Returns the entry's handle, 0 when no content is open, or -1 after raising the error for a font
// that was not found.
int32_t DocFonts::LoadFont(const std::string& name, int32_t style, double size, bool embed) {
    if (!doc_.content.open) return 0;
    const std::string base = ResolvePdfBaseFont(name, style);
    int32_t index = -1;
    // A standard font to be embedded also tries for a program; if none is found, index stays -1
    // and the plain standard entry below serves instead.
    if (embed || !IsStandardPdfFont(base)) index = SelectProgramFont(doc_, name, style);
    if (index < 0) {
        if (!IsStandardPdfFont(base)) {
            // A failed selection leaves the active font, the size and the
            // name together, so that text goes on as it did before.
            doc_.RaiseErrorSimple(kErrFontNotFound, kFlagsFontNotFound,
                                  "SetFont: Font \"" + name + "\" not found!");
            return -1;
        }
        index = FindFontEntry(base);
        if (index < 0)
            index =
                AppendFontEntry(tables, base, NextFreeFontAlias(static_cast<int32_t>(tables.fonts.size())));
    }
    fontSize = size;
    tables.fontName = name;
    FontEntry& entry = tables.fonts[static_cast<size_t>(index)];
    currentFont = index;
    entry.requestedName = name;
    // A size of zero or less still becomes fontSize, but the entry keeps its last positive one.
    if (size > 0) entry.size = size;
    return entry.handle;
}

// Returns 1 on success, else 0 with the active font unchanged. With handles 1 and 4 left in the
// table, handle 4 sets currentFont to 1. The font size is not touched.
int32_t DocFonts::ChangeFontByHandle(int32_t handle) {
    const auto& fonts = tables.fonts;
    if (handle < 1 || !doc_.content.open) return 0;
    // Handles follow their entries when the table is compacted.
    const auto it =
        std::find_if(fonts.begin(), fonts.end(), [&](const FontEntry& e) { return e.handle == handle; });
    if (it == fonts.end()) return 0;
    currentFont = static_cast<int>(it - fonts.begin());
    const FontEntry& entry = *it;
    // An entry that was never selected by name has no spelling to restore, so the last name asked
    // for stays.
    if (!entry.requestedName.empty()) tables.fontName = entry.requestedName;
    return 1;
}

// Null when no entry carries the handle. The pointer is good only until the table changes.
const FontEntry* DocFonts::GetFontEntryByHandle(int32_t handle) const {
    for (const FontEntry& entry : tables.fonts)
        if (entry.handle == handle) return &entry;
    return nullptr;
}

// The match is exact, including case, and gives a position or -1.
int32_t DocFonts::FindFontEntry(std::string_view name) const {
    const auto& fonts = tables.fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

std::string DocFonts::NextFreeFontAlias(int32_t n) const {
    // Entries keep their aliases when the table is compacted, so the alias
    // after the table size may already be taken: skip every used one.
    std::set<std::string> used;
    for (const FontEntry& entry : tables.fonts) used.insert(entry.alias);
    // With aliases F1 and F3 in a table of two, the search starts at F3, finds it taken and gives
    // F4. The 64-bit counter keeps the + 1 from overflowing.
    int64_t m = static_cast<int64_t>(n) + 1;
    while (used.count("F" + IntToStr(m))) ++m;
    return "F" + IntToStr(m);
}

// Null when currentFont is negative or past the end of the table, so callers must test the result.
const FontEntry* DocFonts::ActiveFontEntry() const {
    const auto& fonts = tables.fonts;
    const int index = currentFont;
    if (index < 0 || static_cast<size_t>(index) >= fonts.size()) return nullptr;
    return &fonts[static_cast<size_t>(index)];
}

// The code is checked first because it indexes an array of 256 names. An empty glyph name removes
// the difference for that code.
bool DocFonts::SetFontDifference(int32_t handle, int32_t code, const std::string& glyphName) {
    if (code < 0 || code > 255) return false;
    for (FontEntry& entry : tables.fonts) {
        if (entry.handle != handle) continue;
        entry.differences[static_cast<size_t>(code)] = glyphName;
        return true;
    }
    return false;
}

// Each call replaces the whole word. Either 4 or 32 is set, so all false gives 32, and serif with
// italic gives 2 + 32 + 64 = 98.
void DocFonts::SetFontFlagsOverride(bool fixedPitch, bool serif, bool symbolic, bool script, bool italic,
                                    bool allCaps, bool smallCaps, bool forceBold) {
    settings.fontFlagsOverride = (fixedPitch ? 1 : 0) + (serif ? 2 : 0) + (symbolic ? 4 : 32) +
                                 (script ? 8 : 0) + (italic ? 64 : 0) + (allCaps ? 0x10000 : 0) +
                                 (smallCaps ? 0x20000 : 0) + (forceBold ? 0x40000 : 0);
}

}  // namespace zorva
