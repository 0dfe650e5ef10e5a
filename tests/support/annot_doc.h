#pragma once

// A document of plain pages whose annotation table tests fill with records
// directly, saved through the writer into files qpdf must pass.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "foundation/byte_stream.h"
#include "save/prepare_save.h"
#include "serializer/doc_serializer.h"
#include "support/imported_pool.h"

namespace importedfixture {

// Left without an open page.
struct AnnotDoc : ImportedDoc {
    explicit AnnotDoc(int pages = 1) {
        for (int i = 0; i < pages; ++i) {
            EXPECT_NE(pdfAppend(pdf), 0);
            pdfEndPage(pdf);
        }
    }
    zorva::Annotations& Annots() { return Doc().Part<zorva::Annotations>(); }
    void Add(zorva::Annot a) {
        if (a.handle == 0) a.handle = Annots().nextHandle++;
        Annots().Append(std::move(a));
    }
    // One save of the document as it stands into a file of its own, which
    // must pass qpdf --check; the document stays open for another.
    std::string SaveTo(const std::string& name) {
        std::string bytes;
        zorva::PrepareSave(Doc());
        zorva::SerializeTo(Doc(), zorva::NewAppendStream(bytes));
        const std::string file = dir.Path(name);
        testsupport::WriteFile(file, bytes);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(file, &report)) << report;
        return file;
    }
};

}  // namespace importedfixture
