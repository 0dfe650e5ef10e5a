// A page of which nothing could be drawn because its images or fonts
// failed is told on the error channel; pages that are empty, white, paint
// outside themselves or show only invisible text are drawn blank rightly
// and tell nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// Each case pairs page resources and a content stream with the extra objects they refer to. The
// test builds a one-page PDF from them, RenderLog imports and renders it in a fresh document and
// hands back the messages logged meanwhile, and the test looks among these for the blank-page
// warning.
const std::string kFont = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
// Im names object 5, so a case using it must put its image first in its objects.
const std::string kImage = "/XObject << /Im 5 0 R >>";
// An image whose data is no image of its filter's kind.
const std::string kBrokenJpeg = StreamObj(
    "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8 /Filter /DCTDecode",
    "not a jpeg at all, just some bytes");
const std::string kBrokenFlate = StreamObj(
    "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
    "/BitsPerComponent 8 /Filter /FlateDecode",
    "\x01\x02\x03 no deflate data");

// Returns the messages logged by the render alone; rendered is set to false first and turns true
// only if import and render both succeed, so an empty log by itself does not prove a quiet render.
std::vector<std::string> RenderLog(const std::string& pdf, const TempDir& dir, bool& rendered) {
    std::vector<std::string> log;
    void* doc = pdfNewPDF();
    rendered = false;
    if (pdfCreateNewPDFA(doc, "") == -1 &&
        pdfOpenImportBuffer(doc, pdf.data(), static_cast<uint32_t>(pdf.size())) == 0 &&
        pdfImportPDFFile(doc) == 1) {
        // Drops whatever creating and importing logged, so that only messages from the render are
        // counted.
        pdfClearErrorLog(doc);
        rendered = pdfRenderPageToImageA(doc, 1, dir.Path("page.png").c_str(), 72, 0, 0, 0, 0, 0, 0) == -1;
        for (int32_t i = 0; i < pdfGetErrLogMessageCount(doc); ++i) {
            // The text is copied into a std::string, so the log stays valid after the document is
            // deleted.
            ZorvaErrLogRecord record{};
            if (pdfGetErrLogMessage(doc, i, &record) == -1 && record.message) log.push_back(record.message);
        }
    }
    pdfDeletePDF(doc);
    return log;
}

TEST(BlankPageWarning, ToldOnlyWhenPaintingContentDrewNothing) {
    struct Case {
        const char* name;
        std::string resources;
        std::string content;
        std::vector<std::string> objects;
        bool warned;
    };
    // The warned cases both have an image that fails; hidden text beside it (3 Tr) does not count
    // as drawing. The fill outside covers -100..-80 on both axes of a page spanning 0..200, so it
    // leaves no mark without any failure.
    const std::vector<Case> cases = {
        {"image that cannot be decoded",
         "<< " + kImage + " >>",
         "q 100 0 0 100 50 50 cm /Im Do Q",
         {kBrokenJpeg},
         true},
        {"broken image under invisible text",
         "<< " + kImage + " " + kFont + " >>",
         "q 100 0 0 100 50 50 cm /Im Do Q BT 3 Tr /F1 12 Tf 20 20 Td (hidden) Tj ET",
         {kBrokenFlate},
         true},
        {"empty content", "<< >>", "", {}, false},
        {"a fill outside the page", "<< >>", "-100 -100 20 20 re f", {}, false},
        {"a white page painted white", "<< >>", "1 g 0 0 200 200 re f", {}, false},
        {"only invisible text",
         "<< " + kFont + " >>",
         "BT 3 Tr /F1 12 Tf 20 20 Td (hidden) Tj ET",
         {},
         false},
        {"a path built but not painted", "<< >>", "10 10 50 50 re n", {}, false},
        {"text that draws", "<< " + kFont + " >>", "BT /F1 24 Tf 20 100 Td (Shown) Tj ET", {}, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool rendered = false;
        const std::vector<std::string> log =
            RenderLog(OnePagePdf(200, 200, c.resources, c.content, c.objects), dir, rendered);
        // Without this, a failed import would give an empty log and pass every case that expects
        // no warning.
        ASSERT_TRUE(rendered);
        // rfind from position 0 matches only at the start of the message, so the wording after
        // "drawn blank" is left free.
        const bool warned = std::any_of(log.begin(), log.end(), [](const std::string& m) {
            return m.rfind("RenderPageToImage: Warning: page 1: drawn blank", 0) == 0;
        });
        std::string all;
        for (const std::string& m : log) all += m + "\n";
        EXPECT_EQ(warned, c.warned) << all;
    }
}

}  // namespace
