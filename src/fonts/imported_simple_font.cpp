#include "fonts/imported_simple_font.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"
#include "fonts/font_collection.h"
#include "fonts/glyph_names.h"
#include "fonts/host_font_search.h"
#include "fonts/std14_fonts.h"
#include "fonts/substitute_fonts.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"
#include "fonts/type1_program.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// Descriptor flag bits.
constexpr int32_t kFlagFixedPitch = 1;
constexpr int32_t kFlagSerif = 2;
// Flags computed from the style hold exactly one of this bit and kFlagNonsymbolic; flags read from
// text are taken as they come.
constexpr int32_t kFlagSymbolic = 4;
constexpr int32_t kFlagNonsymbolic = 32;
constexpr int32_t kFlagItalic = 64;
constexpr int32_t kFlagForceBold = 0x40000;

int32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Unicode value of a code read as Windows-1252; 0 for code 0 and the five
// codes it leaves undefined.
uint16_t Cp1252Unicode(int32_t code) {
    // 0 doubles as the "no character" result, so callers test for it before asking the font for a
    // glyph.
    if (code <= 0 || code > 255) return 0;
    if (code < 0x80 || code > 0x9F) return static_cast<uint16_t>(code);
    if (code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D) return 0;
    // Only 0x80 to 0x9F get here, so the index runs from 0 to 31.
    return kCp1252HighTable[code - 0x80];
}

// The PFB segments joined, with the lengths of the clear, encrypted and
// trailing parts; false when the container cannot be walked.
bool WalkPfb(std::string_view pfb, std::string& data, int64_t& length1, int64_t& length2, int64_t& length3) {
    // On failure data and the lengths may hold the segments read so far, so the caller must drop
    // them.
    data.clear();
    length1 = length2 = length3 = 0;
    if (pfb.size() < 6 || static_cast<uint8_t>(pfb[0]) != 0x80) return false;
    size_t pos = 0;
    while (pos < pfb.size()) {
        // Two bytes are enough at this point because the end marker has no length field; the full
        // six-byte header is checked once the type is known.
        if (static_cast<uint8_t>(pfb[pos]) != 0x80 || pfb.size() - pos < 2) return false;
        const uint8_t type = static_cast<uint8_t>(pfb[pos + 1]);
        // Bytes after the end marker are ignored. Data that stops exactly at a segment boundary
        // without a marker is accepted too.
        if (type == 3) break;
        if (type != 1 && type != 2) return false;
        if (pfb.size() - pos < 6) return false;
        const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(pfb[pos + i])); };
        // The length is little-endian: bytes 2C 01 00 00 give 300. A length with the top bit set
        // turns negative and is refused below.
        const int32_t len = static_cast<int32_t>(byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24);
        // The six header bytes are known to be there, so the subtraction cannot wrap.
        if (len < 0 || static_cast<uint64_t>(len) > pfb.size() - pos - 6) return false;
        data.append(pfb.substr(pos + 6, static_cast<size_t>(len)));
        // Clear segments count as the first part until encrypted bytes have been seen, and as the
        // trailer afterwards. Segments of type 1, 2, 1 with 500, 2000 and 532 bytes give 500, 2000
        // and 532, which add up to the size of data.
        if (type == 2)
            length2 += len;
        else if (length2 > 0)
            length3 += len;
        else
            length1 += len;
        pos += 6 + static_cast<size_t>(len);
    }
    return true;
}

// The whole regular file, empty when it cannot be read.
std::string ReadWholeFont(const std::string& path) {
    std::string bytes;
    // An empty path and a failed read look the same to callers, which then go on to a built-in
    // program.
    if (path.empty() || ReadFontFile(path, bytes) != FileReadStatus::kOk) return {};
    return bytes;
}

