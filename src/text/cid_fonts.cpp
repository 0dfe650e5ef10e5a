// CID-keyed fonts over the built-in CMaps: creating them, the codes their
// text shows, the record of the codes used and the /ToUnicode map of those
// codes.

#include <algorithm>

#include "document/doc.h"
#include "fonts/font_collection.h"
#include "fonts/host_font_search.h"
#include "fonts/tt_font.h"
#include "text/cid_encoding_cmap.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

constexpr int32_t kErrInvalidCMapHandle = 40;
constexpr int32_t kFlagsInvalidCMapHandle = 0x20000000;

bool IsIdentityCMap(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

// Null for an index outside the table, negative ones included. The pointer leads into the table
// itself, so don't keep it across the addition of another CID font.
CIDFontEntry* CIDFontAt(FontTables& tables, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= tables.cidFonts.size()) return nullptr;
    return &tables.cidFonts[static_cast<size_t>(index)];
}

// Two bytes for each UTF-16 unit, high byte first: U+3042 gives 30 42. A surrogate pair gives four
// bytes, as its halves are written one after the other.
std::string BigEndianUnits(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// The host program of the family into the record; a face of a collection
// other than the first is cut out, as the loader reads only the first.
bool LoadHostProgram(HostFontScan& scan, const std::string& name, int32_t style, CIDFontEntry& font) {
    // A family without the wanted style is looked up again with style 0. The path found is
    // recorded even when the program then fails to load, so a filled fontPath doesn't mean the
    // program is usable; the return value tells that.
    HostFontFace face = FindSystemFontFace(scan, name, style);
    if (face.path.empty()) face = FindSystemFontFace(scan, name, 0);
    font.fontPath = face.path;
    if (face.path.empty()) return false;
    if (!face.collection || face.face <= 0) return LoadTTFont(face.path, font.ttProgram);
    std::string bytes;
    if (ReadFontFile(face.path, bytes) != FileReadStatus::kOk) return false;
    const std::string single = ExtractCollectionFace(bytes, static_cast<uint32_t>(face.face));
    return !single.empty() && LoadTTFontFromMemory(single, font.ttProgram);
}

// A new CID font record over a parsed CMap, with the host program of name.
CIDFontEntry NewCIDFont(HostFontScan& scan, const std::string& cmapName, TPredefCMap&& cmap,
                        const std::string& name, int32_t style, bool embed) {
    CIDFontEntry font;
    font.cmapName = cmapName;
    font.registry = cmap.registry.empty() ? "Adobe" : cmap.registry;
    font.ordering = cmap.ordering;
    font.supplement = cmap.supplement;
    font.wMode = cmap.wMode;
    // The move comes after registry, ordering, supplement and wMode have been read from cmap,
    // which can't be relied on afterwards.
    font.cmap = std::move(cmap);
    font.ucs2 = cmapName.find("UCS2") != std::string::npos;
    font.embed = embed;
    font.programLoaded = LoadHostProgram(scan, name, style, font);
    // embed keeps what the caller asked for, while embedProgram is set only when there is a loaded
    // program to embed.
    font.embedProgram = embed && font.programLoaded;
    return font;
}

const char kCMapTrailer[] = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

void AppendHexByte(std::string& out, uint32_t b) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kDigits[(b >> 4) & 0xF];
    out += kDigits[b & 0xF];
}

}  // namespace

// Makes the font current and returns its handle. The CMap handle is a position in cmapNames
// counted from 1, as LoadCMapH gives it. An invalid one raises an error and returns -1; with no
// open content, or when the CMap can't be loaded, the result is 0.
int32_t DocFonts::SetCIDFontH(uint32_t cmapHandle, const std::string& name, int32_t style, double size,
                              bool embed) {
    if (cmapHandle == 0 || cmapHandle > cmapNames.size()) {
        doc_.RaiseErrorSimple(kErrInvalidCMapHandle, kFlagsInvalidCMapHandle, "LoadCIDFont: Invalid handle!");
        return -1;
    }
    if (!doc_.content.open) return 0;
    const std::string cmapName = cmapNames[cmapHandle - 1];
    // The identity CMaps need no CID record: the font goes through LoadFont, and the vertical form
    // only adds a flag to the TrueType record that is current afterwards.
    if (IsIdentityCMap(cmapName)) {
        const int32_t handle = LoadFont(name, style, size, false);
        if (handle > 0 && cmapName == "Identity-V") {
            const int32_t active = currentFont;
            if (active >= 0 && static_cast<size_t>(active) < tables.fonts.size() &&
                tables.fonts[static_cast<size_t>(active)].isTrueType)
                tables.fonts[static_cast<size_t>(active)].vertical = true;
        }
        return handle;
    }
    TPredefCMap cmap;
    // Loading comes before either table is touched, so a failure leaves no half-made font behind.
    if (!LoadPredefinedCMap(cmapName, cmap)) return 0;

    // The CID record must go in before the font entry is filled: cidIndex is the table's new size
    // less one, and the vertical flag is read from its last element.
    tables.cidFonts.push_back(NewCIDFont(HostScan(), cmapName, std::move(cmap), name, style, embed));
    FontEntry entry;
    entry.alias = NextFreeFontAlias(static_cast<int32_t>(tables.fonts.size()));
    entry.name = name;
    entry.handle = tables.NextHandle();
    entry.isCID = true;
    entry.embed = embed;
    entry.cidIndex = static_cast<int32_t>(tables.cidFonts.size()) - 1;
    entry.vertical = tables.cidFonts.back().wMode == 1;
    if (size > 0) entry.size = size;  // the record measures at the size it was selected with
    tables.fonts.push_back(std::move(entry));
    currentFont = static_cast<int32_t>(tables.fonts.size()) - 1;
    fontSize = size;
    return tables.fonts.back().handle;
}

