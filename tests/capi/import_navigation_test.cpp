// Links of import pages, and outlines merged with whole files, as the
// exports give them and as qpdf reads the saved document back.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "support/corpus.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

constexpr int32_t kPageModeWithOutlines = static_cast<int32_t>(0x80000008u);
constexpr int32_t kLazy = 0x40000000;

// One outline item in qpdf's JSON: its object, title (as qpdf escapes it)
// and target page (0 for null).
struct Item {
    std::string object;
    std::string title;
    int page;
};

// The items of qpdf's outline, parent before children. qpdf writes each
// item's keys in the order dest, destpageposfrom1, kids, object, open,
// title, so an item starts at its page line and ends at its title line,
// both at the item's indentation.
std::vector<Item> QpdfOutlineItems(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"qpdf", "--json", "--json-key=outlines", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Item> items;
    std::vector<std::pair<size_t, size_t>> open;  // indentation, index into items
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        const std::string body = line.substr(indent);
        const auto value = [&](const char* key) {
            const std::string prefix = std::string("\"") + key + "\": ";
            return body.rfind(prefix, 0) == 0 ? body.substr(prefix.size()) : std::string("\x01");
        };
        if (const std::string page = value("destpageposfrom1"); page != "\x01") {
            open.emplace_back(indent, items.size());
            int number = 0;
            std::from_chars(page.data(), page.data() + page.size(), number);  // null stays 0
            items.push_back({"", "", number});
        } else if (open.empty() || open.back().first != indent) {
            continue;
        } else if (const std::string object = value("object"); object != "\x01") {
            items[open.back().second].object = object;
        } else if (const std::string title = value("title"); title != "\x01") {
            items[open.back().second].title = title;
            open.pop_back();
        }
    }
    EXPECT_TRUE(open.empty()) << "qpdf's outline of " << path << " did not parse";
    return items;
}

std::string Describe(const std::vector<Item>& items) {
    std::string out;
    for (const Item& i : items) out += i.title + " -> " + std::to_string(i.page) + "\n";
    return out;
}

TEST(ImportNavigation, LinksOfTheImportFilesPages) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, (corpus + "/qpdf/link-annots.pdf").c_str(), 0, nullptr), 0);
    // From qpdf --json of the file: each of its four pages carries four
    // links, to pages 1 to 4, with these rectangles.
    const double rects[4][4] = {
        {54, 695, 100, 708}, {54, 645, 100, 658}, {54, 595, 100, 608}, {54, 545, 100, 558}};
    for (int32_t page = 1; page <= 4; ++page) {
        EXPECT_EQ(pdfGetImportPageLinkCount(pdf.h, page), 4) << page;
        for (int32_t link = 0; link < 4; ++link) {
            double x1 = -1, y1 = -1, x2 = -1, y2 = -1;
            int32_t dest = -1;
            ASSERT_EQ(pdfGetImportPageLink(pdf.h, page, link, &x1, &y1, &x2, &y2, &dest), -1)
                << page << "/" << link;
            EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}),
                      std::vector<double>(rects[link], rects[link] + 4))
                << page << "/" << link;
            EXPECT_EQ(dest, link + 1) << page << "/" << link;
        }
        double x1 = -1, y1 = -2, x2 = -3, y2 = -4;
        int32_t dest = -5;
        EXPECT_EQ(pdfGetImportPageLink(pdf.h, page, 4, &x1, &y1, &x2, &y2, &dest), 0);
        EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({-1, -2, -3, -4}));
        EXPECT_EQ(dest, -5);
    }
    EXPECT_EQ(pdfGetImportPageLinkCount(pdf.h, 5), 0);
    EXPECT_EQ(pdfGetImportPageLinkCount(pdf.h, 0), 0);
}

// After k pages of its own, a document merges a file with its outline;
// every title keeps its order and leads to the source's page plus k. An
// outline that loops gives each of its items once.
TEST(ImportNavigation, MergedOutlinesLeadToTheMergedPages) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    constexpr int k = 2;
    enum class Mode { kEager, kLazyClosedBeforeSave, kLazyOpenAtSave };
    testsupport::TempDir dir;
    for (const char* name :
         {"page-labels-and-outlines.pdf", "outlines-split-01-10.pdf", "outlines-split-11-20.pdf",
          "outlines-split-21-30.pdf", "outlines-with-loop.pdf"}) {
        const std::string source = corpus + "/qpdf/" + name;
        std::vector<Item> expected;
        std::unordered_set<std::string> seen;
        for (Item item : QpdfOutlineItems(source)) {
            if (!seen.insert(item.object).second) continue;
            if (item.page) {
                item.page += k;
            }
            expected.push_back(item);
        }
        ASSERT_FALSE(expected.empty()) << name;
        for (Mode mode : {Mode::kEager, Mode::kLazyClosedBeforeSave, Mode::kLazyOpenAtSave}) {
            const std::string what = std::string(name) + " mode " + std::to_string(static_cast<int>(mode));
            const std::string out = dir.Path("merged.pdf");
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
            for (int i = 0; i < k; ++i) {
                ASSERT_EQ(pdfAppend(pdf.h), -1);
                ASSERT_EQ(pdfEndPage(pdf.h), -1);
            }
            pdfSetImportFlags(pdf.h, kPageModeWithOutlines);
            pdfSetImportFlags2(pdf.h, mode == Mode::kEager ? 0 : kLazy);
            ASSERT_EQ(pdfOpenImportFileA(pdf.h, source.c_str(), 0, nullptr), 0) << what;
            ASSERT_GT(pdfImportPDFFile(pdf.h), 0) << what;
            if (mode != Mode::kLazyOpenAtSave) {
                ASSERT_EQ(pdfCloseImportFile(pdf.h), -1);
            }
            ASSERT_EQ(pdfCloseFile(pdf.h), -1) << what;

            std::string report;
            EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << what << "\n" << report;
            std::vector<Item> got = QpdfOutlineItems(out);
            for (Item& item : got) item.object.clear();
            for (Item& item : expected) item.object.clear();
            EXPECT_EQ(Describe(got), Describe(expected)) << what;
        }
    }
}

TEST(ImportNavigation, AnOutlineIsImportedOncePerOpening) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    const std::string source = corpus + "/qpdf/outlines-with-loop.pdf";
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, source.c_str(), 0, nullptr), 0);
    // Eight items, each once (qpdf --json lists them with repeats).
    EXPECT_EQ(pdfImportBookmarks(pdf.h), 8);
    EXPECT_EQ(pdfImportBookmarks(pdf.h), 0);
    EXPECT_EQ(pdfGetBookmarkCount(pdf.h), 8);
    ASSERT_EQ(pdfReOpenImportFile(pdf.h), -1);
    EXPECT_EQ(pdfImportBookmarks(pdf.h), 8);
    EXPECT_EQ(pdfImportBookmarks(pdf.h), 0);
    EXPECT_EQ(pdfGetBookmarkCount(pdf.h), 16);
    // Nothing was imported of the pages: no bookmark leads anywhere.
    for (int32_t i = 1; i <= 16; ++i) EXPECT_EQ(pdfResolveBookmarkDest(pdf.h, i), 0) << i;
}

}  // namespace
