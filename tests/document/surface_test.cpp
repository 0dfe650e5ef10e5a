/*
 * Checks which surface receives drawing operators and how the document's settings alter the
 * coordinates and numbers that are written. The table-driven cases change the settings first, then
 * fetch the writer, draw, and compare the complete content text, so a stray operator or a
 * different rounding also fails. Later tests cover a document with no surface, a canvas standing
 * in for the page, and the wrapping of content that is already there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/orientation.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace zorva {
namespace {

// One row of the settings test: configure runs on a fresh document before the writer is fetched,
// and draw then runs on that writer. The expected text is the whole page content, not a part of
// it.
struct SurfaceCase {
    const char* name;
    std::function<void(TRuzuvAduDoc&)> configure;
    std::function<void(RuzuvAduContent&)> draw;
    std::string expected;
};

// Drawing goes through EnsureCurrentContent, which configures the writer of
// the current surface from the document's settings before every call; the
// text is read back through the exported content copy.
TEST(Surface, DocumentSettingsReachTheWriter) {
    const auto moveTo = [](RuzuvAduContent& w) { w.WriteMoveTo(10, 20); };
    // The page is 842 high, so top-down turns y = 20 into 842 - 20 = 822. A rectangle is written
    // from its lower edge, so its height is subtracted too: 842 - 20 - 50 = 772. With precision 2,
    // the tie 2.125 goes to the even digit and gives 2.12.
    const SurfaceCase cases[] = {
        {"bottom-up", [](TRuzuvAduDoc&) {}, moveTo, "10 20 m\n"},
        {"top-down", [](TRuzuvAduDoc& d) { d.Part<Drawing>().state.pageCoordMode = 1; }, moveTo,
         "10 822 m\n"},
        {"top-down rectangle", [](TRuzuvAduDoc& d) { d.Part<Drawing>().state.pageCoordMode = 1; },
         [](RuzuvAduContent& w) { w.WriteRectangle(10, 20, 100, 50); }, "10 772 100 50 re\n"},
        {"precision 2", [](TRuzuvAduDoc& d) { d.Part<Drawing>().state.contentPrecision = 2; },
         [](RuzuvAduContent& w) { w.WriteMoveTo(2.125, 2.5); }, "2.12 2.5 m\n"},
        {"visible coordinates",
         [](TRuzuvAduDoc& d) {
             d.Part<Drawing>().state.useVisibleCoords = true;
             TRuzuvAduPage* p = d.CurrentPagePtr();
             // The crop box's lower left corner becomes the origin: 10 + 10 = 20 and 20 + 20 = 40.
             p->boxes[kCropBox] = {10, 20, 500, 800};
             p->boxSet[kCropBox] = 1;
         },
         moveTo, "20 40 m\n"},
        {"visible coordinates top-down",
         [](TRuzuvAduDoc& d) {
             d.Part<Drawing>().state.useVisibleCoords = true;
             d.Part<Drawing>().state.pageCoordMode = 1;
             TRuzuvAduPage* p = d.CurrentPagePtr();
             // Here y is measured down from the top of the crop box, not of the page: 800 - 20 =
             // 780. The x value is still shifted by the left edge, to 20.
             p->boxes[kCropBox] = {10, 20, 500, 800};
             p->boxSet[kCropBox] = 1;
         },
         moveTo, "20 780 m\n"},
        {"orientation compensation",
         [](TRuzuvAduDoc& d) {
             d.Part<Drawing>().state.pageCoordMode = 1;
             // With the page turned by 90 degrees and compensation active, y is mirrored at the
             // page width of 595 instead of its height: 595 - 20 = 575.
             d.CurrentPagePtr()->rotation = 90;
             d.Part<Orientation>().openPage = d.CurrentPagePtr();
             d.Part<Orientation>().activeAngle = 1;
         },
         moveTo, "10 575 m\n"},
        {"cm suspends top-down mapping", [](TRuzuvAduDoc& d) { d.Part<Drawing>().state.pageCoordMode = 1; },
         [](RuzuvAduContent& w) {
             w.WriteConcatMatrix(1, 0, 0, 1, 5, 5);
             // After the matrix the page height is no longer a valid mirror line for the new
             // coordinate system, so y = 20 is written unchanged.
             w.WriteMoveTo(10, 20);
         },
         "1 0 0 1 5 5 cm\n10 20 m\n"},
        {"graphics-state flag 2 keeps the mapping after cm",
         [](TRuzuvAduDoc& d) {
             d.Part<Drawing>().state.pageCoordMode = 1;
             // With this flag the same two calls give 842 - 20 = 822 after the matrix as well.
             d.Part<Drawing>().state.gStateFlags = 2;
         },
         [](RuzuvAduContent& w) {
             w.WriteConcatMatrix(1, 0, 0, 1, 5, 5);
             w.WriteMoveTo(10, 20);
         },
         "1 0 0 1 5 5 cm\n10 822 m\n"},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row keeps the settings of one case from reaching the next.
        testsupport::DocWithPage pdf;
        auto& doc = testsupport::DocOf(pdf.h);
        c.configure(doc);
        RuzuvAduContent* writer = doc.EnsureCurrentContent();
        ASSERT_NE(writer, nullptr);
        c.draw(*writer);
        const uint8_t* bytes = nullptr;
        const int32_t len = pdfGetContent(pdf.h, &bytes);
        ASSERT_GT(len, 0);
        // The text is built from pointer and length, so the check does not depend on a terminating
        // zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), len), c.expected);
    }
}

// Move-to at every precision, both coordinate modes, read back through the
// exported content copy. Precision 0 means no rounding (six decimals at most);
// ties round to even (52.5 -> 52, 8367.5 -> 8368).
TEST(Surface, MoveToAtEveryPrecision) {
    // Both tables are indexed by precision, and entries 0 and 6 agree because no rounding still
    // stops at six decimals. At one decimal 5.25 is a tie and becomes 5.2.
    const char* bottomUp[] = {"1.234568 5.25 m\n", "1.2 5.2 m\n",     "1.23 5.25 m\n",    "1.235 5.25 m\n",
                              "1.2346 5.25 m\n",   "1.23457 5.25 m\n", "1.234568 5.25 m\n"};
    // The mirrored value is 842 - 5.25 = 836.75. At one decimal this tie goes up to 836.8, because
    // 8 is the even digit.
    const char* topDown[] = {"1.234568 836.75 m\n", "1.2 836.8 m\n",     "1.23 836.75 m\n",
                             "1.235 836.75 m\n",    "1.2346 836.75 m\n", "1.23457 836.75 m\n",
                             "1.234568 836.75 m\n"};
    for (int mode = 0; mode <= 1; ++mode) {
        for (int precision = 0; precision <= 6; ++precision) {
            testsupport::DocWithPage pdf;
            auto& doc = testsupport::DocOf(pdf.h);
            doc.Part<Drawing>().state.pageCoordMode = mode;
            doc.Part<Drawing>().state.contentPrecision = precision;
            doc.EnsureCurrentContent()->WriteMoveTo(1.23456789, 5.25);
            const uint8_t* bytes = nullptr;
            const int32_t len = pdfGetContent(pdf.h, &bytes);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), len),
                      mode ? topDown[precision] : bottomUp[precision])
                << "mode " << mode << " precision " << precision;
        }
    }
}

TEST(Surface, NoSurfaceWithoutAnOpenPageUnlessACanvasIsOpen) {
    TRuzuvAduDoc doc;
    EXPECT_EQ(doc.EnsureCurrentContent(), nullptr);
    doc.ResetNewDocument("");
    EXPECT_EQ(doc.EnsureCurrentContent(), nullptr) << "open document, no page";

    TRuzuvAduDoc closed;
    TRuzuvAduPage canvas(200, 100);
    // This document was never opened, which shows that a canvas alone is enough to give a surface.
    closed.content.currentCanvas = &canvas;
    EXPECT_EQ(closed.CurrentSurface(), &canvas);
    closed.Part<Drawing>().state.pageCoordMode = 1;
    RuzuvAduContent* writer = closed.EnsureCurrentContent();
    ASSERT_NE(writer, nullptr);
    writer->WriteMoveTo(0, 10);
    EXPECT_EQ(writer->Buffer(), "0 90 m\n") << "the canvas's own height is the mirror line";
    // The canvas is destroyed before the document, so the plain pointer to it is cleared first.
    closed.content.currentCanvas = nullptr;
}

TEST(Surface, EncapsulateWrapsTheOpenPageContent) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    // A page without content has nothing to wrap, and the call reports false.
    EXPECT_FALSE(doc.EncapsulateContent());
    doc.EnsureCurrentContent()->WriteLineWidth(2);
    EXPECT_TRUE(doc.EncapsulateContent());
    // The q and Q pair restores the graphics state, so the line width of 2 does not carry over
    // into content added later.
    EXPECT_EQ(doc.CurrentPagePtr()->Content()->Buffer(), "q\n2 w\nQ\n");

    // Reopening records where the old content ends.
    doc.EndPage();
    doc.EditPageH(1);
    // The wrapped text is 8 bytes long and the mark is one more than that, 9. A new page with no
    // content has the mark 1 by the same count.
    EXPECT_EQ(doc.CurrentPagePtr()->editMark, 9);
}

}  // namespace
}  // namespace zorva
