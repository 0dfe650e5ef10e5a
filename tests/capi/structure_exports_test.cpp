// Results of the structure exports in each document state, and what their
// texts become.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/doc.h"
#include "document/structure.h"
#include "zorva.h"

namespace {

using namespace std::string_literals;

constexpr int32_t kP = 25;

enum DocState { kNothing, kTree, kPage, kTreeAndPage, kTagOpenPageClosed };

struct Pdf {
    explicit Pdf(DocState setup) : h(pdfNewPDF()) {
        pdfCreateNewPDFA(h, "");
        if (setup == kTree || setup == kTreeAndPage || setup == kTagOpenPageClosed) pdfCreateStructureTree(h);
        if (setup != kNothing && setup != kTree) pdfAppend(h);
        if (setup == kTagOpenPageClosed) {
            pdfOpenTagA(h, kP, nullptr, nullptr, nullptr);
            pdfEndPage(h);
        }
    }
    ~Pdf() { pdfDeletePDF(h); }
    const zorva::StructElem& Elem(size_t i) const {
        auto* doc = static_cast<zorva::TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(h));
        return doc->Part<zorva::Structure>().tables.elems.at(i);
    }
    std::string Content() {
        const uint8_t* bytes = nullptr;
        const int32_t n = pdfGetContent(h, &bytes);
        return n > 0 ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
    }
    void* h;
};

const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

TEST(StructureExports, ResultsByDocumentState) {
    const float box[4] = {1, 2, 3, 4};
    const struct {
        const char* name;
        DocState setup;
        std::function<int32_t(void*)> call;
        int32_t expected;
    } cases[] = {
        {"CreateStructureTree", kNothing, [](void* h) { return pdfCreateStructureTree(h); }, -1},
        {"CreateStructureTree again", kTree, [](void* h) { return pdfCreateStructureTree(h); }, 0},
        {"CreateStructureTreeEx again", kTree, [](void* h) { return pdfCreateStructureTreeEx(h, 8); }, 0},
        {"OpenTagA before a tree", kPage, [](void* h) { return pdfOpenTagA(h, kP, "en", "a", "e"); }, 0},
        {"OpenTagBBoxA before a tree", kPage,
         [&](void* h) { return pdfOpenTagBBoxA(h, kP, nullptr, nullptr, nullptr, box); }, -1},
        {"OpenTagA without a page", kTree, [](void* h) { return pdfOpenTagA(h, kP, "en", "a", "e"); }, 0},
        {"OpenTagA null texts", kTreeAndPage,
         [](void* h) { return pdfOpenTagA(h, kP, nullptr, nullptr, nullptr); }, -1},
        {"OpenTagW null texts", kTreeAndPage,
         [](void* h) { return pdfOpenTagW(h, kP, nullptr, nullptr, nullptr); }, -1},
        {"OpenTagExA", kTreeAndPage, [](void* h) { return pdfOpenTagExA(h, kP, "en", "a", "e"); }, -1},
        {"OpenTagExW", kTreeAndPage, [](void* h) { return pdfOpenTagExW(h, kP, "en", U16(u"a"), U16(u"e")); },
         -1},
        {"OpenTagBBoxW null box", kTreeAndPage,
         [](void* h) { return pdfOpenTagBBoxW(h, kP, nullptr, nullptr, nullptr, nullptr); }, -1},
        {"CloseTag with nothing open", kNothing, [](void* h) { return pdfCloseTag(h); }, -1},
        {"CloseTag of the root without a page", kTree, [](void* h) { return pdfCloseTag(h); }, -1},
        {"CloseTag with no page open", kTagOpenPageClosed, [](void* h) { return pdfCloseTag(h); }, 0},
        {"AddObjRefToStruct without annotation", kTreeAndPage,
         [](void* h) { return pdfAddObjRefToStruct(h, 1); }, 0},
        {"SetStructElemIDA", kTree, [](void* h) { return pdfSetStructElemIDA(h, "x"); }, 1},
        {"SetStructElemID", kTree, [](void* h) { return pdfSetStructElemID(h, "x"); }, 1},
        {"SetStructElemIDW", kTree, [](void* h) { return pdfSetStructElemIDW(h, U16(u"x")); }, 1},
        {"SetTagID", kTree, [](void* h) { return pdfSetTagID(h, "x"); }, -1},
        {"SetStructElemIDA without elements", kPage, [](void* h) { return pdfSetStructElemIDA(h, "x"); }, 0},
        {"SetTagID without elements", kPage, [](void* h) { return pdfSetTagID(h, "x"); }, 0},
        {"SetStructElemTitleA", kTree, [](void* h) { return pdfSetStructElemTitleA(h, "t"); }, 1},
        {"SetStructElemTitleW null", kTree, [](void* h) { return pdfSetStructElemTitleW(h, nullptr); }, 1},
        {"SetStructElemTitle without elements", kNothing,
         [](void* h) { return pdfSetStructElemTitle(h, "t"); }, 0},
        {"AddRoleMapA", kNothing, [](void* h) { return pdfAddRoleMapA(h, "Chapter", "Sect"); }, 1},
        {"AddRoleMap", kNothing, [](void* h) { return pdfAddRoleMap(h, "Chapter", "Sect"); }, 1},
        {"AddRoleMapW", kNothing, [](void* h) { return pdfAddRoleMapW(h, U16(u"Chapter"), U16(u"Sect")); },
         1},
        {"AddRoleMapEntry", kNothing, [](void* h) { return pdfAddRoleMapEntry(h, "Chapter", "Sect"); }, -1},
        {"AddRoleMapA empty standard type", kNothing,
         [](void* h) { return pdfAddRoleMapA(h, "Chapter", ""); }, 0},
        {"AddRoleMapEntry empty standard type", kNothing,
         [](void* h) { return pdfAddRoleMapEntry(h, "Chapter", nullptr); }, 0},
        {"AddClassMapEntry class only", kNothing,
         [](void* h) { return pdfAddClassMapEntry(h, "C", nullptr, nullptr, nullptr); }, -1},
        {"AddClassMapEntry without class", kNothing,
         [](void* h) { return pdfAddClassMapEntry(h, nullptr, "Layout", "A", "B"); }, 0},
    };
    for (const auto& c : cases) {
        Pdf pdf(c.setup);
        EXPECT_EQ(c.call(pdf.h), c.expected) << c.name;
        EXPECT_EQ(c.call(nullptr), 0) << c.name << " with a null handle";
    }
}

