// CID-keyed fonts over built-in CMaps: a Type0 font whose encoding is the
// CMap written out with the codes used, over a descendant whose program
// (when the host has one and embedding was asked for) is subset to the
// glyphs used: CIDFontType2 for TrueType outlines, CIDFontType0 for CFF
// ones, whose subset carries the CIDs itself. A /ToUnicode map built from
// the codes used goes with it.

#include <algorithm>
#include <cmath>
#include <map>

#include "document/doc.h"
#include "fonts/cff_subset.h"
#include "fonts/tt_subset.h"
#include "serializer/doc_serializer.h"
#include "text/cid_encoding_cmap.h"
#include "text/cid_widths.h"
#include "text/doc_fonts.h"
#include "text/width_overrides.h"

namespace zorva {

namespace {

// Positions in a font's row of cidFontNums_. A number of 0 there means that the object was not
// allocated and must not be written or referred to.
enum CidNum { kDescendant, kDescriptor, kToUnicode, kCidToGid, kFile, kEncoding };

bool HasCFFOutlines(const ZorvaTTFont& p) {
    // The sum is taken in 64 bits so that a large offset plus length cannot wrap around and pass
    // the test. A table reaching past the end of the program counts as no CFF outlines.
    return p.isCFF && p.cffLength != 0 && uint64_t{p.cffOffset} + p.cffLength <= p.program.size();
}

// Gives null for an entry that is not CID-keyed or whose index lies outside the table.
const CIDFontEntry* EntryCIDFont(const FontTables& tables, const FontEntry& entry) {
    if (!entry.isCID || entry.cidIndex < 0 || static_cast<size_t>(entry.cidIndex) >= tables.cidFonts.size())
        return nullptr;
    return &tables.cidFonts[static_cast<size_t>(entry.cidIndex)];
}

IPtr<IPdfArray> Ints(std::initializer_list<int64_t> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (int64_t v : values) array->Add(PdfInt(v));
    return array;
}

int64_t RoundedThousandths(const ZorvaTTFont& p, double value) {
    // Scales font units to thousandths of an em: 1638 at 2048 units per em gives 799.8, rounded to
    // 800. The units must not be 0, which the caller checks.
    return std::lround(value * 1000.0 / p.unitsPerEm);
}

// Widths and glyphs of the CIDs that the used codes reach.
struct CidGlyphs {
    // Keyed by CID in ascending order, which is also the order in which /W and /W2 are written.
    std::map<uint16_t, int64_t> widths;
    std::map<uint16_t, int64_t> heights;  // vertical advances
    std::map<uint16_t, uint16_t> glyphs;  // only when embedded
    // Stays -1 when no code reached a CID; otherwise it sets the length of the CID to glyph map.
    int32_t maxCid = -1;
};

// Widths set by the host for a CID win over the program's.
CidGlyphs CollectCidGlyphs(const CIDFontEntry& font, const TCID2Uni& map, bool mapLoaded, bool embedded,
                           const std::map<uint16_t, int32_t>& overrides) {
    CidGlyphs out;
    for (uint32_t code : font.usedCodes) {
        const int32_t cid = CMapCodeToCID(font.cmap, code);
        // Codes the CMap does not cover are skipped. When several codes reach one CID, the first
        // in usedCodes settles its width, height and glyph.
        if (cid < 0 || out.widths.count(static_cast<uint16_t>(cid))) continue;
        const CIDGlyph glyph = CIDGlyphFor(font, code, cid, mapLoaded ? &map : nullptr);
        const auto overridden = overrides.find(static_cast<uint16_t>(cid));
        out.widths[static_cast<uint16_t>(cid)] =
            overridden != overrides.end() ? overridden->second : glyph.width;
        // An override replaces the width alone; the vertical advance and the glyph stay the
        // program's.
        out.heights[static_cast<uint16_t>(cid)] = glyph.height;
        if (embedded) out.glyphs[static_cast<uint16_t>(cid)] = glyph.glyph;
        out.maxCid = std::max(out.maxCid, cid);
    }
    return out;
}

}  // namespace

// Runs once the fonts have their own numbers, as those with number 0 are passed over. The rows are
// cleared first, so fonts without a CID entry keep zeros and WriteCIDFonts skips them.
void DocSerializer::NumberCIDFonts() {
    const FontTables& tables = doc_.Part<DocFonts>().tables;
    cidFontNums_.assign(tables.fonts.size(), {});
    for (size_t i = 0; i < tables.fonts.size(); ++i) {
        const CIDFontEntry* font = EntryCIDFont(tables, tables.fonts[i]);
        if (!font || fontNums_[i] == 0) continue;
        auto& nums = cidFontNums_[i];
        nums[kDescendant] = xref_.AllocObj();
        nums[kDescriptor] = xref_.AllocObj();
        nums[kToUnicode] = xref_.AllocObj();
        nums[kEncoding] = xref_.AllocObj();
        if (font->embedProgram) {
            // A CFF subset is rebuilt with the CIDs in it, so it needs no separate map from CID to
            // glyph.
            if (!HasCFFOutlines(font->ttProgram)) nums[kCidToGid] = xref_.AllocObj();
            nums[kFile] = xref_.AllocObj();
        }
    }
}

void DocSerializer::WriteCIDFonts() {
    for (size_t i = 0; i < cidFontNums_.size(); ++i)
        if (cidFontNums_[i][kDescendant] != 0) WriteCIDFont(i);
}

void DocSerializer::WriteCIDFont(size_t index) {
    const FontTables& tables = doc_.Part<DocFonts>().tables;
    const FontEntry& entry = tables.fonts[index];
    // Dereferenced without a test because a row gets its numbers only in NumberCIDFonts, and only
    // when this lookup succeeds there.
    const CIDFontEntry& font = *EntryCIDFont(tables, entry);
    const ZorvaTTFont& program = font.ttProgram;
    const auto& nums = cidFontNums_[index];
    // The request to embed is not enough: the program must also be loaded and hold bytes.
    const bool embedded = font.embedProgram && program.loaded && !program.program.empty();
    const bool cff = embedded && HasCFFOutlines(program);

    TCID2Uni map;
    const bool mapLoaded = LoadCID2Unicode(font.ordering, map);
    const CidGlyphs used = CollectCidGlyphs(font, map, mapLoaded, embedded, CIDWidthOverrides(tables, index));

    std::string subset;
    std::string baseName = entry.name;
    if (embedded) {
        // Glyph 0, the one shown for missing characters, is always asked for.
        std::vector<uint16_t> glyphs{0};
        for (const auto& [cid, g] : used.glyphs)
            if (g != 0) glyphs.push_back(g);
        // Several CIDs may share a glyph, so the list is sorted and made unique: 0, 40, 12, 40
        // becomes 0, 12, 40.
        std::sort(glyphs.begin(), glyphs.end());
        glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
        if (cff) {
            // CIDs sharing a glyph each keep their own pair here, since the rebuilt font is looked
            // up by CID.
            std::vector<CFFCIDGlyph> cids;
            for (const auto& [cid, g] : used.glyphs)
                if (g != 0) cids.push_back({cid, g});
            const std::string_view table =
                std::string_view(program.program).substr(program.cffOffset, program.cffLength);
            subset = RebuildCFFSubsetAsCID(table, cids, font.registry, font.ordering, font.supplement);
        } else {
            subset = SubsetTrueTypeFont(program.program, glyphs);
        }
        // The tag marks a subset, so it is added only when one was made. The Type0 font, the
        // descendant and the descriptor all build on this name and must agree.
        if (!subset.empty()) baseName = MakeSubsetTag(glyphs) + "+" + entry.name;
    }
    const bool subsetMade = !subset.empty();

    IPtr<IPdfDict> type0 = PdfDict();
    type0->Put("Type", PdfNameObj("Font"));
    type0->Put("Subtype", PdfNameObj("Type0"));
    type0->Put("BaseFont", PdfNameObj(baseName + "-" + font.cmapName));
    type0->Put("Encoding", PdfRef(nums[kEncoding], 0));
    IPtr<IPdfArray> descendants = PdfArray();
    descendants->Add(PdfRef(nums[kDescendant], 0));
    type0->Put("DescendantFonts", descendants);
    type0->Put("ToUnicode", PdfRef(nums[kToUnicode], 0));
    WriteObj(fontNums_[index], type0);

    IPtr<IPdfDict> descendant = PdfDict();
    descendant->Put("Type", PdfNameObj("Font"));
    // Without a CFF subset the descendant is declared as CIDFontType2, also when the program has
    // CFF outlines but subsetting gave nothing.
    descendant->Put("Subtype", PdfNameObj(cff && subsetMade ? "CIDFontType0" : "CIDFontType2"));
    descendant->Put("BaseFont", PdfNameObj(baseName));
    IPtr<IPdfDict> info = PdfDict();
    info->Put("Registry", PdfLitStr(font.registry));
    info->Put("Ordering", PdfLitStr(font.ordering));
    info->Put("Supplement", PdfInt(font.supplement));
    descendant->Put("CIDSystemInfo", info);
    descendant->Put("FontDescriptor", PdfRef(nums[kDescriptor], 0));
    // The width of CIDs not listed in /W.
    descendant->Put("DW", PdfInt(1000));
    if (!used.widths.empty()) {
        IPtr<IPdfArray> w = PdfArray();
        // Each CID gets an array of its own, as in 34 [500] 35 [620], so gaps between CIDs need no
        // handling.
        for (const auto& [cid, width] : used.widths) {
            w->Add(PdfInt(cid));
            w->Add(Ints({width}));
        }
        descendant->Put("W", w);
    }
    if (entry.vertical) {
        // Glyphs hang from an origin at the middle of their top, and
        // advance down by the program's vertical metrics.
        const int64_t v = CIDVerticalOrigin1000(font);
        descendant->Put("DW2", Ints({v, -1000}));
        if (!used.heights.empty()) {
            IPtr<IPdfArray> w2 = PdfArray();
            for (const auto& [cid, height] : used.heights) {
                w2->Add(PdfInt(cid));
                // The order is vertical advance, then the origin's x and y. Width 1000, height
                // 1000 and origin 880 give [-1000 500 880], the advance being negative because it
                // runs down. The lookup by CID cannot fail, since CollectCidGlyphs fills widths
                // and heights together.
                w2->Add(Ints({-height, used.widths.at(cid) / 2, v}));
            }
            descendant->Put("W2", w2);
        }
    }
    // A TrueType subset refers to its map, a CFF subset has no entry because it carries the CIDs,
    // and a font without a subset gets Identity.
    if (subsetMade && nums[kCidToGid] != 0)
        descendant->Put("CIDToGIDMap", PdfRef(nums[kCidToGid], 0));
    else if (!(cff && subsetMade))
        descendant->Put("CIDToGIDMap", PdfNameObj("Identity"));
    WriteObj(nums[kDescendant], descendant);

    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(baseName));
    const int flagsOverride = doc_.Part<DocFonts>().settings.fontFlagsOverride;
    const int italic = font.programLoaded && program.loaded && IsItalicProgram(program) ? 64 : 0;
    // An override replaces the whole value, italic bit included. Otherwise it is 4 for a symbolic
    // font, or 68 when the program is italic.
    descriptor->Put("Flags", PdfInt(flagsOverride != 0 ? flagsOverride : 4 + italic));
    // The program's own metrics go in only with a subset, and only if the units per em are not 0,
    // as they are the divisor. Otherwise fixed metrics are written.
    if (subsetMade && program.unitsPerEm != 0) {
        const int64_t a = RoundedThousandths(program, program.ascender);
        const int64_t d = RoundedThousandths(program, program.descender);
        descriptor->Put("FontBBox", Ints({0, d, 1000, a}));
        descriptor->Put("ItalicAngle", PdfInt(std::lround(program.italicAngle)));
        descriptor->Put("Ascent", PdfInt(a));
        descriptor->Put("Descent", PdfInt(d));
        // A cap height of 0 counts as unknown and gives 700.
        descriptor->Put(
            "CapHeight",
            PdfInt(program.capHeight != 0 ? RoundedThousandths(program, program.capHeight) : 700));
    } else {
        descriptor->Put("FontBBox", Ints({0, -200, 1000, 900}));
        descriptor->Put("ItalicAngle", PdfInt(0));
        descriptor->Put("Ascent", PdfInt(900));
        descriptor->Put("Descent", PdfInt(-200));
        descriptor->Put("CapHeight", PdfInt(700));
    }
    descriptor->Put("StemV", PdfInt(80));
    // The key must match the kind of program, FontFile3 for CFF and FontFile2 for TrueType; with
    // no subset the descriptor names no file.
    if (subsetMade && nums[kFile] != 0)
        descriptor->Put(cff ? "FontFile3" : "FontFile2", PdfRef(nums[kFile], 0));
    WriteObj(nums[kDescriptor], descriptor);

