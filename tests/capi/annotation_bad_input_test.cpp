// Annotation exports given what a careless or hostile host passes: handles
// that name nothing, null records, too few points, boxes too small, files
// that are empty or missing, and a page with a hundred thousand
// annotations. Every row gives its failure value and leaves the document
// as it was; the saved file stays valid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastLoggedMessage;

namespace {

using Pdf = testsupport::DocWithPage;

constexpr uint32_t kMinusOne = 0xFFFFFFFFu;
const float kThree[] = {10, 10, 50, 60, 90, 10};
const uint16_t kWide[] = {'w', 0};

// One export called with a document handle and an annotation handle, and the
// value it answers when either names nothing.
struct Row {
    const char* name;
    int64_t failure;
    std::function<int64_t(void*, uint32_t)> call;
};

int64_t U(uint32_t v) { return static_cast<int64_t>(v); }

// The creation exports: the annotation handle is not used.
std::vector<Row> Creators() {
    return {
        {"TextAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfTextAnnotA(p, "a", "t", 0, 0, 10, 10, 0, 0)); }},
        {"TextAnnotW", 0,
         [](void* p, uint32_t) { return U(pdfTextAnnotW(p, kWide, kWide, 0, 0, 10, 10, 0, 0)); }},
        {"FreeTextAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfFreeTextAnnotA(p, "a", "t", 0, 10, 10, 50, 50)); }},
        {"StampAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfStampAnnotA(p, 0, "a", "s", "c", 10, 10, 50, 50)); }},
        {"CaretAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfCaretAnnotA(p, 0, 0, "a", "s", "c", 10, 10, 5, 5)); }},
        {"WatermarkAnnot", U(kMinusOne),
         [](void* p, uint32_t) { return U(pdfWatermarkAnnot(p, 10, 10, 50, 50)); }},
        {"SquareAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfSquareAnnotA(p, 0, 0, 0, "a", "s", "c", 10, 10, 50, 50, 1)); }},
        {"CircleAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfCircleAnnotA(p, 0, 0, 0, "a", "s", "c", 10, 10, 50, 50, 1)); }},
        {"LineAnnotA", 0,
         [](void* p, uint32_t) {
             return U(pdfLineAnnotA(p, 0, 0, 0, 0, 0, "a", "s", "c", 10, 10, 50, 50, 1));
         }},
        {"PolygonAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfPolygonAnnotA(p, kThree, 3, 0, 0, 0, "a", "s", "c", 1)); }},
        {"PolyLineAnnotA", 0,
         [](void* p, uint32_t) {
             return U(pdfPolyLineAnnotA(p, kThree, 3, 0, 0, 0, 0, 0, "a", "s", "c", 1));
         }},
        {"InkAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfInkAnnotA(p, kThree, 3, 0, 0, "a", "s", "c", 1)); }},
        {"HighlightAnnotA", 0,
         [](void* p, uint32_t) { return U(pdfHighlightAnnotA(p, 4, 0, "a", "s", "c", 10, 10, 50, 50)); }},
        {"FileAttachAnnotExA", 0,
         [](void* p, uint32_t) { return U(pdfFileAttachAnnotExA(p, 0, "f.txt", "a", "d", "x", 1, 10, 10)); }},
    };
}

// Exports that name an existing annotation by handle.
std::vector<Row> ByHandle() {
    static const float dash[] = {3, 2};
    static const float quad[] = {0, 0, 10, 0, 0, 10, 10, 10};
    return {
        {"SetAnnotBorderStyle", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotBorderStyle(p, h, 1)}; }},
        {"SetAnnotBorderEffect", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotBorderEffect(p, h, 2)}; }},
        {"SetAnnotBorderWidth", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotBorderWidth(p, h, 2)}; }},
        {"SetAnnotColor", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotColor(p, h, 1, 0, 0xFF)}; }},
        {"SetAnnotFlagsEx", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotFlagsEx(p, h, 4)}; }},
        {"SetAnnotHighlightMode", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotHighlightMode(p, h, 2)}; }},
        {"SetAnnotIcon", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotIcon(p, h, 1)}; }},
        {"SetAnnotLineDashPattern", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotLineDashPattern(p, h, dash, 2)}; }},
        {"SetAnnotLineEndStyle", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotLineEndStyle(p, h, 1, 2)}; }},
        {"SetAnnotOpacity", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotOpacity(p, h, 0.5)}; }},
        {"SetAnnotOpenState", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotOpenState(p, h, 1)}; }},
        {"SetAnnotOrFieldDate", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotOrFieldDate(p, h, 0, 0, 12345)}; }},
        {"SetAnnotQuadPoints", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotQuadPoints(p, h, quad, 4)}; }},
        {"SetAnnotStringA", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotStringA(p, h, 1, "x")}; }},
        {"SetAnnotStringW", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotStringW(p, h, 1, kWide)}; }},
        {"SetAnnotSubjectA", 0, [](void* p, uint32_t h) { return int64_t{pdfSetAnnotSubjectA(p, h, "x")}; }},
        {"SetAnnotIntProperty", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotIntProperty(p, h, 0, 4)}; }},
        {"SetAnnotDblProperty", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotDblProperty(p, h, 0, 0.5)}; }},
        {"SetAnnotStrPropertyA", 0,
         [](void* p, uint32_t h) { return int64_t{pdfSetAnnotStrPropertyA(p, h, 0, "x")}; }},
        {"DeleteAnnotation", 0, [](void* p, uint32_t h) { return int64_t{pdfDeleteAnnotation(p, h)}; }},
        {"DeleteAnnotationFromPage", 0,
         [](void* p, uint32_t h) { return int64_t{pdfDeleteAnnotationFromPage(p, 1, h)}; }},
        {"ResetAnnotAP", 0, [](void* p, uint32_t h) { return int64_t{pdfResetAnnotAP(p, h)}; }},
        {"SetAnnotMigrationStateA", U(kMinusOne),
         [](void* p, uint32_t h) { return U(pdfSetAnnotMigrationStateA(p, h, 1, "r")); }},
        {"GetAnnotType", -1, [](void* p, uint32_t h) { return int64_t{pdfGetAnnotType(p, h)}; }},
        {"GetAnnotBBox", 0,
         [](void* p, uint32_t h) {
             double box[4] = {7, 7, 7, 7};
             const int32_t r = pdfGetAnnotBBox(p, h, box);
             return box[0] == 7 && box[3] == 7 ? int64_t{r} : int64_t{99};  // untouched
         }},
        {"GetAnnot", 0,
         [](void* p, uint32_t h) {
             ZorvaAnnot a{};
             return int64_t{pdfGetAnnot(p, h, &a)};
         }},
        {"GetAnnotEx", 0,
         [](void* p, uint32_t h) {
             ZorvaAnnotEx a;
             std::memset(&a, 0x5A, sizeof a);
             const int32_t r = pdfGetAnnotEx(p, h, &a);
             return a.type == 0x5A5A5A5A ? int64_t{r} : int64_t{99};  // untouched
         }},
        {"GetAnnotColor", 0,
         [](void* p, uint32_t h) {
             int32_t space = 7;
             uint32_t color = 7;
             const int32_t r = pdfGetAnnotColor(p, h, 1, &space, &color);
             return space == 7 && color == 7 ? int64_t{r} : int64_t{99};  // untouched
         }},
        {"GetAnnotLink", 0, [](void* p, uint32_t h) { return int64_t{pdfGetAnnotLink(p, h) != nullptr}; }},
        {"GetAnnotTextAlign", 0, [](void* p, uint32_t h) { return int64_t{pdfGetAnnotTextAlign(p, h)}; }},
        {"GetAnnotSoundToString", 0,
         [](void* p, uint32_t h) { return int64_t{pdfGetAnnotSoundToString(p, h) != nullptr}; }},
    };
}