// Splits the bytes by the font's codespace and records the codes that have a CID.
// CIDEncodingCMapText later writes mappings for these codes only, so text shown without passing
// through here would lack its mappings.
void DocFonts::MarkCIDCodes(int32_t cidIndex, std::string_view bytes) {
    CIDFontEntry* font = CIDFontAt(tables, cidIndex);
    if (!font) return;
    for (uint32_t code : CMapSplitCodes(font->cmap, bytes))
        if (CMapCodeToCID(font->cmap, code) >= 0) font->usedCodes.insert(code);
}

// Wide text wins when it isn't empty and becomes two-byte codes, which suits a UCS2 CMap.
// Otherwise the bytes are taken as codes already in the CMap's own encoding. Either way the codes
// are marked as used before they are returned.
std::string DocFonts::CIDTextCodes(const FontEntry& entry, std::u16string_view wide, std::string_view bytes) {
    std::string codes = wide.empty() ? std::string(bytes) : BigEndianUnits(wide);
    MarkCIDCodes(entry.cidIndex, codes);
    return codes;
}

// The result and twoByte are read together. When both are false, the alias is empty, unknown or
// names a font not handled here; a false result with twoByte set means the font is handled but the
// text gave no codes.
bool DocFonts::FontCodeBytesForAlias(const std::string& alias, std::u16string_view text, std::string& out,
                                     bool& twoByte) {
    out.clear();
    twoByte = false;
    if (alias.empty()) return false;
    const auto it = std::find_if(tables.fonts.begin(), tables.fonts.end(),
                                 [&](const FontEntry& e) { return e.alias == alias; });
    if (it == tables.fonts.end()) return false;
    // TrueType text is turned into glyph IDs. A CID font qualifies only with a UCS2 CMap, where
    // the UTF-16 units are themselves the codes; under another CMap the same bytes would select
    // unrelated characters.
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

// Gives each code its own bfchar entry, in the order the caller passes them. An index outside the
// table gives an empty string. Without a loaded map, codes of a font whose CMap isn't UCS2 come
// out as U+FFFD.
std::string DocFonts::BuildCIDToUnicodeCMapH(int32_t cidIndex, const std::vector<uint32_t>& codes,
                                             const TCID2Uni& map, bool mapLoaded) const {
    const auto& fonts = tables.cidFonts;
    if (cidIndex < 0 || static_cast<size_t>(cidIndex) >= fonts.size()) return {};
    const CIDFontEntry& font = fonts[static_cast<size_t>(cidIndex)];
    std::string out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /" +
                      font.cmapName + "-UCS2 def\n/CMapType 2 def\n";
    out += std::to_string(font.cmap.codeSpaces.size()) + " begincodespacerange\n";
    for (const TCSRange& r : font.cmap.codeSpaces) {
        if (r.bytes < 1 || r.bytes > 4) continue;
        // The whole range, not the first byte padded: padded ranges of a
        // mixed-length codespace overlap and mislead text extraction.
        out += '<';
        for (int32_t i = r.bytes - 1; i >= 0; --i) AppendHexByte(out, (r.low >> (8 * i)) & 0xFF);
        out += "> <";
        for (int32_t i = r.bytes - 1; i >= 0; --i) AppendHexByte(out, (r.high >> (8 * i)) & 0xFF);
        out += ">\n";
    }
    out += "endcodespacerange\n";
    for (size_t start = 0; start < codes.size(); start += 100) {
        const size_t end = std::min(codes.size(), start + 100);
        out += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            // The whole destination: a surrogate pair or a sequence of
            // characters extracts as all of its units.
            std::u16string text = u"\uFFFD";
            // In a UCS2 font the code is already the character, so 3042 maps to 3042 and no CID
            // lookup is needed. Otherwise the code goes to its CID and from there to text; a code
            // without a CID, or a CID without text, keeps the replacement character.
            if (font.ucs2) {
                text = std::u16string(1, static_cast<char16_t>(codes[i]));
            } else if (mapLoaded) {
                const int32_t cid = CMapCodeToCID(font.cmap, codes[i]);
                std::u16string found = cid >= 0 ? CID2UniText(map, static_cast<uint16_t>(cid)) : u"";
                if (!found.empty()) text = std::move(found);
            }
            out += '<';
            // The source code gets the length the codespace gives it. Padded to a fixed two bytes,
            // a one-byte code would no longer match the bytes in the page's text.
            AppendCIDCode(out, font.cmap, codes[i]);
            out += "> <";
            for (char16_t u : text) {
                AppendHexByte(out, u >> 8);
                AppendHexByte(out, u & 0xFF);
            }
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    return out + kCMapTrailer;
}

}  // namespace zorva
