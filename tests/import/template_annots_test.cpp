// Annotations and form fields that an imported template brings along when
// it is placed, and the callers that import onto the current page or the
// whole file in template mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "import/import_state.h"
#include "reader/pdf_fixture.h"
#include "save/prepare_save.h"
#include "serializer/doc_serializer.h"
#include "support/import_access.h"
#include "support/oracle.h"

namespace {

using namespace zorva;

constexpr int kTemplateMode = 0x0FFFFFFE;  // the default first word: annotations and fields on
constexpr int kNoAnnotBits = kTemplateMode & ~0x009F0000;
constexpr int kNoFieldBit = kTemplateMode & ~0x01000000;

// Page 1 (object 3) has the media box [10 20 210 320]: a placement at x 100,
// y 50 drawn 400 x 600 scales by 2. Its /Annots positions (objects):
//   0 reply to the square (24)   1 square (8)   2 popup, reversed /Rect (9)
//   3 link to page 3 (10)   4 text field "total" (11)   5, 6 radio kids of "choice" (13, 14)
//   7 check box kid of "agree" (16)   8, 9 "first" and "last" under "name" (18, 19)
//   10 URI link (20)   11 named destination (21)   12 GoTo page 2 (22)
// Page 2 (object 5) holds the field "other" (23). /CO lists choice, other, total.
std::string FormSource() {
    const std::string box = "/MediaBox [10 20 210 320] ";
    return fixture::BuildPdf(
               {
                   "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>",
                   "<< /Type /Page /Parent 2 0 R " + box +
                       "/Annots [24 0 R 8 0 R 9 0 R 10 0 R 11 0 R 13 0 R 14 0 R 16 0 R 18 0 R "
                       "19 0 R 20 0 R 21 0 R 22 0 R] >>",
                   "<< /Fields [11 0 R 12 0 R 15 0 R 17 0 R 23 0 R] /DR << /Font << /F1 7 0 R "
                   ">> >> /CO [12 0 R 23 0 R 11 0 R 13 0 R] >>",
                   "<< /Type /Page /Parent 2 0 R " + box + "/Annots [23 0 R] >>",
                   "<< /Type /Page /Parent 2 0 R " + box + ">>",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                   "<< /Type /Annot /Subtype /Square /Rect [10 20 20 40] /P 3 0 R /Popup 9 0 R "
                   "/Contents (note) >>",
                   "<< /Type /Annot /Subtype /Popup /Rect [30 60 10 20] /Parent 8 0 R >>",
                   "<< /Type /Annot /Subtype /Link /Rect [10 20 30 30] /Dest [6 0 R /XYZ 10 20 0] >>",
                   "<< /Type /Annot /Subtype /Widget /FT /Tx /T (total) /DA (/F1 12 Tf 0 g) "
                   "/Rect [20 30 120 50] /P 3 0 R >>",
                   "<< /FT /Btn /Ff 49152 /T (choice) /Kids [13 0 R 14 0 R] >>",
                   "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [10 100 30 120] >>",
                   "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [40 100 60 120] >>",
                   "<< /FT /Btn /T (agree) /DA (/Helv 0 Tf 0 g) /Kids [16 0 R] >>",
                   "<< /Type /Annot /Subtype /Widget /Parent 15 0 R /Rect [10 150 30 170] >>",
                   "<< /FT /Tx /T (name) /Kids [18 0 R 19 0 R] >>",
                   "<< /Type /Annot /Subtype /Widget /T (first) /Parent 17 0 R /Rect [10 200 90 "
                   "220] >>",
                   "<< /Type /Annot /Subtype /Widget /T (last) /Parent 17 0 R /Rect [100 200 190 "
                   "220] >>",
                   "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /URI /URI "
                   "(http://example.invalid/) >> >>",
                   "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /Dest (chap) >>",
                   "<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] /A << /S /GoTo /D [5 0 R /Fit] "
                   "/Next 7 0 R >> >>",
                   "<< /Type /Annot /Subtype /Widget /FT /Tx /T (other) /Rect [10 10 50 30] >>",
                   "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /IRT 8 0 R /P 3 0 R >>",
               })
        .bytes;
}

class TemplateAnnots : public testsupport::ImportDocTest {
protected:
    void SetUp() override {
        ImportDocTest::SetUp();
        Flags(kTemplateMode);
        Open(FormSource());
        ASSERT_EQ(Doc().AppendPage(), 1u);
    }
    void Flags(int first, int second = 0) {
        Doc().settings.importFlags = first;
        Doc().settings.importFlags2 = second;
    }
    GraphicsResources& Graphics() { return Doc().Part<GraphicsResources>(); }
    Annotations& Table() { return Doc().Part<Annotations>(); }
    FormFields& Fields() { return Doc().Part<FormFields>(); }
    TRuzuvAduPage& Page(size_t i) { return *Doc().content.pages.at(i); }
    // Source page n (from 1) as a template; its handle.
    int32_t Template(uint32_t n) {
        const uint32_t handle = State().ImportPageH(n);
        EXPECT_GT(handle, 0u);
        return static_cast<int32_t>(handle);
    }
    IPtr<IPdfDict> PoolDict(uint32_t n) { return DynamicIPtrCast<IPdfDict>(Pool().PoolAt(n)); }
    // The pooled dictionary listed on page at the source position, or null.
    IPtr<IPdfDict> AtSourcePos(const TRuzuvAduPage& page, int32_t pos, size_t nth = 0) {
        for (size_t k = 0; k < page.kidObjSourcePos.size(); ++k)
            if (page.kidObjSourcePos[k] == pos && nth-- == 0) return PoolDict(page.kidObjs[k]);
        return nullptr;
    }
    static std::vector<double> Reals(const IPtr<IPdfObj>& obj) {
        std::vector<double> out;
        if (const auto array = DynamicIPtrCast<IPdfArray>(obj))
            for (int32_t k = 0; k < array->Count(); ++k) out.push_back(PdfGetReal(array->Items(k), -999));
        return out;
    }
    uint32_t SourceObjOfPage(int32_t index) { return State().ctx.source->GetPageObjNums().at(index); }
};

TEST_F(TemplateAnnots, PlacementCopiesEveryAnnotationButWidgetsWithRectanglesMapped) {
    ASSERT_TRUE(Graphics().PlaceTemplateH(Template(1), 100, 50, 400, 600));
    const TRuzuvAduPage& page = Page(0);
    EXPECT_EQ(page.kidObjSourcePos, (std::vector<int32_t>{0, 1, 2, 3, 10, 11, 12}));
    ASSERT_EQ(page.kidObjs.size(), 7u);

    // (r - origin) * 2 + placement, corners in their given order.
    struct Case {
        int32_t pos;
        std::vector<double> rect;
    };
    for (const Case& c : {Case{1, {100, 50, 120, 90}}, Case{2, {140, 130, 100, 50}}}) {
        const IPtr<IPdfDict> copy = AtSourcePos(page, c.pos);
        ASSERT_TRUE(copy) << c.pos;
        EXPECT_EQ(Reals(copy->Get("Rect")), c.rect) << c.pos;
        EXPECT_FALSE(copy->HasKey("P") || copy->HasKey("Popup") || copy->HasKey("Parent")) << c.pos;
    }

    ASSERT_EQ(Table().table.size(), 7u);
    std::vector<uint32_t> handles;
    for (size_t k = 0; k < Table().table.size(); ++k) {
        const Annot& a = Table().table[k];
        EXPECT_EQ(a.kind, static_cast<uint32_t>(kAnnotImported));
        EXPECT_EQ(a.page, -1);
        EXPECT_TRUE(a.imported);
        EXPECT_EQ(a.sourcePosition, page.kidObjSourcePos[k]);
        EXPECT_EQ(a.sourceDict.get(), Pool().PoolAt(page.kidObjs[k]).get());
        EXPECT_EQ(a.importSerial, State().ctx.serial);
        handles.push_back(a.handle);
    }
    EXPECT_EQ(Table().table[1].subtype, "Square");
    EXPECT_EQ(Table().table[1].rect, (std::array<double, 4>{100, 50, 120, 90}));
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "handles are distinct";
    EXPECT_GT(Table().nextHandle, handles.back()) << "created annotations come after the imported ones";
}

TEST_F(TemplateAnnots, LinksToSourcePagesBecomePatchesAndOtherActionsStay) {
    ASSERT_TRUE(Graphics().PlaceTemplateH(Template(1), 100, 50, 400, 600));
    const TRuzuvAduPage& page = Page(0);
    const uint32_t serial = State().ctx.serial;
    const auto numberAt = [&](int32_t pos) {
        for (size_t k = 0; k < page.kidObjs.size(); ++k)
            if (page.kidObjSourcePos[k] == pos) return page.kidObjs[k];
        return 0u;
    };

    const std::vector<ImpDestPatch>& patches = Table().destPatches;
    ASSERT_EQ(patches.size(), 2u);
    // /Dest [page 3 /XYZ 10 20 0]: coordinates are not mapped.
    EXPECT_EQ(patches[0].objNum, numberAt(3));
    EXPECT_EQ(patches[0].sourcePageObj, SourceObjOfPage(2));
    EXPECT_EQ(patches[0].importSerial, serial);
    ASSERT_EQ(patches[0].operands.size(), 4u);
    EXPECT_EQ(PdfGetName(patches[0].operands[0]), "XYZ");
    EXPECT_EQ(PdfGetReal(patches[0].operands[1], 0), 10);
    EXPECT_EQ(PdfGetReal(patches[0].operands[2], 0), 20);
    EXPECT_FALSE(PoolDict(numberAt(3))->HasKey("Dest"));
    // A GoTo action to page 2 goes the same way, /Next and all.
    EXPECT_EQ(patches[1].objNum, numberAt(12));
    EXPECT_EQ(patches[1].sourcePageObj, SourceObjOfPage(1));
    ASSERT_EQ(patches[1].operands.size(), 1u);
    EXPECT_EQ(PdfGetName(patches[1].operands[0]), "Fit");
    EXPECT_FALSE(PoolDict(numberAt(12))->HasKey("A"));

    const IPtr<IPdfDict> uri = DynamicIPtrCast<IPdfDict>(PoolDict(numberAt(10))->Get("A"));
    ASSERT_TRUE(uri);
    EXPECT_EQ(PdfGetStr(uri->Get("URI")), "http://example.invalid/");
    EXPECT_EQ(PdfGetStr(PoolDict(numberAt(11))->Get("Dest")), "chap");

    // The template's own source page lands where it was first placed.
    EXPECT_EQ(Pool().LandingOf(serial, SourceObjOfPage(0)), 0);
}

TEST_F(TemplateAnnots, AReplyPointsAtTheCopyOfItsNoteMadeByTheSamePlacement) {
    const int32_t tpl = Template(1);
    ASSERT_TRUE(Graphics().PlaceTemplateH(tpl, 0, 0, 0, 0));
    ASSERT_TRUE(Graphics().PlaceTemplateH(tpl, 0, 0, 0, 0));
    const TRuzuvAduPage& page = Page(0);
    // The reply comes first in /Annots; each copy names its own note.
    for (size_t nth = 0; nth < 2; ++nth) {
        const IPtr<IPdfDict> reply = AtSourcePos(page, 0, nth);
        const IPtr<IPdfDict> note = AtSourcePos(page, 1, nth);
        ASSERT_TRUE(reply && note);
        const uint32_t target = PdfGetRefNum(reply->Get("IRT"));
        EXPECT_EQ(PoolDict(target).get(), note.get()) << nth;
    }
    const Annot& reply = Table().table[7];
    ASSERT_TRUE(reply.hasInReplyTo);
    EXPECT_EQ(reply.inReplyTo, Table().table[8].handle);
    EXPECT_EQ(reply.parentHandle, static_cast<int32_t>(Table().table[8].handle));
}

TEST_F(TemplateAnnots, TwoPlacementsGiveIndependentCopiesAndTheFirstLandingStays) {
    const int32_t tpl = Template(1);
    ASSERT_TRUE(Graphics().PlaceTemplateH(tpl, 0, 0, 0, 0));
    ASSERT_TRUE(Doc().EndPage());
    ASSERT_EQ(Doc().AppendPage(), 2u);
    ASSERT_TRUE(Graphics().PlaceTemplateH(tpl, 0, 0, 0, 0));

    ASSERT_EQ(Page(0).kidObjs.size(), 7u);
    ASSERT_EQ(Page(1).kidObjs.size(), 7u);
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_NE(Page(0).kidObjs[k], Page(1).kidObjs[k]);
        EXPECT_NE(Table().table[k].handle, Table().table[k + 7].handle);
        // Drawn at the bounding-box size: the origin moves to 0, 0.
        EXPECT_EQ(Reals(PoolDict(Page(1).kidObjs[k])->Get("Rect")),
                  Reals(PoolDict(Page(0).kidObjs[k])->Get("Rect")));
    }
    EXPECT_EQ(Reals(AtSourcePos(Page(1), 1)->Get("Rect")), (std::vector<double>{0, 0, 10, 20}));
    EXPECT_EQ(Table().destPatches.size(), 4u);
    EXPECT_EQ(Pool().LandingOf(State().ctx.serial, SourceObjOfPage(0)), 0);
}