    const std::vector<uint32_t> codes(font.usedCodes.begin(), font.usedCodes.end());
    const std::string cmap =
        doc_.Part<DocFonts>().BuildCIDToUnicodeCMapH(entry.cidIndex, codes, map, mapLoaded);
    IPtr<IPdfStreamObj> toUnicode = PdfStreamObj();
    toUnicode->SetData(cmap.data(), cmap.size());
    WriteObj(nums[kToUnicode], toUnicode);

    // Tests the number and not the subset, so that an object allocated in NumberCIDFonts is
    // written even when its data is empty.
    if (nums[kCidToGid] != 0) {
        std::string data;
        if (subsetMade && used.maxCid >= 0) {
            // Two bytes for each CID from 0 to the highest used; those not filled in below stay 0
            // and show glyph 0.
            data.assign(2 * (static_cast<size_t>(used.maxCid) + 1), '\0');
            for (const auto& [cid, g] : used.glyphs) {
                // High byte first: CID 5 with glyph 0x0123 puts 0x01 at offset 10 and 0x23 at 11.
                // The numbers are those of the full program, so the map depends on the subset
                // keeping them.
                data[2 * size_t{cid}] = static_cast<char>(g >> 8);
                data[2 * size_t{cid} + 1] = static_cast<char>(g & 0xFF);
            }
        }
        WriteObj(nums[kCidToGid], CompressedStream(data));
    }
    if (nums[kFile] != 0) {
        // Length1 has to be the size before compression, which is why it is taken from the subset
        // and not from the stream.
        IPtr<IPdfStreamObj> file = CompressedStream(subset);
        if (cff)
            file->Put("Subtype", PdfNameObj("CIDFontType0C"));
        else
            file->Put("Length1", PdfInt(static_cast<int64_t>(subset.size())));
        WriteObj(nums[kFile], file);
    }

    // The CMap itself rather than its name: some readers' copies of the
    // built-in CMaps lack the codespace, and read it from here.
    IPtr<IPdfStreamObj> encoding = CompressedStream(CIDEncodingCMapText(font));
    encoding->Put("Type", PdfNameObj("CMap"));
    encoding->Put("CMapName", PdfNameObj(font.cmapName));
    IPtr<IPdfDict> system = PdfDict();
    // The same three values as in the descendant's /CIDSystemInfo; the two have to match for the
    // CIDs to mean the same characters.
    system->Put("Registry", PdfLitStr(font.registry));
    system->Put("Ordering", PdfLitStr(font.ordering));
    system->Put("Supplement", PdfInt(font.supplement));
    encoding->Put("CIDSystemInfo", system);
    // Horizontal writing is the default, so only mode 1 is written.
    if (font.wMode == 1) encoding->Put("WMode", PdfInt(1));
    WriteObj(nums[kEncoding], encoding);
}

}  // namespace zorva
