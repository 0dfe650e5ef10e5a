// Simple fonts of imported pages that come without a program get the
// host's font of their family: OpenType programs with CFF outlines go in
// as CFF subsets, a face of a collection as a subset of that face alone.
// pdffonts, pdftotext, qpdf, mutool and ttx judge the saved file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "document/doc.h"
#include "save/conformance.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunTool;

// The advance of a glyph as ttx reads the program's hmtx, in 1/1000 em.
int TtxAdvance(const std::string& file, const std::string& glyph) {
    const std::string head = RunTool({"ttx", "-q", "-t", "head", "-o", "-", file}).output;
    const std::string hmtx = RunTool({"ttx", "-q", "-t", "hmtx", "-o", "-", file}).output;
    const size_t upem = head.find("<unitsPerEm value=\"");
    const size_t at = hmtx.find("<mtx name=\"" + glyph + "\" width=\"");
    if (upem == std::string::npos || at == std::string::npos) return -1;
    const int units = std::atoi(head.c_str() + upem + 19);
    const int width = std::atoi(hmtx.c_str() + at + 20 + glyph.size());
    return units > 0 ? (width * 1000 + units / 2) / units : -1;
}

// The integer after key in text at or after from; -1 when absent.
long long IntAfter(const std::string& text, const std::string& key, size_t from = 0) {
    const size_t at = text.find(key, from);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

TEST(OtfEmbedImported, HostOpenTypeAndCollectionFacesEmbedAsTheirOwnOutlines) {
    const struct {
        const char* file;  // the host face the font must get
        const char* font;  // the source font's entries after /Type /Font
        const char* text;
        const char* psName;  // the face's PostScript name, as ttx reads it
        const char* type;    // as pdffonts names it
    } fonts[] = {
        {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
         "/Subtype /Type1 /BaseFont /NimbusSans-Regular /Encoding /WinAnsiEncoding", "Nimbus Sans Answers",
         "NimbusSans-Regular", "Type 1C"},
        {"/usr/share/fonts/opentype/cantarell/Cantarell-Bold.otf",
         "/Subtype /TrueType /BaseFont /Cantarell-Bold /Encoding /WinAnsiEncoding", "Cantarell stands out",
         "Cantarell-Bold", "Type 1C"},
        {"/usr/share/fonts/truetype/arphic/uming.ttc", "/Subtype /TrueType /BaseFont /UMingHK",
         "Ming in a collection", "UMingHK", "TrueType"},
    };
    std::vector<std::string> objects, names, lines;
    std::vector<size_t> present;
    for (size_t k = 0; k < std::size(fonts); ++k) {
        if (!fs::exists(fonts[k].file)) {
            std::cout << "skipped: " << fonts[k].file << " missing\n";
            continue;
        }
        const size_t n = present.size();
        objects.push_back(std::string("<< /Type /Font ") + fonts[k].font + " >>");
        names.push_back("/F" + std::to_string(n + 1) + " " + std::to_string(5 + n) + " 0 R");
        lines.push_back("BT /F" + std::to_string(n + 1) + " 14 Tf 72 " + std::to_string(720 - 30 * n) +
                        " Td (" + fonts[k].text + ") Tj ET");
        present.push_back(k);
    }
    if (present.empty()) GTEST_SKIP() << "none of the host fonts is installed";
    std::string resources, content;
    for (const std::string& name : names) resources += name + " ";
    for (const std::string& line : lines) content += line + "\n";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + resources +
            ">> >> /Contents 4 0 R >>",
        testsupport::StreamObj("", content)};
    bodies.insert(bodies.end(), objects.begin(), objects.end());
    const std::string source = testsupport::BuildPdf(bodies);

    testsupport::TempDir dir;
    const std::string sourcePath = dir.Path("source.pdf");
    testsupport::WriteFile(sourcePath, source);
    const std::string out = dir.Path("out.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
        pdfSetImportFlags(pdf.h, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        ASSERT_EQ(pdfOpenImportBuffer(pdf.h, source.data(), static_cast<uint32_t>(source.size())), 0);
        ASSERT_GT(pdfImportPDFFile(pdf.h), 0);
        ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
        EXPECT_EQ(testsupport::DocOf(pdf.h).Part<zorva::Conformance>().EmbedImportedFontsH(),
                  static_cast<int32_t>(present.size()));
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    EXPECT_EQ(RunTool({"pdftotext", out, "-"}).output, RunTool({"pdftotext", sourcePath, "-"}).output);
    const testsupport::ToolResult drawn =
        RunTool({"mutool", "draw", "-q", "-o", dir.Path("page.png"), out, "1"});
    EXPECT_EQ(drawn.status, 0);
    // mutool's own build may lack colour management; nothing else may be said.
    for (const std::string& line : testsupport::SplitLines(drawn.output))
        EXPECT_NE(line.find("ICC support is not available"), std::string::npos) << line;

    const std::vector<testsupport::FontRow> rows = testsupport::PdfFonts(out);
    ASSERT_EQ(rows.size(), present.size());
    // Every object on a line of its own.
    const std::vector<std::string> objectLines =
        testsupport::SplitLines(RunTool({"mutool", "show", out, "grep"}).output);
    for (size_t k : present) {
        SCOPED_TRACE(fonts[k].psName);
        const testsupport::FontRow* row = nullptr;
        for (const testsupport::FontRow& r : rows)
            if (testsupport::IsSubsetName(r.name) && r.name.substr(7) == fonts[k].psName) row = &r;
        ASSERT_NE(row, nullptr) << "no subset of " << fonts[k].psName;
        EXPECT_EQ(row->type, fonts[k].type);
        EXPECT_EQ(row->flags.substr(0, 7), "yes yes");

        // The descriptor names the program under the key of its outlines.
        const bool cff = std::string(fonts[k].type) == "Type 1C";
        std::string descriptor, fontDict;
        for (const std::string& line : objectLines) {
            if (line.find("/FontName/" + row->name) != std::string::npos) descriptor = line;
            if (line.find("/BaseFont/" + row->name) != std::string::npos) fontDict = line;
        }
        ASSERT_NE(descriptor, "");
        EXPECT_EQ(descriptor.find(cff ? "/FontFile2" : "/FontFile3"), std::string::npos) << descriptor;
        const long long file = IntAfter(descriptor, cff ? "/FontFile3 " : "/FontFile2 ");
        ASSERT_GT(file, 0) << descriptor;
        const std::string program = dir.Path(cff ? "font.cff" : "font.ttf");
        RunTool({"mutool", "show", "-b", "-o", program, out, std::to_string(file)});
        ASSERT_TRUE(fs::exists(program));
        // A subset of one face, never the whole file or collection: every
        // code of the font is kept, so a good part of a Latin font remains.
        EXPECT_LT(fs::file_size(program) * (cff ? 2 : 20), fs::file_size(fonts[k].file));
        if (cff) {
            const std::string stream = RunTool({"mutool", "show", out, std::to_string(file)}).output;
            EXPECT_NE(stream.find("/Subtype /Type1C"), std::string::npos) << stream;
            // The widths are the program's own advances.
            const long long first = IntAfter(fontDict, "/FirstChar ");
            const size_t widths = fontDict.find("/Widths[");
            ASSERT_NE(widths, std::string::npos) << fontDict;
            size_t at = widths + 8;
            for (long long code = first; code < 'A'; ++code) at = fontDict.find(' ', at) + 1;
            EXPECT_EQ(std::atoll(fontDict.c_str() + at), TtxAdvance(fonts[k].file, "A")) << fontDict;
        } else {
            // ttx reads the embedded program as a font of that one face.
            const std::string named = RunTool({"ttx", "-q", "-t", "name", "-o", "-", program}).output;
            EXPECT_NE(named.find(fonts[k].psName), std::string::npos) << named;
        }
    }
}

}  // namespace
