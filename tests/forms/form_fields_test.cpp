// The imported-field tables: handles, registration and lookup, deletion
// with everything that lists a field, and the unique names given to
// imported root fields.

#include "forms/form_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;

IPtr<IPdfDict> Named(const std::string& t) {
    IPtr<IPdfDict> d = PdfDict();
    if (!t.empty()) d->Put("T", PdfLitStr(t));
    return d;
}

class Fields : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    FormFields& F() { return Doc().Part<FormFields>(); }
    Annotations& Annots() { return Doc().Part<Annotations>(); }
    void CreatedField(uint32_t handle, const std::string& t = "") {
        AcroField f;
        f.fieldDict = Named(t);
        f.handle = handle;
        F().createdFields.push_back(f);
    }
    // A pooled field dictionary listed as a kind-1 entry; its pool number.
    uint32_t PooledRoot(const std::string& t) {
        ImportedObjects& pool = Doc().Part<ImportedObjects>();
        const uint32_t n = pool.AllocObjNum();
        pool.StoreObject(n, Named(t));
        F().AddImportedFieldRef(1, n);
        return n;
    }
    // A widget that is field and annotation at once, listed as a kind-0 entry.
    uint32_t WidgetRoot(const std::string& t, int32_t page = 0) {
        Annot a;
        a.kind = kAnnotImported;
        a.imported = true;
        a.subtype = "Widget";
        a.page = page;
        a.handle = Annots().TakeImportHandle();
        a.sourceDict = Named(t);
        const uint32_t h = a.handle;
        Annots().Append(std::move(a));
        F().AddImportedFieldRef(0, h);
        return h;
    }
};

TEST_F(Fields, HandlesComeFromTwoRangesAndSkipHandlesInUse) {
    CreatedField(1);
    Annots().nextHandle = 2;
    FormFields& f = F();
    const IPtr<IPdfDict> d = PdfDict();
    EXPECT_EQ(f.RegisterImportedField(d, 0, true, false, 0, -1), 2u);
    EXPECT_EQ(Annots().nextHandle, 3u);  // raised past the imported handle
    EXPECT_EQ(f.RegisterImportedField(d, 0, true, true, 0, -1), 0x40000000u);
    EXPECT_EQ(f.RegisterImportedField(d, 0, true, true, 0, -1), 0x40000001u);
    EXPECT_EQ(Annots().nextHandle, 3u);  // kids leave the counter alone

    // Handles a created field or a group took later are skipped.
    CreatedField(3);
    f.fieldRoots.push_back({PdfDict(), 0, 4});
    CreatedField(0x40000002u);
    EXPECT_EQ(f.RegisterImportedField(d, 0, false, false, 0, -1), 5u);
    EXPECT_EQ(f.RegisterImportedField(d, 0, true, true, 0, -1), 0x40000003u);
    // A counter already ahead is kept.
    Annots().nextHandle = 100;
    EXPECT_EQ(f.RegisterImportedField(d, 0, false, false, 0, -1), 6u);
    EXPECT_EQ(Annots().nextHandle, 100u);

    const size_t count = f.importedFields.size();
    EXPECT_EQ(f.RegisterImportedField(nullptr, 0, true, false, 0, -1), 0u);
    EXPECT_EQ(f.importedFields.size(), count);
}

TEST_F(Fields, ARegisteredFieldIsFoundWithWhatItWasGiven) {
    const IPtr<IPdfDict> d = Named("x");
    const uint32_t h = F().RegisterImportedField(d, 3, true, true, 17, 8);
    // A queued page and no import subsystem: the lookup does not loop.
    Doc().Part<ImportedObjects>().pendingAnnotPages.push_back(0);
    const AcroField* f = F().FindImportedField(h);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fieldDict.get(), d.get());
    EXPECT_EQ(f->pageIndex, 3);
    EXPECT_TRUE(f->hasWidget);
    EXPECT_TRUE(f->imported);
    EXPECT_TRUE(f->widgetKid);
    EXPECT_EQ(f->poolObjNum, 17u);
    EXPECT_EQ(f->widgetAnnotHandle, 8);
    EXPECT_EQ(f->parentHandle, 0);
    EXPECT_TRUE(f->kidHandles.empty());
    EXPECT_EQ(F().FindImportedField(h + 1), nullptr);
    EXPECT_EQ(F().FindImportedField(0), nullptr);
}

