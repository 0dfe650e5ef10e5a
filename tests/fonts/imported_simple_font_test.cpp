// Embedded replacements for the non-embedded simple fonts of imported
// pages: the substitutes they get, their widths, encodings and flags, and a
// small file that independent readers take as embedded subset fonts.

#include "fonts/imported_simple_font.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/substitute_fonts.h"
#include "foundation/byte_stream.h"
#include "foundation/flate.h"
#include "foundation/pdf_write.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"

namespace {

using namespace zorva;
using testsupport::RunTool;

// What one builder call leaves behind. On success objects[0] is the font descriptor, objects[1]
// the font file stream and, when glyph names were given, objects[2] the encoding dictionary. The
// references between them are 0 0 R until RelinkEmbeddedSimpleFont fills in numbers.
struct Built {
    bool ok = false;
    IPtr<IPdfDict> font;
    std::vector<IPtr<IPdfObj>> objects;
    std::string message;
};

Built Build(const ImpSimpleFontSpec& spec) {
    Built b;
    b.ok = BuildEmbeddedSimpleFont(spec, b.font, b.objects, b.message);
    return b;
}

// A request as the save pipeline fills it for a font dictionary that has
// only a /BaseFont: style from the name, every code used.
ImpSimpleFontSpec Request(const std::string& baseFont) {
    // The style is found by a case-sensitive search in the name: "Times-Bold" sets bold and serif,
    // while "helvetica-bold" sets no style at all. Tests that need another style must overwrite
    // the field after this call.
    ImpSimpleFontSpec spec;
    spec.baseFont = baseFont;
    auto has = [&](const char* part) { return baseFont.find(part) != std::string::npos; };
    spec.bold = has("Bold");
    spec.italic = has("Italic") || has("Oblique");
    spec.serif = has("Times") || has("Serif") || has("Georgia");
    spec.symbolic = has("Symbol") || has("Dingbats") || has("Wingding");
    spec.fixedPitch = has("Courier") || has("Mono");
    spec.encodingName = "WinAnsiEncoding";
    spec.usedCodes.fill(true);
    return spec;
}

IPtr<IPdfDict> AsDict(const IPtr<IPdfObj>& obj) { return DynamicIPtrCast<IPdfDict>(obj); }

// Gives a reference as it would stand in a file, so that "0 0 R" shows a placeholder not yet
// relinked. A missing key or an object of another kind yields "not a ref" instead of a crash.
std::string RefText(const IPtr<IPdfObj>& obj) {
    const auto ref = dynamic_cast<const IPdfRefNums*>(obj.get());
    return ref ? std::to_string(ref->RefObjNum()) + " " + std::to_string(ref->RefGenNum()) + " R"
               : "not a ref";
}

// An object that is no array gives an empty vector, so callers check the size before they index.
// The odd fallback -99999 keeps the place of an item that is no integer and makes it stand out in
// a comparison.
std::vector<int64_t> Ints(const IPtr<IPdfObj>& obj) {
    std::vector<int64_t> out;
    if (const auto array = DynamicIPtrCast<IPdfArray>(obj))
        for (int32_t i = 0; i < array->Count(); ++i) out.push_back(PdfGetInt(array->Items(i), -99999));
    return out;
}

std::string StreamBytes(const IPtr<IPdfObj>& obj) {
    const auto stream = DynamicIPtrCast<IPdfStreamObj>(obj);
    if (!stream || !stream->DataPtr()) return {};
    // The length is passed along because font programs contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize());
}

// The PostScript name and the advances in 1/1000 em (rounded as the
// builder's integer formula does) of characters of a TrueType file, read by
// fontTools.
struct FontFacts {
    std::string psName;
    std::vector<int64_t> widths;
};

// Each char16_t is handed over as one decimal number, u"AWaz" as "65,87,97,122", so characters
// outside the basic plane cannot be asked for. A character without a glyph gives 0. An advance of
// 1366 in an em of 2048 gives (1366000 + 1024) / 2048 = 667, where plain truncation would give
// 666.
FontFacts ReadFontFacts(const std::string& path, const std::u16string& chars) {
    static const char kScript[] = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
upem = f['head'].unitsPerEm
cmap = f.getBestCmap()
out = [f['name'].getDebugName(6)]
for c in sys.argv[2].split(','):
    g = cmap.get(int(c))
    out.append(str((f['hmtx'][g][0] * 1000 + upem // 2) // upem) if g else '0')
print('FACTS ' + ' '.join(out))
)";
    std::string codes;
    for (char16_t c : chars) codes += (codes.empty() ? "" : ",") + std::to_string(c);
    const auto r = RunTool({"/usr/bin/python3", "-c", kScript, path, codes});
    FontFacts facts;
    // The marker lets the parser skip whatever else the tool printed first; the 6 added below is
    // its length.
    const size_t at = r.output.find("FACTS ");
    if (r.status != 0 || at == std::string::npos) {
        // FAIL() cannot be used in a function that returns a value. The failure is recorded and
        // empty facts go back, which the callers notice by comparing sizes or whole width lists.
        ADD_FAILURE() << "fontTools did not read " << path << ": " << r.output;
        return facts;
    }
    std::istringstream in(r.output.substr(at + 6));
    in >> facts.psName;
    // Reading stops at the first token that is no number, here the end of the output. The name
    // before it can be read with >> because a PostScript name contains no spaces.
    for (int64_t w; in >> w;) facts.widths.push_back(w);
    return facts;
}

// One font resource of the small file: its name, the builder's objects.
struct FontResource {
    std::string name;
    Built built;
};

// A one-page file whose content shows text in the given fonts. The fonts'
// objects are numbered after the page objects, font dictionary first, and
// the font-file stream is deflated as the save pipeline does.
std::string SmallPdf(std::vector<FontResource>& fonts, const std::string& content) {
    std::vector<std::string> texts;
    std::string fontRes;
    // Objects 1 to 4 are the catalog, the page tree, the page and its content. Three fonts with
    // two objects each then take 5 to 7, 8 to 10 and 11 to 13, and next ends at 14, the value
    // /Size needs.
    uint32_t next = 5;
    std::vector<std::pair<uint32_t, IPtr<IPdfObj>>> numbered;
    for (FontResource& f : fonts) {
        const uint32_t fontNum = next++;
        std::vector<uint32_t> numbers;
        for (size_t i = 0; i < f.built.objects.size(); ++i) numbers.push_back(next++);
        // This has to happen before anything is written: with the placeholders left in place, the
        // font would point at object 0 and no reader would find its descriptor or program.
        RelinkEmbeddedSimpleFont(f.built.font, f.built.objects, numbers);
        // The font file is the second object. at() throws when a failed build left no objects, so
        // callers assert success before they come here.
        const auto stream = DynamicIPtrCast<IPdfStreamObj>(f.built.objects.at(1));
        const std::string plain = StreamBytes(stream);
        std::string packed = FlateCompress(plain, 6);
        // The filter is named only when the packed data really replaces the plain data, so that
        // /Filter and the bytes agree. /Length1 and its companions count decoded bytes and need no
        // change.
        if (!packed.empty() && packed.size() < plain.size()) {
            stream->AdoptData(std::move(packed));
            stream->Put("Filter", PdfNameObj("FlateDecode"));
        }
        fontRes += "/" + f.name + " " + std::to_string(fontNum) + " 0 R ";
        numbered.emplace_back(fontNum, f.built.font);
        for (size_t i = 0; i < f.built.objects.size(); ++i)
            numbered.emplace_back(numbers[i], f.built.objects[i]);
    }
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Indexed by object number. Entry 0 stays unused, since object 0 is the head of the free list
    // and has its own fixed line in the table.
    std::vector<size_t> offsets(next, 0);
    // The position in this list is the object number less one, and the references inside the
    // strings rely on it: /Contents 4 0 R is the fourth entry. /Length counts the content alone,
    // without the line break before endstream.
    const std::vector<std::string> pageObjects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /Font << " +
            fontRes + ">> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    for (size_t i = 0; i < pageObjects.size(); ++i) {
        // The offset is taken before the object is appended, so it marks the first digit of its
        // number. The header is 15 bytes long, which puts object 1 at offset 15.
        offsets[i + 1] = pdf.size();
        pdf += std::to_string(i + 1) + " 0 obj\n" + pageObjects[i] + "\nendobj\n";
    }
    {
        // The stream appends straight to pdf, and the offsets below depend on each object having
        // arrived there before the size is read for the next one. The inner block ends the
        // stream's life before pdf is extended by hand again.
        IPtr<IPdfStream> out = NewAppendStream(pdf);
        for (const auto& [num, obj] : numbered) {
            offsets[num] = pdf.size();
            WriteIndirectObj(out, num, 0, obj);
        }
    }
    // Taken before the table is appended, because startxref must give the position of the word
    // xref itself.
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
    for (uint32_t n = 1; n < next; ++n) {
        const std::string off = std::to_string(offsets[n]);
        // A table entry has to be exactly 20 bytes, as readers jump to entry n by multiplication.
        // Offset 15 becomes "0000000015 00000 n " plus the line break; dropping the blank after n
        // would shift every later entry.
        pdf += std::string(10 - off.size(), '0') + off + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(next) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The non-empty lines pdftotext reads, joined by line breaks.
std::string PdfText(const std::string& path) {
    std::istringstream in(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // pdftotext closes a page with a form feed, and that would otherwise stick to a line or
        // count as a line of its own.
        while (!line.empty() && (line.back() == '\f' || line.back() == ' ' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty()) text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

// Helvetica and Times-Bold by their standard names, and a subset-prefixed
// family name that is no standard font, all without programs: each becomes
// an embedded TrueType subset of the built-in substitute, which poppler
// lists as such and reads the text of.
TEST(ImportedSimpleFont, NonEmbeddedRequestsBecomeReadableTrueTypeSubsets) {
    struct Case {
        const char* baseFont;
        const char* substituteFile;  // the substitute's file in the built-in set
        const char* text;
    };
    const Case cases[] = {
        {"Helvetica", "arial.ttf", "Plain Helvetica text"},
        {"Times-Bold", "timesbd.ttf", "Bold Times text"},
        {"QWERTY+Arial,Bold", "arialbd.ttf", "Prefixed family text"},
    };
    testsupport::TempDir tmp;
    std::vector<FontResource> fonts;
    std::string content;
    // These characters are ASCII and have the same number in Unicode and in Windows-1252. One
    // value can thus serve as the character for fontTools and as the code in /Widths.
    const std::u16string probe = u"AWaz";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.baseFont);
        Built b = Build(Request(c.baseFont));
        ASSERT_TRUE(b.ok) << b.message;
        EXPECT_EQ(b.message, "");
        ASSERT_EQ(b.objects.size(), 2u);  // WinAnsiEncoding by name, no encoding dictionary

        // The substitute's own name and advances, as fontTools reads them.
        const std::string file = tmp.Path(c.substituteFile);
        testsupport::WriteFile(file, EmbeddedFontBytesForTTFile(c.substituteFile));
        const FontFacts facts = ReadFontFacts(file, probe);
        ASSERT_EQ(facts.widths.size(), probe.size());
        const std::string baseFont = PdfGetName(b.font->Get("BaseFont"));
        EXPECT_TRUE(testsupport::IsSubsetName(baseFont)) << baseFont;
        // The subset prefix is six letters and a plus sign, so the name proper starts at index 7.
        // It is the substitute's own name that is expected: the prefix and family of
        // "QWERTY+Arial,Bold" are not carried over.
        EXPECT_EQ(baseFont.substr(7), facts.psName);
        EXPECT_EQ(PdfGetName(b.font->Get("Subtype")), "TrueType");
        EXPECT_EQ(PdfGetName(b.font->Get("Encoding")), "WinAnsiEncoding");
        EXPECT_EQ(PdfGetInt(b.font->Get("FirstChar"), -1), 32);
        EXPECT_EQ(PdfGetInt(b.font->Get("LastChar"), -1), 255);
        const std::vector<int64_t> widths = Ints(b.font->Get("Widths"));
        // Codes 32 to 255 make 255 - 32 + 1 = 224 entries, and the width of a code stands at the
        // code less 32, so that of 'A' (65) is at index 33.
        ASSERT_EQ(widths.size(), 224u);
        for (size_t k = 0; k < probe.size(); ++k) EXPECT_EQ(widths[probe[k] - 32], facts.widths[k]) << k;
        EXPECT_EQ(widths[0x81 - 32], 0);  // undefined in Windows-1252: no glyph
        EXPECT_TRUE(AsDict(b.objects[0])->HasKey("FontFile2"));

        const std::string name = "F" + std::to_string(i + 1);
        // The baselines lie at 240, 190 and 140 points, far enough apart for the ink of each line
        // to be counted separately further down.
        content += "BT /" + name + " 14 Tf 40 " + std::to_string(240 - 50 * static_cast<int>(i)) + " Td (" +
                   c.text + ") Tj ET\n";
        fonts.push_back({name, std::move(b)});
    }

    const std::string path = tmp.Path("fonts.pdf");
    testsupport::WriteFile(path, SmallPdf(fonts, content));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto rows = testsupport::PdfFonts(path);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        EXPECT_TRUE(testsupport::IsSubsetName(row.name)) << row.name;
        EXPECT_EQ(row.type, "TrueType") << row.name;
        EXPECT_EQ(row.flags.substr(0, 7), "yes yes") << row.name;  // embedded, subset
    }
    EXPECT_EQ(PdfText(path), "Plain Helvetica text\nBold Times text\nPrefixed family text");

    // The subsets keep the outlines: every line leaves ink in its band.
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, width, height, pixels));
    ASSERT_EQ(height, 300);
    for (int line = 0; line < 3; ++line) {
        // PDF measures upwards from the bottom edge, pixel rows run down from the top. At 72 dpi a
        // point is a pixel, so the second line, at 190, has its baseline in row 300 - 190 = 110,
        // and rows 98 to 113 are searched.
        const int baselineRow = 300 - (240 - 50 * line);
        int ink = 0;
        for (int row = baselineRow - 12; row <= baselineRow + 3; ++row)
            for (int x = 0; x < width; ++x) ink += pixels[static_cast<size_t>(row * width + x)].r < 128;
        // Extracted text alone would not show an empty outline, since it comes from the codes.
        // Dark pixels prove that the glyphs themselves survived the subsetting.
        EXPECT_GT(ink, 100) << "line " << line;
    }
}

// Requests that cannot be met, and those whose program is not usable as it
// stands: a Type 1 program falls back to a substitute, a bare CFF program
// without widths does not.
TEST(ImportedSimpleFont, UnusableRequestsFailWithTheirReasonOrFallBack) {
    std::string goodPfb;
    // A PFB segment is the mark 0x80, a type byte, the length in four bytes with the lowest first,
    // and the data. The first clear part below has 23 bytes, so its length is written as 17 00 00
    // 00 in hexadecimal.
    auto segment = [&](uint8_t type, const std::string& data) {
        goodPfb += '\x80';
        goodPfb += static_cast<char>(type);
        for (int s = 0; s < 32; s += 8) goodPfb += static_cast<char>((data.size() >> s) & 0xFF);
        goodPfb += data;
    };
    segment(1, "%!FontType1 clear part\n");
    segment(2, std::string("\x01\x02\x03\x04", 4));
    segment(1, std::string(16, '0'));
    // The end marker has a type but neither length nor data, which is why it does not go through
    // the helper.
    goodPfb += "\x80\x03";
    // The plain text form of a Type 1 program: it begins with "%!" and not with the segment mark,
    // so reading it as a PFB container has to fail.
    const std::string pfa = "%!PS-AdobeFont-1.0: FooSans 001.000\ncurrentfile eexec\n";

    struct Case {
        const char* baseFont;
        int32_t kind;
        std::string program;
        bool widths;  // source widths given
        bool ok;
        const char* message;
        const char* fileKey;  // key of the descriptor's font file on success
    };
    const std::string garbage = "not a font program at all";
    const Case cases[] = {
        {"FooSans", kImpProgramCFF, "\x01\x01\x04\x02 cff data", false, false,
         "cff: SourceWidths required (advances cannot be measured)", ""},
        {"Helvetica", kImpProgramCFF, "\x01\x01\x04\x02 cff data", false, false,
         "cff: SourceWidths required (advances cannot be measured)", ""},
        {"ABCDEF+FooSans-Bold", kImpProgramNone, "", false, false,
         "no glyph program available for base font ABCDEF+FooSans-Bold", ""},
        // Standard names without a substitute file or built-in program.
        {"Symbol", kImpProgramNone, "", true, false, "no glyph program available for base font Symbol", ""},
        {"ZapfDingbats", kImpProgramNone, "", true, false,
         "no glyph program available for base font ZapfDingbats", ""},
        {"FooSans", kImpProgramType1PFB, pfa, true, false, "type1: not a parseable PFB program", ""},
        {"FooSans", kImpProgramType1PFB, goodPfb, false, false,
         "type1: SourceWidths required (advances not measured)", ""},
        {"FooSans", kImpProgramTrueType, garbage, false, false,
         "truetype: font program unreadable and no SourceWidths", ""},
        // A Type 1 program that cannot be used gives way to the substitute.
        {"helvetica-bold", kImpProgramType1PFB, pfa, true, true, "", "FontFile2"},
        {"Times-Roman", kImpProgramType1PFB, goodPfb, false, true, "", "FontFile2"},
        {"FooSans", kImpProgramType1PFB, goodPfb, true, true, "", "FontFile"},
        {"FooSans", kImpProgramCFF, "\x01\x01\x04\x02 cff data", true, true, "", "FontFile3"},
        // Kept although unreadable: the source widths still place the text.
        {"FooSans", kImpProgramTrueType, garbage, true, true, "", "FontFile2"},
    };
    // The same program can fail or pass depending on the name. The text form under "FooSans" ends
    // with the type1 message, as no substitute exists, whereas under "helvetica-bold" the
    // substitute steps in and the message stays empty. A well-formed container still needs source
    // widths, as its advances are not measured.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.baseFont) + " kind " + std::to_string(c.kind));
        ImpSimpleFontSpec spec = Request(c.baseFont);
        spec.programKind = c.kind;
        spec.program = c.program;
        if (c.widths) spec.SourceWidths = {250, 333, 408};
        Built b = Build(spec);
        EXPECT_EQ(b.ok, c.ok);
        EXPECT_EQ(b.message, c.message);
        if (!c.ok) {
            // A failed build hands out neither a font nor loose objects, so that a caller cannot
            // write half a font.
            EXPECT_FALSE(b.font);
            EXPECT_TRUE(b.objects.empty());
            continue;
        }
        ASSERT_TRUE(b.font);
        ASSERT_GE(b.objects.size(), 2u);
        // The key tells which program was embedded: FontFile for Type 1, FontFile2 for TrueType,
        // FontFile3 for CFF. FontFile2 on a Type 1 request therefore means that the substitute
        // took its place.
        EXPECT_TRUE(AsDict(b.objects[0])->HasKey(c.fileKey));
    }

    for (auto* builder : {&BuildEmbeddedType0Font, &BuildEmbeddedType3Font}) {
        Built b;
        // The outputs are filled beforehand to show that these builders clear them when they
        // refuse, and do not merely leave them alone.
        b.font = PdfDict();
        b.objects.push_back(PdfDict());
        EXPECT_FALSE(builder(Request("Helvetica"), b.font, b.objects, b.message));
        EXPECT_EQ(b.message, "deferred");
        EXPECT_FALSE(b.font);
        EXPECT_TRUE(b.objects.empty());
    }
}

// The segments of a PFB program are joined; the clear part before the
// encrypted one counts as Length1, after it as Length3.
TEST(ImportedSimpleFont, Type1ProgramIsEmbeddedAsJoinedPfbSegments) {
    // Type 1 is a clear text part and type 2 an encrypted one, the type bytes of the PFB
    // container.
    struct Segment {
        uint8_t type;
        std::string data;
    };
    struct Case {
        const char* what;
        std::vector<Segment> segments;
        bool endMarker;
        // Neighbouring segments of one type add up. In the split case "ab" and "cde" make 5 bytes,
        // "1234" and "56" make 6, "x" and "yz" make 3; without a trailing part the third length is
        // 0 but still written.
        int64_t length1, length2, length3;
    };
    const Case cases[] = {
        {"three parts", {{1, "clear"}, {2, "secret!"}, {1, "zeros000"}}, true, 5, 7, 8},
        {"split parts, no end marker",
         {{1, "ab"}, {1, "cde"}, {2, "1234"}, {2, "56"}, {1, "x"}, {1, "yz"}},
         false,
         5,
         6,
         3},
        {"no trailing part", {{1, "clear"}, {2, "secret"}}, true, 5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pfb, joined;
        for (const Segment& s : c.segments) {
            pfb += '\x80';
            pfb += static_cast<char>(s.type);
            for (int shift = 0; shift < 32; shift += 8)
                pfb += static_cast<char>((s.data.size() >> shift) & 0xFF);
            pfb += s.data;
            joined += s.data;
        }
        if (c.endMarker) pfb += "\x80\x03";
        ImpSimpleFontSpec spec = Request("ABCDEF+FooSerif-Italic");
        spec.programKind = kImpProgramType1PFB;
        spec.program = pfb;
        spec.firstChar = 65;
        spec.lastChar = 67;
        // Codes 65 to 67 need three widths and two are given. The third comes out as 0, because
        // the advances of a Type 1 program are not measured to fill the gap.
        spec.SourceWidths = {611, 722};
        Built b = Build(spec);
        ASSERT_TRUE(b.ok) << b.message;
        ASSERT_EQ(b.objects.size(), 2u);
        EXPECT_EQ(PdfGetName(b.font->Get("Subtype")), "Type1");
        // The program is embedded whole, so the requested name stays as it was, with its prefix;
        // no new subset name is made.
        EXPECT_EQ(PdfGetName(b.font->Get("BaseFont")), "ABCDEF+FooSerif-Italic");
        EXPECT_EQ(Ints(b.font->Get("Widths")), (std::vector<int64_t>{611, 722, 0}));
        const auto descriptor = AsDict(b.objects[0]);
        EXPECT_EQ(PdfGetInt(descriptor->Get("ItalicAngle"), 99), -12);
        EXPECT_EQ(Ints(descriptor->Get("FontBBox")), (std::vector<int64_t>{-200, -200, 1000, 900}));
        EXPECT_EQ(PdfGetInt(descriptor->Get("Flags"), -1), 32 + 2 + 64);  // serif, italic
        const auto stream = AsDict(b.objects[1]);
        EXPECT_EQ(StreamBytes(b.objects[1]), joined);
        EXPECT_EQ(PdfGetInt(stream->Get("Length1"), -1), c.length1);
        EXPECT_EQ(PdfGetInt(stream->Get("Length2"), -1), c.length2);
        EXPECT_EQ(PdfGetInt(stream->Get("Length3"), -1), c.length3);
    }

    // Damaged containers: the substitute route then reports the program.
    const std::vector<std::string> damaged = {
        std::string("\x80\x01\x05\x00\x00\x00"
                    "abc",
                    9),  // length past the end
        std::string("\x80\x01\x02\x00\x00\x00"
                    "ab"
                    "\x80\x07\x00\x00\x00\x00",
                    14),  // unknown type
        std::string("\x80\x01\x02\x00\x00\x00"
                    "ab"
                    "\x80\x03",
                    10),  // no encrypted part
        std::string("\x80\x02\x02\x00\x00\x00"
                    "ab"
                    "\x80\x03",
                    10),  // no clear part
        std::string("\x80\x01\x02\x00\x00\x00"
                    "ab"
                    "\x7f\x02",
                    10),  // segment without its mark
        std::string("\x80\x01\xff\xff\xff\xff"
                    "ab",
                    8),  // negative length
    };
    for (size_t i = 0; i < damaged.size(); ++i) {
        // "FooSans" has no substitute, so the complaint about the container reaches the caller.
        // With a standard name the build would succeed and hide it.
        ImpSimpleFontSpec spec = Request("FooSans");
        spec.programKind = kImpProgramType1PFB;
        spec.program = damaged[i];
        // A width is supplied so that missing source widths cannot be the reason for the failure.
        spec.SourceWidths = {500};
        Built b = Build(spec);
        EXPECT_FALSE(b.ok) << i;
        EXPECT_EQ(b.message, "type1: not a parseable PFB program") << i;
    }
}

// A real Type 1 program with the source's widths embeds as it is, and
// poppler takes it as an embedded Type 1 font and reads the text.
TEST(ImportedSimpleFont, HostType1ProgramReadsBackThroughPoppler) {
    const char kPfb[] = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
    if (!std::filesystem::exists(kPfb)) GTEST_SKIP() << "no Type 1 program on this host";
    ImpSimpleFontSpec spec = Request("NimbusSans-Regular");
    spec.programKind = kImpProgramType1PFB;
    spec.program = testsupport::ReadFile(kPfb);
    spec.firstChar = 32;
    spec.lastChar = 126;
    // Codes 32 to 126 make 95 entries. Apart from the space these are not meant to be the font's
    // true advances; they only have to place the glyphs well enough for the words to be read back.
    spec.SourceWidths.assign(95, 556);
    spec.SourceWidths[0] = 278;  // space
    std::vector<FontResource> fonts;
    fonts.push_back({"F1", Build(spec)});
    ASSERT_TRUE(fonts[0].built.ok) << fonts[0].built.message;
    testsupport::TempDir tmp;
    const std::string path = tmp.Path("type1.pdf");
    testsupport::WriteFile(path, SmallPdf(fonts, "BT /F1 12 Tf 40 200 Td (Type one text) Tj ET"));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto rows = testsupport::PdfFonts(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "NimbusSans-Regular");
    EXPECT_EQ(rows[0].type, "Type 1");
    // Only the first column, embedded, is compared. The program goes in unreduced and its name has
    // no subset prefix, unlike the TrueType fonts above.
    EXPECT_EQ(rows[0].flags.substr(0, 3), "yes");
    EXPECT_EQ(PdfText(path), "Type one text");
}

TEST(ImportedSimpleFont, FlagsTextWinsWhenItIsAnInteger) {
    struct Case {
        const char* text;
        int32_t flags;
    };
    // The style below computes to 4 (symbolic) + 2 (serif) + 64 (italic).
    const int32_t computed = 4 + 2 + 64;
    // A text counts only if all of it is a number: an optional sign, then decimal digits, or
    // hexadecimal ones after "$". Blanks, a lone sign or a lone "$" bring back the computed flags.
    // Decimal values must fit 32 signed bits, while hexadecimal ones may use all 32 bits, so
    // "$FFFFFFFF" is -1 and "$100000000" is refused.
    const Case cases[] = {
        {"$20", 32},
        {"+4", 4},
        {"-", computed},
        {"", computed},
        {"-12", -12},
        {"$1a", 26},
        {"+$40", 64},
        {"-$10", -16},
        {"$", computed},
        {"12a", computed},
        {" 4", computed},
        {"4 ", computed},
        {"2147483647", 2147483647},
        {"2147483648", computed},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"$100000000", computed},
        {"+", computed},
    };
    for (const Case& c : cases) {
        ImpSimpleFontSpec spec;
        // These styles compute to 70, a value that no accepted text in the table yields, so a
        // result shows clearly which route was taken.
        spec.symbolic = spec.serif = spec.italic = true;
        spec.flagsText = c.text;
        EXPECT_EQ(EffectiveFlags(spec), c.flags) << '"' << c.text << '"';
    }
    struct Style {
        bool symbolic, serif, fixedPitch, italic, bold;
        int32_t flags;
    };
    // 32 (not symbolic) and 4 (symbolic) exclude each other, and one of them is present even when
    // no style is set. Fixed pitch adds 1, serif 2, italic 64 and bold 0x40000, so italic and bold
    // together give 32 + 64 + 262144 = 262240.
    const Style styles[] = {
        {false, false, false, false, false, 32},
        {true, false, false, false, false, 4},
        {false, true, true, false, false, 32 + 2 + 1},
        {false, false, false, true, true, 32 + 64 + 0x40000},
    };
    for (const Style& s : styles) {
        ImpSimpleFontSpec spec;
        spec.symbolic = s.symbolic;
        spec.serif = s.serif;
        spec.fixedPitch = s.fixedPitch;
        spec.italic = s.italic;
        spec.bold = s.bold;
        EXPECT_EQ(EffectiveFlags(spec), s.flags);
    }
}

// Glyph names make an encoding dictionary of runs; the names also choose
// the glyphs whose advances become the widths.
TEST(ImportedSimpleFont, GlyphNamesMakeDifferencesRunsAndChooseGlyphs) {
    ImpSimpleFontSpec spec = Request("Helvetica");
    // Without glyph names there is nothing to list, so no dictionary is made and the font can name
    // its encoding directly.
    EXPECT_FALSE(BuildEncodingDict(spec));

    // One entry per code. An empty string means that the code keeps its base encoding, and it also
    // ends a run of differences.
    spec.glyphNames.assign(256, "");
    spec.glyphNames[65] = "Euro";
    spec.glyphNames[66] = "uni00E9.alt";  // eacute
    spec.glyphNames[68] = "quotedblbase2";
    spec.glyphNames[200] = "u0416";  // Cyrillic Zhe
    spec.glyphNames[201] = "g123";   // no Unicode value: the code's own glyph
    spec.glyphNames[255] = "A";
    const auto encoding = BuildEncodingDict(spec);
    ASSERT_TRUE(encoding);
    EXPECT_EQ(PdfGetName(encoding->Get("Type")), "Encoding");
    EXPECT_EQ(PdfGetName(encoding->Get("BaseEncoding")), "WinAnsiEncoding");
    std::string differences;
    const auto array = DynamicIPtrCast<IPdfArray>(encoding->Get("Differences"));
    ASSERT_TRUE(array);
    for (int32_t i = 0; i < array->Count(); ++i) {
        const auto item = array->Items(i);
        differences += (i ? " " : "") + (item->Kind() == PdfObjKind::Int ? std::to_string(PdfGetInt(item, -1))
                                                                         : "/" + PdfGetName(item));
    }
    // A code number is written only where a run starts. 65 and 66 are neighbours and share one; 67
    // is empty, so 68 needs its own; 200 and 201 share again. Names go out unchanged, even "g123",
    // which has no Unicode value.
    EXPECT_EQ(differences, "65 /Euro /uni00E9.alt 68 /quotedblbase2 200 /u0416 /g123 255 /A");

    spec.encodingName.clear();
    EXPECT_FALSE(BuildEncodingDict(spec)->HasKey("BaseEncoding"));
    // The name is put back because the same request is built below, where code 201 has to be read
    // through Windows-1252.
    spec.encodingName = "WinAnsiEncoding";

    testsupport::TempDir tmp;
    const std::string file = tmp.Path("arial.ttf");
    testsupport::WriteFile(file, EmbeddedFontBytesForTTFile("arial.ttf"));
    // Expected: code 65 Euro, 66 eacute, 68 U+201E, 200 U+0416, 201 the
    // code's Windows-1252 character (E with acute), 255 A.
    const FontFacts facts = ReadFontFacts(file, u"\u20AC\u00E9\u201E\u0416\u00C9\u0041");
    ASSERT_EQ(facts.widths.size(), 6u);
    Built b = Build(spec);
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_EQ(b.objects.size(), 3u);
    // The glyph names call for a dictionary, so /Encoding is now a reference to the third object
    // instead of a name. It stays 0 0 R, as this test never relinks.
    EXPECT_EQ(RefText(b.font->Get("Encoding")), "0 0 R");
    EXPECT_EQ(AsDict(b.objects[2])->Get("Differences")->Kind(), PdfObjKind::Array);
    const std::vector<int64_t> widths = Ints(b.font->Get("Widths"));
    ASSERT_EQ(widths.size(), 224u);
    // In the same order as the characters given to ReadFontFacts, so that one index serves both
    // lists.
    const int codes[] = {65, 66, 68, 200, 201, 255};
    for (size_t k = 0; k < std::size(codes); ++k)
        EXPECT_EQ(widths[codes[k] - 32], facts.widths[k]) << codes[k];
}

// A symbolic request reads codes as they are, in the private area first
// when the program has a symbol character map; it writes no /Encoding.
TEST(ImportedSimpleFont, SymbolicRequestsLookCodesUpDirectly) {
    using namespace testsupport;
    // Glyph g advances 500 + 10 g in a 1000 unit em.
    const std::string symbolFont =
        MinimalFont(4, Format12Cmap(3, 0, {{0xF041, 1}, {0x42, 2}, {0xF0A4, 3}})).Build();
    // Code 0x80 is the Euro sign in Windows-1252. The map holds both U+20AC (glyph 2) and U+0080
    // (glyph 3), so the width tells the two readings apart: 520 through the encoding, 530 for the
    // bare code.
    const std::string unicodeFont =
        MinimalFont(4, Format12Cmap(3, 1, {{0x41, 1}, {0x20AC, 2}, {0x80, 3}})).Build();
    struct Case {
        const char* what;
        const std::string* program;
        bool symbolic;
        int64_t w41, w42, w80, wA4;
    };
    // With the symbol map, a symbolic 0x41 is found at 0xF041, glyph 1, width 510. 0x42 has no
    // entry at 0xF042 and is then found at 0x42, width 520. Read as not symbolic, 0x41 is looked
    // up as U+0041 only, which this map lacks, so its width is 0.
    const Case cases[] = {
        {"symbol map, symbolic", &symbolFont, true, 510, 520, 0, 530},
        {"symbol map, not symbolic", &symbolFont, false, 0, 520, 0, 0},
        {"Unicode map, symbolic", &unicodeFont, true, 510, 0, 530, 0},
        {"Unicode map, not symbolic", &unicodeFont, false, 510, 0, 520, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpSimpleFontSpec spec = Request("TestSymbols");
        // Needed in both directions: the name "TestSymbols" contains "Symbol", so Request has
        // marked every case as symbolic.
        spec.symbolic = c.symbolic;
        spec.programKind = kImpProgramTrueType;
        spec.program = *c.program;
        Built b = Build(spec);
        ASSERT_TRUE(b.ok) << b.message;
        const std::vector<int64_t> widths = Ints(b.font->Get("Widths"));
        ASSERT_EQ(widths.size(), 224u);
        EXPECT_EQ(widths[0x41 - 32], c.w41);
        EXPECT_EQ(widths[0x42 - 32], c.w42);
        EXPECT_EQ(widths[0x80 - 32], c.w80);
        EXPECT_EQ(widths[0xA4 - 32], c.wA4);
        EXPECT_EQ(b.font->HasKey("Encoding"), !c.symbolic);
        EXPECT_EQ(PdfGetInt(AsDict(b.objects[0])->Get("Flags"), -1), c.symbolic ? 4 : 32);
        // The name after the prefix comes from the program, not from the requested "TestSymbols".
        EXPECT_EQ(PdfGetName(b.font->Get("BaseFont")).substr(6), "+TestSans");
        EXPECT_EQ(PdfGetInt(AsDict(b.objects[0])->Get("Ascent"), -1), 800);
        EXPECT_EQ(PdfGetInt(AsDict(b.objects[0])->Get("Descent"), 0), -200);
    }
}

// The range of codes the widths cover, and which widths fill it.
TEST(ImportedSimpleFont, WidthRangeFollowsTheSourceWithinOneByte) {
    using namespace testsupport;
    const std::string program = MinimalFont(4, Format12Cmap(3, 1, {{0x41, 1}, {0x42, 2}})).Build();
    struct Case {
        const char* what;
        int32_t kind;  // TrueType program given, or the built-in substitute
        int32_t firstChar, lastChar, widthCount;
        int64_t first, last;
        int64_t wA;  // width of code 65 (source widths count 1000 + index)
    };
    // A first code of 300 does not fit one byte, so the range restarts at 32 and 95 widths carry
    // it to 126; code 65 then takes index 33, hence 1033. Three widths from 60 reach only 62, so
    // 65 is measured in the program as 510. A last code below the first is replaced by 65 + 4 - 1
    // = 68. An expected wA of -1 means that 65 lies outside the range.
    const Case cases[] = {
        {"out-of-range source", kImpProgramTrueType, 300, 394, 95, 32, 126, 1033},
        {"source range", kImpProgramTrueType, 65, 70, 6, 65, 70, 1000},
        {"widths shorter than range", kImpProgramTrueType, 60, 70, 3, 60, 70, 510},
        {"last below first", kImpProgramTrueType, 65, 10, 4, 65, 68, 1000},
        {"widths reach past 255", kImpProgramTrueType, 200, 300, 100, 200, 255, -1},
        {"no widths, no range", kImpProgramTrueType, 0, 0, 0, 32, 255, 510},
        {"no widths, range", kImpProgramTrueType, 65, 66, 0, 65, 66, 510},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpSimpleFontSpec spec = Request("TestSans");
        spec.programKind = c.kind;
        spec.program = program;
        spec.firstChar = c.firstChar;
        spec.lastChar = c.lastChar;
        // Values from 1000 upwards cannot be confused with the program's own advances of 510 and
        // 520, so each width reveals its source.
        for (int32_t i = 0; i < c.widthCount; ++i) spec.SourceWidths.push_back(1000 + i);
        Built b = Build(spec);
        ASSERT_TRUE(b.ok) << b.message;
        EXPECT_EQ(PdfGetInt(b.font->Get("FirstChar"), -1), c.first);
        EXPECT_EQ(PdfGetInt(b.font->Get("LastChar"), -1), c.last);
        const std::vector<int64_t> widths = Ints(b.font->Get("Widths"));
        ASSERT_EQ(static_cast<int64_t>(widths.size()), c.last - c.first + 1);
        // With a first code of 200 the index 65 - 200 would be negative and turn into a huge
        // size_t.
        if (c.wA >= 0) {
            EXPECT_EQ(widths[static_cast<size_t>(65 - c.first)], c.wA);
        }
    }

    // Without a program of its own the substitute measures every width,
    // whatever the source said.
    testsupport::TempDir tmp;
    testsupport::WriteFile(tmp.Path("cour.ttf"), EmbeddedFontBytesForTTFile("cour.ttf"));
    const FontFacts courier = ReadFontFacts(tmp.Path("cour.ttf"), u" !\"");
    ImpSimpleFontSpec spec = Request("Courier");
    spec.firstChar = 32;
    spec.lastChar = 34;
    // Widths no real font would have, so that any of them showing up in the result is noticed at
    // once.
    spec.SourceWidths = {1, 2, 3};
    Built b = Build(spec);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(Ints(b.font->Get("Widths")), courier.widths);
}

// A Windows font folder named by SystemRoot serves the standard fonts
// before the built-in programs do.
TEST(ImportedSimpleFont, SystemFontFolderServesStandardNames) {
    testsupport::TempDir tmp;
    // On this host the folder's path separators are plain characters of a
    // file name next to the root.
    const std::string root = tmp.Path("root");
    // The file is called arial.ttf but holds the Courier substitute. The name in the finished font
    // thus tells whether the folder or the built-in Arial served the request.
    testsupport::WriteFile(root + "\\Fonts\\arial.ttf", EmbeddedFontBytesForTTFile("cour.ttf"));
    testsupport::WriteFile(tmp.Path("cour.ttf"), EmbeddedFontBytesForTTFile("cour.ttf"));
    const FontFacts courier = ReadFontFacts(tmp.Path("cour.ttf"), u"A");
    testsupport::WriteFile(tmp.Path("arial.ttf"), EmbeddedFontBytesForTTFile("arial.ttf"));
    const FontFacts arial = ReadFontFacts(tmp.Path("arial.ttf"), u"A");

    const char* saved = std::getenv("SystemRoot");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedValue = saved ? saved : "";
    setenv("SystemRoot", root.c_str(), 1);
    // Both builds run, and the variable is restored, before the first ASSERT. An ASSERT leaves the
    // test at once and would otherwise pass the changed SystemRoot on to later tests.
    Built fromFolder = Build(Request("Helvetica"));
    setenv("SystemRoot", "", 1);  // empty: the default folder, absent here
    Built builtIn = Build(Request("Helvetica"));
    if (saved)
        setenv("SystemRoot", savedValue.c_str(), 1);
    else
        unsetenv("SystemRoot");

    ASSERT_TRUE(fromFolder.ok) << fromFolder.message;
    ASSERT_TRUE(builtIn.ok) << builtIn.message;
    EXPECT_EQ(PdfGetName(fromFolder.font->Get("BaseFont")).substr(7), courier.psName);
    EXPECT_EQ(PdfGetName(builtIn.font->Get("BaseFont")).substr(7), arial.psName);
}

TEST(ImportedSimpleFont, RelinkPointsPlaceholdersAtTheGivenNumbers) {
    struct Case {
        const char* what;
        // Keys present in the descriptor, the one to relink first; they are
        // put in the reverse order, so that the key's rank decides.
        std::vector<const char*> fileKeys;
        size_t objectCount, numberCount;
        const char* descriptorRef;  // expected /FontDescriptor
        const char* fileRef;        // expected value of fileKeys[0]
        const char* encodingRef;    // expected /Encoding
    };
    // Numbers are matched to objects by position: 10 for the descriptor, 11 for the font file, 12
    // for the encoding. The encoding is relinked only if both its object and its number exist.
    // With fewer than two of either, nothing is touched, not even the descriptor reference whose
    // number is known.
    const Case cases[] = {
        {"TrueType with encoding", {"FontFile2"}, 3, 3, "10 0 R", "11 0 R", "12 0 R"},
        {"no encoding number", {"FontFile2"}, 3, 2, "10 0 R", "11 0 R", "0 0 R"},
        {"no encoding object", {"FontFile3"}, 2, 3, "10 0 R", "11 0 R", "0 0 R"},
        {"FontFile2 first", {"FontFile2", "FontFile3", "FontFile"}, 2, 2, "10 0 R", "11 0 R", "0 0 R"},
        {"FontFile3 before FontFile", {"FontFile3", "FontFile"}, 2, 2, "10 0 R", "11 0 R", "0 0 R"},
        {"too few numbers", {"FontFile2"}, 3, 1, "0 0 R", "0 0 R", "0 0 R"},
        {"too few objects", {"FontFile2"}, 1, 3, "0 0 R", "0 0 R", "0 0 R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<IPdfDict> font = PdfDict();
        font->Put("FontDescriptor", PdfRef(0, 0));
        font->Put("Encoding", PdfRef(0, 0));
        IPtr<IPdfDict> descriptor = PdfDict();
        for (auto key = c.fileKeys.rbegin(); key != c.fileKeys.rend(); ++key)
            descriptor->Put(*key, PdfRef(0, 0));
        // The list shares the descriptor with the local pointer, so the changes made through the
        // list can be read from descriptor afterwards.
        std::vector<IPtr<IPdfObj>> objects = {descriptor, PdfStreamObj(), PdfDict()};
        objects.resize(c.objectCount);
        std::vector<uint32_t> numbers = {10, 11, 12};
        numbers.resize(c.numberCount);
        RelinkEmbeddedSimpleFont(font, objects, numbers);
        EXPECT_EQ(RefText(font->Get("FontDescriptor")), c.descriptorRef);
        EXPECT_EQ(RefText(descriptor->Get(c.fileKeys[0])), c.fileRef);
        // Just one font file key is relinked, the first present in the order FontFile2, FontFile3,
        // FontFile; the others must keep their placeholders.
        for (size_t k = 1; k < c.fileKeys.size(); ++k)
            EXPECT_EQ(RefText(descriptor->Get(c.fileKeys[k])), "0 0 R");
        EXPECT_EQ(RefText(font->Get("Encoding")), c.encodingRef);
    }

    // Neither a font dictionary nor a descriptor dictionary: nothing changes.
    IPtr<IPdfDict> descriptor = PdfDict();
    descriptor->Put("FontFile2", PdfRef(0, 0));
    // The descriptor and the numbers are usable here, yet the integer in place of the font stops
    // the work before the descriptor is changed.
    RelinkEmbeddedSimpleFont(PdfInt(3), {descriptor, PdfStreamObj()}, {10, 11});
    EXPECT_EQ(RefText(descriptor->Get("FontFile2")), "0 0 R");
    IPtr<IPdfDict> font = PdfDict();
    font->Put("FontDescriptor", PdfRef(0, 0));
    // The reverse case: the font is a dictionary, but an array stands where the descriptor
    // belongs, so the font's own reference must not be filled in either.
    RelinkEmbeddedSimpleFont(font, {PdfArray(), PdfStreamObj()}, {10, 11});
    EXPECT_EQ(RefText(font->Get("FontDescriptor")), "0 0 R");
}

}  // namespace
