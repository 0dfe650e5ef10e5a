// The lifecycle and error-log exports checked against the document and the
// handle table behind them.

#include <gtest/gtest.h>

#include "document/page.h"
#include "support/doc_access.h"
#include "support/handle_checks.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;
using testsupport::ExpectLifecycleExportsFail;

// Pages and documents share one handle table, so a page handle resolves to a live object. The
// exports therefore have to check the class of what they find; a null check alone would let the
// page through. The second Resolve shows that the page is still registered afterwards.
TEST(Exports, PageHandleIsTheWrongClass) {
    zorva::TRuzuvAduPage page(100, 100);  // registers itself
    ASSERT_NE(zorva::GHandleTable()->Resolve(page.Handle()), nullptr);
    ExpectLifecycleExportsFail(page.Handle());
    EXPECT_NE(zorva::GHandleTable()->Resolve(page.Handle()), nullptr)
        << "pdfDeletePDF must not delete a page";
}

// These exports answer -1 for true and 0 for false, while selection and count calls return plain
// numbers. A fresh handle has no open document until pdfCreateNewPDF is called on it.
TEST(Exports, LifecycleEdgeCases) {
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), 0);
    EXPECT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    EXPECT_EQ(pdfCreateNewPDFA(pdf, nullptr), -1);  // null counts as empty
    EXPECT_EQ(pdfHaveOpenDoc(pdf), -1);
    const uint16_t wide[] = {'o', 0x0141, '.', 'p', 'd', 'f', 0};
    EXPECT_EQ(pdfCreateNewPDFW(pdf, wide), -1);
    // The wide path is narrowed to the low byte of each unit: 0x0141 becomes 0x41, the letter A.
    EXPECT_EQ(DocOf(pdf).content.outputPath, "oA.pdf");

    // Documents are numbered from 1 and this handle has one, so 2 and 0 are both refused. The
    // refused calls leave the selection at 1.
    EXPECT_EQ(pdfSelectDocument(pdf, 1), 1);
    EXPECT_EQ(pdfSelectDocument(pdf, 2), 0);
    EXPECT_EQ(pdfSelectDocument(pdf, 0), 0);
    EXPECT_EQ(pdfSelectedDocument(pdf), 1);
    EXPECT_EQ(pdfDocumentCount(pdf), 1);

    // pdfFreePDF closes the document but keeps the handle usable. pdfDeletePDF ends the handle
    // itself, so it has to come last.
    EXPECT_EQ(pdfFreePDF(pdf), -1);
    EXPECT_EQ(pdfHaveOpenDoc(pdf), 0);
    EXPECT_EQ(pdfSelectedDocument(pdf), 1) << "the handle stays valid after pdfFreePDF";
    EXPECT_EQ(pdfDeletePDF(pdf), -1);
}

TEST(Exports, ErrorLogThroughTheInterface) {
    void* pdf = pdfNewPDF();
    auto* doc = &DocOf(pdf);
    ZorvaErrLogRecord record{};
    EXPECT_EQ(pdfGetErrLogMessage(pdf, 0, &record), 0);
    // The default mode lets both kinds of error used below into the log, flags 0x04000000 and
    // 0x08000000.
    EXPECT_EQ(pdfGetErrorMode(pdf), 0xFFFF);

    doc->RaiseErrorSimple(3, 0x04000000, "EditPage: Open page detected!");
    doc->RaiseErrorSimple(40, 0x08000000, "AddBookmarkEx: Invalid handle!");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "AddBookmarkEx: Invalid handle!");

    // The record is filled with nonzero values first, so that fields the getter clears can be told
    // from fields it leaves alone.
    record.reserved = 0x1122334455667788ull;
    record.zero[0] = record.zero[1] = ~0ull;
    record.zero2 = -1;
    ASSERT_EQ(pdfGetErrLogMessage(pdf, 0, &record), -1);
    EXPECT_STREQ(record.message, "EditPage: Open page detected!");
    EXPECT_EQ(record.errCode, 3);
    EXPECT_EQ(record.errFlags, 0x04000000);
    EXPECT_EQ(record.reserved, 0x1122334455667788ull) << "the first 8 bytes are neither read nor written";
    EXPECT_EQ(record.zero[0] | record.zero[1], 0u);
    EXPECT_EQ(record.zero2, 0);
    // Indexes run from 0, so with two messages 2 is already past the end. A null record fails even
    // for the valid index 1.
    EXPECT_EQ(pdfGetErrLogMessage(pdf, 2, &record), 0);
    EXPECT_EQ(pdfGetErrLogMessage(pdf, -1, &record), 0);
    EXPECT_EQ(pdfGetErrLogMessage(pdf, 1, nullptr), 0);

    // Mode 1 keeps state errors only.
    EXPECT_EQ(pdfSetErrorMode(pdf, 1), -1);
    doc->RaiseErrorSimple(40, 0x08000000, "AddBookmarkEx: Invalid handle!");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);

    pdfSetMaxErrLogMsgCount(pdf, 2);
    doc->RaiseErrorSimple(3, 0x04000000, "ExchangePages: Open page detected!");
    // The log is already at its limit of 2, so the count stays the same while the newest message
    // is the one returned.
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
    EXPECT_STREQ(pdfGetErrorMessage(pdf), "ExchangePages: Open page detected!");

    // The log survives a new document on the same handle; only clearing empties it.
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 2);
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
    // An empty log gives a null pointer, not an empty string, so callers must test for it.
    EXPECT_EQ(pdfGetErrorMessage(pdf), nullptr);
    pdfDeletePDF(pdf);
}

}  // namespace
