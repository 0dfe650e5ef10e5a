// The viewer's open file over the library's exports: opening and its
// refusals, the outline, link hit-testing, layers and text search.

#include "viewer/viewer_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/oracle.h"
#include "viewer/viewer_rules.h"
#include "viewer_fixture.h"
#include "zorva/pdf.h"
#include "zorva/ras.h"

namespace {

using zorva::viewercore::Document;

// Each test gets its own freshly written and opened copy of the three-page file. GoogleTest calls
// TearDown even after a fatal failure in SetUp, so CloseDocument must also accept a record that
// was never opened.
class ViewerDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.Path("three.pdf");
        testsupport::WriteFile(path_, viewertest::ThreePagePdf());
        std::string report;
        // Checked before opening, so that a malformed fixture stops here with its report instead
        // of looking like a failure of OpenDocument.
        ASSERT_TRUE(testsupport::QpdfCheckClean(path_, &report)) << report;
        ASSERT_TRUE(zorva::viewercore::OpenDocument(path_, false, &doc_));
    }
    void TearDown() override { zorva::viewercore::CloseDocument(&doc_); }

    testsupport::TempDir dir_;
    std::string path_;
    Document doc_;
};

// The closed state has a page count of 1, not 0. singlePage is left out because a refused open
// still stores the requested mode.
void ExpectClosed(const Document& d) {
    EXPECT_EQ(d.pdf, nullptr);
    EXPECT_EQ(d.cache, nullptr);
    EXPECT_EQ(d.thumbCache, nullptr);
    EXPECT_EQ(d.pageCount, 1);
    EXPECT_EQ(d.rotation, 0);
    EXPECT_TRUE(d.path.empty());
    EXPECT_FALSE(d.hasBookmarks);
    EXPECT_EQ(d.layerCount, 0);
    EXPECT_TRUE(d.layerHidden.empty());
}

TEST(ViewerDocumentOpen, RefusalsLeaveAClosedRecord) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("empty.pdf"), viewertest::NoPagePdf());
    testsupport::WriteFile(dir.Path("junk.pdf"), "this is not a PDF file at all\n");
    testsupport::WriteFile(dir.Path("three.pdf"), viewertest::ThreePagePdf());
    ASSERT_EQ(::mkdir(dir.Path("folder.pdf").c_str(), 0700), 0);
    // In order: no path, no such file, a directory with a PDF name, a valid file with zero pages,
    // and content that is no PDF.
    const std::string refused[] = {"", dir.Path("missing.pdf"), dir.Path("folder.pdf"), dir.Path("empty.pdf"),
                                   dir.Path("junk.pdf")};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        Document doc;
        // A failed open first closes what was open before.
        ASSERT_TRUE(zorva::viewercore::OpenDocument(dir.Path("three.pdf"), false, &doc));
        // Asks for the opposite mode of the open before it, so the singlePage check below can only
        // pass if the refused call stored its own argument.
        EXPECT_FALSE(zorva::viewercore::OpenDocument(path, true, &doc));
        ExpectClosed(doc);
        EXPECT_TRUE(doc.singlePage);
        zorva::viewercore::CloseDocument(&doc);
    }
    EXPECT_FALSE(zorva::viewercore::OpenDocument(dir.Path("three.pdf"), false, nullptr));
    zorva::viewercore::CloseDocument(nullptr);
}

TEST_F(ViewerDocumentTest, OpenFillsTheRecordAndCloseResetsIt) {
    EXPECT_NE(doc_.pdf, nullptr);
    EXPECT_NE(doc_.cache, nullptr);
    EXPECT_NE(doc_.thumbCache, nullptr);
    EXPECT_EQ(doc_.pageCount, 3);
    EXPECT_EQ(doc_.path, path_);
    EXPECT_TRUE(doc_.hasBookmarks);
    EXPECT_EQ(doc_.layerCount, 1);
    // One byte per layer: 0 is shown, 1 is hidden.
    EXPECT_EQ(doc_.layerHidden, std::vector<uint8_t>{0});
    // Continuous: page 2 lies below page 1.
    EXPECT_GT(rasGetScrollPos(doc_.cache, 1, 2), rasGetScrollPos(doc_.cache, 1, 1));
    zorva::viewercore::CloseDocument(&doc_);
    ExpectClosed(doc_);

    // Reuses the record just closed, now in single-page mode; TearDown closes this second
    // document.
    ASSERT_TRUE(zorva::viewercore::OpenDocument(path_, true, &doc_));
    EXPECT_TRUE(doc_.singlePage);
    // One page at a time: every page at the same top.
    EXPECT_EQ(rasGetScrollPos(doc_.cache, 1, 2), rasGetScrollPos(doc_.cache, 1, 1));
}

TEST_F(ViewerDocumentTest, OutlineIsFlattenedWithParents) {
    const auto nodes = zorva::viewercore::LoadBookmarks(doc_.pdf);
    ASSERT_EQ(nodes.size(), 3u);
    // Nodes come in reading order, a child right after its parent. Pages count from 1, and parent
    // is 0 at the top level.
    struct Expect {
        const char* title;
        int page;
        bool topLevel;
    } expected[] = {{"Intro", 1, true}, {"Chapter", 2, true}, {"Section", 3, false}};
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].title, expected[i].title);
        EXPECT_EQ(nodes[i].page, expected[i].page);
        EXPECT_EQ(nodes[i].parent == 0, expected[i].topLevel);
    }
    // parent holds the index field of another node, not a position in the vector.
    EXPECT_EQ(nodes[2].parent, nodes[1].index);
    EXPECT_TRUE(zorva::viewercore::LoadBookmarks(nullptr).empty());
}

