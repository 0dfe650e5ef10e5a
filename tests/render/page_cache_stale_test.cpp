// A page cache's next tile after the document changed shows the page as it
// is now: after page-list changes through the page cache and after edits of
// the page's content or annotations through the other export families.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kMagenta{255, 0, 255}, kBlack{0, 0, 0},
    kWhite{255, 255, 255};
const char* const kRedPage = "1 0 0 rg 0 0 100 100 re f\n";
const char* const kGreenPage = "0 1 0 rg 0 0 100 100 re f\n";
const char* const kBluePage = "0 0 1 rg 0 0 100 100 re f\n";

// Closed 100 x 100 pages with the given contents.
void AddPages(void* pdf, const std::vector<std::string>& contents) {
    for (const std::string& content : contents) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, 100), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, 100), -1);
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

// A page cache with an RGB tile buffer for whole pages up to w x h pixels.
class TileView {
public:
    TileView(void* pdf, int w, int h) : w_(w), h_(h), buf_(size_t(w) * h * 3, 0) {
        cache = rasCreatePageCache(pdf, 0, 0, 0, 0);
        EXPECT_NE(cache, nullptr);
        EXPECT_EQ(rasInitMainTile(cache, buf_.data(), w, h, w * 3, ZORVA_RAS_RGB), -1);
    }
    ~TileView() { rasDeletePageCache(&cache); }
    TileView(const TileView&) = delete;
    TileView& operator=(const TileView&) = delete;

    // One tile holding the whole page at scale; false when it failed.
    bool Render(int32_t page, float scale) {
        std::fill(buf_.begin(), buf_.end(), 0);
        ZorvaRasTile tile{};
        tile.scale = scale;
        tile.tileWidth = w_;
        tile.tileHeight = h_;
        return rasRenderTile(cache, page, 0, 0, 0, 0, &tile) == -1;
    }
    Rgb At(int x, int y) const {
        const uint8_t* p = &buf_[(size_t(y) * w_ + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels that are not white.
    int Ink() const {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += !(At(x, y) == kWhite);
        return n;
    }

    void* cache = nullptr;

private:
    int w_, h_;
    std::vector<uint8_t> buf_;
};

// The op runs after page 1 was rendered once, so the caches hold the old
// page; the next tile of page 1 must show the new one. Colours are those
// the contents paint.
TEST(PageCacheStale, NextTileShowsThePageAsChanged) {
    struct Case {
        const char* name;
        std::vector<std::string> contents;
        Rgb before, after;
        std::function<bool(void* pdf, void* cache)> change;
    };
    const std::vector<std::string> rgb = {kRedPage, kGreenPage, kBluePage};
    const Case cases[] = {
        {"page 1 deleted", rgb, kRed, kGreen, [](void*, void* c) { return rasDeletePage(c, 1) == -1; }},
        {"page 3 moved to 1", rgb, kRed, kBlue, [](void*, void* c) { return rasMovePage(c, 3, 1) == -1; }},
        {"pages 1 and 2 exchanged", rgb, kRed, kGreen,
         [](void*, void* c) { return rasExchangePages(c, 1, 2) == -1; }},
        {"new content drawn on the edited page", rgb, kRed, kMagenta,
         [](void* pdf, void*) {
             return pdfEditPage(pdf, 1) == -1 && pdfSetFillColor(pdf, 0xFF00FF) == -1 &&
                    pdfRectangle(pdf, ZORVA_FILL, 0, 0, 100, 100) == -1 && pdfEndPage(pdf) == -1;
         }},
        {"content replaced on the edited page", rgb, kRed, kBlue,
         [](void* pdf, void*) {
             const std::string blue = kBluePage;
             return pdfEditPage(pdf, 1) == -1 &&
                    pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(blue.data()),
                                  static_cast<uint32_t>(blue.size())) == -1 &&
                    pdfEndPage(pdf) == -1;
         }},
        // The page's one path is the first record; without it the page is
        // empty.
        {"path deleted by the content editor", {"0 0 100 100 re f\n"}, kBlack, kWhite,
         [](void* pdf, void*) {
             void* ctx = psrCreateParserContext();
             ZorvaContent content{};
             const bool ok = psrParsePage(pdf, ctx, nullptr, nullptr, 1, 0, nullptr, &content) == -1 &&
                             psrDeleteOperator(ctx, 0) == -1 && psrWriteToPage(pdf, ctx) == -1;
             psrDeleteParserContext(&ctx);
             return ok;
         }},
        // Created annotations show the appearance drawn for them.
        {"square annotation added", rgb, kRed, kGreen,
         [](void* pdf, void*) {
             bool ok = pdfEditPage(pdf, 1) == -1;
             const uint32_t square = pdfSquareAnnotA(pdf, 0x00FF00, 0x00FF00, 0, "", "", "", 20, 20, 60, 60, 1);
             ok = ok && square != 0 && pdfCreateAnnotAP(pdf, square) > 0 && pdfSetFillColor(pdf, 0x00FF00) == -1 &&
                  pdfRectangle(pdf, ZORVA_FILL, 0, 0, 60, 60) == -1 && pdfEndTemplate(pdf) == -1;
             return pdfEndPage(pdf) == -1 && ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfHandle doc;
        AddPages(doc.h, c.contents);
        TileView view(doc.h, 100, 100);
        ASSERT_TRUE(view.Render(1, 1));
        ASSERT_EQ(view.At(50, 50), c.before);
        ASSERT_TRUE(c.change(doc.h, view.cache)) << pdfGetErrorMessage(doc.h);
        ASSERT_TRUE(view.Render(1, 1));
        EXPECT_EQ(view.At(50, 50), c.after);
    }
}

// Emptying the one shown string of an imported page leaves nothing to draw.
TEST(PageCacheStale, NextTileShowsReplacedText) {
    testsupport::PdfObjects o({"<< /Type /Catalog /Pages 2 0 R >>", ""});
    const std::string font = o.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::string stream = o.Add(testsupport::StreamObj("", "BT /F1 60 Tf 10 20 Td (MM) Tj ET"));
    const std::string page = o.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " + stream +
                                   " /Resources << /Font << /F1 " + font + " >> >> >>");
    o.Set("2 0 R", "<< /Type /Pages /Kids [" + page + "] /Count 1 >>");
    const std::string bytes = o.Bytes();

    PdfHandle doc;
    ASSERT_EQ(pdfOpenImportBuffer(doc.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_GT(pdfImportPDFFile(doc.h), 0) << pdfGetErrorMessage(doc.h);
    pdfCloseImportFile(doc.h);
    TileView view(doc.h, 200, 100);
    ASSERT_TRUE(view.Render(1, 1));
    ASSERT_GT(view.Ink(), 500) << "two glyphs of 60 points";
    ASSERT_EQ(pdfEditPage(doc.h, 1), -1);
    ZorvaTextStack stack{};
    ASSERT_EQ(pdfReplacePageTextA(doc.h, nullptr, &stack), -1) << pdfGetErrorMessage(doc.h);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    ASSERT_TRUE(view.Render(1, 1));
    EXPECT_EQ(view.Ink(), 0);
}

}  // namespace
