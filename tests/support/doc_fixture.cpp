/*
 * Creates document handles through the exports, opens a document and, where asked, its first page
 * in that order, and deletes each handle when its owner or test ends.
 */
#include "support/doc_fixture.h"

namespace testsupport {

PdfHandle::PdfHandle(Start start, const std::string& path) : h(pdfNewPDF()) {
    if (start == Start::kHandle) return;
    pdfCreateNewPDFA(h, path.c_str());
    if (start == Start::kPage) pdfAppend(h);
}

PdfHandle::~PdfHandle() {
    if (h) pdfDeletePDF(h);
}

std::string PdfHandle::Content() const { return ContentOf(h); }

std::string ContentOf(void* pdf) {
    const uint8_t* bytes = nullptr;
    const int32_t n = pdfGetContent(pdf, &bytes);
    // A failed call or an empty page gives an empty string.
    return n > 0 && bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n))
                          : std::string();
}

void DocTest::SetUp() {
    pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
}

void DocTest::TearDown() {
    if (pdf) pdfDeletePDF(pdf);
}

void PageTest::SetUp() {
    DocTest::SetUp();
    ASSERT_EQ(pdfAppend(pdf), -1);
}

}  // namespace testsupport
