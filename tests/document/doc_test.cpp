/*
 * Follows a document through construction, the reset that opens it, the reset that closes it, and
 * destruction. ResetNewDocument drops pages, catalog entries, output bytes and the passing drawing
 * state, but keeps settings and the error log. State lives partly in the document's own groups and
 * partly in components fetched with Part, and both have to be cleared together. Pages are also
 * registered in a global handle table, so the tests note a page's handle first and look it up
 * afterwards to see that the page is gone.
 */
#include "document/doc.h"

#include <gtest/gtest.h>

#include <memory>

#include "document/doc_identity.h"
#include "document/doc_info.h"
#include "document/drawing.h"
#include "document/orientation.h"
#include "document/page.h"
#include "document/page_extras.h"
#include "text/doc_fonts.h"

namespace zorva {
namespace {

// Adds a page the way the page list does, so lifecycle tests can see pages
// come and go with their handles.
TRuzuvAduPage* AddPage(TRuzuvAduDoc& doc) {
    // The list owns the page, so the returned pointer is good only until the document is reset or
    // destroyed. The current page is an index counted from 0, and -1 stands for none.
    doc.content.pages.push_back(std::make_unique<TRuzuvAduPage>(595, 842));
    doc.content.currentPage = static_cast<int>(doc.content.pages.size()) - 1;
    return doc.content.pages.back().get();
}

TEST(Document, ConstructionDefaults) {
    TRuzuvAduDoc doc;
    // The default size is in whole points and is not page format 1, which is 595.28 by 841.89.
    EXPECT_EQ(doc.output.pendingPageWidth, 595);
    EXPECT_EQ(doc.output.pendingPageHeight, 842);
    EXPECT_EQ(doc.output.compressionLevel, 1);
    EXPECT_TRUE(doc.output.useObjectStreams);
    EXPECT_EQ(doc.errors.mode, 0xFFFF);
    EXPECT_EQ(doc.errors.logCapacity, 100);
    // A new document is closed, and ResetNewDocument has to run before it counts as open.
    EXPECT_FALSE(doc.content.open);
    EXPECT_TRUE(doc.content.pages.empty());
    EXPECT_EQ(doc.content.currentPage, -1);
    EXPECT_EQ(doc.Part<DocFonts>().currentFont, -1);
    EXPECT_EQ(doc.Part<DocFonts>().fontSize, 12);
    EXPECT_EQ(doc.output.pdfVersion, -1);
    EXPECT_EQ(doc.Part<Drawing>().state.gStateFlags, 8);
    EXPECT_EQ(doc.Part<Drawing>().state.horizontalScaling, 100);
    EXPECT_EQ(doc.settings.resolution, 150);
    EXPECT_EQ(doc.settings.pageLayout, 6);
    EXPECT_EQ(doc.settings.importFlags, 0x0FFFFFFE);
    EXPECT_EQ(doc.Part<DocFonts>().settings.htmlFonts[3], "Helvetica");
    EXPECT_EQ(doc.Part<DocFonts>().settings.fontSearchOrder[3], 3);
    EXPECT_EQ(doc.misc.iconColor, 0x0099FFFFu);
    EXPECT_EQ(doc.print.copies, 1);
    EXPECT_EQ(doc.Part<Orientation>().openPage, nullptr);
    EXPECT_FALSE(doc.documentMutexEnabled);
}

TEST(Document, ResetOpensWithOneProducerEntry) {
    TRuzuvAduDoc doc;
    DocInformation& docInfo = doc.Part<DocInformation>();
    ASSERT_TRUE(doc.ResetNewDocument("out.pdf"));
    EXPECT_TRUE(doc.content.open);
    EXPECT_EQ(doc.content.outputPath, "out.pdf");
    ASSERT_EQ(docInfo.tables.info.size(), 1u);
    // Key 3 is the producer, which each reset writes afresh after emptying the table.
    EXPECT_EQ(docInfo.tables.info[0].first, 3);
    EXPECT_EQ(docInfo.tables.info[0].second, "Zorva PDF Engine");
    // A second reset still leaves exactly one entry.
    doc.ResetNewDocument("");
    EXPECT_EQ(docInfo.tables.info.size(), 1u);
}

TEST(Document, ResetWideKeepsUtf16PathAndLowBytes) {
    TRuzuvAduDoc doc;
    const std::u16string path = u"a\u0141b.pdf";  // U+0141 narrows to 0x41
    doc.ResetNewDocumentW(path);
    EXPECT_EQ(doc.content.outputPathW, path);
    // The narrow path loses information: U+0141 and a plain A both end up as 0x41, so only the
    // UTF-16 path tells such names apart.
    EXPECT_EQ(doc.content.outputPath, "aAb.pdf");
    // An 8-bit reset forgets the UTF-16 path.
    doc.ResetNewDocument("x.pdf");
    EXPECT_TRUE(doc.content.outputPathW.empty());
}

TEST(Document, ResetStartsFromAFreshDocumentButKeepsSettings) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    TRuzuvAduPage* page = AddPage(doc);
    // The handle is copied while the page is alive. The reset destroys the page, so afterwards
    // only this value may be used, and only to look it up.
    const void* pageHandle = page->Handle();
    ASSERT_EQ(GHandleTable()->Resolve(pageHandle), page);
    // From here on each field gets a value other than its default, so that a reset which misses
    // one shows up below.
    doc.Part<DocFonts>().currentFont = 2;
    doc.Part<Orientation>().openPage = page;
    doc.Part<PageExtras>().tables.lgiDicts[0].push_back("x");
    ASSERT_TRUE(doc.Part<DocIdentity>().SetCatalogInfo("Key", "value"));
    doc.Part<DocIdentity>().environment.ocrEnginePath = "/ocr";
    doc.content.memoryOutput.assign(10, 1);
    doc.Part<Drawing>().state.matrixStack.push_back({1, 0, 0, 1, 5, 5});
    doc.Part<Drawing>().state.pathOpen = true;
    // The default is 8, so 0 shows whether the reset really puts the flags back.
    doc.Part<Drawing>().state.gStateFlags = 0;
    doc.Part<Drawing>().state.lineWidth = 3;
    doc.errors.mode = 2;
    doc.output.compressionLevel = 9;
    doc.Part<DocFonts>().settings.fontSearchPaths.push_back("/fonts");
    // Leaves one code in the log and a last message, both of which must outlast the reset.
    doc.RaiseErrorSimple(1, 0, "Op: kept!");

