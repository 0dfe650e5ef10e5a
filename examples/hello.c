/* The smallest Zorva host: three pages of different sizes with vector
   content, written to hello.pdf. Errors arrive through the error callback. */
#include <stdio.h>
#include <stdlib.h>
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

/* Appends raw content operators to the open page, after what the tag
   exports wrote there. */
static int append_content(void* pdf, const char* ops) {
    const uint8_t* old = NULL;
    const int32_t len = pdfGetContent(pdf, &old);
    const size_t add = strlen(ops);
    uint8_t* bytes = malloc((size_t)len + add);
    if (!bytes) return 0;
    if (len > 0) memcpy(bytes, old, (size_t)len);
    memcpy(bytes + len, ops, add);
    const int ok = pdfSetContent(pdf, bytes, (uint32_t)((size_t)len + add)) != 0;
    free(bytes);
    return ok;
}

/* A tagged page: a Document root holding a heading, two paragraphs and a
   figure, and a viewport whose measure says 1 unit = 0.5 mm. */
static void add_tagged_page(void* pdf) {
    enum { TAG_FIGURE = 9, TAG_H1 = 13, TAG_P = 25 };
    static const float figure_box[4] = {72, 400, 272, 600};
    static const char* const paragraphs[] = {
        "BT\n/F1 12 Tf\n72 700 Td\n(Structure tags tell readers what the content is.) Tj\nET\n",
        "BT\n/F1 12 Tf\n72 680 Td\n(The figure below has alternate text and a box.) Tj\nET\n",
    };

    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfCreateStructureTree(pdf);
    pdfAppend(pdf);

    pdfOpenTagA(pdf, TAG_H1, "en", NULL, NULL);
    append_content(pdf, "BT\n/F1 24 Tf\n72 750 Td\n(A tagged page) Tj\nET\n");
    pdfCloseTag(pdf);
    for (size_t i = 0; i < sizeof paragraphs / sizeof paragraphs[0]; ++i) {
        pdfOpenTagA(pdf, TAG_P, NULL, NULL, NULL);
        append_content(pdf, paragraphs[i]);
        pdfCloseTag(pdf);
    }
    pdfOpenTagBBoxA(pdf, TAG_FIGURE, NULL, "A blue square", NULL, figure_box);
    append_content(pdf, "0.1 0.3 0.8 rg\n72 400 200 200 re\nf\n");
    pdfCloseTag(pdf);

    const int32_t viewport = pdfCreateViewportA(pdf, "Figure", 72, 400, 272, 600);
    pdfCreateRectilinearMeasureA(pdf, viewport, "mm", "mm", "sq mm", 0.5);
    pdfEndPage(pdf);
    pdfCloseTag(pdf); /* the Document root */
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

    add_tagged_page(pdf);

    int ok = pdfCloseFile(pdf) != 0;
    if (ok) printf("wrote %s with %d pages\n", path, (int)pdfGetPageCount(pdf));
    pdfDeletePDF(pdf);
    return ok ? 0 : 1;
}
