// Import page keys resolved to the /Resources of their source: templates
// and imported document pages from the pool, pages of the open import file
// through the file, and source page numbers through the pool once the file
// is closed.

#include "render/assembly/import_page_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "import/import_flags.h"
#include "reader/pdf_fixture.h"
#include "support/import_access.h"

namespace {

using namespace zorva;

// Five pages; page i has resources << /Tag /Pi /Num 42 >>, the dictionary
// and the number indirect objects.
std::string FivePages() {
    std::vector<std::string> o;
    o.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < 5; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
    o.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 5 >>");
    for (int i = 0; i < 5; ++i) {
        const int page = 3 + 3 * i;
        o.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " +
                    std::to_string(page + 1) + " 0 R /Resources " + std::to_string(page + 2) + " 0 R >>");
        o.push_back("<< /Length 8 >>\nstream\n0 0 m S \nendstream");
        o.push_back("<< /Tag /P" + std::to_string(i) + " /Num 18 0 R >>");
    }
    o.push_back("42");  // 18
    return fixture::BuildPdf(o).bytes;
}

class ImportPageKeys : public testsupport::ImportDocTest {
protected:
    // Imports 1-based source page n as a document page or as a template.
    void Import(uint32_t n, bool asPage) {
        Doc().settings.importFlags = asPage ? static_cast<int32_t>(kImportAsPage) : 0;
        ASSERT_NE(State().ImportPageH(n), 0u);
        Doc().settings.importFlags = 0;
    }
    std::vector<TemplateEntry>& Templates() { return Doc().Part<GraphicsResources>().graphics.templates; }
    // The /Tag of the key's resources; "-" when the key names nothing.
    std::string Tag(int32_t key) {
        std::string tag = "-";
        WithImportPageResources(Doc(), key, [&](const zorva::ImportPageResources* found) {
            if (found) tag = PdfGetName(found->context.DRKey(found->resources, "Tag"));
        });
        return tag;
    }
    // The resources dictionary the key resolves to through the pool alone.
    IPdfDict* Pooled(int32_t key) {
        PdfImpRes ctx(nullptr, nullptr);
        IPtr<IPdfDict> resources;
        if (!ImpResForSrcPageT(nullptr, &Pool(), &Doc(), Doc().content.pages, Templates(), key, ctx,
                               resources))
            return nullptr;
        return resources.get();
    }
};

struct KeyRow {
    int32_t key;
    const char* tag;
};

TEST_F(ImportPageKeys, EveryKindOfKeyWhileTheImportFileIsOpen) {
    Open(FivePages());
    Import(4, false);                   // template 0 from source page 3
    Import(2, true);                    // document page 0 from source page 1
    Import(4, true);                    // document page 1 from source page 3
    Import(3, false);                   // template 1 from source page 2
    ASSERT_NE(Doc().AppendPage(), 0u);  // document page 2, the document's own
    ASSERT_EQ(Templates().size(), 2u);
    const KeyRow rows[] = {
        // Pages of the open file; it has no page -1 and no page 5.
        {0, "P0"},
        {3, "P3"},
        {4, "P4"},
        {5, "-"},
        {-1, "-"},
        {INT32_MAX, "-"},
        // Imported document pages; page 2 is not imported, page 3 absent.
        {ImportDocPageKey(0), "P1"},
        {ImportDocPageKey(1), "P3"},
        {ImportDocPageKey(2), "-"},
        {ImportDocPageKey(3), "-"},
        // Templates.
        {ImportTemplateKey(0), "P3"},
        {ImportTemplateKey(1), "P2"},
        {ImportTemplateKey(2), "-"},
        {INT32_MIN, "-"},
    };
    for (const KeyRow& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(Tag(r.key), r.tag);
    }
}

