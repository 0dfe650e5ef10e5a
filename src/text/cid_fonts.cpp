// CID-keyed fonts over the built-in CMaps: creating them, the codes their
// text shows and the record of the codes used.

#include <algorithm>

#include "document/doc.h"
#include "fonts/host_font_search.h"

namespace zorva {

namespace {

constexpr int32_t kErrInvalidCMapHandle = 40;
constexpr int32_t kFlagsInvalidCMapHandle = 0x20000000;

bool IsIdentityCMap(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

CIDFontEntry* CIDFontAt(FontTables& tables, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= tables.cidFonts.size()) return nullptr;
    return &tables.cidFonts[static_cast<size_t>(index)];
}

std::string BigEndianUnits(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// A new CID font record over a parsed CMap, with the host program of name.
CIDFontEntry NewCIDFont(const std::string& cmapName, TPredefCMap&& cmap, const std::string& name,
                        int32_t style, bool embed) {
    CIDFontEntry font;
    font.cmapName = cmapName;
    font.registry = cmap.registry.empty() ? "Adobe" : cmap.registry;
    font.ordering = cmap.ordering;
    font.supplement = cmap.supplement;
    font.wMode = cmap.wMode;
    font.cmap = std::move(cmap);
    font.ucs2 = cmapName.find("UCS2") != std::string::npos;
    font.embed = embed;
    font.fontPath = FindSystemFontPath(name, style);
    if (font.fontPath.empty()) font.fontPath = FindSystemFontPath(name, 0);
    if (!font.fontPath.empty()) font.programLoaded = LoadTTFont(font.fontPath, font.ttProgram);
    font.embedProgram = embed && font.programLoaded;
    return font;
}

}  // namespace

int32_t TRuzuvAduDoc::SetCIDFontH(uint32_t cmapHandle, const std::string& name, int32_t style, double size,
                                  bool embed) {
    if (cmapHandle == 0 || cmapHandle > cmapNames.size()) {
        RaiseErrorSimple(kErrInvalidCMapHandle, kFlagsInvalidCMapHandle, "LoadCIDFont: Invalid handle!");
        return -1;
    }
    if (!content.open) return 0;
    const std::string cmapName = cmapNames[cmapHandle - 1];
    if (IsIdentityCMap(cmapName)) {
        const int32_t handle = LoadFont(name, style, size, false);
        if (handle > 0 && cmapName == "Identity-V") {
            FontTables& tables = content.fontTables;
            const int32_t active = content.currentFont;
            if (active >= 0 && static_cast<size_t>(active) < tables.fonts.size() &&
                tables.fonts[static_cast<size_t>(active)].isTrueType)
                tables.fonts[static_cast<size_t>(active)].vertical = true;
        }
        return handle;
    }
    TPredefCMap cmap;
    if (!LoadPredefinedCMap(cmapName, cmap)) return 0;

    FontTables& tables = content.fontTables;
    tables.cidFonts.push_back(NewCIDFont(cmapName, std::move(cmap), name, style, embed));
    FontEntry entry;
    entry.alias = NextFreeFontAlias(static_cast<int32_t>(tables.fonts.size()));
    entry.name = name;
    entry.handle = tables.NextHandle();
    entry.isCID = true;
    entry.embed = embed;
    entry.cidIndex = static_cast<int32_t>(tables.cidFonts.size()) - 1;
    entry.vertical = tables.cidFonts.back().wMode == 1;
    tables.fonts.push_back(std::move(entry));
    content.currentFont = static_cast<int32_t>(tables.fonts.size()) - 1;
    content.fontSize = size;
    return tables.fonts.back().handle;
}

void TRuzuvAduDoc::MarkCIDCodes(int32_t cidIndex, std::string_view bytes) {
    CIDFontEntry* font = CIDFontAt(content.fontTables, cidIndex);
    if (!font) return;
    for (uint32_t code : CMapSplitCodes(font->cmap, bytes))
        if (CMapCodeToCID(font->cmap, code) >= 0) font->usedCodes.insert(code);
}

std::string TRuzuvAduDoc::CIDTextCodes(const FontEntry& entry, std::u16string_view wide,
                                       std::string_view bytes) {
    std::string codes = wide.empty() ? std::string(bytes) : BigEndianUnits(wide);
    MarkCIDCodes(entry.cidIndex, codes);
    return codes;
}

bool TRuzuvAduDoc::FontCodeBytesForAlias(const std::string& alias, std::u16string_view text, std::string& out,
                                         bool& twoByte) {
    out.clear();
    twoByte = false;
    FontTables& tables = content.fontTables;
    if (alias.empty()) return false;
    const auto it = std::find_if(tables.fonts.begin(), tables.fonts.end(),
                                 [&](const FontEntry& e) { return e.alias == alias; });
    if (it == tables.fonts.end()) return false;
    if (it->isTrueType && it->ttIndex >= 0) {
        out = EncodeGIDs(it->ttIndex, text);
    } else if (const CIDFontEntry* font = it->isCID ? CIDFontAt(tables, it->cidIndex) : nullptr;
               font && font->ucs2) {
        out = CIDTextCodes(*it, text, {});
    } else {
        return false;
    }
    twoByte = true;
    return !out.empty();
}

}  // namespace zorva