TEST_F(TemplateAnnots, HandlesInUseAreSkipped) {
    // Created annotations hold 0 and 2 before the first import.
    for (uint32_t h : {0u, 2u}) {
        Annot created;
        created.page = 0;
        created.handle = h;
        Table().Append(std::move(created));
    }
    ASSERT_TRUE(Graphics().PlaceTemplateH(Template(1), 0, 0, 0, 0));
    ASSERT_EQ(Table().table.size(), 9u);
    std::vector<uint32_t> handles;
    for (const Annot& a : Table().table) handles.push_back(a.handle);
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
}

TEST_F(TemplateAnnots, NothingIsCopiedWhenTheTemplateOrTheFlagsSayNo) {
    struct Case {
        const char* name;
        int flags;
        bool authored;
        std::array<double, 4> bbox;  // all 0: the imported one
    };
    const Case cases[] = {
        {"no annotation or field bits", kNoAnnotBits & ~0x01000000, false, {}},
        {"authored template", kTemplateMode, true, {}},
        {"zero width", kTemplateMode, false, {10, 20, 10, 320}},
        {"zero height", kTemplateMode, false, {10, 20, 210, 20}},
    };
    for (const Case& c : cases) {
        const int32_t tpl = Template(1);
        TemplateEntry& entry = Graphics().graphics.templates.at(Graphics().FindTemplateH(tpl));
        entry.authored = c.authored;
        if (c.bbox != std::array<double, 4>{}) entry.bbox = c.bbox;
        Flags(c.flags);
        const uint32_t poolBefore = Pool().PoolSize();
        ASSERT_TRUE(Graphics().PlaceTemplateH(tpl, 0, 0, 0, 0)) << c.name;
        State().ImportTemplateFieldsInline(Graphics().FindTemplateH(tpl), 0, 0, 0, 0, &Page(0));
        EXPECT_TRUE(Page(0).kidObjs.empty()) << c.name;
        EXPECT_TRUE(Table().table.empty()) << c.name;
        EXPECT_TRUE(Fields().importedFieldList.empty()) << c.name;
        EXPECT_EQ(Pool().PoolSize(), poolBefore) << c.name;
        Flags(kTemplateMode);
    }
}