// With the file closed a source page number finds the first imported page
// made from it, else the first template, skipping deleted and authored
// templates and pool entries that are no dictionaries.
TEST_F(ImportPageKeys, SourcePageNumbersResolveThroughThePoolAfterClosing) {
    // Separate imports so that each copy has its own pool objects.
    Open(FivePages());
    Import(4, false);  // template 0 from source page 3
    Import(3, false);  // template 1 from source page 2
    State().CloseImportInternal();
    Open(FivePages());
    Import(3, false);  // template 2 from source page 2
    Import(1, true);   // document page 0 from source page 0
    Import(4, true);   // document page 1 from source page 3
    State().CloseImportInternal();
    Open(FivePages());
    Import(4, true);  // document page 2 from source page 3
    State().CloseImportInternal();

    EXPECT_EQ(Tag(3), "P3");
    EXPECT_EQ(Tag(0), "P0");
    EXPECT_EQ(Tag(2), "P2");
    EXPECT_EQ(Tag(1), "-");
    EXPECT_EQ(Tag(-1), "-");
    EXPECT_EQ(Pooled(3), Pooled(ImportDocPageKey(1)));
    EXPECT_NE(Pooled(3), Pooled(ImportDocPageKey(2)));
    EXPECT_EQ(Pooled(2), Pooled(ImportTemplateKey(1)));
    ASSERT_NE(Pooled(ImportTemplateKey(1)), Pooled(ImportTemplateKey(2)));

    // No page qualifies any more: the template made from source page 3.
    Doc().content.pages[1]->sourcePageIndex = 9;
    Doc().content.pages[2]->imported = 0;
    EXPECT_EQ(Pooled(3), Pooled(ImportTemplateKey(0)));
    ASSERT_NE(Pooled(3), nullptr);

    // A deleted or authored template names nothing and is skipped.
    Templates()[1].deleted = true;
    EXPECT_EQ(Pooled(ImportTemplateKey(1)), nullptr);
    EXPECT_EQ(Pooled(2), Pooled(ImportTemplateKey(2)));
    Templates()[2].authored = true;
    EXPECT_EQ(Pooled(ImportTemplateKey(2)), nullptr);
    EXPECT_EQ(Pooled(2), nullptr);
    EXPECT_EQ(Tag(2), "-");

    // A pool index that is no dictionary, or lies outside the pool.
    uint32_t number = 0;
    for (uint32_t n = 1; n <= Pool().PoolSize() && !number; ++n) {
        IPtr<IPdfObj> obj = Pool().PoolAt(n);
        if (obj && obj->Kind() != PdfObjKind::Dict && obj->Kind() != PdfObjKind::Stream) number = n;
    }
    ASSERT_NE(number, 0u);
    for (int32_t index : {static_cast<int32_t>(number), 0, -5, INT32_MAX}) {
        SCOPED_TRACE(index);
        Templates()[0].objectIndex = index;
        EXPECT_EQ(Pooled(ImportTemplateKey(0)), nullptr);
        EXPECT_EQ(Pooled(3), nullptr);
    }
}

// Failing leaves the context reading nothing; without a pool no pool key
// resolves, and an empty pool resolves no source page number.
TEST_F(ImportPageKeys, FailureClearsTheContext) {
    PdfImpRes ctx(nullptr, nullptr);
    IPtr<IPdfDict> resources;
    auto& pages = Doc().content.pages;
    EXPECT_FALSE(ImpResForSrcPageT(nullptr, &Pool(), &Doc(), pages, Templates(), 0, ctx, resources));

    Open(FivePages());
    Import(2, true);
    Import(2, false);
    State().CloseImportInternal();
    ASSERT_TRUE(ImpResForSrcPageT(nullptr, &Pool(), &Doc(), pages, Templates(), 1, ctx, resources));
    ASSERT_TRUE(resources);
    EXPECT_EQ(PdfGetName(ctx.DRKey(resources, "Tag")), "P1");
    const uint32_t tagged = Doc().content.pages[0]->importedResObj;
    ASSERT_TRUE(ctx.PoolAt(tagged));

    for (int32_t key : {1, ImportDocPageKey(0), ImportTemplateKey(0)}) {
        SCOPED_TRACE(key);
        resources = IPtr<IPdfDict>();
        EXPECT_FALSE(ImpResForSrcPageT(nullptr, nullptr, &Doc(), pages, Templates(), key, ctx, resources));
        EXPECT_FALSE(resources);
        EXPECT_FALSE(ctx.PoolAt(tagged));
    }
    ASSERT_TRUE(ImpResForSrcPageT(nullptr, &Pool(), &Doc(), pages, Templates(), 1, ctx, resources));
    EXPECT_FALSE(ImpResForSrcPageT(nullptr, &Pool(), &Doc(), pages, Templates(), 4, ctx, resources));
    EXPECT_FALSE(resources);
    EXPECT_FALSE(ctx.PoolAt(tagged));
}

}  // namespace
