// Glyph advances and font matrices of simple fonts. /FirstChar, /Widths and
// the descriptor's /MissingWidth place the glyphs of Type 1, CFF and
// TrueType fonts whether a program is embedded or not; a Type 1 program's
// own /FontMatrix transforms its outlines. Each row is one generated page
// with a font program from the host, rendered at 150 dpi and held to the
// fidelity rule against `mutool draw` and pdftoppm.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;
const char* const kType1 = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
const char* const kOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
const char* const kTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The three segments of a PFB file: clear text, encrypted part, trailer.
struct Type1Parts {
    std::string clear, priv, tail;
};

bool SplitPfb(const std::string& pfb, Type1Parts& out) {
    std::string* parts[3] = {&out.clear, &out.priv, &out.tail};
    size_t at = 0;
    for (std::string* part : parts) {
        if (at + 6 > pfb.size() || static_cast<unsigned char>(pfb[at]) != 0x80) return false;
        const size_t n = static_cast<unsigned char>(pfb[at + 2]) |
                         static_cast<unsigned char>(pfb[at + 3]) << 8 |
                         static_cast<size_t>(static_cast<unsigned char>(pfb[at + 4])) << 16 |
                         static_cast<size_t>(static_cast<unsigned char>(pfb[at + 5])) << 24;
        if (at + 6 + n > pfb.size()) return false;
        *part = pfb.substr(at + 6, n);
        at += 6 + n;
    }
    return true;
}

// A /Widths array of count entries, all w.
std::string SameWidths(int count, int w) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += std::to_string(w) + " ";
    return out + "]";
}

struct WidthCase {
    const char* label;
    const char* kind;     // "Type1", "Type1 slanted", "CFF" or "TrueType"
    const char* widths;   // /FirstChar ... /Widths ... entries of the font, may be empty
    const char* missing;  // /MissingWidth of the descriptor, may be empty
    const char* text;     // shown with Tj at 14 points
};

const std::string kWide = "/FirstChar 32 /LastChar 126 /Widths " + SameWidths(95, 760);

const WidthCase kCases[] = {
    // Every glyph one width, far from the program's own.
    {"Type 1 program, uniform widths", "Type1", kWide.c_str(), "", "(Ill wit, mum.)"},
    // Only A to C have widths; the lower-case letters take MissingWidth.
    {"Type 1 program, codes past LastChar", "Type1", "/FirstChar 65 /LastChar 67 /Widths [300 300 300]",
     "/MissingWidth 900", "(AaBbCc)"},
    // A space the dictionary makes wide.
    {"Type 1 program, wide space", "Type1", "/FirstChar 32 /LastChar 32 /Widths [1500]", "/MissingWidth 556",
     "(a b c)"},
    {"Type 1 program slanted by its matrix", "Type1 slanted", "", "", "(Slant IIII)"},
    {"CFF program, uniform widths", "CFF", kWide.c_str(), "", "(Ill wit, mum.)"},
    {"TrueType program, codes past LastChar", "TrueType", "/FirstChar 65 /LastChar 67 /Widths [300 300 300]",
     "/MissingWidth 900", "(AaBbCc)"},
};

// The font dictionary entries and further objects of one row; objects
// are numbered from 5. False (with a reason) when the host lacks the font.
bool FontObjects(const WidthCase& c, std::string& font, std::vector<std::string>& more, std::string& why) {
    const std::string kind = c.kind;
    const std::string descriptor =
        "<< /Type /FontDescriptor /FontName /NimbusSans-Regular /Flags 32 "
        "/FontBBox [-200 -300 1100 1000] /ItalicAngle 0 /Ascent 900 /Descent -250 "
        "/CapHeight 700 /StemV 80 " +
        std::string(c.missing);
    if (kind.rfind("Type1", 0) == 0) {
        Type1Parts parts;
        if (!SplitPfb(testsupport::ReadFile(kType1), parts)) {
            why = std::string("no Type 1 program at ") + kType1;
            return false;
        }
        if (kind == "Type1 slanted") {
            const size_t at = parts.clear.find("/FontMatrix");
            const size_t end = parts.clear.find(']', at);
            if (at == std::string::npos || end == std::string::npos) {
                why = "the Type 1 program names no font matrix";
                return false;
            }
            parts.clear.replace(at, end + 1 - at, "/FontMatrix [0.001 0 0.0004 0.001 0 0]");
        }
        font = "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular " + std::string(c.widths) +
               " /FontDescriptor 6 0 R >>";
        more = {descriptor + " /FontFile 7 0 R >>",
                testsupport::StreamObj("/Length1 " + std::to_string(parts.clear.size()) + " /Length2 " +
                                           std::to_string(parts.priv.size()) + " /Length3 " +
                                           std::to_string(parts.tail.size()),
                                       parts.clear + parts.priv + parts.tail)};
        return true;
    }
    const bool cff = kind == "CFF";
    const std::string path = cff ? kOpenType : kTrueType;
    const std::string program = testsupport::ReadFile(path);
    if (program.size() < 12) {
        why = "no font program at " + path;
        return false;
    }
    font = std::string("<< /Type /Font /Subtype ") + (cff ? "/Type1" : "/TrueType") +
           " /BaseFont /Sample /Encoding /WinAnsiEncoding " + c.widths + " /FontDescriptor 6 0 R >>";
    more = {descriptor + (cff ? " /FontFile3 7 0 R >>" : " /FontFile2 7 0 R >>"),
            testsupport::StreamObj(cff ? "/Subtype /OpenType" : "/Length1 " + std::to_string(program.size()),
                                   program)};
    return true;
}

TEST(FontWidthsFidelity, DictionaryWidthsAndMatricesPlaceGlyphs) {
    for (const WidthCase& c : kCases) {
        std::string font, why;
        std::vector<std::string> more;
        if (!FontObjects(c, font, more, why)) {
            if (UnderCi()) FAIL() << c.label << ": " << why;
            GTEST_SKIP() << why;
        }
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        std::vector<std::string> bodies = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 48] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>",
            testsupport::StreamObj("", std::string("BT /F1 14 Tf 6 14 Td ") + c.text + " Tj ET\n"), font};
        bodies.insert(bodies.end(), more.begin(), more.end());
        testsupport::WriteFile(path, testsupport::BuildPdf(bodies));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