// A template of a file closed since then is drawn, but the file open now
// (even one with the same pages) gives it no annotations or fields.
TEST_F(TemplateAnnots, ATemplateOfAClosedFileTakesNothingFromTheFileOpenNow) {
    const int32_t tpl = Template(1);
    State().CloseImportInternal();
    Open(FormSource());
    ASSERT_TRUE(Graphics().PlaceTemplateH(tpl, 0, 0, 0, 0));
    State().ImportTemplateFieldsInline(Graphics().FindTemplateH(tpl), 0, 0, 0, 0, &Page(0));
    EXPECT_TRUE(Page(0).kidObjs.empty());
    EXPECT_TRUE(Table().table.empty());
    EXPECT_TRUE(Fields().importedFieldList.empty());
}

// Fields of the template placed at the origin in its own size.
class TemplateFields : public TemplateAnnots {
protected:
    void ImportFieldsOf(uint32_t n, size_t pageIndex = 0) {
        const int32_t index = Graphics().FindTemplateH(Template(n));
        ASSERT_GE(index, 0);
        State().ImportTemplateFieldsInline(index, 0, 0, 0, 0, &Page(pageIndex));
    }
    // The pooled root fields in list order.
    std::vector<IPtr<IPdfDict>> Roots() {
        std::vector<IPtr<IPdfDict>> out;
        for (const ImportedFieldRef& ref : Fields().importedFieldList) {
            EXPECT_EQ(ref.kind, 1);
            out.push_back(PoolDict(ref.value));
        }
        return out;
    }
    std::vector<std::string> RootNames() {
        std::vector<std::string> out;
        for (const IPtr<IPdfDict>& d : Roots()) out.push_back(d ? PdfGetStr(d->Get("T")) : "<none>");
        return out;
    }
    const AcroField* Field(uint32_t handle) {
        for (const AcroField& f : Fields().importedFields)
            if (f.handle == handle) return &f;
        return nullptr;
    }
    const AcroField* FieldOfPool(uint32_t n) {
        for (const AcroField& f : Fields().importedFields)
            if (f.poolObjNum == n) return &f;
        return nullptr;
    }
};