int32_t AnnotCount(void* pdf) { return pdfGetAnnotCount(pdf); }

// The operation a message names: the export's name without its A or W.
std::string OpName(const std::string& name) {
    const bool suffix = name.back() == 'A' || name.back() == 'W';
    return name.substr(0, name.size() - (suffix ? 1 : 0));
}

TEST(AnnotationBadInput, BadDocumentHandlesGiveEachRowsFailureValue) {
    int local = 0;
    void* const bad[] = {nullptr, &local};
    for (void* pdf : bad) {
        for (const Row& row : Creators()) EXPECT_EQ(row.call(pdf, 1), row.failure) << row.name;
        for (const Row& row : ByHandle()) EXPECT_EQ(row.call(pdf, 1), row.failure) << row.name;
        EXPECT_EQ(pdfGetAnnotCount(pdf), 0);
        EXPECT_EQ(pdfGetPageAnnotCount(pdf), 0);
        EXPECT_EQ(pdfGetAnnotFlags(pdf), 0);
        EXPECT_EQ(pdfSetAnnotFlags(pdf, 4), 0);
        EXPECT_EQ(pdfRichMediaAnnotA(pdf, 0, nullptr, 10, 10, 50, 50), kMinusOne);
    }
}

// Handle 0 never names an annotation (handles start at 1); a large one is
// past every handle given out. Neither touches the annotations that exist.
TEST(AnnotationBadInput, UnknownAnnotationHandlesChangeNothing) {
    Pdf pdf;
    const uint32_t note = pdfTextAnnotA(pdf.h, "a", "kept", 0, 0, 100, 700, 0, 0);
    const uint32_t square = pdfSquareAnnotA(pdf.h, 0, 0xFF, 0, "a", "", "", 100, 100, 50, 50, 1);
    ASSERT_GT(static_cast<int32_t>(note), 0);
    ASSERT_GT(static_cast<int32_t>(square), 0);
    const int32_t count = AnnotCount(pdf.h);
    for (uint32_t handle : {0u, square + 1000, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (const Row& row : ByHandle()) {
            pdfClearErrorLog(pdf.h);
            EXPECT_EQ(row.call(pdf.h, handle), row.failure) << row.name << " handle " << handle;
            // Setters and editors tell why; a type query answering -1 is an
            // answer and says nothing.
            const std::string text = LastLoggedMessage(pdf.h);
            const std::string name = row.name;
            if (name == "GetAnnotType") {
                EXPECT_EQ(text, "") << row.name;
            } else if (name.rfind("Get", 0) != 0 || !text.empty()) {
                EXPECT_EQ(text.rfind(OpName(name) + ": ", 0), 0u) << row.name << " said \"" << text << "\"";
            }
        }
    }
    EXPECT_EQ(AnnotCount(pdf.h), count);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 2);
    EXPECT_EQ(pdfGetAnnotType(pdf.h, note), ZORVA_ANNOT_TEXT);
    EXPECT_EQ(pdfGetAnnotType(pdf.h, square), ZORVA_ANNOT_SQUARE);

    // A list handle that is no ink list reads as an empty list.
    uint32_t n = 5;
    EXPECT_EQ(pdfGetInkList(nullptr, nullptr, &n), -1);
    EXPECT_EQ(n, 0u);
    n = 5;
    EXPECT_EQ(pdfGetInkList(pdf.h, nullptr, &n), -1);
    EXPECT_EQ(n, 0u);
}

