#pragma once

// The set-up of a child that renders or saves an imported file under a
// memory cap: the file is opened and imported before the cap, so only the
// work after it counts against the bound.

#include <string>

#include "support/child_process.h"
#include "zorva.h"

namespace testsupport {

// For the prepare step of RunInChild: a new document holding every page of
// file with an empty error log, or nullptr when the file does not import;
// then the child's address space is capped at what it uses plus extra.
inline void* ImportWholeThenCap(const std::string& file, rlim_t extra) {
    void* doc = pdfNewPDF();
    if (pdfCreateNewPDFA(doc, "") != -1 || pdfOpenImportFileA(doc, file.c_str(), 0, "") != 0 ||
        pdfImportPDFFile(doc) < 1) {
        pdfDeletePDF(doc);
        doc = nullptr;
    }
    if (doc) pdfClearErrorLog(doc);
    LimitAddressSpaceAbove(extra);
    return doc;
}

}  // namespace testsupport
