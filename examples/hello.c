/* The smallest Zorva host: three pages of different sizes with vector
   content, an outline and page labels, written to hello.pdf. Errors arrive through the error callback. */
#include <stdio.h>
#include <string.h>

#include <zorva.h>

static int32_t on_error(void* user, int32_t code, const char* message, int32_t flags) {
    (void)user;
    fprintf(stderr, "error %d (flags 0x%08x): %s\n", (int)code, (unsigned)flags, message);
    return 0;
}

struct page {
    double width, height;
    const char* content;
};

static const struct page pages[] = {
    {595, 842,
     "0.9 0.1 0.1 rg\n72 600 451 170 re\nf\n"
     "0 0 0 RG\n4 w\n72 72 m\n523 560 l\nS\n"},
    {420, 595,
     "0.1 0.6 0.2 rg\n60 60 300 300 re\nf\n"
     "0.1 0.1 0.8 RG\n10 w\n210 450 100 100 re\nS\n"},
    {842, 595,
     "0.2 0.3 0.9 rg\n100 100 m\n742 100 l\n421 495 l\nh\nf\n"},
};

/* Outline, named destination, page labels, information and viewer
   settings: what a reader shows beside the pages. */
static void add_navigation(void* pdf) {
    /* The last page is the appendix; readers jump there by name. */
    pdfCreateNamedDestA(pdf, "appendix", 3, 1, 0, 0, 0, 0);

    int32_t intro = pdfAddBookmarkA(pdf, "Introduction", 0, 1, 1);
    int32_t parts = pdfAddBookmarkA(pdf, "Parts", 0, 2, 0); /* closed */
    pdfAddBookmarkA(pdf, "Square", parts, 2, 0);
    pdfAddBookmarkEx2A(pdf, "Triangle", parts, "appendix", 0, 0);
    int32_t cover = pdfAddBookmarkA(pdf, "Cover", intro, 1, 0);
    pdfSetBookmarkStyle(pdf, cover, 2, 0x000000CC); /* bold, red */
    pdfAddBookmarkEx2A(pdf, "Appendix", 0, "appendix", 0, 0);

    /* Page 1 is a roman preface, the rest an appendix. */
    pdfAddPageLabelA(pdf, 0, 2, NULL, 1);
    pdfAddPageLabelA(pdf, 1, 0, "A-", 1);

    pdfSetDocInfoA(pdf, 5, "Hello from Zorva");
    pdfSetDocInfoA(pdf, 0, "The Zorva examples");
    pdfSetDocInfoA(pdf, 4, "Pages, shapes and navigation");
    pdfSetDocInfoA(pdf, 2, "example outline labels");
    pdfSetDocInfoExA(pdf, 8, "Example", "hello.c");
    pdfSetLanguage(pdf, "en-GB");
    pdfSetPageMode(pdf, 1);
    pdfSetPageLayout(pdf, 1);
    pdfSetViewerPreferences(pdf, 32); /* show the title, not the file name */
}

int main(void) {
    const char* path = "hello.pdf";
    void* pdf = pdfNewPDF();
    if (!pdf) {
        fprintf(stderr, "cannot create a document\n");
        return 1;
    }
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, path);

    for (size_t i = 0; i < sizeof pages / sizeof pages[0]; ++i) {
        pdfSetPageWidth(pdf, pages[i].width);
        pdfSetPageHeight(pdf, pages[i].height);
        pdfAppend(pdf);
        pdfSetContent(pdf, (const uint8_t*)pages[i].content, (uint32_t)strlen(pages[i].content));
        pdfEndPage(pdf);
    }

    add_navigation(pdf);
    int ok = pdfCloseFile(pdf) != 0;
    if (ok) printf("wrote %s with %d pages\n", path, (int)pdfGetPageCount(pdf));
    pdfDeletePDF(pdf);
    return ok ? 0 : 1;
}