TEST_F(TemplateFields, WidgetsBecomeFlattenedFieldsOnThePage) {
    ImportFieldsOf(1);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"total", "choice", "agree", "name"}));
    const std::vector<IPtr<IPdfDict>> roots = Roots();
    const auto& refs = Fields().importedFieldList;

    // A widget alone: one dictionary, rectangle moved by the box origin (10, 20).
    EXPECT_EQ(Reals(roots[0]->Get("Rect")), (std::vector<double>{10, 10, 110, 30}));
    EXPECT_FALSE(roots[0]->HasKey("P"));
    // The check box takes /FT from its parent and stays a single dictionary.
    EXPECT_EQ(PdfGetName(roots[2]->Get("FT")), "Btn");
    EXPECT_FALSE(roots[2]->HasKey("Parent") || roots[2]->HasKey("Kids"));
    for (size_t k : {size_t{0}, size_t{2}}) {
        const AcroField* f = FieldOfPool(refs[k].value);
        ASSERT_TRUE(f) << k;
        EXPECT_TRUE(f->hasWidget && !f->widgetKid && f->imported) << k;
        EXPECT_EQ(f->pageIndex, 0) << k;
    }

    // The radio group: a new parent whose kids point back at it without /T.
    const IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(roots[1]->Get("Kids"));
    ASSERT_TRUE(kids);
    ASSERT_EQ(kids->Count(), 2);
    const AcroField* parent = FieldOfPool(refs[1].value);
    ASSERT_TRUE(parent);
    EXPECT_FALSE(parent->hasWidget);
    EXPECT_EQ(parent->pageIndex, -1);
    ASSERT_EQ(parent->kidHandles.size(), 2u);
    for (int32_t k = 0; k < 2; ++k) {
        const uint32_t kidNum = PdfGetRefNum(kids->Items(k));
        const IPtr<IPdfDict> kid = PoolDict(kidNum);
        ASSERT_TRUE(kid);
        EXPECT_EQ(PdfGetRefNum(kid->Get("Parent")), refs[1].value);
        EXPECT_FALSE(kid->HasKey("T"));
        const AcroField* kidField = FieldOfPool(kidNum);
        ASSERT_TRUE(kidField);
        EXPECT_TRUE(kidField->widgetKid);
        EXPECT_GE(kidField->handle, kImportedKidHandleBase);
        EXPECT_EQ(kidField->parentHandle, static_cast<int32_t>(parent->handle));
        EXPECT_EQ(parent->kidHandles[static_cast<size_t>(k)], static_cast<int32_t>(kidField->handle));
    }

    // Terminal fields under one parent keep their own names (name.first, name.last).
    const IPtr<IPdfArray> nameKids = DynamicIPtrCast<IPdfArray>(roots[3]->Get("Kids"));
    ASSERT_TRUE(nameKids);
    ASSERT_EQ(nameKids->Count(), 2);
    EXPECT_EQ(PdfGetStr(PoolDict(PdfGetRefNum(nameKids->Items(0)))->Get("T")), "first");
    EXPECT_EQ(PdfGetStr(PoolDict(PdfGetRefNum(nameKids->Items(1)))->Get("T")), "last");

    // Every widget is listed on the page, with its source position.
    EXPECT_EQ(Page(0).kidObjSourcePos, (std::vector<int32_t>{4, 5, 6, 7, 8, 9}));
}

