// Whole files merged through the exports, judged page by page against their
// sources by independent readers: page count, boxes and rotation, extracted
// text and rendered pixels, and a clean qpdf --check.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "import/import_test_files.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using importtest::BuildPdf;
using importtest::StreamObj;
using testsupport::TempDir;

// Two pages that inherit everything from the page-tree node: /MediaBox (one
// item given by reference), /CropBox, /Rotate (-270, that is 90) and
// /Resources.
std::string InheritingFile() {
    const std::string one =
        "BT /F1 24 Tf 40 200 Td (Inherited one) Tj ET 0 0 1 rg 40 40 120 60 re f";
    const std::string two = "BT /F1 18 Tf 60 120 Td (Inherited two) Tj ET 1 0 0 rg 200 150 80 80 re f";
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 7 0 R 300] "
        "/CropBox [10 10 390 290] /Rotate -270 /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        StreamObj("", one),
        "400",
        StreamObj("", two),
    });
}

struct Source {
    std::string path;
    bool cropBox;  // template mode leaves such sources out
    int pages = 0;
};

struct Mode {
    const char* name;
    int32_t flags;
    int32_t flags2;
    bool boxes;  // every box equals the source's, not only size and rotation
};

const Mode kModes[] = {
    {"page, eager", static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE), 0, true},
    {"page, lazy", static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE), ZORVA_IMPORT2_LAZY, true},
    {"template", 0x0FFFFFFE, 0, false},
};

TEST(MergeOracle, MergedFileIsThePageByPageSumOfItsSources) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = importtest::CorpusDir();
    TempDir dir;
    testsupport::WriteFile(dir.Path("inheriting.pdf"), InheritingFile());
    std::vector<Source> sources = {
        {corpus + "/qpdf/inherited-rotate.pdf", false},
        {corpus + "/qpdf/page-inherit-mediabox.pdf", false},
        {corpus + "/qpdf/minimal-rotated.pdf", false},
        {corpus + "/qpdf/11-pages.pdf", false},
        {dir.Path("inheriting.pdf"), true},
    };
    for (Source& s : sources) {
        s.pages = importtest::NPages(s.path);
        ASSERT_GT(s.pages, 0) << s.path;
        ASSERT_TRUE(testsupport::QpdfCheckClean(s.path)) << s.path;
    }

    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const std::string out = dir.Path(std::string("merged-") + std::to_string(&mode - kModes) + ".pdf");
        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
        pdfSetImportFlags(pdf, mode.flags);
        pdfSetImportFlags2(pdf, mode.flags2);
        // Output page (from 1) to its source and page there.
        std::vector<std::pair<const Source*, int>> origin;
        for (const Source& s : sources) {
            if (!mode.boxes && s.cropBox) continue;
            ASSERT_EQ(pdfOpenImportFileA(pdf, s.path.c_str(), 0, nullptr), 0) << s.path;
            EXPECT_EQ(pdfImportPDFFile(pdf), s.pages) << s.path;
            for (int p = 1; p <= s.pages; ++p) origin.push_back({&s, p});
        }
        // Lazy pages are now served from the sources kept for them.
        pdfCloseImportFile(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        ASSERT_EQ(importtest::NPages(out), static_cast<int>(origin.size()));
        for (size_t i = 0; i < origin.size(); ++i) {
            const auto& [source, p] = origin[i];
            const int n = static_cast<int>(i) + 1;
            SCOPED_TRACE(source->path + " page " + std::to_string(p) + " as page " + std::to_string(n));
            const auto want = importtest::PageBoxes(source->path, p);
            const auto got = importtest::PageBoxes(out, n);
            ASSERT_TRUE(want.count("size") && want.count("rot"));
            if (mode.boxes) {
                EXPECT_EQ(got, want);
            } else {
                EXPECT_EQ(got.count("size") ? got.at("size") : "", want.at("size"));
                EXPECT_EQ(got.count("rot") ? got.at("rot") : "", want.at("rot"));
            }
            EXPECT_EQ(importtest::PageText(out, n), importtest::PageText(source->path, p));
            EXPECT_TRUE(importtest::PagePixels(out, n) == importtest::PagePixels(source->path, p))
                << "rendered pixels differ";
        }
    }
}

// One page of Helvetica text over the content stream body given whole:
// the page's /Contents is entries (a reference or an array of them) and
// the streams follow from object 5 on.
std::string TextPageFile(const std::string& contents, const std::vector<std::string>& streams) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents +
            " /Resources << /Font << /F1 4 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    bodies.insert(bodies.end(), streams.begin(), streams.end());
    return BuildPdf(bodies);
}

// Lines of text drawn down the page, over and over: a content stream of
// about the given size that draws a page readers can compare.
std::string ManyLines(size_t size) {
    std::string text = "BT /F1 9 Tf 40 760 Td 11 TL\n";
    for (int i = 0; text.size() < size; ++i) {
        if (i % 60 == 0) text += "0 660 Td\n";
        text += "(Line " + std::to_string(i) + " of the content) '\n";
    }
    return text + "ET\n";
}

TEST(MergeOracle, TemplateMergeKeepsEveryFormOfPageContent) {
    TempDir dir;
    const std::string small = "BT /F1 24 Tf 72 700 Td (Stored as it is) Tj ET 0 0 1 rg 72 600 200 50 re f\n";
    const std::string big = ManyLines(400 * 1024);
    const std::string packed = importtest::Deflated(big);
    // A stream cut short: readers decode what comes before the cut, and a
    // merged file must not carry the damage on.
    const std::string cut = packed.substr(0, packed.size() / 2);
    struct Case {
        const char* name;
        std::string file;
        bool compareText;
    };
    const Case cases[] = {
        {"large compressed stream", TextPageFile("5 0 R", {StreamObj("/Filter /FlateDecode", packed)}), true},
        {"unfiltered stream", TextPageFile("5 0 R", {StreamObj("", small)}), true},
        {"filter and contents as one-item arrays",
         TextPageFile("[5 0 R]", {StreamObj("/Filter [/FlateDecode]", importtest::Deflated(small))}), true},
        {"two streams", TextPageFile("[5 0 R 6 0 R]", {StreamObj("/Filter /FlateDecode", importtest::Deflated(small)),
                                                       StreamObj("", "0 1 0 rg 300 300 40 40 re f\n")}),
         true},
        {"damaged compressed stream", TextPageFile("5 0 R", {StreamObj("/Filter /FlateDecode", cut)}), false},
    };
    const std::string out = dir.Path("merged.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(dir.Path("source" + std::to_string(&c - cases) + ".pdf"));
        testsupport::WriteFile(paths.back(), c.file);
        ASSERT_EQ(pdfOpenImportFileA(pdf, paths.back().c_str(), 0, nullptr), 0) << c.name;
        EXPECT_EQ(pdfImportPDFFile(pdf), 1) << c.name;
        pdfCloseImportFile(pdf);
    }
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    ASSERT_EQ(importtest::NPages(out), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const int n = static_cast<int>(i) + 1;
        if (!cases[i].compareText) continue;
        const std::string text = importtest::PageText(out, n);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text, importtest::PageText(paths[i], 1));
        EXPECT_TRUE(importtest::PagePixels(out, n) == importtest::PagePixels(paths[i], 1))
            << "rendered pixels differ";
    }
}

}  // namespace