TEST(AnnotationBadInput, NullRecordsAreLeftAlone) {
    Pdf pdf;
    const float stroke[] = {10, 10, 20, 30, 30, 10};
    const uint32_t ink = pdfInkAnnotA(pdf.h, stroke, 3, 0xFF, 0, "a", "", "", 1);
    ASSERT_GT(static_cast<int32_t>(ink), 0);
    EXPECT_EQ(pdfGetAnnot(pdf.h, ink, nullptr), 0);
    EXPECT_EQ(pdfGetAnnotEx(pdf.h, ink, nullptr), 0);
    EXPECT_EQ(pdfGetPageAnnot(pdf.h, 0, nullptr), 0);
    EXPECT_EQ(pdfGetPageAnnotEx(pdf.h, 0, nullptr), 0);
    EXPECT_EQ(pdfGetAnnotBBox(pdf.h, ink, nullptr), 0);
    uint32_t color = 0;
    int32_t space = 0;
    EXPECT_EQ(pdfGetAnnotColor(pdf.h, ink, 1, nullptr, &color), 0);
    EXPECT_EQ(pdfGetAnnotColor(pdf.h, ink, 1, &space, nullptr), 0);
    // A missing point list is refused whatever its count says.
    EXPECT_EQ(pdfSetAnnotQuadPoints(pdf.h, ink, nullptr, 4), 0);

    // The ink list of a real ink annotation: points without a count is
    // refused, a count without points asks for the size (3 points, 6 floats).
    ZorvaAnnotEx ex{};
    ASSERT_EQ(pdfGetAnnotEx(pdf.h, ink, &ex), -1);
    ASSERT_NE(ex.inkList, nullptr);
    float points[6] = {};
    EXPECT_EQ(pdfGetInkList(ex.inkList, points, nullptr), 0);
    uint32_t n = 0;
    EXPECT_EQ(pdfGetInkList(ex.inkList, nullptr, &n), -1);
    EXPECT_EQ(n, 6u);
    n = 0;
    EXPECT_EQ(pdfGetInkList(ex.inkList, points, &n), -1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(pdfGetInkList(ex.inkList, nullptr, nullptr), -1);
}

// Lines need two points: none, one, or a missing array create nothing.
TEST(AnnotationBadInput, TooFewPointsCreateNothing) {
    Pdf pdf;
    const float one[] = {10, 10};
    const struct {
        const float* points;
        uint32_t count;
    } cases[] = {{nullptr, 0}, {nullptr, 5}, {one, 0}, {one, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(pdfInkAnnotA(pdf.h, c.points, c.count, 0, 0, "a", "", "", 1), 0u) << c.count;
        EXPECT_EQ(pdfPolygonAnnotA(pdf.h, c.points, c.count, 0, 0, 0, "a", "", "", 1), 0u) << c.count;
        EXPECT_EQ(pdfPolyLineAnnotA(pdf.h, c.points, c.count, 0, 0, 0, 0, 0, "a", "", "", 1), 0u) << c.count;
    }
    EXPECT_EQ(AnnotCount(pdf.h), 0);
    // Two points are enough.
    EXPECT_GT(static_cast<int32_t>(pdfInkAnnotA(pdf.h, kThree, 2, 0, 0, "a", "", "", 1)), 0);
    EXPECT_GT(static_cast<int32_t>(pdfPolygonAnnotA(pdf.h, kThree, 2, 0, 0, 0, "a", "", "", 1)), 0);
    EXPECT_EQ(AnnotCount(pdf.h), 2);
}

// A free text narrower or lower than 4 points is refused with -1; 4 is
// enough. Numbers a page cannot hold are refused with 0.
TEST(AnnotationBadInput, BoxesTooSmallOrOutOfRange) {
    Pdf pdf;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x, width, height;
        uint32_t expected;
    } cases[] = {
        {10, 3.9, 50, kMinusOne}, {10, 50, 3.9, kMinusOne}, {10, -50, 50, kMinusOne},
        {nan, 50, 50, 0},         {10, inf, 50, 0},         {1e9, 50, 50, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdfFreeTextAnnotA(pdf.h, "a", "t", 0, c.x, 10, c.width, c.height), c.expected)
            << c.x << " " << c.width << " x " << c.height;
    EXPECT_EQ(pdfSquareAnnotA(pdf.h, 0, 0, 0, "a", "", "", nan, 10, 50, 50, 1), 0u);
    EXPECT_EQ(pdfLineAnnotA(pdf.h, 0, 0, 0, 0, 0, "a", "", "", 10, 10, inf, 10, 1), 0u);
    EXPECT_EQ(AnnotCount(pdf.h), 0);
    EXPECT_GT(static_cast<int32_t>(pdfFreeTextAnnotA(pdf.h, "a", "t", 0, 10, 10, 4, 4)), 0);
}

// The text-markup kinds are four; any other is refused with its message.
TEST(AnnotationBadInput, MarkupOfAnotherKindIsRefused) {
    Pdf pdf;
    for (int32_t kind : {-1, 0, 5, 13, 15, 17, 1000}) {
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(pdfHighlightAnnotA(pdf.h, kind, 0, "a", "", "", 10, 10, 50, 20), kMinusOne) << kind;
        testsupport::ExpectOnlyReport(pdf.h, "HighlightAnnot: Enum constant is not defined!", 134,
                                      0x08000000);
    }
    EXPECT_EQ(AnnotCount(pdf.h), 0);
}

// An attachment needs data: an empty or missing file, a null buffer or a
// zero size gives -1 and embeds nothing.
TEST(AnnotationBadInput, AttachmentsWithoutData) {
    testsupport::TempDir dir;
    const std::string empty = dir.Path("empty.txt");
    testsupport::WriteFile(empty, "");
    const std::string missing = dir.Path("missing.txt");
    Pdf pdf;
    const int32_t files = pdfGetEmbeddedFileCount(pdf.h);
    EXPECT_EQ(pdfFileAttachAnnotA(pdf.h, 0, "a", "d", empty.c_str(), 10, 10), kMinusOne);
    EXPECT_EQ(pdfFileAttachAnnotA(pdf.h, 0, "a", "d", missing.c_str(), 10, 10), kMinusOne);
    EXPECT_EQ(pdfFileAttachAnnotA(pdf.h, 0, "a", "d", dir.Path("").c_str(), 10, 10), kMinusOne);  // a folder
    EXPECT_EQ(pdfFileAttachAnnotExA(pdf.h, 0, "f.txt", "a", "d", nullptr, 10, 10, 10), kMinusOne);
    EXPECT_EQ(pdfFileAttachAnnotExA(pdf.h, 0, "f.txt", "a", "d", "data", 0, 10, 10), kMinusOne);
    EXPECT_EQ(AnnotCount(pdf.h), 0);
    EXPECT_EQ(pdfGetEmbeddedFileCount(pdf.h), files);
}

// Without an open page the creators give their failure value and say why.
TEST(AnnotationBadInput, CreatorsWithoutAPage) {
    testsupport::PdfHandle pdf(testsupport::Start::kDocument);
    for (const Row& row : Creators()) {
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(row.call(pdf.h, 0), row.failure) << row.name;
        const std::string text = LastLoggedMessage(pdf.h);
        EXPECT_EQ(text.rfind(OpName(row.name) + ": ", 0), 0u) << row.name << " said \"" << text << "\"";
    }
    EXPECT_EQ(pdfGetAnnotCount(pdf.h), 0);
    EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), 0);
}