TEST_F(TemplateFields, RepeatedImportsGetSuffixedNamesAndFontsAreAddedOnce) {
    ImportFieldsOf(1);
    ImportFieldsOf(1);
    ImportFieldsOf(1);
    const std::vector<std::string> names = RootNames();
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 4, names.end()),
              (std::vector<std::string>{"total_1", "choice_1", "agree_1", "name_1", "total_2", "choice_2",
                                        "agree_2", "name_2"}));
    // /F1 comes from the source /DR once; /Helv is the writer's own.
    EXPECT_EQ(Fields().formFontNames, (std::vector<std::string>{"F1"}));
    ASSERT_EQ(Fields().formFontObjs.size(), 1u);
    const IPtr<IPdfDict> font = DynamicIPtrCast<IPdfDict>(Pool().Lookup(Fields().formFontObjs[0]));
    ASSERT_TRUE(font);
    EXPECT_EQ(PdfGetName(font->Get("BaseFont")), "Helvetica");
}

TEST_F(TemplateFields, NamesOfWidgetRecordsImportedWithPagesAreTaken) {
    // A widget merged with its field by page import: a kind-0 entry whose
    // record's dictionary holds /T (total).
    const IPtr<IPdfDict> widget = PdfDict();
    widget->Put("Subtype", PdfNameObj("Widget"));
    widget->Put("T", PdfLitStr("total"));
    Annot record;
    record.kind = kAnnotImported;
    record.page = 0;
    record.imported = true;
    record.sourceDict = widget;
    record.fieldName = "total";
    record.handle = Table().TakeImportHandle();
    const uint32_t handle = record.handle;
    Table().Append(std::move(record));
    Fields().AddImportedFieldRef(0, handle);

    ImportFieldsOf(1);
    const IPtr<IPdfDict> total = PoolDict(Fields().importedFieldList.at(1).value);
    ASSERT_TRUE(total);
    EXPECT_EQ(PdfGetStr(total->Get("T")), "total_1");
}