// A standard-14 name's Windows font from the system font folder, else the
// built-in program standing in for that file; empty for other names.
std::string Std14Substitute(const std::string& baseFont) {
    // ZapfDingbats has no counterpart among the usual system fonts.
    const char* fileName = Std14SubstituteFile(baseFont);
    // The empty result sends BuildEmbeddedSimpleFont on to the search by family.
    if (!fileName) return {};
    const char* root = std::getenv("SystemRoot");
    const std::string folder = root && *root ? root : "C:\\Windows";
    std::string program = ReadWholeFont(folder + "\\Fonts\\" + fileName);
    // Also the way out on hosts that have no such folder, since the read above then yields
    // nothing.
    if (program.empty()) program = EmbeddedFontBytesForTTFile(fileName);
    return program;
}

// Reduces a PDF base font name to the family used for searching: "ABCDEF+Arial-BoldMT" becomes
// "Arial", and "Times New Roman,Bold" becomes "Times New Roman". The style words are dropped here
// because SubstituteStyle takes the style from the request's flags.
std::string SubstituteFamily(const ImpSimpleFontSpec& spec) {
    std::string_view name = spec.baseFont;
    if (name.size() > 7 && name[6] == '+') name.remove_prefix(7);
    // Without a comma or hyphen the find gives npos, which the minimum turns into the whole
    // length.
    name = name.substr(0, std::min(name.find_first_of(",-"), name.size()));
    return dstr::Trim(name);
}

// The bits follow the host search: 1 bold, 2 italic, so bold italic is 3.
int32_t SubstituteStyle(const ImpSimpleFontSpec& spec) { return (spec.bold ? 1 : 0) + (spec.italic ? 2 : 0); }

// The host's font for the name's family and style, else a built-in one.
// Host files are found by their names and, failing that, by the family
// their name tables give (Cantarell-Regular.otf is no "cantarell" file);
// the face of a collection is cut out, so the rest sees a plain program.
std::string FamilySubstitute(const ImpSimpleFontSpec& spec) {
    const std::string family = SubstituteFamily(spec);
    const int32_t style = SubstituteStyle(spec);
    HostFontScan scan;
    const HostFontFace face = FindSystemFontFace(scan, family, style);
    std::string program = ReadWholeFont(face.path);
    // The program must be cut to one face before its signature is tested or a builder loads it. If
    // the cut yields nothing, the built-in font below serves, as it does for a file that could not
    // be read.
    if (face.collection) program = ExtractCollectionFace(program, static_cast<uint32_t>(face.face));
    if (program.empty()) program = EmbeddedFontBytesFor(family, style);
    return program;
}

// "OTTO" is the OpenType signature for CFF outlines; a bare CFF program does not start with it and
// is handled by its program kind instead.
bool IsCFFProgram(std::string_view program) { return program.size() >= 4 && program.substr(0, 4) == "OTTO"; }

// Puts /Encoding into the font dictionary; the dictionary form joins the
// objects as the third one.
void PutEncoding(const ImpSimpleFontSpec& spec, const IPtr<IPdfDict>& font,
                 std::vector<IPtr<IPdfObj>>& objects) {
    // Glyph names take precedence over a plain encoding name. A symbolic font without glyph names
    // gets no /Encoding at all, which leaves the program's own encoding in force;
    // BuildCFFSimpleFont picks its glyphs on the same assumption.
    if (IPtr<IPdfDict> encoding = BuildEncodingDict(spec)) {
        // RelinkEmbeddedSimpleFont replaces this placeholder with the number of the third object.
        font->Put("Encoding", PdfRef(0, 0));
        objects.push_back(encoding);
    } else if (!spec.symbolic && !spec.encodingName.empty()) {
        font->Put("Encoding", PdfNameObj(spec.encodingName));
    }
}

IPtr<IPdfArray> IntArray(std::initializer_list<int64_t> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (int64_t v : values) array->Add(PdfInt(v));
    return array;
}

// The font dictionary of an embedded simple font; its descriptor is linked
// once the objects have numbers, and a dictionary encoding joins objects.
IPtr<IPdfDict> SimpleFontDict(const ImpSimpleFontSpec& spec, const char* subtype, const std::string& name,
                              int64_t first, int64_t last, const IPtr<IPdfArray>& widths,
                              std::vector<IPtr<IPdfObj>>& encodingObjects) {
    IPtr<IPdfDict> fontObj = PdfDict();
    fontObj->Put("Type", PdfNameObj("Font"));
    fontObj->Put("Subtype", PdfNameObj(subtype));
    fontObj->Put("BaseFont", PdfNameObj(name));
    fontObj->Put("FirstChar", PdfInt(first));
    fontObj->Put("LastChar", PdfInt(last));
    fontObj->Put("Widths", widths);
    PutEncoding(spec, fontObj, encodingObjects);
    fontObj->Put("FontDescriptor", PdfRef(0, 0));
    return fontObj;
}

