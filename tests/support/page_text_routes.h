#pragma once

// Page text read the ways a host reads it: from the open import file, and
// after the whole file is imported into a new document (default flags).

#include <string>
#include <vector>

#include "foundation/unicode_text.h"
#include "support/oracle.h"
#include "zorva.h"

namespace testsupport {

inline std::string Utf16ToUtf8(const uint16_t* p) {
    return p ? zorva::utf8_from_u16(reinterpret_cast<const char16_t*>(p)) : std::string();
}

inline std::string Utf16ToUtf8(const uint16_t* p, uint32_t n) {
    if (!p || n == 0) return {};
    const std::u16string text(reinterpret_cast<const char16_t*>(p), n);
    return zorva::utf8_from_u16(text.c_str());
}

// The words of pdfSplitPageTextW on the page of the open import file; empty
// when the file does not open.
inline std::vector<std::string> ImportFilePageWords(const std::string& path, int32_t page = 1) {
    std::vector<std::string> words;
    void* pdf = pdfNewPDF();
    if (pdfCreateNewPDFA(pdf, "") == -1 && pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0)
        words = WordsOf(Utf16ToUtf8(pdfSplitPageTextW(pdf, page)));
    pdfDeletePDF(pdf);
    return words;
}

// Imports the file whole into a new document and hands the document to
// read; false, without calling read, when the import fails.
template <typename Read>
bool WithWholeImport(const std::string& path, Read read) {
    void* pdf = pdfNewPDF();
    const bool imported = pdfCreateNewPDFA(pdf, "") == -1 &&
                          pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0 && pdfImportPDFFile(pdf) > 0;
    if (imported) read(pdf);
    pdfDeletePDF(pdf);
    return imported;
}

// The words of pdfExtractText and of pdfSplitPageTextW on a page of the
// document.
inline std::vector<std::string> ExtractTextWords(void* pdf, int32_t page) {
    const uint16_t* text = nullptr;
    uint32_t length = 0;
    if (pdfExtractText(pdf, page, 0, nullptr, &text, &length) != -1) return {};
    return WordsOf(Utf16ToUtf8(text, length));
}

inline std::vector<std::string> SplitPageTextWords(void* pdf, int32_t page) {
    return WordsOf(Utf16ToUtf8(pdfSplitPageTextW(pdf, page)));
}

}  // namespace testsupport
