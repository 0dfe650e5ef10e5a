// TrueType and OpenType fonts as composite fonts: a Type0 font with an
// identity encoding over one CIDFont whose CIDs are the program's glyph
// ids, the program subset to the glyphs used, and a /ToUnicode map.

#include <cmath>

#include "document/doc.h"
#include "fonts/font_collection.h"
#include "fonts/tt_subset.h"
#include "serializer/doc_serializer.h"
#include "serializer/to_unicode_cmap.h"
#include "text/doc_fonts.h"
#include "text/width_overrides.h"

namespace zorva {

namespace {

// The code space 0000 to FFFF makes every code two bytes long, so each glyph id below is written
// as exactly four hex digits.
const char kCMapHeader[] =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\n"
    "endcodespacerange\n";
const char kCMapTrailer[] = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

// Writes the low 16 bits, highest digit first: 0x41 becomes 0041. Higher bits are dropped, so
// larger code points must be split by the caller.
void AppendHex4(std::string& out, uint32_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xF];
}

// Gives null for an entry that is not TrueType or whose index lies outside the table;
// NumberTrueTypeFonts relies on this to skip such fonts.
const ZorvaTTFont* EntryProgram(const FontTables& tables, const FontEntry& entry) {
    if (!entry.isTrueType || entry.ttIndex < 0 || static_cast<size_t>(entry.ttIndex) >= tables.ttFonts.size())
        return nullptr;
    return &tables.ttFonts[static_cast<size_t>(entry.ttIndex)];
}

// A negative index becomes a huge size_t and fails the range test, so it gives null as well.
const std::map<uint16_t, uint32_t>* UsedMap(const FontTables& tables, const FontEntry& entry) {
    const size_t p = static_cast<size_t>(entry.ttIndex);
    return p < tables.usedGlyphs.size() ? &tables.usedGlyphs[p] : nullptr;
}

// The map's order makes the list ascending and free of duplicates. WriteTrueTypeFont depends on
// that when it takes front() as the lowest glyph and back() as the highest.
std::vector<uint16_t> GlyphList(const std::map<uint16_t, uint32_t>* used) {
    std::vector<uint16_t> glyphs;
    if (used)
        for (const auto& [g, cp] : *used) glyphs.push_back(g);
    return glyphs;
}

// Guards the divisions by unitsPerEm in the scaling helpers.
bool Usable(const ZorvaTTFont* p) { return p && p->loaded && p->unitsPerEm != 0; }

// Font units to 1/1000 em, truncated as the width arrays want.
int64_t Thousandths(const ZorvaTTFont* p, int advance) {
    // With 2048 units per em an advance of 1365 gives 666, where rounding would give 667. An
    // unusable program gives 1000, the same as /DW.
    return Usable(p) ? static_cast<int64_t>(static_cast<uint32_t>(advance) * 1000u / p->unitsPerEm) : 1000;
}

// Divides without a check, so callers test Usable first. Negative values work too: -434 at 2048
// units per em gives -212.
int64_t RoundedThousandths(const ZorvaTTFont& p, int value) {
    return std::lround(static_cast<double>(value) * 1000.0 / p.unitsPerEm);
}

// A slant past the vertical cannot be meant: the post table is damaged.
IPtr<IPdfObj> ItalicAngle(double degrees) {
    if (!std::isfinite(degrees) || std::fabs(degrees) >= 90 || degrees == 0) return PdfInt(0);
    // Whole angles are written as integers: -12.0 becomes -12, while -9.5 stays a real.
    if (degrees == std::trunc(degrees)) return PdfInt(static_cast<int64_t>(degrees));
    return PdfReal(degrees);
}

IPtr<IPdfArray> Ints(std::initializer_list<int64_t> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (int64_t v : values) array->Add(PdfInt(v));
    return array;
}

}  // namespace

