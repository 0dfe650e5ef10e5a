// Removal of watermarks that came into the document from other files: marked
// imported templates and marked form objects in the resources of imported
// pages. The imported state is built by hand, as page import leaves it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "support/pdf_builders.h"
#include "zorva.h"

namespace zorva {
namespace {

using testsupport::Array;
using testsupport::Dict;

IPtr<IPdfObj> Name(const char* n) { return PdfNameObj(n); }

IPtr<IPdfObj> Form(const IPtr<IPdfObj>& pieceInfo) {
    IPtr<IPdfStreamObj> form = PdfStreamObj();
    form->Put("Subtype", Name("Form"));
    if (pieceInfo) form->Put("PieceInfo", pieceInfo);
    const std::string data = "0 0 m 9 9 l S";
    form->SetData(data.data(), data.size());
    return form;
}

IPtr<IPdfDict> Mark() { return Dict({{"ADBE_CompoundType", Dict({{"Private", Name("Watermark")}})}}); }

// Two pages. Pool: 1 a marked form, 2 an unmarked form, 3 a form whose mark
// is reached through a reference (4), 5 the resources of the imported page 2
// with its /XObject behind a reference (6). Templates: Tpl1 marked (1),
// Tpl2 unmarked (2), Tpl3 whose /PieceInfo is a reference (7 -> 4), which a
// template's mark may not be.
class ImportedWatermarks : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        DocTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(pdfAppend(pdf), 0);
            ASSERT_NE(pdfEndPage(pdf), 0);
        }
        ImportedObjects& pool = Doc().Part<ImportedObjects>();
        const std::vector<IPtr<IPdfObj>> objects = {
            Form(Mark()),
            Form(nullptr),
            Form(PdfRef(4, 0)),
            Mark(),
            Dict({{"XObject", PdfRef(6, 0)}}),
            Dict({{"Fm0", PdfRef(3, 0)}, {"Im1", PdfRef(2, 0)}, {"Bad", PdfRef(99, 0)}, {"Arr", Array({})}}),
            Form(PdfRef(4, 0)),
        };
        for (const auto& obj : objects) pool.StoreObject(pool.AllocObjNum(), obj);
        auto& templates = Doc().Part<GraphicsResources>().graphics.templates;
        for (int32_t n : {1, 2, 7}) {
            TemplateEntry t;
            t.handle = static_cast<int32_t>(templates.size()) + 1;
            t.objectIndex = n;
            t.alias = "Tpl" + std::to_string(t.handle);
            templates.push_back(std::move(t));
        }
        TRuzuvAduPage& one = Page(0);
        one.templateAliases = {"Tpl1", "Tpl2", "Tpl3"};
        one.EnsureOwnContent()->Buffer() = "q /Tpl1 Do Q q /Tpl2 Do Q /Tpl3 Do /Tpl1 Do\n";
        TRuzuvAduPage& two = Page(1);
        two.templateAliases = {"Tpl1"};
        two.imported = 1;
        two.importedResObj = 5;
        two.EnsureOwnContent()->Buffer() = "/Fm0 Do /Im1 Do /Tpl1 Do /Fm0 Do\n";
    }

    TRuzuvAduPage& Page(size_t i) { return *Doc().content.pages[i]; }
    std::string Content(size_t i) { return Page(i).Content()->Buffer(); }
    const TemplateEntry& Template(size_t i) { return Doc().Part<GraphicsResources>().graphics.templates[i]; }
    size_t PoolData(uint32_t n) {
        return DynamicIPtrCast<IPdfStreamObj>(Doc().Part<ImportedObjects>().PoolAt(n))->DataSize();
    }
};

TEST_F(ImportedWatermarks, AllPagesRemoveMarkedTemplatesAndForms) {
    // Tpl1 counts once; page 2 holds a marked form and counts once.
    EXPECT_EQ(pdfDeleteWatermark(pdf, -1, 1), 2);
    EXPECT_EQ(Content(0), "q  Q q /Tpl2 Do Q /Tpl3 Do \n");
    EXPECT_EQ(Content(1), " /Im1 Do  \n");
    EXPECT_EQ(Page(0).templateAliases, (std::vector<std::string>{"Tpl2", "Tpl3"}));
    EXPECT_TRUE(Page(1).templateAliases.empty());
    EXPECT_TRUE(Template(0).deleted);
    EXPECT_FALSE(Template(1).deleted);
    EXPECT_FALSE(Template(2).deleted) << "a template's mark is not looked for behind a reference";
    EXPECT_EQ(PoolData(1), 0u);
    EXPECT_EQ(PoolData(3), 0u);
    EXPECT_NE(PoolData(2), 0u);
    EXPECT_NE(PoolData(7), 0u);
    // The resource entry stays; only its data went.
    EXPECT_TRUE(DynamicIPtrCast<IPdfDict>(Doc().Part<ImportedObjects>().PoolAt(6))->HasKey("Fm0"));

    // Nothing is left to remove.
    EXPECT_EQ(pdfDeleteWatermark(pdf, -1, 0), 0) << "the emptied form of page 2 is not counted again";
}

TEST_F(ImportedWatermarks, OnePageAtATime) {
    struct Step {
        int32_t page;
        int32_t count;
        bool tpl1Deleted;  // once no page lists it any more
    };
    const Step steps[] = {{1, 1, false}, {2, 2, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(pdfDeleteWatermark(pdf, s.page, 0), s.count) << s.page;
        EXPECT_EQ(Template(0).deleted, s.tpl1Deleted) << s.page;
    }
    EXPECT_EQ(Content(0), "q  Q q /Tpl2 Do Q /Tpl3 Do \n");
    EXPECT_EQ(Content(1), " /Im1 Do  \n");
    EXPECT_NE(PoolData(1), 0u) << "removal page by page keeps the template's data";
    EXPECT_EQ(PoolData(3), 0u);
    EXPECT_EQ(pdfDeleteWatermark(pdf, 3, 0), -1);
}

}  // namespace
}  // namespace zorva
