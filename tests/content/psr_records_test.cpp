// The operator records of a parsed page: each content below is set as the
// page's content and parsed, and the records are judged field by field
// against the values the operators fix.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/psr_context.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

using namespace zorva;

namespace {

// A document whose page 1 holds content, and a context that parsed it.
class Parsed {
public:
    // The content has to be set between pdfAppend and pdfEndPage, and the page is ended before it
    // is parsed. out keeps bare pointers to the records, so the document and the context live
    // until the destructor and the tests can read fields long after psrParsePage has returned.
    explicit Parsed(const std::string& content, int32_t flags = 0, bool option = false) {
        pdf_ = pdfNewPDF();
        pdfCreateNewPDFA(pdf_, "");
        pdfAppend(pdf_);
        if (!content.empty())
            pdfSetContent(pdf_, reinterpret_cast<const uint8_t*>(content.data()),
                          static_cast<uint32_t>(content.size()));
        pdfEndPage(pdf_);
        ctx_ = psrCreateParserContext();
        int marker = 0;
        // The option is passed as a pointer, and marker merely gives it something to point at; the
        // test of the path boxes relies on the pointer being non-null, not on the number.
        result = psrParsePage(pdf_, ctx_, nullptr, option ? &marker : nullptr, 1, flags, nullptr, &out);
    }
    ~Parsed() {
        psrDeleteParserContext(&ctx_);
        pdfDeletePDF(pdf_);
    }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    std::vector<int> Kinds() const {
        std::vector<int> k;
        for (int32_t i = 0; i < out.count; ++i) k.push_back(out.ops[i].kind);
        return k;
    }
    // The cast is unchecked: T must be the type that belongs to the record's kind, and i must be
    // below out.count. Records of q and Q carry null data, so Rec must not be called on them.
    // Scalar payloads are read the same way, as Rec<int32_t> or Rec<float>.
    template <class T>
    const T& Rec(int32_t i) const {
        return *static_cast<const T*>(out.ops[i].data);
    }
    const PSRContext& Ctx() const { return *FindPsrContext(ctx_); }
    void* pdf() const { return pdf_; }
    void* ctx() const { return ctx_; }