// The font dictionary, descriptor and stream of a Type 1 or CFF program
// whose advances come from the source's widths.
void BuildType1Objects(const ImpSimpleFontSpec& spec, const char* fileKey, const IPtr<IPdfStreamObj>& stream,
                       IPtr<IPdfDict>& fontDict, std::vector<IPtr<IPdfObj>>& objects) {
    const int64_t count = static_cast<int64_t>(spec.SourceWidths.size());
    // A first code outside 0 to 255 is replaced by 32, the space.
    const int64_t first = spec.firstChar >= 0 && spec.firstChar <= 255 ? spec.firstChar : 32;
    int64_t last = spec.lastChar;
    // An unusable last code is worked out from the number of widths: first 32 with 95 widths gives
    // 126. The cap at 255 keeps the range within 8-bit codes.
    if (last > 255 || last < first) last = std::min<int64_t>(first + count - 1, 255);
    last = std::max(first, last);

    IPtr<IPdfArray> widths = PdfArray();
    // The array must have one entry per code of the range, so missing widths become 0 and surplus
    // ones are cut. Codes 32 to 34 with widths 250 and 333 give 250, 333, 0.
    for (int64_t i = 0; i <= last - first; ++i)
        widths->Add(PdfInt(i < count ? spec.SourceWidths[static_cast<size_t>(i)] : 0));

    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(spec.baseFont));
    descriptor->Put("Flags", PdfInt(EffectiveFlags(spec)));
    // The program is not parsed on this path, so the box and the vertical metrics are fixed values
    // rather than measured ones.
    descriptor->Put("FontBBox", IntArray({-200, -200, 1000, 900}));
    descriptor->Put("ItalicAngle", PdfInt(spec.italic ? -12 : 0));
    descriptor->Put("Ascent", PdfInt(700));
    descriptor->Put("Descent", PdfInt(-200));
    descriptor->Put("CapHeight", PdfInt(700));
    descriptor->Put("StemV", PdfInt(80));
    // The key depends on the program: FontFile for Type 1, FontFile3 for bare CFF.
    descriptor->Put(fileKey, PdfRef(0, 0));

    // The descriptor and stream must go in before SimpleFontDict runs, because it appends the
    // encoding dictionary to the same list and that has to be third.
    objects.push_back(descriptor);
    objects.push_back(stream);
    fontDict = SimpleFontDict(spec, "Type1", spec.baseFont, first, last, widths, objects);
}

// Each builder starts with this, so a second attempt on the same outputs does not keep objects or
// a message from the first.
void ClearOutputs(IPtr<IPdfDict>& fontDict, std::vector<IPtr<IPdfObj>>& objects, std::string& message) {
    fontDict.reset();
    objects.clear();
    message.clear();
}

}  // namespace

