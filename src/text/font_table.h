#pragma once

// The document's font table: one entry per font that text is drawn with,
// and the lists of loaded programs the entries point into. All of it
// belongs to the document being built and is dropped by a reset.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/font_pub.h"
#include "fonts/tt_font.h"

namespace zorva {

// One font of the document. Exactly one kind holds: standard font
// (isTrueType and isCID false, type1Index -1), TrueType (isTrueType),
// CID-keyed (isCID) or Type 1 (type1Index >= 0).
struct FontEntry {
    std::string alias;   // resource name "F<n>"
    std::string name;    // lookup name: the base font name for standard fonts
    int32_t handle = 0;  // 1-based, table position + 1 when appended
    bool isTrueType = false;
    int32_t ttIndex = -1;
    bool isCID = false;
    int32_t cidIndex = -1;
    bool vertical = false;
    double size = 0;            // last positive size given with a selection
    std::string requestedName;  // the caller's spelling at the last selection
    bool embed = false;
    std::string filePath;
    int32_t type1Index = -1;
    std::array<std::string, 256> differences;  // glyph name per code; empty = none
};

// A Type 1 program loaded from a PFB or PFA file, embedded whole.
struct Type1FontEntry {
    std::string program;  // clear-text part, binary part, trailer
    int32_t length1 = 0;
    int32_t length2 = 0;
    int32_t length3 = 0;
    std::string fontName;
    std::vector<std::string> glyphNames;
    std::vector<std::string> charStrings;
    std::vector<std::string> subrs;
    std::vector<std::string> encoding;
    std::array<int32_t, 256> widths = MissingWidths();  // 1/1000 em; -1 = no glyph
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    int32_t ascent = 750;
    int32_t descent = -200;
    int32_t capHeight = 700;
    int32_t italicAngle = 0;
    std::array<int32_t, 4> bbox{-100, -250, 1000, 900};

    static std::array<int32_t, 256> MissingWidths() {
        std::array<int32_t, 256> w{};
        w.fill(-1);
        return w;
    }
};

// Public records of the last font enumeration, one per table position;
// hosts hold pointers into them, so they are replaced only by the next
// enumeration.
using FontPubList = std::vector<std::unique_ptr<FntPub>>;

// A CID-keyed font over a built-in CMap, with the host program found for
// its name (if any).
struct CIDFontEntry {
    std::string cmapName;
    bool embed = false;
    bool ucs2 = false;  // codes are UTF-16 units, two bytes each
    TPredefCMap cmap;
    std::string registry;
    std::string ordering;
    int32_t supplement = 0;
    int32_t wMode = 0;
    std::string fontPath;
    bool programLoaded = false;
    bool embedProgram = false;  // embed and programLoaded
    ZorvaTTFont ttProgram;
    std::set<uint32_t> usedCodes;  // mapped CMap codes that text used
    TCID2Uni cid2uni;              // loaded on first need
    bool cid2uniLoaded = false;
};

struct FontTables {
    std::vector<FontEntry> fonts;
    // Handles are never reused: after a compaction the table can be shorter
    // than the highest handle a host still holds.
    int32_t NextHandle() const {
        int32_t last = static_cast<int32_t>(fonts.size());
        for (const FontEntry& f : fonts) last = f.handle > last ? f.handle : last;
        return last + 1;
    }
    std::vector<Type1FontEntry> type1Fonts;
    // Every TrueType or OpenType program loaded for the document, in load
    // order; entries point into it by ttIndex.
    std::vector<ZorvaTTFont> ttFonts;
    // Per program: glyph id -> the code point that last produced it.
    std::vector<std::map<uint16_t, uint32_t>> usedGlyphs;
    // Per program: glyphs that stand for several characters (ligatures).
    std::vector<std::map<uint16_t, std::u16string>> usedGlyphTexts;
    // CID-keyed fonts; entries point into it by cidIndex and never move.
    std::deque<CIDFontEntry> cidFonts;
    // Alternate font lists, numbered from 1; a deleted list keeps its place.
    std::vector<std::vector<std::string>> altFontLists;
    std::vector<bool> altFontListDeleted;
    int32_t activeAltFontList = 0;  // 0 = none
    int32_t activeAltFontFlag = 0;
    // The names of the active list; empty when none is active.
    const std::vector<std::string>& ActiveAlternates() const {
        static const std::vector<std::string> kNone;
        const auto n = static_cast<size_t>(activeAltFontList);
        if (n < 1 || n > altFontLists.size() || altFontListDeleted[n - 1]) return kNone;
        return altFontLists[n - 1];
    }
    std::string fontName;  // the font name last asked for
    // (active font index << 32) | code -> width in 1/1000 em.
    std::unordered_map<uint64_t, int32_t> charWidthOverrides;
};

}  // namespace zorva