    int32_t result = 0;
    ZorvaContent out{};

private:
    void* pdf_ = nullptr;
    void* ctx_ = nullptr;
};

std::vector<float> Points(const ZorvaPathOp& p) {
    std::vector<float> v;
    for (uint32_t i = 0; i < p.pointCount; ++i) {
        v.push_back(p.points[i].x);
        v.push_back(p.points[i].y);
    }
    return v;
}

std::vector<int> Codes(const ZorvaPathOp& p) { return std::vector<int>(p.codes, p.codes + p.codeCount); }

TEST(PsrRecords, StrokedPathIsOneRecordOverItsOperators) {
    // The operators m, l and S count as 0, 1 and 2. The single record starts at the first and ends
    // at the last, which is what recFirstOp and recLastOp state below.
    Parsed p("10 20 m 30 40 l S");
    ASSERT_EQ(p.result, -1);
    ASSERT_EQ(p.Kinds(), std::vector<int>{ZORVA_PSR_PATH});
    const auto& path = p.Rec<ZorvaPathOp>(0);
    EXPECT_EQ(path.fillMode, 1);
    EXPECT_EQ(Codes(path), (std::vector<int>{ZORVA_PSR_PATH_M, ZORVA_PSR_PATH_L}));
    EXPECT_EQ(Points(path), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(path.bbox.x1, 10);
    EXPECT_EQ(path.bbox.y1, 20);
    EXPECT_EQ(path.bbox.x2, 30);
    EXPECT_EQ(path.bbox.y2, 40);
    EXPECT_EQ(p.Ctx().recFirstOp, std::vector<int32_t>{0});
    EXPECT_EQ(p.Ctx().recLastOp, std::vector<int32_t>{2});
}

TEST(PsrRecords, ClippingAndPaintingRecords) {
    {
        // n paints nothing, so the clip is the sole record. re is a single code but gives four
        // points, the corners in order from the origin: (0, 0), (100, 0), (100, 50), (0, 50).
        Parsed p("0 0 100 50 re W n");
        ASSERT_EQ(p.Kinds(), std::vector<int>{ZORVA_PSR_CLIP});
        const auto& clip = p.Rec<ZorvaPathOp>(0);
        EXPECT_EQ(Codes(clip), std::vector<int>{ZORVA_PSR_PATH_RE});
        EXPECT_EQ(Points(clip), (std::vector<float>{0, 0, 100, 0, 100, 50, 0, 50}));
        EXPECT_EQ(clip.fillMode, 3);
        EXPECT_EQ(clip.evenOdd, 0);
    }
    {
        Parsed p("0 0 10 10 re W* f");
        // One path gives two records here, the clip first. The clip takes its rule from W*, shown
        // as fillMode 6 with evenOdd -1, the mode f* has too. f keeps its own mode 3, although it
        // paints the very path that W* clips with.
        ASSERT_EQ(p.Kinds(), (std::vector<int>{ZORVA_PSR_CLIP, ZORVA_PSR_PATH}));
        EXPECT_EQ(p.Rec<ZorvaPathOp>(0).fillMode, 6);
        EXPECT_EQ(p.Rec<ZorvaPathOp>(0).evenOdd, -1);
        EXPECT_EQ(p.Rec<ZorvaPathOp>(1).fillMode, 3);
        EXPECT_EQ(p.Rec<ZorvaPathOp>(1).evenOdd, 0);
        EXPECT_EQ(p.Ctx().recFirstOp, (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(p.Ctx().recLastOp, (std::vector<int32_t>{2, 2}));
        EXPECT_EQ(p.Rec<ZorvaPathOp>(1).bbox.x2, 10);
    }
    // The option, or flag 0x40, leaves every box zero.
    for (bool option : {false, true}) {
        Parsed p("0 0 10 10 re W* f", option ? 0 : ZORVA_PSR_NO_PATH_BOXES, option);
        ASSERT_EQ(p.out.count, 2);
        for (int i = 0; i < 2; ++i) {
            const ZorvaBBox& b = p.Rec<ZorvaPathOp>(i).bbox;
            // No coordinate of this path is negative, so the sum is zero only when all four are;
            // the real box would give 0 + 0 + 10 + 10 = 20. The points have to remain even when
            // the boxes are left out.
            EXPECT_EQ(b.x1 + b.y1 + b.x2 + b.y2, 0) << "option " << option;
            EXPECT_EQ(p.Rec<ZorvaPathOp>(i).pointCount, 4u);
        }
    }
}

TEST(PsrRecords, PaintingModesAndCurves) {
    struct Case {
        const char* content;
        int fillMode;
        std::vector<int> codes;
        std::vector<float> points;
    };
    // The codes read 5 for m, 2 for c, 0 for v, 1 for y and 3 for h. An h adds a code but no
    // point. s and b close the path as part of painting, which shows in fillMode, 4 and 5, and not
    // as an extra 3. v and y keep the two points written; the control point they imply is not
    // filled in.
    const Case cases[] = {
        {"1 2 m 3 4 5 6 7 8 c h f", 3, {5, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1 2 m 3 4 5 6 v B", 2, {5, 0}, {1, 2, 3, 4, 5, 6}},
        {"1 2 m 3 4 5 6 y s", 4, {5, 1}, {1, 2, 3, 4, 5, 6}},
        {"1 2 m b", 5, {5}, {1, 2}},
        {"1 2 m f*", 6, {5}, {1, 2}},
        {"1 2 m b*", 7, {5}, {1, 2}},
        {"1 2 m B*", 9, {5}, {1, 2}},
        {"1 2 m F", 3, {5}, {1, 2}},
        // A painting operator without a path still gives a record.
        {"S", 1, {}, {}},
    };
    for (const Case& c : cases) {
        Parsed p(c.content);
        ASSERT_EQ(p.Kinds(), std::vector<int>{ZORVA_PSR_PATH}) << c.content;
        const auto& path = p.Rec<ZorvaPathOp>(0);
        EXPECT_EQ(path.fillMode, c.fillMode) << c.content;
        EXPECT_EQ(Codes(path), c.codes) << c.content;
        EXPECT_EQ(Points(path), c.points) << c.content;
        if (c.points.empty()) {
            EXPECT_EQ(path.points, nullptr);
        }
    }
}

TEST(PsrRecords, DeepSaveStackKeepsItsBound) {
    // 130 saves and as many restores give 260 records. cm, BT, Tf, Tj and ET add five more at 260
    // to 264, which puts the text at 263.
    std::string content;
    for (int i = 0; i < 130; ++i) content += "q ";
    for (int i = 0; i < 130; ++i) content += "Q ";
    content += "0.5 0 0 2 0 0 cm BT /F1 7 Tf (x) Tj ET";
    Parsed p(content, ZORVA_PSR_TEXT_DETAIL);
    ASSERT_EQ(p.out.count, 260 + 5);
    for (int i = 0; i < 260; ++i) {
        EXPECT_EQ(p.out.ops[i].kind, i < 130 ? ZORVA_PSR_SAVE : ZORVA_PSR_RESTORE);
        // Copied out first: the entries are packed, so no reference may bind to their pointer.
        const void* data = p.out.ops[i].data;
        EXPECT_EQ(data, nullptr);
    }
    // After the last Q the matrix is the identity again: the text's render
    // matrix holds only the new cm and the font size.
    const auto& text = p.Rec<ZorvaTextOp>(263);
    // The matrix scales x by 0.5 and y by 2, so the font size 7 gives 0.5 * 7 = 3.5 and 2 * 7 =
    // 14. detail is there because the text detail flag was passed.
    ASSERT_NE(text.detail, nullptr);
    EXPECT_FLOAT_EQ(text.detail->renderMatrix[0], 3.5f);
    EXPECT_FLOAT_EQ(text.detail->renderMatrix[3], 14.0f);
}

TEST(PsrRecords, MarkedContent) {
    Parsed p("/P <</MCID 5>> BDC EMC /OC /oc1 BDC EMC /Artifact BMC EMC /Pt MP /Q <</MCID 2>> DP");
    ASSERT_EQ(p.Kinds(), (std::vector<int>{2, 14, 2, 14, 2, 14, 19, 19}));
    struct Want {
        int index, mcid, tagType;
        const char* tag;
    };
    // The tag type follows the operands: 3 for an inline dictionary, 0 for a named property list
    // such as /oc1, and 2 where there is no property operand. mcid stays -1 unless an inline
    // dictionary supplies one.
    for (const Want& w : {Want{0, 5, 3, "P"}, Want{2, -1, 0, "OC"}, Want{4, -1, 2, "Artifact"},
                          Want{6, -1, 2, "Pt"}, Want{7, 2, 3, "Q"}}) {
        const auto& m = p.Rec<ZorvaMarkedContentOp>(w.index);
        EXPECT_EQ(m.mcid, w.mcid) << w.tag;
        EXPECT_EQ(m.reserved4, -1);
        EXPECT_EQ(m.tagType, w.tagType) << w.tag;
        ASSERT_NE(m.tag, nullptr);
        EXPECT_STREQ(m.tag, w.tag);
        EXPECT_EQ(m.tagLength, static_cast<int32_t>(std::strlen(w.tag)));
    }
}

TEST(PsrRecords, ColoursAndNumbers) {
    // The order matters, because scn and SC name no colour space of their own: /P0 scn is recorded
    // in the space that rg set, 0, and 0.2 0.3 SC in the one that K set, 1.
    Parsed p(
        "0.5 g 1 0 0 rg /P0 scn 0 0 0 1 K 0.2 0.3 SC 1.5 J -1.5 J 2.5 j 3 Tr 4 w 10 M 1 i 2 Tc 3 Tw 90 Tz");
    ASSERT_EQ(p.Kinds(), (std::vector<int>{26, 26, 26, 37, 37, 31, 31, 33, 40, 34, 35, 29, 24, 42, 41}));
    struct Want {
        int index, colorSpace;
        std::vector<float> components;
    };
    // A name operand counts as the number 0, so /P0 scn has one component, 0. SC keeps just the
    // two operands it was given, although K before it had four.
    for (const Want& w : {Want{0, 2, {0.5f}}, Want{1, 0, {1, 0, 0}}, Want{2, 0, {0}},
                          Want{3, 1, {0, 0, 0, 1}}, Want{4, 1, {0.2f, 0.3f}}}) {
        const auto& c = p.Rec<ZorvaColorOp>(w.index);
        EXPECT_EQ(c.colorSpace, w.colorSpace) << w.index;
        EXPECT_EQ(std::vector<float>(c.components, c.components + c.numComponents), w.components) << w.index;
    }
    // Caps and joins are stored as integers, with halves rounded away from zero: 1.5 becomes 2,
    // -1.5 becomes -2, and 2.5 becomes 3 where rounding to even would give 2.
    EXPECT_EQ(p.Rec<int32_t>(5), 2);
    EXPECT_EQ(p.Rec<int32_t>(6), -2);
    EXPECT_EQ(p.Rec<int32_t>(7), 3);
    EXPECT_EQ(p.Rec<int32_t>(8), 3);
    const float floats[] = {4, 10, 1, 2, 3, 90};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.Rec<float>(9 + i), floats[i]);
}

TEST(PsrRecords, InlineImage) {
    // The content comes from a C string literal, which as a std::string would end at its first
    // zero byte, so the image data avoids that value. The blank before EI also ends the last hex
    // escape; without it the E would be read as another hex digit.
    Parsed p(
        "q 4 0 0 2 0 0 cm BI /W 4 /H 2 /CS /G /BPC 8 ID \x01\x02\x03\x04\x05\x06\x07\x08 EI Q "
        "BI /Width 8 /Height 1 /ImageMask true /I true /BPC 8 ID \xFF EI");
    ASSERT_EQ(p.Kinds(), (std::vector<int>{23, 20, 7, 22, 7}));
    const auto& a = p.Rec<ZorvaInlineImageOp>(2);
    EXPECT_EQ(a.width, 4);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.colorSpace, 2);
    EXPECT_EQ(a.numComponents, 1);
    EXPECT_EQ(a.bitsPerComponent, 8);
    EXPECT_EQ(a.imageMask, 0);
    EXPECT_EQ(a.reserved80, -1);
    EXPECT_EQ(a.reserved100, -1);
    ASSERT_EQ(a.dataSize, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data), 8), "\x01\x02\x03\x04\x05\x06\x07\x08");
    const auto& m = p.Rec<ZorvaInlineImageOp>(4);
    EXPECT_EQ(m.width, 8);
    // True is stored as -1. ImageMask overrides the /BPC 8 of the dictionary: a mask has one bit
    // per sample, so the image of 8 by 1 fits its single byte.
    EXPECT_EQ(m.imageMask, -1);
    EXPECT_EQ(m.interpolate, -1);
    EXPECT_EQ(m.bitsPerComponent, 1);
    EXPECT_EQ(m.numComponents, 1);
}

TEST(PsrRecords, TextRecordsFollowTheTextState) {
    // TL, Td and T* change the state without leaving a record, so six remain: BT, Tf, three texts
    // and ET. Tj, TJ and the quote operator share kind 43.
    Parsed p("BT /F1 10 Tf 12 TL 100 700 Td (ab) Tj T* [(c) -250 (d)] TJ 5 6 (e) \" ET",
             ZORVA_PSR_TEXT_DETAIL);
    ASSERT_EQ(p.Kinds(), (std::vector<int>{3, 30, 43, 43, 43, 15}));
    const auto& first = p.Rec<ZorvaTextOp>(2);
    // opIndex counts records, not operators: this Tj is the fifth operator but the third record,
    // hence 2.
    EXPECT_EQ(first.opIndex, 2);
    EXPECT_EQ(first.fontSize, 10);
    EXPECT_EQ(first.textMatrix[4], 100);
    EXPECT_EQ(first.textMatrix[5], 700);
    EXPECT_EQ(first.reserved56, -1);
    ASSERT_NE(first.detail, nullptr);
    EXPECT_EQ(first.detail->origin[0], 100);
    EXPECT_EQ(first.detail->origin[1], 700);
    EXPECT_EQ(first.detail->horzScaling, 100);
    // Without a font the interpreter counts half an em per byte.
    EXPECT_FLOAT_EQ(first.width, 1.0f);
    // Width and height are in em, not multiplied by the font size of 10: two bytes at 0.5 give 1,
    // not 10.
    EXPECT_FLOAT_EQ(first.detail->height, 1.0f);
    // The -250 is in thousandths of an em and is subtracted from the advance, so it widens the gap
    // by 0.25 and the record measures 1.25. T* before it lowered the line by the leading, from 700
    // to 688.
    const auto& tj = p.Rec<ZorvaTextOp>(3);
    EXPECT_EQ(tj.textMatrix[5], 688);
    // Two runs: the record spans both, the adjustment included.
    EXPECT_FLOAT_EQ(tj.width, 0.5f + 0.25f + 0.5f);
    const auto& quote = p.Rec<ZorvaTextOp>(4);
    EXPECT_EQ(quote.textMatrix[5], 676);
    EXPECT_EQ(quote.detail->wordSpacing, 5);
    EXPECT_EQ(quote.detail->charSpacing, 6);
    EXPECT_EQ(quote.detail->origin[1], 676);
    // Without the flag no detail, and no width.
    Parsed plain("BT /F1 10 Tf (ab) Tj ET");
    EXPECT_EQ(plain.Rec<ZorvaTextOp>(2).detail, nullptr);
    EXPECT_EQ(plain.Rec<ZorvaTextOp>(2).width, 0);
}

TEST(PsrRecords, EmptyPageAndStructSizes) {
    Parsed p("");
    EXPECT_EQ(p.result, -1);
    EXPECT_EQ(p.out.count, 0);
    EXPECT_EQ(p.out.ops, nullptr);
    // The sizes hosts allocate by: the layouts of the header where the
    // engine fills a record, the fixed numbers for the others.
    const int32_t sizes[] = {0,  0,  64, 0,  56, 28, 40,  112, 56, 28, 16, 80, 112, 0,  0,
                             0,  16, 48, 16, 64, 24, 112, 0,   0,  4,  8,  24, 8,   32, 4,
                             40, 4,  16, 4,  4,  4,  4,   24,  8,  32, 4,  4,  4,   64, 0};
    // The kind is the index, so the table needs 45 entries for 0 to 44. Kinds without a payload
    // give 0, such as 22 and 23 for Q and q; cm gives 24, six floats of four bytes.
    for (int32_t kind = 0; kind <= 44; ++kind) EXPECT_EQ(psrGetOpStructSize(kind), sizes[kind]) << kind;
    EXPECT_EQ(psrGetOpStructSize(-1), 0);
    EXPECT_EQ(psrGetOpStructSize(ZORVA_PSR_PATH), static_cast<int32_t>(sizeof(ZorvaPathOp)));
    EXPECT_EQ(psrGetOpStructSize(ZORVA_PSR_TEXT), static_cast<int32_t>(sizeof(ZorvaTextOp)));
    EXPECT_EQ(psrGetOpStructSize(ZORVA_PSR_INLINE_IMAGE), static_cast<int32_t>(sizeof(ZorvaInlineImageOp)));
    EXPECT_EQ(psrGetOpStructSize(ZORVA_PSR_MARKED), static_cast<int32_t>(sizeof(ZorvaMarkedContentOp)));
    EXPECT_EQ(psrGetOpStructSize(ZORVA_PSR_FILL_COLOR), static_cast<int32_t>(sizeof(ZorvaColorOp)));
    EXPECT_EQ(psrGetOpStructSize(ZORVA_PSR_CM), static_cast<int32_t>(sizeof(ZorvaMatrixOp)));
}

TEST(PsrRecords, PackedGraphicsStateWord) {
    uint32_t w = 0xFFFFFFFF;
    // Starting from all ones shows that the setter clears its four bits before it writes: bits 8
    // to 11 go from F to 2 and the rest stay set.
    psrSetLineCapStyle(&w, 2);
    EXPECT_EQ(w, 0xFFFFF2FFu);
    EXPECT_EQ(psrGetLineCapStyle(w), 2);
    EXPECT_EQ(psrIsInvisible(0x30000000, 1), 1);
    EXPECT_EQ(psrIsInvisible(0x30000000, 0), 2);
    EXPECT_EQ(psrIsInvisible(0x10000000, 0), 0);
    struct Field {
        void (*set)(uint32_t*, int32_t);
        int32_t (*get)(uint32_t);
        int32_t value;
        uint32_t word;
    };
    // Each word is the value shifted to its field: blend mode from bit 0, cap from 8, join from
    // 12, intent from 16 and text mode from 20. Join 2, for example, is 2 << 12 = 0x2000.
    const Field fields[] = {{psrSetBlendMode, psrGetBlendMode, 16, 0x10},
                            {psrSetLineCapStyle, psrGetLineCapStyle, 1, 0x100},
                            {psrSetLineJoinStyle, psrGetLineJoinStyle, 2, 0x2000},
                            {psrSetRenderingIntent, psrGetRenderingIntent, 3, 0x30000},
                            {psrSetTextDrawMode, psrGetTextDrawMode, 7, 0x700000}};
    for (const Field& f : fields) {
        uint32_t word = 0;
        f.set(&word, f.value);
        EXPECT_EQ(word, f.word);
        EXPECT_EQ(f.get(word), f.value);
        f.set(nullptr, f.value);  // ignored
    }
    // A value wider than its field spills into the next one.
    uint32_t word = 0;
    // 0x13 << 8 leaves 3 in the cap field and 1 in the join field above it, so a caller has to
    // keep the value in range.
    psrSetLineCapStyle(&word, 0x13);
    EXPECT_EQ(word, 0x1300u);
}

}  // namespace

namespace {

// One line per operator of a decoded content stream, tokenized by pikepdf:
// the keyword, then each operand as a number or "?" for any other kind.
const char kOperators[] = R"PY(
import sys, pikepdf
pdf = pikepdf.new()
for ins in pikepdf.parse_content_stream(pikepdf.Stream(pdf, open(sys.argv[1], 'rb').read())):
    if isinstance(ins, pikepdf.ContentStreamInlineImage):
        print('INLINE_IMAGE')
        continue
    words = [str(ins.operator)]
    for o in ins.operands:
        words.append(repr(float(o)) if isinstance(o, (int, float)) or type(o).__name__ == 'Decimal' else '?')
    print(' '.join(words))
)PY";

struct ToolOp {
    std::string op;
    std::vector<std::string> operands;
    // A missing or non-numeric operand counts as 0, which agrees with the component 0 that the
    // parser records for a name such as /P0.
    double Num(size_t i) const {
        return i < operands.size() && operands[i] != "?" ? std::stod(operands[i]) : 0;
    }
};

// A record as the operator rules make it from the tool's operators: its
// kind and the numbers it carries (points of a path, operands otherwise).
struct WantRecord {
    int kind;
    std::vector<double> numbers;
};

// Replays the operator rules on the tool's list without calling the library, so the expected
// records are independent of the parser. Points collect until a painting operator ends the path; W
// and W* just raise a flag until then. Operators that match no branch, such as Td or h, give no
// record.
std::vector<WantRecord> RecordsOf(const std::vector<ToolOp>& ops) {
    std::vector<WantRecord> out;
    std::vector<double> points;
    int clip = 0;
    const std::set<std::string> paint = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
    const std::map<std::string, int> plain = {
        {"q", 23},  {"Q", 22},   {"BT", 3},  {"ET", 15}, {"Tf", 30}, {"gs", 25}, {"Do", 6},
        {"sh", 10}, {"EMC", 14}, {"BMC", 2}, {"BDC", 2}, {"MP", 19}, {"DP", 19}, {"INLINE_IMAGE", 7}};
    const std::map<std::string, int> numbers = {{"cm", 20}, {"w", 34},  {"M", 35}, {"i", 29},  {"Tc", 24},
                                                {"Tw", 42}, {"Tz", 41}, {"J", 31}, {"j", 33},  {"Tr", 40},
                                                {"g", 26},  {"rg", 26}, {"k", 26}, {"sc", 26}, {"scn", 26},
                                                {"G", 37},  {"RG", 37}, {"K", 37}, {"SC", 37}, {"SCN", 37}};
    for (const ToolOp& t : ops) {
        const std::string& k = t.op;
        if (k == "m" || k == "l") {
            points.insert(points.end(), {t.Num(0), t.Num(1)});
        } else if (k == "c") {
            for (size_t i = 0; i < 6; ++i) points.push_back(t.Num(i));
        } else if (k == "v" || k == "y") {
            for (size_t i = 0; i < 4; ++i) points.push_back(t.Num(i));
        } else if (k == "re") {
            const double x = t.Num(0), y = t.Num(1), w = t.Num(2), h = t.Num(3);
            points.insert(points.end(), {x, y, x + w, y, x + w, y + h, x, y + h});
        } else if (k == "W" || k == "W*") {
            clip = 1;
        } else if (paint.count(k)) {
            // The clip record comes before the painting one and carries the same points; after W n
            // it stands alone. Clearing the points and the flag afterwards keeps this path out of
            // the next one.
            if (clip) out.push_back({4, points});
            if (k != "n") out.push_back({8, points});
            points.clear();
            clip = 0;
        } else if (k == "Tj" || k == "TJ" || k == "'" || k == "\"") {
            out.push_back({43, {}});
        } else if (auto p = plain.find(k); p != plain.end()) {
            out.push_back({p->second, {}});
        } else if (auto n = numbers.find(k); n != numbers.end()) {
            std::vector<double> v;
            for (size_t i = 0; i < t.operands.size(); ++i) v.push_back(t.Num(i));
            out.push_back({n->second, v});
        }
    }
    return out;
}

// Counterpart of RecordsOf: it reads from a parsed record the numbers that RecordsOf expects for
// the same kind. Kinds without a case, text among them, give an empty vector and their data is not
// touched, since it may be null.
std::vector<double> NumbersOf(const ZorvaContentOp& op) {
    std::vector<double> v;
    const void* data = op.data;
    switch (op.kind) {
        case ZORVA_PSR_PATH:
        case ZORVA_PSR_CLIP: {
            const auto* p = static_cast<const ZorvaPathOp*>(data);
            for (uint32_t i = 0; i < p->pointCount; ++i) v.insert(v.end(), {p->points[i].x, p->points[i].y});
            break;
        }
        case ZORVA_PSR_CM:
            v.assign(static_cast<const ZorvaMatrixOp*>(data)->m,
                     static_cast<const ZorvaMatrixOp*>(data)->m + 6);
            break;
        case ZORVA_PSR_FILL_COLOR:
        case ZORVA_PSR_STROKE_COLOR: {
            const auto* c = static_cast<const ZorvaColorOp*>(data);
            v.assign(c->components, c->components + c->numComponents);
            break;
        }
        case ZORVA_PSR_LINE_CAP:
        case ZORVA_PSR_LINE_JOIN:
        case ZORVA_PSR_RENDER_MODE:
            v.push_back(*static_cast<const int32_t*>(data));
            break;
        case ZORVA_PSR_LINE_WIDTH:
        case ZORVA_PSR_MITER_LIMIT:
        case ZORVA_PSR_FLATNESS:
        case ZORVA_PSR_CHAR_SPACING:
        case ZORVA_PSR_WORD_SPACING:
        case ZORVA_PSR_HORZ_SCALING:
            v.push_back(*static_cast<const float*>(data));
            break;
        default:
            break;
    }
    return v;
}

// The same saved file is read in two ways: mutool and pikepdf give the operators that RecordsOf
// turns into expected records, and the library's import and parser give the actual ones. The two
// lists must agree in number, order and values.
TEST(PsrRecords, RecordsFollowTheContentMutoolShows) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("drawn.pdf");
    // A page drawn through the exports, saved with compressed content.
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    pdfSetLineWidth(pdf, 2.5);
    pdfSetLineCapStyle(pdf, 1);
    pdfSetFillColor(pdf, 0x3366CC);
    pdfSetStrokeColor(pdf, 0x000080);
    pdfRectangle(pdf, ZORVA_FILL_STROKE, 72, 500, 200, 100);
    pdfMoveTo(pdf, 72, 400);
    pdfLineTo(pdf, 300, 450);
    pdfBezier_1_2_3(pdf, 320, 470, 340, 420, 360, 440);
    pdfStrokePath(pdf);
    pdfDrawCircle(pdf, ZORVA_FILL, 400, 300, 40);
    ASSERT_GE(pdfSetFontA(pdf, "Helvetica", 0, 0, 14), 1);
    pdfWriteTextA(pdf, "Records in content order", 72, 700);
    pdfSetCharacterSpacing(pdf, 1.5);
    pdfWriteTextA(pdf, "with their operands", 72, 680);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    const testsupport::ToolResult shown =
        testsupport::RunTool({"mutool", "show", "-b", path, "pages/1/Contents"});
    ASSERT_EQ(shown.status, 0) << shown.output;
    testsupport::WriteFile(dir.Path("content.txt"), shown.output);
    std::vector<ToolOp> ops;
    for (const std::string& line :
         testsupport::SplitLines(testsupport::RunPython(kOperators, {dir.Path("content.txt")}))) {
        std::istringstream in(line);
        ToolOp op;
        in >> op.op;
        for (std::string w; in >> w;) op.operands.push_back(w);
        ops.push_back(op);
    }
    ASSERT_GT(ops.size(), 10u);
    const std::vector<WantRecord> want = RecordsOf(ops);