TEST_F(Fields, DeleteTakesAFieldOutOfEveryList) {
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_TRUE(pdfEndPage(pdf));
    FormFields& f = F();
    TRuzuvAduPage& page = *Doc().content.pages[0];

    // A field that is its own widget.
    const uint32_t annot = WidgetRoot("single");
    const uint32_t single =
        f.RegisterImportedField(Named("single"), 0, true, false, 0, static_cast<int32_t>(annot));
    // A pooled parent with two pooled widget kids on the page.
    const uint32_t parentNum = PooledRoot("group");
    const uint32_t parent = f.RegisterImportedField(Named("group"), -1, false, false, parentNum, -1);
    page.kidObjs = {50, 51, 52};
    page.kidObjSourcePos = {4, 5, 6};
    std::vector<uint32_t> kids;
    for (uint32_t num : {51u, 52u}) {
        const uint32_t kid = f.RegisterImportedField(PdfDict(), 0, true, true, num, -1);
        f.FindImportedField(kid)->parentHandle = static_cast<int32_t>(parent);
        f.FindImportedField(parent)->kidHandles.push_back(static_cast<int32_t>(kid));
        kids.push_back(kid);
    }
    ASSERT_EQ(f.importedFieldList.size(), 2u);

    // One kid alone: its object leaves the page, its parent forgets it.
    ASSERT_TRUE(f.DeleteImportedFieldH(kids[0]));
    EXPECT_EQ(page.kidObjs, (std::vector<uint32_t>{50, 52}));
    EXPECT_EQ(page.kidObjSourcePos, (std::vector<int32_t>{4, 6}));
    EXPECT_EQ(f.FindImportedField(parent)->kidHandles, (std::vector<int32_t>{static_cast<int32_t>(kids[1])}));
    EXPECT_EQ(f.FindImportedField(kids[0]), nullptr);
    EXPECT_FALSE(f.DeleteImportedFieldH(kids[0]));

    // The parent takes its remaining kid along and leaves the field list.
    ASSERT_TRUE(f.DeleteImportedFieldH(parent));
    EXPECT_EQ(page.kidObjs, (std::vector<uint32_t>{50}));
    EXPECT_EQ(page.kidObjSourcePos, (std::vector<int32_t>{4}));
    EXPECT_EQ(f.FindImportedField(kids[1]), nullptr);
    ASSERT_EQ(f.importedFieldList.size(), 1u);
    EXPECT_EQ(f.importedFieldList[0].kind, 0);

    // The widget field: its annotation record is deleted and detached.
    ASSERT_TRUE(f.DeleteImportedFieldH(single));
    EXPECT_TRUE(f.importedFieldList.empty());
    const Annot* a = Annots().FindAnnotH(annot);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->deleted);
    EXPECT_EQ(a->page, -1);
    EXPECT_EQ(a->pageBeforeDeletion, 0);
    EXPECT_TRUE(f.importedFields.empty());
}

TEST_F(Fields, UniqueNamesAvoidEveryListedName) {
    FormFields& f = F();
    CreatedField(1, "created");
    WidgetRoot("widget");
    PooledRoot("pooled");
    std::vector<std::string> call = {"inCall"};
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", ""},  // passes unchanged and is not recorded
        {"free", "free"},
        {"created", "created_1"},
        {"widget", "widget_1"},
        {"pooled", "pooled_1"},
        {"inCall", "inCall_1"},
        {"pooled", "pooled_2"},  // pooled_1 went to this call
        {"pooled_1", "pooled_1_1"},
        {"Pooled", "Pooled"},  // names compare byte for byte
    };
    for (const auto& c : cases) {
        const size_t before = call.size();
        EXPECT_EQ(f.UniqueImportedFieldName(c.name, call), c.expected) << c.name;
        EXPECT_EQ(call.size(), before + (*c.name ? 1 : 0)) << c.name;
        if (*c.name) {
            EXPECT_EQ(call.back(), c.expected) << c.name;
        }
    }
}