TEST_F(ViewerDocumentTest, LinkUnderThePointerLeadsToItsPage) {
    int x = 0, y = 0;
    zorva::viewercore::ZoomActual(doc_.cache, 400, 500, &x, &y);
    // Page 1 (200 x 300) is centred in 400 pixels and sits one 14-pixel gap
    // below the top: its link (10, 10)-(60, 40) covers x 110..160 and
    // y 274..304 of the page area.
    zorva::viewercore::LinkCache links;
    // PDF y runs upwards, so on the 300-point page the link spans 260 to 290 from the top, and 274
    // to 304 after the gap. The first three points lie inside it. The others lie above it, to its
    // right, and left of the page, which starts at x = (400 - 200) / 2 = 100; 0 means no link.
    struct Hit {
        int x, y, page;
    } hits[] = {{130, 290, 3}, {111, 275, 3}, {159, 303, 3}, {130, 200, 0}, {200, 290, 0}, {20, 20, 0}};
    for (const Hit& h : hits)
        EXPECT_EQ(zorva::viewercore::HitLink(doc_.cache, doc_.pdf, &links, h.x, h.y), h.page)
            << h.x << "," << h.y;
    // The misses have not dropped the list loaded for page 1. Its rectangles stay in page points,
    // not in screen pixels.
    EXPECT_EQ(links.page, 1);
    ASSERT_EQ(links.links.size(), 1u);
    EXPECT_DOUBLE_EQ(links.links[0].x1, 10);
    EXPECT_DOUBLE_EQ(links.links[0].y2, 40);
    zorva::viewercore::ClearLinkCache(&links);
    EXPECT_EQ(links.page, -1);
    EXPECT_TRUE(links.links.empty());
    // A page without links still records its number, which tells "loaded, none found" from the
    // cleared state of -1.
    zorva::viewercore::LoadLinks(doc_.pdf, 2, &links);
    EXPECT_EQ(links.page, 2);
    EXPECT_TRUE(links.links.empty());
}

// The current page is searched first, then the following ones, then the start again: "one" from
// page 2 passes page 3 and is found on page 1.
TEST_F(ViewerDocumentTest, SearchStartsAtTheCurrentPageAndWraps) {
    // Queries are UTF-8, although page 2 stores its text in WinAnsi. Case is ignored for ASCII
    // letters only: "NEEDLE" matches, but the capital U umlaut does not match the small one. No
    // match and an empty query both give 0.
    struct Case {
        int current;
        const char* query;
        int found;
    } cases[] = {
        {1, "needle", 3}, {1, "NEEDLE", 3},      {2, "alpha", 3},       {1, "alpha", 1},   {3, "alpha", 3},
        {2, "one", 1},    {1, "gr\xC3\xBCn", 2}, {1, "GR\xC3\x9CN", 0}, {1, "missing", 0}, {1, "", 0},
    };
    for (const Case& c : cases) {
        // Set for every case, so that no result depends on where the previous search left the
        // cache.
        rasSetCurrPage(doc_.cache, c.current);
        EXPECT_EQ(zorva::viewercore::FindNext(doc_.pdf, doc_.cache, doc_.pageCount, c.query), c.found)
            << c.query << " from page " << c.current;
    }
    EXPECT_EQ(zorva::viewercore::FindNext(doc_.pdf, nullptr, 3, "alpha"), 0);
    EXPECT_EQ(zorva::viewercore::FindNext(doc_.pdf, doc_.cache, 0, "alpha"), 0);
}

TEST_F(ViewerDocumentTest, LayersAreListedAndToggled) {
    auto layers = zorva::viewercore::LoadLayers(doc_.pdf);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].handle, 1);
    EXPECT_EQ(layers[0].name, "Overlay");
    EXPECT_FALSE(layers[0].hidden);
    // The second argument supplies the hidden flags in the same form as layerHidden, so a list can
    // reflect toggles made in the viewer.
    EXPECT_TRUE(zorva::viewercore::LoadLayers(doc_.pdf, {1})[0].hidden);

    // Handles count from 1, so with one layer both 0 and 2 are out of range; handle 1 belongs to
    // layerHidden[0].
    EXPECT_FALSE(zorva::viewercore::ToggleLayer(&doc_, 0));
    EXPECT_FALSE(zorva::viewercore::ToggleLayer(&doc_, 2));
    EXPECT_TRUE(zorva::viewercore::ToggleLayer(&doc_, 1));
    EXPECT_EQ(doc_.layerHidden, std::vector<uint8_t>{1});
    EXPECT_TRUE(zorva::viewercore::ToggleLayer(&doc_, 1));
    EXPECT_EQ(doc_.layerHidden, std::vector<uint8_t>{0});

    Document closed;
    EXPECT_FALSE(zorva::viewercore::ToggleLayer(&closed, 1));
    EXPECT_TRUE(zorva::viewercore::LoadLayers(nullptr).empty());
    // A live PDF instance without layers must give an empty list just as null does. The test owns
    // this instance and has to delete it.
    void* plain = pdfNewPDF();
    EXPECT_TRUE(zorva::viewercore::LoadLayers(plain).empty());
    pdfDeletePDF(plain);
}

}  // namespace