    // The saved page read back through the import and taken apart.
    const std::string bytes = testsupport::ReadFile(path);
    void* doc = pdfNewPDF();
    pdfCreateNewPDFA(doc, "");
    // Success is 0 here, while pdfImportPDFFile below returns the number of pages and psrParsePage
    // returns -1. bytes stays in scope until doc is deleted, so the buffer remains valid.
    ASSERT_EQ(pdfOpenImportBuffer(doc, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    pdfSetImportFlags(doc, pdfGetImportFlags(doc) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc), 1);
    void* ctx = psrCreateParserContext();
    ZorvaContent content{};
    ASSERT_EQ(psrParsePage(doc, ctx, nullptr, nullptr, 1, ZORVA_PSR_TEXT_DETAIL, nullptr, &content), -1);
    ASSERT_EQ(static_cast<size_t>(content.count), want.size());
    int texts = 0;
    for (int32_t i = 0; i < content.count; ++i) {
        EXPECT_EQ(content.ops[i].kind, want[i].kind) << "record " << i;
        const std::vector<double> got = NumbersOf(content.ops[i]);
        if (content.ops[i].kind == ZORVA_PSR_TEXT) {
            EXPECT_EQ(static_cast<const ZorvaTextOp*>(content.ops[i].data)->opIndex, i);
            ++texts;
            continue;
        }
        ASSERT_EQ(got.size(), want[i].numbers.size()) << "record " << i;
        // The tolerance grows with the value, since the records hold single floats: 0.001 around
        // 0, about 0.5 around 500.
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], want[i].numbers[k], 1e-3 * (1 + std::fabs(want[i].numbers[k])))
                << "record " << i << " number " << k;
    }
    EXPECT_EQ(texts, 2);
    psrDeleteParserContext(&ctx);
    pdfDeletePDF(doc);
}

}  // namespace