TEST_F(Fields, UniqueNamesFollowTheListsAsTheyChange) {
    FormFields& f = F();
    // Copies of one form: each import lists its name before the next asks.
    for (const char* expected : {"total", "total_1", "total_2", "total_3"}) {
        std::vector<std::string> call;
        const std::string name = f.UniqueImportedFieldName("total", call);
        EXPECT_EQ(name, expected);
        PooledRoot(name);
    }
    // A name taken only by another call's list is free for this call.
    std::vector<std::string> call = {"sum_1"};
    PooledRoot("sum");
    EXPECT_EQ(f.UniqueImportedFieldName("sum", call), "sum_2");
    std::vector<std::string> next;
    EXPECT_EQ(f.UniqueImportedFieldName("sum", next), "sum_1");

    // A deleted field frees its name.
    const uint32_t annot = WidgetRoot("gone");
    const uint32_t h = f.RegisterImportedField(Named("gone"), 0, true, false, 0, static_cast<int32_t>(annot));
    std::vector<std::string> before;
    EXPECT_EQ(f.UniqueImportedFieldName("gone", before), "gone_1");
    ASSERT_TRUE(f.DeleteImportedFieldH(h));
    std::vector<std::string> after;
    EXPECT_EQ(f.UniqueImportedFieldName("gone", after), "gone");

    // A renamed field, once the index is told.
    const uint32_t old = WidgetRoot("old");
    std::vector<std::string> first;
    EXPECT_EQ(f.UniqueImportedFieldName("old", first), "old_1");
    Annots().FindAnnotH(old)->sourceDict = Named("renamed");
    f.InvalidateNameIndex();
    std::vector<std::string> again;
    EXPECT_EQ(f.UniqueImportedFieldName("old", again), "old");
    EXPECT_EQ(f.UniqueImportedFieldName("renamed", again), "renamed_1");
}

// Deleting a page takes the widget that was field and annotation on it out
// of the field list (its name is free again) and renumbers later fields.
TEST_F(Fields, FieldsFollowThePageList) {
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pdfAppend(pdf));
        ASSERT_TRUE(pdfEndPage(pdf));
    }
    FormFields& f = F();
    const uint32_t gone = WidgetRoot("gone", 0);
    const uint32_t kept = WidgetRoot("kept", 1);
    f.RegisterImportedField(Named("gone"), 0, true, false, 0, static_cast<int32_t>(gone));
    const uint32_t keptField =
        f.RegisterImportedField(Named("kept"), 1, true, false, 0, static_cast<int32_t>(kept));
    std::vector<std::string> call;
    EXPECT_EQ(f.UniqueImportedFieldName("gone", call), "gone_1");

    ASSERT_EQ(pdfDeletePage(pdf, 1), 1);
    ASSERT_EQ(f.importedFieldList.size(), 1u);
    EXPECT_EQ(f.importedFieldList[0].value, kept);
    EXPECT_EQ(f.FindImportedField(keptField)->pageIndex, 0);
    call.clear();
    EXPECT_EQ(f.UniqueImportedFieldName("gone", call), "gone");
    EXPECT_EQ(f.UniqueImportedFieldName("kept", call), "kept_1");
}

TEST_F(Fields, CalcOrderHoldsEachHandleOnce) {
    Actions& actions = Doc().Part<Actions>();
    for (uint32_t h : {5u, 2u, 5u, 9u, 2u}) actions.AddToCalcOrder(h);
    EXPECT_EQ(actions.calcOrder, (std::vector<uint32_t>{5, 2, 9}));
}

}  // namespace