TEST_F(TemplateFields, CalculationOrderFollowsTheSourceForImportedFieldsOnly) {
    ImportFieldsOf(1);
    const auto& refs = Fields().importedFieldList;
    ASSERT_EQ(refs.size(), 4u);
    ASSERT_TRUE(FieldOfPool(refs[0].value) && FieldOfPool(refs[1].value));
    const uint32_t total = FieldOfPool(refs[0].value)->handle;
    const uint32_t choice = FieldOfPool(refs[1].value)->handle;
    // /CO [choice other total radio-kid]: other is on page 2, the kid is no field.
    EXPECT_EQ(Doc().Part<Actions>().calcOrder, (std::vector<uint32_t>{choice, total}));

    ASSERT_EQ(Doc().AppendPage(), 2u);
    ImportFieldsOf(2, 1);
    ASSERT_TRUE(FieldOfPool(refs.back().value));
    const uint32_t other = FieldOfPool(refs.back().value)->handle;
    EXPECT_EQ(Doc().Part<Actions>().calcOrder, (std::vector<uint32_t>{choice, total, other}));
}

TEST_F(TemplateFields, FieldBitClearCopiesNoWidgetButTheAnnotations) {
    Flags(kNoFieldBit);
    ImportFieldsOf(1);
    EXPECT_TRUE(Fields().importedFieldList.empty());
    EXPECT_TRUE(Page(0).kidObjs.empty());
    ASSERT_TRUE(Graphics().PlaceTemplateH(Template(1), 0, 0, 0, 0));
    EXPECT_EQ(Page(0).kidObjs.size(), 7u);
}

