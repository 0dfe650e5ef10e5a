// The reference creation workload through the peer library, for side-by-side figures.

#include "create_peer.h"

#include <hpdf.h>

#include <cstdio>

namespace {

// The library hands back the pointer given to HPDF_New, so an error inside a drawing call reaches
// the caller's flag without each return value being tested.
void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* failed) {
    std::fprintf(stderr, "peer error %04X (%u)\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
    *static_cast<bool*>(failed) = true;
}

}  // namespace

bool PeerCreateReference(const std::string& path, int pages) {
    bool failed = false;
    HPDF_Doc pdf = HPDF_New(OnError, &failed);
    if (!pdf) return false;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(pdf, "Helvetica", nullptr);
    char line[128];
    for (int p = 0; p < pages && !failed; ++p) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        HPDF_Page_SetLineWidth(page, 0.5);
        for (int i = 0; i < 200; ++i) {
            // The integer division comes first: i = 3 gives 109, so red is 109/255, about 0.43.
            const HPDF_REAL r = static_cast<HPDF_REAL>((i % 7) * 255 / 7) / 255;
            const HPDF_REAL g = static_cast<HPDF_REAL>((i % 5) * 255 / 5) / 255;
            const HPDF_REAL b = static_cast<HPDF_REAL>((i % 3) * 255 / 3) / 255;
            const HPDF_REAL x = 20 + (i % 20) * 27;
            // PDF's y axis runs upwards, so the distance from the top and the height of 30 are
            // subtracted from 842: the first row lies at 412, the last at 52.
            const HPDF_REAL y = 842 - (400 + (i / 20) * 40) - 30;
            if (i % 2 == 1) {
                // The colour has to precede the rectangle, because the library rejects colour
                // changes while a path is open.
                HPDF_Page_SetRGBFill(page, r, g, b);
                HPDF_Page_Rectangle(page, x, y, 20, 30);
                HPDF_Page_Fill(page);
            } else {
                HPDF_Page_SetRGBStroke(page, r, g, b);
                HPDF_Page_Rectangle(page, x, y, 20, 30);
                HPDF_Page_Stroke(page);
            }
        }
        // Text takes the fill colour, which the last filled rectangle has changed.
        HPDF_Page_SetRGBFill(page, 0, 0, 0);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, 10);
        for (int l = 0; l < 40; ++l) {
            std::snprintf(line, sizeof line,
                          "Page %d line %d: The quick brown fox jumps over the lazy dog 0123456789.", p + 1,
                          l + 1);
            // Baselines run from 802 down to 451, just above the rectangles' top edge at 442.
            HPDF_Page_TextOut(page, 40, 842 - (40 + l * 9), line);
        }
        HPDF_Page_EndText(page);
    }
    // Saving can itself raise the flag, hence the second test.
    const bool saved = !failed && HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK && !failed;
    HPDF_Free(pdf);
    return saved;
}