// A hundred thousand annotations on one page: each gets its own handle,
// every one is listed, and the file stays valid.
TEST(AnnotationBadInput, AHundredThousandAnnotationsOnOnePage) {
    constexpr int kCount = 100000;
    testsupport::TempDir dir;
    const std::string path = dir.Path("many.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        uint32_t last = 0;
        for (int i = 0; i < kCount; ++i) {
            const double x = (i % 50) * 11.0, y = (i / 50 % 70) * 11.0;
            // Mostly carets (no pop-up); every hundredth a note with its pop-up.
            const uint32_t h = i % 100 == 0 ? pdfTextAnnotA(pdf.h, "a", "n", 0, 0, x, y + 20, 0, 0)
                                            : pdfCaretAnnotA(pdf.h, 0xFF, 0, "a", "", "", x, y, 10, 10);
            ASSERT_GT(h, last) << i;
            last = h;
        }
        EXPECT_EQ(pdfGetPageAnnotCount(pdf.h), kCount);
        EXPECT_EQ(pdfGetAnnotType(pdf.h, last), ZORVA_ANNOT_CARET);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const testsupport::ToolResult annots = testsupport::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\npdf = pikepdf.open(sys.argv[1])\nprint(len(pdf.pages[0].Annots))", path});
    EXPECT_EQ(annots.output, std::to_string(kCount + kCount / 100) + "\n");
}

}  // namespace