// Characters above U+00FF lose their high byte: U+0141 becomes "A".
std::string U16ToAnsi(std::u16string_view text) {
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

bool SameTextA(std::string_view a, std::string_view b) { return dstr::SameText(a, b); }

int32_t EffectiveFlags(const ImpSimpleFontSpec& spec) {
    std::string_view text = spec.flagsText;
    bool negative = false;
    // A sign counts only when something follows it; a lone "-" fails as a digit below and leads to
    // the computed flags.
    if (text.size() > 1 && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Hexadecimal text is a 32-bit pattern; decimal text must fit the range.
    bool ok = !text.empty();
    int64_t value = 0;
    if (ok && text[0] == '$') {
        text.remove_prefix(1);
        ok = !text.empty();
        for (char c : text) {
            const int32_t d = HexDigit(c);
            // Testing before the multiplication keeps the value within 32 bits: eight significant
            // digits pass, a ninth is refused, and leading zeros cost nothing.
            if (d < 0 || value > 0xFFFFFFF) {
                ok = false;
                break;
            }
            value = value * 16 + d;
        }
        // The pattern is read as a signed number, so "$FFFFFFFC" gives -4. A minus sign in front
        // is applied afterwards.
        if (ok) value = static_cast<int32_t>(static_cast<uint32_t>(value));
    } else {
        for (char c : text) {
            // This bound only keeps the 64-bit sum from overflowing; the exact 32-bit range is
            // tested after the loop.
            if (c < '0' || c > '9' || value > 0x80000000LL) {
                ok = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
    }
    if (ok) {
        // The sign has to be applied before the range test: "-2147483648" is accepted, while
        // "2147483648" falls through to the computed flags.
        if (negative) value = -value;
        if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<int32_t>(value);
    }
    // Reached for empty, malformed or out-of-range text. A nonsymbolic bold italic serif font
    // gives 32 + 2 + 64 + 262144 = 262242.
    int32_t flags = spec.symbolic ? kFlagSymbolic : kFlagNonsymbolic;
    if (spec.serif) flags |= kFlagSerif;
    if (spec.fixedPitch) flags |= kFlagFixedPitch;
    if (spec.italic) flags |= kFlagItalic;
    if (spec.bold) flags |= kFlagForceBold;
    return flags;
}

IPtr<IPdfDict> BuildEncodingDict(const ImpSimpleFontSpec& spec) {
    if (spec.glyphNames.empty()) return {};
    IPtr<IPdfDict> encoding = PdfDict();
    encoding->Put("Type", PdfNameObj("Encoding"));
    if (!spec.encodingName.empty()) encoding->Put("BaseEncoding", PdfNameObj(spec.encodingName));
    IPtr<IPdfArray> differences = PdfArray();
    // Names past code 255 are ignored, since a simple font has 8-bit codes.
    const size_t codes = std::min<size_t>(spec.glyphNames.size(), 256);
    // Differences holds a code number followed by the names of consecutive codes, so a number is
    // written only where a run starts. Names at 65, 66 and 68 give 65 /A /B 68 /D.
    bool inRun = false;
    for (size_t code = 0; code < codes; ++code) {
        const std::string& name = spec.glyphNames[code];
        // A gap ends the run; otherwise the next name would be counted as belonging to the code
        // right after the previous name.
        if (name.empty()) {
            inRun = false;
            continue;
        }
        if (!inRun) differences->Add(PdfInt(static_cast<int64_t>(code)));
        inRun = true;
        differences->Add(PdfNameObj(name));
    }
    encoding->Put("Differences", differences);
    return encoding;
}

// First and last code of a font whose widths the program measures: the
// source's range where it gives one, else 32 to 255.
std::pair<int64_t, int64_t> MeasuredCodeRange(const ImpSimpleFontSpec& spec) {
    const int64_t count = static_cast<int64_t>(spec.SourceWidths.size());
    // Equal first and last codes count as no range here, which covers a request that left both at
    // 0.
    if (count == 0 && spec.firstChar >= spec.lastChar) return {32, 255};
    const int64_t first = spec.firstChar >= 0 && spec.firstChar <= 255 ? spec.firstChar : 32;
    int64_t last = spec.lastChar;
    // With widths the range ends where they do: first 32 and 95 widths give 126, and 224 or more
    // give 255. Without widths it runs to 255.
    if (last > 255 || last < first) last = count == 0 || first + count >= 256 ? 255 : first + count - 1;
    return {first, std::max(first, last)};
}

// Embeds TrueType outlines, cut down to the glyphs of the used codes where that works. A program
// that cannot be loaded is still embedded whole if the request has source widths to go with it.
bool BuildTrueTypeSimpleFont(const ImpSimpleFontSpec& spec, std::string_view program,
                             IPtr<IPdfDict>& fontDict, std::vector<IPtr<IPdfObj>>& objects,
                             std::string& message) {
    ClearOutputs(fontDict, objects, message);
    const int64_t count = static_cast<int64_t>(spec.SourceWidths.size());
    const auto [first, last] = MeasuredCodeRange(spec);

    ZorvaTTFont font;
    const bool readable = !program.empty() && LoadTTFontFromMemory(program, font);
    std::vector<uint16_t> glyphs;
    std::array<int64_t, 256> measured = {};
    if (readable) {
        // A font that states no units per em is treated as 1000, which also avoids a division by
        // zero.
        const int64_t upem = font.unitsPerEm != 0 ? font.unitsPerEm : 1000;
        for (int32_t c = 0; c < 256; ++c) {
            // An unused code adds no glyph to the subset and keeps a measured width of 0.
            if (!spec.usedCodes[static_cast<size_t>(c)]) continue;
            uint16_t glyph = 0;
            if (static_cast<size_t>(c) < spec.glyphNames.size() &&
                !spec.glyphNames[static_cast<size_t>(c)].empty()) {
                const uint32_t u = GlyphNameToUnicode(spec.glyphNames[static_cast<size_t>(c)]);
                // The lookup takes 16-bit characters, so names without a Unicode value or beyond
                // 0xFFFF are left to the lookup by code below.
                if (u >= 1 && u <= 0xFFFF) glyph = GetCharGlyphID(font, static_cast<uint16_t>(u));
            }
            if (glyph == 0) {
                if (spec.symbolic) {
                    // Symbol fonts map their codes into the private area.
                    if (font.symbolCmap) glyph = GetCharGlyphID(font, static_cast<uint16_t>(0xF000 + c));
                    // The bare code is the second choice, for symbolic fonts without a symbol map
                    // or whose map lacks the private-area character.
                    if (glyph == 0) glyph = GetCharGlyphID(font, static_cast<uint16_t>(c));
                } else if (const uint16_t u = Cp1252Unicode(c); u != 0) {
                    glyph = GetCharGlyphID(font, u);
                }
            }
            // Glyph 0 means that no lookup matched, so the code is neither kept nor measured.
            if (glyph == 0) continue;
            glyphs.push_back(glyph);
            // Scales to thousandths of an em, rounded to nearest by adding half the divisor: an
            // advance of 1366 at 2048 units per em gives 1367024 / 2048 = 667.
            measured[static_cast<size_t>(c)] =
                (int64_t{GetGlyphAdvance(font, glyph)} * 1000 + upem / 2) / upem;
        }
    } else if (count == 0) {
        message = "truetype: font program unreadable and no SourceWidths";
        return false;
    }

    std::string subset;
    // An empty subset, whether no glyph was found or the cut failed, makes the whole program go in
    // further down.
    if (!program.empty() && !glyphs.empty()) subset = SubsetTrueTypeFont(program, glyphs);

    std::string name = readable && !font.psName.empty() ? U16ToAnsi(font.psName) : spec.baseFont;
    // The tag marks a subset, so a program embedded whole gets none.
    if (!subset.empty()) name = MakeSubsetTag(glyphs) + "+" + name;

    IPtr<IPdfArray> widths = PdfArray();
    for (int64_t i = 0; i <= last - first; ++i) {
        const size_t code = static_cast<size_t>(first + i);
        const bool fromSource = i < count && (!readable || spec.programKind != kImpProgramNone);
        widths->Add(PdfInt(fromSource ? spec.SourceWidths[static_cast<size_t>(i)]
                           : readable ? measured[code]
                                      : 0));
    }

    // Collected apart because the encoding must follow the descriptor and the stream, which do not
    // exist yet.
    std::vector<IPtr<IPdfObj>> encodingObjects;
    IPtr<IPdfDict> fontObj = SimpleFontDict(spec, "TrueType", name, first, last, widths, encodingObjects);

    int64_t ascent = 700, descent = -200, capHeight = 700;
    if (readable) {
        const int64_t upem = font.unitsPerEm != 0 ? font.unitsPerEm : 1000;
        // These divisions cut toward zero, unlike the rounded widths: a descender of -434 at 2048
        // units per em gives -211.
        ascent = int64_t{font.ascender} * 1000 / upem;
        descent = int64_t{font.descender} * 1000 / upem;
        capHeight = font.capHeight != 0 ? int64_t{font.capHeight} * 1000 / upem : ascent;
    }
    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(name));
    descriptor->Put("Flags", PdfInt(EffectiveFlags(spec)));
    descriptor->Put("FontBBox", IntArray({-200, descent, 1200, ascent}));
    descriptor->Put("ItalicAngle", readable ? PdfReal(font.italicAngle) : PdfInt(spec.italic ? -12 : 0));
    descriptor->Put("Ascent", PdfInt(ascent));
    descriptor->Put("Descent", PdfInt(descent));
    descriptor->Put("CapHeight", PdfInt(capHeight));
    descriptor->Put("StemV", PdfInt(80));
    descriptor->Put("FontFile2", PdfRef(0, 0));

    std::string data = subset.empty() ? std::string(program) : std::move(subset);
    // Reached with an empty program when the request has source widths. The outputs are still
    // empty, as they are filled only after this last check.
    if (data.empty()) {
        message = "truetype: no font program bytes to embed";
        return false;
    }
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    // The size must be read before the next line moves the bytes away.
    stream->Put("Length1", PdfInt(static_cast<int64_t>(data.size())));
    stream->AdoptData(std::move(data));

    fontDict = fontObj;
    objects.push_back(descriptor);
    objects.push_back(stream);
    for (auto& obj : encodingObjects) objects.push_back(obj);
    return true;
}

bool BuildCFFSimpleFont(const ImpSimpleFontSpec& spec, std::string_view program, IPtr<IPdfDict>& fontDict,
                        std::vector<IPtr<IPdfObj>>& objects, std::string& message) {
    ClearOutputs(fontDict, objects, message);
    ZorvaTTFont font;
    CFFReadFont cff;
    // The sum is done in 64 bits so that a large offset cannot wrap past the size test, and the
    // substr below depends on that test.
    if (!LoadTTFontFromMemory(program, font) || !font.isCFF || font.cffLength == 0 ||
        uint64_t{font.cffOffset} + font.cffLength > program.size() || !CFFParseFont(program, cff)) {
        // A CID-keyed program cannot serve a font of 8-bit codes.
        message = "cff: host program is not a name-keyed CFF font";
        return false;
    }
    const int64_t count = static_cast<int64_t>(spec.SourceWidths.size());
    const auto [first, last] = MeasuredCodeRange(spec);

    // A reader finds the glyph of a code by its name in the program's
    // charset (through /Encoding), or by the program's own encoding for a
    // symbolic font written without one; the kept glyphs are those.
    const int64_t upem = font.unitsPerEm != 0 ? font.unitsPerEm : 1000;
    // Glyph 0, the missing-glyph shape, is kept whatever the codes reach.
    std::vector<uint16_t> glyphs{0};
    std::array<int64_t, 256> measured = {};
    for (int32_t c = 0; c < 256; ++c) {
        if (!spec.usedCodes[static_cast<size_t>(c)]) continue;
        int32_t glyph = -1;
        const size_t code = static_cast<size_t>(c);
        if (code < spec.glyphNames.size() && !spec.glyphNames[code].empty()) {
            // A name the charset lacks gets no second try by code, unlike in the TrueType builder,
            // because a reader goes by the same name.
            glyph = CFFGIDForName(cff, spec.glyphNames[code]);
        } else if (spec.symbolic) {
            glyph = cff.encoding[code];
        } else if (spec.encodingName == "StandardEncoding") {
            glyph = CFFGIDForName(cff, StandardEncodingName(static_cast<uint8_t>(c)));
        } else if (spec.encodingName != "MacRomanEncoding" || c < 128) {
            // MacRomanEncoding names its codes below 128 as WinAnsiEncoding does.
            glyph = CFFGIDForName(cff, WinAnsiGlyphName(static_cast<uint8_t>(c)));
        }
        // Drops both -1, for no match, and glyph 0, which is already in the list. MacRomanEncoding
        // codes from 128 up without a glyph name end here too.
        if (glyph <= 0 || glyph > 0xFFFF) continue;
        glyphs.push_back(static_cast<uint16_t>(glyph));
        measured[code] =
            (int64_t{GetGlyphAdvance(font, static_cast<uint16_t>(glyph))} * 1000 + upem / 2) / upem;
    }
    // Several codes can reach one glyph, and unique removes only neighbouring repeats, so the sort
    // must come first: 0, 36, 3, 36 becomes 0, 3, 36.
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());

    const std::string_view table = program.substr(font.cffOffset, font.cffLength);
    // Three steps down: the rebuilt subset, then the simpler one, then the full CFF table. In each
    // case the OpenType wrapper is left out, which is why the stream is typed Type1C.
    std::string data = RebuildCFFSubset(table, glyphs);
    if (data.empty()) data = SubsetCFFSimple(table, glyphs);
    const bool subset = !data.empty();
    if (!subset) data.assign(table);
    std::string name = !font.psName.empty() ? U16ToAnsi(font.psName) : spec.baseFont;
    if (subset) name = MakeSubsetTag(glyphs) + "+" + name;

    IPtr<IPdfArray> widths = PdfArray();
    for (int64_t i = 0; i <= last - first; ++i) {
        const size_t code = static_cast<size_t>(first + i);
        // No test for readability is needed as in the TrueType builder, since an unreadable
        // program has already returned false.
        const bool fromSource = i < count && spec.programKind != kImpProgramNone;
        widths->Add(PdfInt(fromSource ? spec.SourceWidths[static_cast<size_t>(i)] : measured[code]));
    }

    std::vector<IPtr<IPdfObj>> encodingObjects;
    IPtr<IPdfDict> fontObj = SimpleFontDict(spec, "Type1", name, first, last, widths, encodingObjects);

    const int64_t ascent = int64_t{font.ascender} * 1000 / upem;
    const int64_t descent = int64_t{font.descender} * 1000 / upem;
    const int64_t capHeight = font.capHeight != 0 ? int64_t{font.capHeight} * 1000 / upem : ascent;
    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("Type", PdfNameObj("FontDescriptor"));
    descriptor->Put("FontName", PdfNameObj(name));
    descriptor->Put("Flags", PdfInt(EffectiveFlags(spec)));
    // The font's own box is scaled to thousandths; without one, fixed sides are combined with the
    // vertical metrics.
    if (font.hasBBox)
        descriptor->Put("FontBBox",
                        IntArray({int64_t{font.xMin} * 1000 / upem, int64_t{font.yMin} * 1000 / upem,
                                  int64_t{font.xMax} * 1000 / upem, int64_t{font.yMax} * 1000 / upem}));
    else
        descriptor->Put("FontBBox", IntArray({-200, descent, 1200, ascent}));
    descriptor->Put("ItalicAngle", PdfReal(font.italicAngle));
    descriptor->Put("Ascent", PdfInt(ascent));
    descriptor->Put("Descent", PdfInt(descent));
    descriptor->Put("CapHeight", PdfInt(capHeight));
    descriptor->Put("StemV", PdfInt(80));
    descriptor->Put("FontFile3", PdfRef(0, 0));

    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->Put("Subtype", PdfNameObj("Type1C"));
    stream->AdoptData(std::move(data));

    fontDict = fontObj;
    objects.push_back(descriptor);
    objects.push_back(stream);
    for (auto& obj : encodingObjects) objects.push_back(obj);
    return true;
}

bool BuildEmbeddedSimpleFont(const ImpSimpleFontSpec& spec, IPtr<IPdfDict>& fontDict,
                             std::vector<IPtr<IPdfObj>>& objects, std::string& message) {
    ClearOutputs(fontDict, objects, message);
    if (!spec.program.empty()) {
        // The result is final for TrueType: a failure here is returned and no substitute is tried.
        if (spec.programKind == kImpProgramTrueType)
            return BuildTrueTypeSimpleFont(spec, spec.program, fontDict, objects, message);
        if (spec.programKind == kImpProgramType1PFB) {
            std::string data;
            int64_t length1 = 0, length2 = 0, length3 = 0;
            // The clear and encrypted parts are both required, while the trailer may be missing.
            // The message set here lasts only if no substitute is found, since the other builders
            // clear it.
            if (!WalkPfb(spec.program, data, length1, length2, length3) || length1 == 0 || length2 == 0) {
                message = "type1: not a parseable PFB program";
            } else if (spec.SourceWidths.empty()) {
                message = "type1: SourceWidths required (advances not measured)";
            } else {
                IPtr<IPdfStreamObj> stream = PdfStreamObj();
                stream->Put("Length1", PdfInt(length1));
                stream->Put("Length2", PdfInt(length2));
                stream->Put("Length3", PdfInt(length3));
                stream->AdoptData(std::move(data));
                BuildType1Objects(spec, "FontFile", stream, fontDict, objects);
                return true;
            }
            // The program cannot be used as it stands: a substitute serves.
        } else if (spec.programKind == kImpProgramCFF) {
            // Without widths a bare CFF program gives no advances to trust.
            if (spec.SourceWidths.empty()) {
                // Unlike an unusable PFB program, this ends the request without trying a
                // substitute.
                message = "cff: SourceWidths required (advances cannot be measured)";
                return false;
            }
            IPtr<IPdfStreamObj> stream = PdfStreamObj();
            stream->Put("Subtype", PdfNameObj("Type1C"));
            stream->SetData(spec.program.data(), spec.program.size());
            BuildType1Objects(spec, "FontFile3", stream, fontDict, objects);
            return true;
        }
    }

    // The standard-14 lookup gets the full base font name; the family search, which strips prefix
    // and style, runs only if that gives nothing.
    std::string program = Std14Substitute(spec.baseFont);
    if (program.empty()) program = FamilySubstitute(spec);
    if (IsCFFProgram(program)) {
        // CFF outlines go in as CFF: /FontFile2 is for TrueType outlines.
        if (BuildCFFSimpleFont(spec, program, fontDict, objects, message)) return true;
        // When the host's CFF font cannot be used, for instance because it is CID-keyed, the
        // built-in font of the same family and style takes its place.
        program = EmbeddedFontBytesFor(SubstituteFamily(spec), SubstituteStyle(spec));
    }
    if (!program.empty()) return BuildTrueTypeSimpleFont(spec, program, fontDict, objects, message);
    // An earlier, more specific reason is kept.
    if (message.empty()) message = "no glyph program available for base font " + spec.baseFont;
    return false;
}

// The two lists run in parallel: numbers 12, 13 and 14 become the references to the descriptor,
// the font file and the encoding. Call it after numbering and before the objects are written, or
// the placeholders stay.
void RelinkEmbeddedSimpleFont(const IPtr<IPdfObj>& fontDict, const std::vector<IPtr<IPdfObj>>& objects,
                              const std::vector<uint32_t>& numbers) {
    if (objects.size() < 2 || numbers.size() < 2) return;
    const IPtr<IPdfDict> font = DynamicIPtrCast<IPdfDict>(fontDict);
    const IPtr<IPdfDict> descriptor = DynamicIPtrCast<IPdfDict>(objects[0]);
    if (!font || !descriptor) return;
    font->Put("FontDescriptor", PdfRef(numbers[0], 0));
    // The builders put a single font-file key into a descriptor, so the first one found is the one
    // to point at the stream.
    for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
        if (!descriptor->HasKey(key)) continue;
        descriptor->Put(key, PdfRef(numbers[1], 0));
        break;
    }
    // With only two objects /Encoding is absent or a plain name, and stays as it is.
    if (objects.size() >= 3 && numbers.size() >= 3) font->Put("Encoding", PdfRef(numbers[2], 0));
}

bool BuildEmbeddedType0Font(const ImpSimpleFontSpec&, IPtr<IPdfDict>& fontDict,
                            std::vector<IPtr<IPdfObj>>& objects, std::string& message) {
    // Emptied even though nothing is built, so the caller cannot pick up objects left from an
    // earlier call.
    fontDict.reset();
    objects.clear();
    message = "deferred";
    return false;
}

bool BuildEmbeddedType3Font(const ImpSimpleFontSpec&, IPtr<IPdfDict>& fontDict,
                            std::vector<IPtr<IPdfObj>>& objects, std::string& message) {
    fontDict.reset();
    objects.clear();
    message = "deferred";
    return false;
}

}  // namespace zorva