    doc.ResetNewDocument("");
    // Nothing of the previous document survives...
    EXPECT_EQ(GHandleTable()->Resolve(pageHandle), nullptr);
    EXPECT_TRUE(doc.content.pages.empty());
    EXPECT_EQ(doc.content.currentPage, -1);
    EXPECT_EQ(doc.Part<DocFonts>().currentFont, -1);
    EXPECT_EQ(doc.Part<Orientation>().openPage, nullptr);
    EXPECT_TRUE(doc.Part<PageExtras>().tables.lgiDicts.empty());
    EXPECT_TRUE(doc.Part<DocIdentity>().tables.catalogEntries.empty());
    EXPECT_TRUE(doc.content.memoryOutput.empty());
    EXPECT_TRUE(doc.Part<Drawing>().state.matrixStack.empty());
    EXPECT_FALSE(doc.Part<Drawing>().state.pathOpen);
    // The flags, the matrix stack and the open path go back while the line width in the same state
    // stays, so a reset may not simply replace the whole state.
    EXPECT_EQ(doc.Part<Drawing>().state.gStateFlags, 8);
    // ...while settings, drawing options and the error channel do.
    EXPECT_EQ(doc.Part<Drawing>().state.lineWidth, 3);
    EXPECT_EQ(doc.errors.mode, 2);
    EXPECT_EQ(doc.output.compressionLevel, 9);
    EXPECT_EQ(doc.Part<DocFonts>().settings.fontSearchPaths.size(), 1u);
    EXPECT_EQ(doc.errors.logCodes.size(), 1u);
    EXPECT_EQ(doc.errors.lastMessage, "Op: kept!");
    // The same component lost its catalog entries above: its reset clears the tables but not the
    // environment.
    EXPECT_EQ(doc.Part<DocIdentity>().environment.ocrEnginePath, "/ocr");
}

TEST(Document, FreePDFResetLeavesAClosedEmptyDocument) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("file.pdf");
    AddPage(doc);
    // Set to true because closing turns this setting off again, unlike the settings that outlast
    // ResetNewDocument in the test above.
    doc.settings.useGlobalImportFiles = true;
    doc.content.memoryOutput.assign(100, 7);

    ASSERT_TRUE(doc.FreePDFReset());
    EXPECT_FALSE(doc.content.open);
    EXPECT_TRUE(doc.content.pages.empty());
    EXPECT_TRUE(doc.content.memoryOutput.empty());
    EXPECT_TRUE(doc.content.outputPath.empty());
    EXPECT_FALSE(doc.settings.useGlobalImportFiles);

    // Closing is not final, and the same object can be opened again for a new document.
    doc.ResetNewDocument("");
    EXPECT_TRUE(doc.content.open);
}

// The handle table outlives the document. If a page stayed registered, its handle would still
// resolve to memory that has been freed.
TEST(Document, DestructionUnregistersEveryPage) {
    auto doc = std::make_unique<TRuzuvAduDoc>();
    doc->ResetNewDocument("");
    const void* first = AddPage(*doc)->Handle();
    const void* second = AddPage(*doc)->Handle();
    ASSERT_NE(GHandleTable()->Resolve(first), nullptr);
    ASSERT_NE(GHandleTable()->Resolve(second), nullptr);
    // This is the reset of the unique_ptr, which destroys the document, and not one of the
    // document's own resets.
    doc.reset();
    EXPECT_EQ(GHandleTable()->Resolve(first), nullptr);
    EXPECT_EQ(GHandleTable()->Resolve(second), nullptr);
}

}  // namespace
}  // namespace zorva
