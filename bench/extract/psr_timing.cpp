// Parser contexts over one file: a parse and a search per page.

#include "psr_timing.h"

#include <cstdint>

#include "zorva.h"

int RunPsrPages(const char* path, int maxPages) {
    void* pdf = pdfNewPDF();
    if (!pdf) return 1;
    int failed = 1;
    pdfCreateNewPDFA(pdf, "");
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    if (pdfOpenImportFileA(pdf, path, 0, nullptr) == 0) {
        int32_t count = pdfImportPDFFile(pdf);
        pdfCloseImportFile(pdf);
        if (maxPages > 0 && count > maxPages) count = maxPages;
        void* ctx = psrCreateParserContext();
        failed = ctx ? 0 : 1;
        // A common word, so most pages stop the search at a hit as a host's
        // first search would, and pages without it are read to the end.
        static const uint16_t word[] = {'t', 'h', 'e'};
        for (int32_t page = 1; page <= count && !failed; ++page) {
            ZorvaContent content{};
            if (psrParsePage(pdf, ctx, nullptr, nullptr, page, 0, nullptr, &content) != -1) {
                failed = 1;
                break;
            }
            ZorvaFoundText hit{};
            psrFindText(nullptr, ctx, nullptr, 0, nullptr, word, 3, &hit);
        }
        psrDeleteParserContext(&ctx);
    }
    pdfDeletePDF(pdf);
    return failed;
}