TEST_F(TemplateFields, ImportOntoTheCurrentPageBringsFieldsWithNewNamesEachTime) {
    ASSERT_GT(State().ImportPageExOntoCurrentH(1), 0u);
    ASSERT_GT(State().ImportPageExOntoCurrentH(1), 0u);
    const std::vector<std::string> names = RootNames();
    EXPECT_EQ(names, (std::vector<std::string>{"total", "choice", "agree", "name", "total_1", "choice_1",
                                               "agree_1", "name_1"}));
    // Annotations and widgets of both placements sit on the current page.
    EXPECT_EQ(Page(0).kidObjs.size(), 2 * (7u + 6u));
}

TEST_F(TemplateFields, WholeFileImportInTemplateModeBringsEachPagesFields) {
    ASSERT_TRUE(Doc().EndPage());
    ASSERT_EQ(State().ImportWholePDFH(), 3);
    ASSERT_EQ(Doc().content.pages.size(), 4u);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"total", "choice", "agree", "name", "other"}));
    // The field of source page 2 sits on the document page made from it.
    const AcroField* other = FieldOfPool(Fields().importedFieldList.back().value);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->pageIndex, 2);
    EXPECT_EQ(Page(2).kidObjs.size(), 1u);
}

}  // namespace

namespace {

// Shapes a broken or hostile file may hold. Page 1 /Annots:
//   0 an integer   1 a square with a short /Rect   2 a note that replies to itself
//   3 a widget that is its own parent, /Rect with a string   4, 5 widgets of a parent that is its own parent
// Page 2 holds /Annots as a dictionary.
std::string HostileSource() {
    return fixture::BuildPdf({
                                 "<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R 11 0 R] /Count 2 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
                                 "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
                                 "42",
                                 "<< /Subtype /Square /Rect [1 2] >>",
                                 "<< /Subtype /Text /Rect [0 0 1 1] /IRT 6 0 R /Popup 6 0 R >>",
                                 "<< /Subtype /Widget /Parent 7 0 R /T (loop) /Rect [(a) 1 2 3] >>",
                                 "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>",
                                 "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 1 1] >>",
                                 "<< /T (pair) /Parent 10 0 R /Kids [8 0 R 9 0 R] >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots << /A 1 >> >>",
                             })
        .bytes;
}

class TemplateHostile : public testsupport::ImportDocTest {};

TEST_F(TemplateHostile, BrokenEntriesAreSkippedOrCopiedAsTheyStand) {
    Doc().settings.importFlags = kTemplateMode;
    Open(HostileSource());
    ASSERT_EQ(Doc().AppendPage(), 1u);
    GraphicsResources& graphics = Doc().Part<GraphicsResources>();
    const int32_t first = static_cast<int32_t>(State().ImportPageH(1));
    const int32_t second = static_cast<int32_t>(State().ImportPageH(2));
    ASSERT_TRUE(graphics.PlaceTemplateH(first, 0, 0, 0, 0));
    ASSERT_TRUE(graphics.PlaceTemplateH(second, 0, 0, 0, 0));
    State().ImportTemplateFieldsInline(graphics.FindTemplateH(first), 0, 0, 0, 0, Doc().CurrentPagePtr());
    State().ImportTemplateFieldsInline(graphics.FindTemplateH(second), 0, 0, 0, 0, Doc().CurrentPagePtr());

    const TRuzuvAduPage& page = *Doc().CurrentPagePtr();
    EXPECT_EQ(page.kidObjSourcePos, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    const auto dictAt = [&](size_t k) {
        return DynamicIPtrCast<IPdfDict>(Pool().PoolAt(page.kidObjs.at(k)));
    };
    // A short /Rect stays as it was; a string in a /Rect reads as 0.
    const IPtr<IPdfArray> shortRect = DynamicIPtrCast<IPdfArray>(dictAt(0)->Get("Rect"));
    ASSERT_TRUE(shortRect);
    EXPECT_EQ(shortRect->Count(), 2);
    const IPtr<IPdfArray> widgetRect = DynamicIPtrCast<IPdfArray>(dictAt(2)->Get("Rect"));
    ASSERT_TRUE(widgetRect);
    EXPECT_EQ(PdfGetReal(widgetRect->Items(0), -1), 0);
    // The note that replies to itself names its own copy.
    EXPECT_EQ(PdfGetRefNum(dictAt(1)->Get("IRT")), page.kidObjs[1]);
    EXPECT_EQ(PdfGetStr(dictAt(2)->Get("T")), "loop");
}

}  // namespace

namespace {

// Per page, each annotation as "Subtype" plus, for links, where they lead
// ("->N" for the 0-based page of /Dest, "uri", "none"); then each terminal
// field's full name with the number of widgets it has. Read by an
// independent library.
constexpr const char* kDescribe = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
index = {p.objgen: i for i, p in enumerate(pdf.pages)}
for i, page in enumerate(pdf.pages):
    row = []
    for a in page.obj.get('/Annots', []):
        s = str(a.get('/Subtype'))[1:]
        if s == 'Link':
            if '/Dest' in a and isinstance(a.Dest, pikepdf.Array):
                s += '->' + str(index.get(a.Dest[0].objgen, '?'))
            elif '/Dest' in a: s += '-named'
            elif '/A' in a: s += '-' + str(a.A.S)[1:]
            else: s += '-none'
        row.append(s)
    print('page', i, ' '.join(row))
def walk(f, prefix):
    name = prefix + ('.' if prefix and '/T' in f else '') + (str(f.T) if '/T' in f else '')
    kids = [k for k in f.get('/Kids', []) if '/T' in k]
    if kids:
        for k in f.Kids:
            if '/T' in k:
                assert k.Parent.objgen == f.objgen
                walk(k, name)
    else:
        print('field', name, len(f.get('/Kids', [])) or 1)
for f in pdf.Root.AcroForm.Fields:
    walk(f, '')
print('fonts', ' '.join(sorted(str(k)[1:] for k in pdf.Root.AcroForm.DR.Font.keys())))
)PY";

TEST_F(TemplateFields, ASavedFileHoldsTheCopiesForAnIndependentReader) {
    ASSERT_GT(State().ImportPageExOntoCurrentH(1), 0u);
    ASSERT_GT(State().ImportPageExOntoCurrentH(1), 0u);
    ASSERT_TRUE(Doc().EndPage());
    ASSERT_EQ(Doc().AppendPage(), 2u);
    ASSERT_GT(State().ImportPageExOntoCurrentH(3), 0u);  // source page 3 lands on page 2
    ASSERT_TRUE(Doc().EndPage());

    std::string bytes;
    PrepareSave(Doc());
    SerializeTo(Doc(), NewAppendStream(bytes));
    testsupport::TempDir dir;
    const std::string file = dir.Path("placed.pdf");
    testsupport::WriteFile(file, bytes);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(file, &report)) << report;

    const testsupport::ToolResult seen = testsupport::RunTool({"/usr/bin/python3", "-c", kDescribe, file});
    ASSERT_EQ(seen.status, 0) << seen.output;
    // Two placements: links to page 3 reach page 2, the GoTo to page 2 that
    // never landed leads nowhere; fields renamed on the second copy. /ZaDb
    // is written only for generated check-box appearances, none here.
    const std::string once =
        "Text Square Popup Link->1 Link-URI Link-named Link-none Widget Widget Widget Widget Widget Widget";
    EXPECT_EQ(seen.output,
              "page 0 " + once + " " + once +
                  "\npage 1 \n"
                  "field total 1\nfield choice 2\nfield agree 1\nfield name.first 1\nfield name.last 1\n"
                  "field total_1 1\nfield choice_1 2\nfield agree_1 1\nfield name_1.first 1\n"
                  "field name_1.last 1\nfonts F1 Helv\n");
}

}  // namespace
