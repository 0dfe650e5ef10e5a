#pragma once

// A generated page judged by the fidelity rule through both render routes:
// drawn straight from the import file, and imported into a document and
// drawn as its page.

#include <gtest/gtest.h>

#include <string>

#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "zorva.h"

namespace renderpictures {

// bmp is where the import-file route writes its picture.
inline void JudgeBothRoutes(const std::string& label, const std::string& path, const std::string& bmp, int dpi) {
    ASSERT_TRUE(RenderImportFileToBmp(path, bmp, static_cast<uint32_t>(dpi))) << label;
    testsupport::Picture ours;
    ASSERT_TRUE(ReadBmp24(bmp, ours)) << label;
    testsupport::ExpectMeetsReaders(label + " (import file)", path, dpi, ours);
    testsupport::PdfHandle doc(testsupport::Start::kDocument);
    ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
    testsupport::Picture page;
    ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, 1, dpi, page)) << label;
    testsupport::ExpectMeetsReaders(label + " (imported page)", path, dpi, page);
}

}  // namespace renderpictures
