// What the fuzz targets of imported pages' resources share. Each reads its
// input twice: opened as the import file, whose first pages it examines;
// then placed inside a small valid file of its own making, so that
// mutations reach the readers' later steps without first having to keep a
// whole file readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "document/doc.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace fuzzsupport {

// Opens the bytes as pdf's import file and calls visit(doc, page) for each
// of its first `pages` pages; closes the file again.
template <class Visit>
void ForEachImportPage(void* pdf, const void* bytes, size_t size, int32_t pages, Visit& visit) {
    if (size > std::numeric_limits<uint32_t>::max()) return;
    if (pdfOpenImportBuffer(pdf, bytes, static_cast<uint32_t>(size)) != 0) return;
    if (zorva::TRuzuvAduDoc* doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf)) {
        const int32_t count = pdfGetInPageCount(pdf);
        for (int32_t page = 0; page < count && page < pages; ++page) visit(*doc, page);
    }
    pdfCloseImportFile(pdf);
}

// One fuzz input: visits the first four pages of the input as a file, then
// the one page of around(input), a file that holds the input as a part.
template <class Around, class Visit>
int ReadAsFileAndAsPart(const uint8_t* data, size_t size, Around around, Visit visit) {
    if (size == 0 || size > (1u << 20)) return 0;
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    ForEachImportPage(pdf, data, size, 4, visit);
    const std::string file = around(std::string(reinterpret_cast<const char*>(data), size));
    ForEachImportPage(pdf, file.data(), file.size(), 1, visit);
    pdfDeletePDF(pdf);
    return 0;
}

}  // namespace fuzzsupport