TEST(StructureExports, OpenTagBeforeTreeReportsCallingOrder) {
    Pdf pdf(kPage);
    EXPECT_EQ(pdfOpenTagA(pdf.h, kP, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h),
                 "OpenTag: You must create a structure before calling this function!");
    ZorvaErrLogRecord record{};
    ASSERT_EQ(pdfGetErrLogMessage(pdf.h, 0, &record), -1);
    EXPECT_EQ(record.errCode, 276);
    EXPECT_EQ(record.errFlags, 0x04000000);
    EXPECT_EQ(pdf.Content(), "");
}

TEST(StructureExports, MarkedContentOfEachElement) {
    Pdf pdf(kTreeAndPage);
    for (int32_t type : {52, 99, -1}) {
        ASSERT_EQ(pdfOpenTagA(pdf.h, type, nullptr, nullptr, nullptr), -1);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
    }
    EXPECT_EQ(pdf.Content(),
              "/Span <</MCID 0>> BDC\nEMC\n/Span <</MCID 1>> BDC\nEMC\n/Span <</MCID 2>> BDC\nEMC\n");
    pdfEndPage(pdf.h);
    pdfAppend(pdf.h);
    ASSERT_EQ(pdfOpenTagA(pdf.h, 13, nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(pdfCloseTag(pdf.h), -1);
    EXPECT_EQ(pdf.Content(), "/H1 <</MCID 0>> BDC\nEMC\n");
}

TEST(StructureExports, TextsOfTheElement) {
    Pdf pdf(kTreeAndPage);
    const float box[4] = {10.5f, 20, 30, 40};
    ASSERT_EQ(pdfOpenTagBBoxW(pdf.h, 9, "de", U16(u"Gr\u00FC\u00DFe \u03A9"), U16(u"exp"), box), -1);
    ASSERT_EQ(pdfSetStructElemTitleW(pdf.h, U16(u"\u20AC")), 1);
    ASSERT_EQ(pdfSetStructElemIDW(pdf.h, U16(u"\u0141d")), 1);
    const zorva::StructElem& figure = pdf.Elem(1);
    EXPECT_EQ(figure.tag, "Figure");
    EXPECT_EQ(figure.lang, "de");
    EXPECT_EQ(figure.alt, "\xFE\xFF\x00G\x00r\x00\xFC\x00\xDF\x00\x65\x00 \x03\xA9"s);
    EXPECT_EQ(figure.expansion, "exp");
    EXPECT_EQ(figure.title, "\xFE\xFF\x20\xAC");
    EXPECT_EQ(figure.id, "Ad");  // identifiers keep the low byte of each unit
    EXPECT_TRUE(figure.hasBBox);
    EXPECT_EQ(figure.bbox, (std::array<double, 4>{10.5, 20, 30, 40}));

    ASSERT_EQ(pdfOpenTagA(pdf.h, kP, "en", "alt", "exp"), -1);
    EXPECT_EQ(pdf.Elem(2).alt, "alt");
    EXPECT_EQ(pdf.Elem(2).lang, "en");
    EXPECT_EQ(pdf.Elem(2).expansion, "exp");
    EXPECT_EQ(pdf.Elem(2).parent, 1);
    EXPECT_FALSE(pdf.Elem(2).hasBBox);
}

}  // namespace