// Maps each glyph id to Unicode text, taking the first that exists: a non-empty string in texts, a
// nonzero code point in map, or a question mark. Both pointers may be null.
std::string BuildToUnicodeCMap(const std::vector<uint16_t>& glyphs, const std::map<uint16_t, uint32_t>* map,
                               const std::map<uint16_t, std::u16string>* texts) {
    std::string out = kCMapHeader;
    // The CMap format allows at most 100 entries in a bfchar block, so 250 glyphs make blocks of
    // 100, 100 and 50.
    for (size_t start = 0; start < glyphs.size(); start += 100) {
        const size_t end = std::min(glyphs.size(), start + 100);
        out += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            uint32_t u = 0x3F;
            if (map) {
                const auto it = map->find(glyphs[i]);
                if (it != map->end() && it->second != 0) u = it->second;
            }
            out += '<';
            AppendHex4(out, glyphs[i]);
            out += "> <";
            const auto text =
                texts ? texts->find(glyphs[i]) : std::map<uint16_t, std::u16string>::const_iterator{};
            // A string lets one glyph stand for several characters. Its units are UTF-16 already
            // and go out unchanged, surrogates included.
            if (texts && text != texts->end() && !text->second.empty()) {
                for (char16_t c : text->second) AppendHex4(out, c);
            } else if (u > 0xFFFF) {
                // Code points above FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600,
                // which gives D83D and DE00.
                AppendHex4(out, 0xD800 + ((u - 0x10000) >> 10));
                AppendHex4(out, 0xDC00 + ((u - 0x10000) & 0x3FF));
            } else {
                AppendHex4(out, u);
            }
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    return out + kCMapTrailer;
}

// Takes the object numbers and, where possible, builds the compact subset already here, because
// its success decides whether a glyph map object is needed. Needs fontNums_ filled; a skipped font
// keeps descendant 0, which WriteTrueTypeFonts reads as nothing to write.
void DocSerializer::NumberTrueTypeFonts() {
    const FontTables& tables = doc_.Part<DocFonts>().tables;
    ttFontNums_.assign(tables.fonts.size(), {});
    for (size_t i = 0; i < tables.fonts.size(); ++i) {
        const FontEntry& entry = tables.fonts[i];
        const ZorvaTTFont* program = EntryProgram(tables, entry);
        if (!program || fontNums_[i] == 0) continue;
        TrueTypeFontNums& nums = ttFontNums_[i];
        nums.descendant = xref_.AllocObj();
        nums.descriptor = xref_.AllocObj();
        nums.file = xref_.AllocObj();
        nums.toUnicode = xref_.AllocObj();
        const std::vector<uint16_t> glyphs = GlyphList(UsedMap(tables, entry));
        if (program->isCFF || program->program.empty() || glyphs.empty()) continue;
        std::string compact = SubsetTrueTypeFontCompact(program->program, glyphs, nums.oldToNew);
        if (compact.empty() || nums.oldToNew.empty()) {
            // Dropping a partial map keeps the fields in step: cidToGid is nonzero only when both
            // compact and oldToNew are filled.
            nums.oldToNew.clear();
            continue;
        }
        nums.compact = std::move(compact);
        nums.cidToGid = xref_.AllocObj();
    }
}

void DocSerializer::WriteTrueTypeFonts() {
    for (size_t i = 0; i < ttFontNums_.size(); ++i)
        if (ttFontNums_[i].descendant != 0) WriteTrueTypeFont(i);
}

void DocSerializer::WriteTrueTypeFont(size_t index) {
    const FontTables& tables = doc_.Part<DocFonts>().tables;
    const FontEntry& entry = tables.fonts[index];
    // The dereference relies on NumberTrueTypeFonts, which sets descendant only for entries that
    // have a program.
    const ZorvaTTFont& program = *EntryProgram(tables, entry);
    TrueTypeFontNums& nums = ttFontNums_[index];
    const auto* used = UsedMap(tables, entry);
    const std::vector<uint16_t> glyphs = GlyphList(used);
    const bool usable = Usable(&program);

    // The program is read, never freed: a later save of the same document
    // embeds it again.
    std::string embedded;
    // True when embedded holds a subset and not the whole program; it decides the name prefix and
    // the /Subtype of a CFF font file.
    bool tagged = false;
    // The choices run from smallest to largest: the renumbered subset, then a subset used with an
    // Identity glyph map, then the whole program. Each later one serves when the one before gave
    // nothing.
    if (!nums.compact.empty()) {
        embedded = nums.compact;
        tagged = true;
    } else if (!program.isCFF && !program.program.empty()) {
        embedded = SubsetTrueTypeFont(program.program, glyphs);
        tagged = !embedded.empty();
        if (!tagged) embedded = program.program;
    } else if (program.isCFF) {
        embedded = SubsetCFFOutlines(program, glyphs);
        tagged = !embedded.empty();
        if (!tagged) {
            // A collection goes in as the face that was loaded (the first), not whole.
            if (IsFontCollection(program.program)) embedded = ExtractCollectionFace(program.program, 0);
            if (embedded.empty()) embedded = program.program;
        }
    } else {
        embedded = program.program;
    }
    // The font, the CIDFont and the descriptor all take this one name, since the PDF format wants
    // them to agree.
    const std::string baseName = tagged ? MakeSubsetTag(glyphs) + "+" + entry.name : entry.name;

    IPtr<IPdfDict> font = PdfDict();
    font->Put("Type", PdfNameObj("Font"));
    font->Put("Subtype", PdfNameObj("Type0"));
    font->Put("BaseFont", PdfNameObj(baseName));
    font->Put("Encoding", PdfNameObj(entry.vertical ? "Identity-V" : "Identity-H"));
    IPtr<IPdfArray> descendants = PdfArray();
    descendants->Add(PdfRef(nums.descendant, 0));
    font->Put("DescendantFonts", descendants);
    font->Put("ToUnicode", PdfRef(nums.toUnicode, 0));
    WriteObj(fontNums_[index], font);

    IPtr<IPdfDict> cidFont = PdfDict();
    cidFont->Put("Type", PdfNameObj("Font"));
    cidFont->Put("Subtype", PdfNameObj(program.isCFF ? "CIDFontType0" : "CIDFontType2"));
    cidFont->Put("BaseFont", PdfNameObj(baseName));
    IPtr<IPdfDict> info = PdfDict();
    info->Put("Registry", PdfLitStr("Adobe"));
    info->Put("Ordering", PdfLitStr("Identity"));
    info->Put("Supplement", PdfInt(0));
    cidFont->Put("CIDSystemInfo", info);
    cidFont->Put("FontDescriptor", PdfRef(nums.descriptor, 0));
    // /CIDToGIDMap belongs to CIDFontType2 only. The stream is needed when the compact subset
    // renumbered its glyphs; otherwise CID and glyph id are equal.
    if (!program.isCFF) {
        if (nums.cidToGid != 0)
            cidFont->Put("CIDToGIDMap", PdfRef(nums.cidToGid, 0));
        else
            cidFont->Put("CIDToGIDMap", PdfNameObj("Identity"));
    }
    cidFont->Put("DW", PdfInt(1000));
    // Text shows glyph 0 for characters the font lacks; it is never in the
    // used-glyph map, so its width joins the array here.
    std::vector<uint16_t> widthGlyphs = glyphs;
    // Glyphs 5 and 9 become 0, 5, 9. An empty list stays empty, and then neither /W nor /W2 is
    // written.
    if (!widthGlyphs.empty() && widthGlyphs.front() != 0) widthGlyphs.insert(widthGlyphs.begin(), 0);
    // The host's width overrides are what text was measured with.
    const std::map<uint16_t, int32_t> overrides = GlyphWidthOverrides(doc_.Part<DocFonts>().tables, index);
    // An override is used as it stands, without scaling, so it must already be in thousandths of
    // an em.
    const auto width1000 = [&](uint16_t g) -> int64_t {
        const auto it = overrides.find(g);
        return it != overrides.end() ? it->second : Thousandths(&program, GetGlyphAdvance(program, g));
    };
    if (!widthGlyphs.empty()) {
        IPtr<IPdfArray> w = PdfArray();
        // Each glyph is written as its id and a one-element array, such as 5 [600], so gaps
        // between ids need no filler.
        for (uint16_t g : widthGlyphs) {
            w->Add(PdfInt(g));
            w->Add(Ints({width1000(g)}));
        }
        cidFont->Put("W", w);
    }
    if (entry.vertical) {
        const int64_t v = usable ? RoundedThousandths(program, program.ascender) : 1000;
        cidFont->Put("DW2", Ints({v, -1000}));
        if (!widthGlyphs.empty()) {
            IPtr<IPdfArray> w2 = PdfArray();
            for (uint16_t g : widthGlyphs) {
                const int64_t h = usable ? Thousandths(&program, GetGlyphAdvanceV(program, g)) : 1000;
                w2->Add(PdfInt(g));
                // The advance is negative because vertical text runs down, and the origin sits at
                // half the width: width 1000, height 1000 and v 880 give [-1000 500 880].
                w2->Add(Ints({-h, width1000(g) / 2, v}));
            }
            cidFont->Put("W2", w2);
        }
    }
    WriteObj(nums.descendant, cidFont);

    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(baseName));
    const int flagsOverride = doc_.Part<DocFonts>().settings.fontFlagsOverride;
    const int italic = usable && IsItalicProgram(program) ? 64 : 0;
    // 32 marks the font as nonsymbolic and 64 as italic, so an italic face gets 96. A nonzero
    // override replaces the whole value, italic bit included.
    descriptor->Put("Flags", PdfInt(flagsOverride != 0 ? flagsOverride : 32 + italic));
    if (usable) {
        const int64_t a = RoundedThousandths(program, program.ascender);
        const int64_t d = RoundedThousandths(program, program.descender);
        // Without a box in the program, one em of width between descender and ascender stands in.
        if (program.hasBBox)
            descriptor->Put(
                "FontBBox",
                Ints({RoundedThousandths(program, program.xMin), RoundedThousandths(program, program.yMin),
                      RoundedThousandths(program, program.xMax), RoundedThousandths(program, program.yMax)}));
        else
            descriptor->Put("FontBBox", Ints({0, d, 1000, a}));
        descriptor->Put("ItalicAngle", ItalicAngle(program.italicAngle));
        descriptor->Put("Ascent", PdfInt(a));
        descriptor->Put("Descent", PdfInt(d));
        descriptor->Put("CapHeight", PdfInt(RoundedThousandths(program, program.capHeight)));
    } else {
        // Without usable units nothing can be scaled, so fixed metrics fill the entries.
        descriptor->Put("FontBBox", Ints({0, -200, 1000, 800}));
        descriptor->Put("ItalicAngle", PdfInt(0));
        descriptor->Put("Ascent", PdfInt(800));
        descriptor->Put("Descent", PdfInt(-200));
        descriptor->Put("CapHeight", PdfInt(716));
    }
    descriptor->Put("StemV", PdfInt(80));
    descriptor->Put(program.isCFF ? "FontFile3" : "FontFile2", PdfRef(nums.file, 0));
    WriteObj(nums.descriptor, descriptor);

    IPtr<IPdfStreamObj> file = CompressedStream(embedded);
    // A CFF program names its format in /Subtype; a TrueType one gives /Length1, the size of the
    // program before compression.
    if (program.isCFF)
        file->Put("Subtype", PdfNameObj(tagged ? "CIDFontType0C" : "OpenType"));
    else
        file->Put("Length1", PdfInt(static_cast<int64_t>(embedded.size())));
    WriteObj(nums.file, file);

    if (nums.cidToGid != 0) {
        // The map needs an entry for every CID up to the highest used: glyphs 3 and 10 give 11
        // entries, 22 bytes.
        const size_t n = glyphs.empty() ? 1 : glyphs.back() + 1u;
        std::string map(2 * n, '\0');
        for (size_t c = 0; c < n; ++c) {
            // Each entry is two bytes, high byte first: if old glyph 10 is now 2, bytes 20 and 21
            // hold 00 02. CIDs past the end of oldToNew go to glyph 0.
            const uint16_t g = c < nums.oldToNew.size() ? nums.oldToNew[c] : 0;
            map[2 * c] = static_cast<char>(g >> 8);
            map[2 * c + 1] = static_cast<char>(g & 0xFF);
        }
        IPtr<IPdfStreamObj> stream = PdfStreamObj();
        stream->SetData(map.data(), map.size());
        WriteObj(nums.cidToGid, stream);
    }

    const size_t p = static_cast<size_t>(entry.ttIndex);
    const auto& texts = doc_.Part<DocFonts>().tables.usedGlyphTexts;
    // The CMap is keyed by the old glyph ids even for a compact subset, because the CIDs keep
    // those ids and only /CIDToGIDMap knows the new ones.
    const std::string cmap = BuildToUnicodeCMap(glyphs, used, p < texts.size() ? &texts[p] : nullptr);
    IPtr<IPdfStreamObj> toUnicode = PdfStreamObj();
    toUnicode->SetData(cmap.data(), cmap.size());
    WriteObj(nums.toUnicode, toUnicode);
}

}  // namespace zorva
