/* The smallest Zorva host: three pages of different sizes with vector
   content, and lines of text in several standard fonts on the second page,
   written to hello.pdf. Errors arrive through the error callback. */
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

/* Font families and style words (2 bold, 1 italic) of the text lines. */
static const struct {
    const char* family;
    int32_t style;
    const char* text;
} fonts[] = {
    {"Helvetica", 0, "Helvetica"},
    {"Arial", 2, "Arial bold"},
    {"Times New Roman", 0, "Times New Roman"},
    {"Times", 1, "Times italic"},
    {"Courier New", 0, "Courier New"},
    {"Courier", 3, "Courier bold italic"},
    {"Symbol", 0, "abgd"}, /* Greek letters in Symbol */
};

/* One line per font in the free corner of the page, each naming its font. */
static void write_font_lines(void* pdf) {
    for (size_t i = 0; i < sizeof fonts / sizeof fonts[0]; ++i) {
        if (pdfSetFontA(pdf, fonts[i].family, fonts[i].style, 0, 11) < 1) continue;
        pdfWriteTextA(pdf, fonts[i].text, 24, 560 - 16.0 * (double)i);
    }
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
        if (i == 1) write_font_lines(pdf);
        pdfEndPage(pdf);
    }

    int ok = pdfCloseFile(pdf) != 0;
    if (ok) printf("wrote %s with %d pages\n", path, (int)pdfGetPageCount(pdf));
    pdfDeletePDF(pdf);
    return ok ? 0 : 1;
}
