/* The smallest Zorva host: three pages of different sizes with vector
   content, a tagged fourth page, a fifth page of gradients, patterns,
   templates, transparency, a spot colour, an SVG logo, an EMF and a WMF
   drawn from buffers, an outline and page labels,
   a page of images, pages of annotations and a page of form fields,
   written to hello.pdf;
   page 1 is rendered into hello-page1.ppm. merged.pdf is then made from
   hello.pdf and rendered page by page, its pages imported with their
   templates and annotations, into merged-1.ppm, merged-2.ppm and so on.
   hello-text.pdf holds a page of text in the standard fonts and a
   TrueType font, rendered into hello-text.ppm and then taken apart by a
   parser context that counts its operators and finds a word on it; then
   hello-images.pdf, a page of images under a half-transparent rectangle,
   rendered into hello-images.ppm; and last a page of text written to
   hello-extract.pdf and read back as import file through the text
   exports (the file is removed afterwards); then a page whose first word
   is replaced in place and read back with pdftotext; and last hello.pdf
   in a page cache, its first page rendered tile by tile into viewer.ppm
   and its first line selected with the mouse. hello-xfa.pdf carries an
   XFA form whose field values are set in its packets, rendered into a
   two-page invoice. hello-report.zrpt is a report definition over 60
   order rows, run into the three-page hello-report.pdf, whose first page
   is rendered into hello-report.ppm, and exported as the tables
   hello-report.csv and hello-report.xlsx, a row per order.
   Page 1 is drawn with the drawing exports in several colour spaces;
   pages 2 and 3 are given as content text, and page 2 gets lines of text
   in several standard fonts. Errors arrive through the error callback. */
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

/* Page 1: shapes in DeviceRGB, DeviceCMYK, DeviceGray and Lab. */
static void draw_first_page(void* pdf) {
    const float lab_blue[] = {45, 20, -60};
    int32_t lab = pdfCreateCIEColorSpace(pdf, 5, NULL, NULL, NULL, NULL);

    pdfSetFillColor(pdf, 0x1A1AE6); /* packed bytes: red 0xE6, green 0x1A, blue 0x1A */
    pdfRectangle(pdf, 0, 72, 600, 451, 170);

    pdfSetColorSpace(pdf, 1); /* CMYK: cyan 0, magenta 0, yellow 0, black 0xFF */
    pdfSetStrokeColor(pdf, 0xFF000000);
    pdfSetLineWidth(pdf, 4);
    pdfMoveTo(pdf, 72, 72);
    pdfLineTo(pdf, 523, 560);
    pdfStrokePath(pdf);

    pdfSetColorSpace(pdf, 2);
    pdfSetFillColor(pdf, 0xB0);
    pdfDrawCircle(pdf, 0, 180, 400, 80);

    pdfSetExtFillColorSpace(pdf, (uint32_t)lab);
    pdfSetFillColorF(pdf, lab_blue, 3);
    pdfSetLineDashPattern(pdf, "6 3", 0);
    pdfRoundRect(pdf, 2, 330, 330, 180, 140, 20);
}

static const struct page pages[] = {
    {595, 842, NULL},
    {420, 595,
     "0.1 0.6 0.2 rg\n60 60 300 300 re\nf\n"
     "0.1 0.1 0.8 RG\n10 w\n210 450 100 100 re\nS\n"},
    {842, 595, "0.2 0.3 0.9 rg\n100 100 m\n742 100 l\n421 495 l\nh\nf\n"},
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

/* A tagged page: a Document root holding a heading, two paragraphs and a
   figure, and a viewport whose measure says 1 unit = 0.5 mm. */
static void add_tagged_page(void* pdf) {
    enum { TAG_FIGURE = 9, TAG_H1 = 13, TAG_P = 25 };
    static const float figure_box[4] = {72, 400, 272, 600};
    static const char* const paragraphs[] = {
        "Structure tags tell readers what the content is.",
        "The figure below has alternate text and a box.",
    };

    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfCreateStructureTree(pdf);
    pdfAppend(pdf);

    pdfOpenTagA(pdf, TAG_H1, "en", NULL, NULL);
    pdfSetFontA(pdf, "Helvetica", 2, 0, 24);
    pdfWriteTextA(pdf, "A tagged page", 72, 750);
    pdfCloseTag(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
    for (size_t i = 0; i < sizeof paragraphs / sizeof paragraphs[0]; ++i) {
        pdfOpenTagA(pdf, TAG_P, NULL, NULL, NULL);
        pdfWriteTextA(pdf, paragraphs[i], 72, 700 - 20.0 * (double)i);
        pdfCloseTag(pdf);
    }
    pdfOpenTagBBoxA(pdf, TAG_FIGURE, NULL, "A blue square", NULL, figure_box);
    pdfSetColorSpace(pdf, 0);
    pdfSetFillColor(pdf, 0xCC4D1A); /* packed bytes: red 0x1A, green 0x4D, blue 0xCC */
    pdfRectangle(pdf, 0, 72, 400, 200, 200);
    pdfCloseTag(pdf);

    const int32_t viewport = pdfCreateViewportA(pdf, "Figure", 72, 400, 272, 600);
    pdfCreateRectilinearMeasureA(pdf, viewport, "mm", "mm", "sq mm", 0.5);
    pdfEndPage(pdf);
    pdfCloseTag(pdf); /* the Document root */
}

/* The logo as SVG text held in memory: a rounded blue tile, a white "Z"
   and three dots in a half-transparent group. */
static const char svg_logo[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"160\" height=\"120\" viewBox=\"0 0 160 120\">\n"
    "  <rect x=\"4\" y=\"4\" width=\"152\" height=\"112\" rx=\"18\" fill=\"#1a4dcc\"/>\n"
    "  <path d=\"M40 32 H112 L40 88 H112\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"12\"\n"
    "        stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
    "  <g opacity=\"0.8\">\n"
    "    <circle cx=\"134\" cy=\"30\" r=\"9\" fill=\"#ffcc00\"/>\n"
    "    <circle cx=\"134\" cy=\"60\" r=\"9\" fill=\"#ff6633\"/>\n"
    "    <circle cx=\"134\" cy=\"90\" r=\"9\" fill=\"#33cc66\"/>\n"
    "  </g>\n"
    "</svg>\n";

/* Two small metafiles held in memory, as a host gets them from a
   clipboard or a spool file. The EMF (200 x 100 device units) is a blue
   ellipse in a red frame with "EMF" in bold Arial; the placeable
   WMF (a 200 x 100 box) is a green triangle with "WMF". */
static const uint8_t emf_badge[728] = {
    0x01, 0x00, 0x00, 0x00, 0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xC8, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xAB, 0x14, 0x00, 0x00, 0x55, 0x0A, 0x00, 0x00, 0x20, 0x45, 0x4D, 0x46, 0x00, 0x00, 0x01, 0x00,
    0xD8, 0x02, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x07, 0x00, 0x00, 0xA0, 0x05, 0x00, 0x00,
    0xFC, 0x01, 0x00, 0x00, 0x7D, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x60, 0xC0, 0x07, 0x00, 0x48, 0xD0, 0x05, 0x00, 0x27, 0x00, 0x00, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x4D, 0xCC, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x26, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xCC, 0x1A, 0x1A, 0x00, 0x25, 0x00, 0x00, 0x00,
    0x0C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
    0x0A, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xBE, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00,
    0x25, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x80, 0x2B, 0x00, 0x00, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xC6, 0x00, 0x00, 0x00,
    0x62, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x18, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x52, 0x00, 0x00, 0x00,
    0x4C, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xDC, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBC, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
    0x54, 0x00, 0x00, 0x00, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x4C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45, 0x00, 0x4D, 0x00,
    0x46, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x10, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
};
static const uint8_t wmf_badge[206] = {
    0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x64, 0x00, 0x60, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xDD, 0x57, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x5C, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0B, 0x02, 0x00, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0C, 0x02, 0x64, 0x00, 0xC8, 0x00, 0x07, 0x00, 0x00, 0x00,
    0xFC, 0x02, 0x00, 0x00, 0x33, 0xCC, 0x66, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2D, 0x01,
    0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x24, 0x03, 0x03, 0x00, 0x0A, 0x00, 0x5A, 0x00, 0x64, 0x00,
    0x0A, 0x00, 0xBE, 0x00, 0x5A, 0x00, 0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x00, 0x05, 0x00,
    0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00, 0xFB, 0x02, 0xE8, 0xFF,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x48, 0x65, 0x6C, 0x76, 0x65, 0x74, 0x69, 0x63, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x2D, 0x01, 0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x05, 0x03, 0x00,
    0x57, 0x4D, 0x46, 0x00, 0x3C, 0x00, 0x4B, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
};

/* A page of graphics resources: a gradient, a hatch, a template placed
   twice, a 50% transparent overlap, a spot colour, an SVG logo and two
   metafiles. */
static void add_graphics_page(void* pdf) {
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfAppend(pdf);

    /* Red to blue across the top band, clipped to it. */
    int32_t gradient = pdfCreateAxialShading(pdf, 0x0000FF, 0xFF0000, 1, 1, 72, 700, 523, 700);
    pdfSaveGraphicState(pdf);
    pdfRectangle(pdf, 10, 72, 650, 451, 120); /* path only, then clip */
    pdfClipPath(pdf, 1, 10);
    pdfApplyShading(pdf, gradient);
    pdfRestoreGraphicState(pdf);

    /* Black cross hatch on pale yellow. */
    int32_t hatch = pdfCreateStdPattern(pdf, 4, 0x000000, 0xCCFFFF, 0.5, 8);
    pdfApplyPattern(pdf, (uint32_t)hatch, 0, 0);
    pdfRectangle(pdf, 0, 72, 480, 200, 140);

    /* A small badge drawn once and shown twice, the second time larger. */
    int32_t badge = pdfBeginTemplate(pdf, 60, 60);
    pdfSetFillColor(pdf, 0x33CC33);
    pdfDrawCircle(pdf, 0, 30, 30, 28);
    pdfEndTemplate(pdf);
    pdfPlaceTemplate(pdf, badge, 320, 500, 0, 0);
    pdfPlaceTemplate(pdf, badge, 400, 470, 120, 120);

    /* Two squares overlapping at 50% opacity. */
    ZorvaExtGState half;
    pdfInitExtGState(&half);
    half.softMaskNone = 0;
    half.fillAlpha = 0.5f;
    pdfSetFillColor(pdf, 0x0000FF);
    pdfRectangle(pdf, 0, 72, 260, 150, 150);
    pdfSaveGraphicState(pdf);
    pdfSetExtGState(pdf, pdfCreateExtGState(pdf, &half));
    pdfSetFillColor(pdf, 0xFF0000);
    pdfRectangle(pdf, 0, 147, 185, 150, 150);
    pdfRestoreGraphicState(pdf);

    /* A spot colour "Gold", shown as orange where the ink is not available. */
    int32_t gold = pdfCreateSeparationCS(pdf, "Gold", 0, 0, 0x00B0FF);
    pdfSetExtFillColorSpace(pdf, (uint32_t)gold);
    pdfSetFillColor(pdf, 0xFF);
    pdfRectangle(pdf, 0, 360, 200, 160, 140);
    pdfSetSeparationInfo(pdf, gold);
    pdfSetColorSpace(pdf, 0);

    /* The SVG logo from its buffer into the free corner at the bottom right,
       160 x 120 points with its lower left corner at 360, 40. */
    if (pdfInsertSVGEx(pdf, (const uint8_t*)svg_logo, (uint32_t)strlen(svg_logo), 360, 40, 160, 120) != -1)
        fprintf(stderr, "the SVG logo was not drawn\n");
    /* The EMF and the WMF side by side in the free band at the bottom left,
       150 x 75 points each. */
    if (pdfInsertMetafileEx(pdf, emf_badge, (uint32_t)sizeof emf_badge, 30, 40, 150, 75) != -1)
        fprintf(stderr, "the EMF was not drawn\n");
    if (pdfInsertMetafileEx(pdf, wmf_badge, (uint32_t)sizeof wmf_badge, 190, 40, 150, 75) != -1)
        fprintf(stderr, "the WMF was not drawn\n");
    pdfEndPage(pdf);
}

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

    /* Page 1 is a roman preface, the rest an appendix A-1, A-2. */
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

/* Links and actions on the annotation page: each label is a link, and a
   script greets the reader when the document opens. */
static void add_links_and_actions(void* pdf) {
    static const char* const labels[] = {"Page 1",  "Page 2",     "Appendix",
                                         "Website", "PDF/A copy", "Next page"};
    const double y = 770, width = 72, height = 16;
    int32_t next, turn, hello;

    if (!pdfEditPage(pdf, pdfGetPageCount(pdf))) return;
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    for (int i = 0; i < 6; ++i) pdfWriteTextA(pdf, labels[i], 72 + i * 80, y + 4);

    pdfPageLink(pdf, 1, 72, y, width, height); /* the whole first page */
    /* Page 2 scrolled so that y = 500 is at the top of the window. */
    pdfPageLinkEx(pdf, ZORVA_DEST_FIT_H, 2, 152, y, width, height, 500, 0, 0, 0);
    pdfPageLink3A(pdf, "appendix", 232, y, width, height);
    pdfWebLinkA(pdf, "https://example.com/zorva?links=(all)", 312, y, width, height);
    pdfFileLinkA(pdf, "hello-pdfa.pdf", 392, y, width, height); /* written after this file */

    /* A button-like link: its action turns to the next page when released. */
    next = pdfWebLinkA(pdf, "", 472, y, width, height);
    turn = pdfCreateNamedAction(pdf, ZORVA_NAMED_NEXT_PAGE);
    if (next > 0 && turn > 0)
        pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_ANNOT, ZORVA_EVENT_MOUSE_UP, turn, next);

    hello = pdfCreateJSActionA(pdf, "console.println('Hello from Zorva');");
    if (hello > 0) pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_OPEN_ACTION, 0, hello, 0);
    pdfEndPage(pdf);
}

/* W exports take zero-terminated UTF-16. A host that holds UTF-8 text
   converts it first: out has room for size units (size above 0); a bad
   byte becomes U+FFFD, and text that does not fit is cut. */
static const uint16_t* utf8_to_utf16(const char* in, uint16_t* out, size_t size) {
    const unsigned char* s = (const unsigned char*)in;
    size_t n = 0;
    while (*s && n + 2 < size) {
        const unsigned c = *s++, extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra ? c & (0x3Fu >> extra) : c;
        unsigned left = extra;
        for (; left && (*s & 0xC0) == 0x80; --left) cp = cp << 6 | (*s++ & 0x3Fu);
        if (left || (c >= 0x80 && !extra) || c >= 0xF8 || cp > 0x10FFFF) cp = 0xFFFD;
        if (cp >= 0x10000) out[n++] = (uint16_t)(0xD7C0 + (cp >> 10)), cp = 0xDC00 | (cp & 0x3FF);
        out[n++] = (uint16_t)cp;
    }
    out[n] = 0;
    return out;
}

/* A page of Latin, Greek and Cyrillic text in an embedded TrueType font:
   the built-in sans substitute, subset and mapped back to Unicode at save.
   The last line comes from UTF-8 text through the helper above. */
static void add_unicode_page(void* pdf) {
    static const uint16_t latin[] = {'L',    'a', 't', 'i',    'n', ':', ' ', 0x00C9, 't', 0x00E9, ' ',
                                     0x00E0, ' ', 'M', 0x00FC, 'n', 'c', 'h', 'e',    'n', 0};
    static const uint16_t greek[] = {'G',    'r',    'e',    'e',    'k',    ':',    ' ',    0x0391,
                                     0x03B8, 0x03AE, 0x03BD, 0x03B1, ' ',    0x03BA, 0x03B1, 0x03BB,
                                     0x03B7, 0x03BC, 0x03AD, 0x03C1, 0x03B1, 0};
    static const uint16_t cyrillic[] = {'C', 'y',    'r',    'i',    'l',    'l',    'i',    'c',
                                        ':', ' ',    0x041C, 0x043E, 0x0441, 0x043A, 0x0432, 0x0430,
                                        ' ', 0x043F, 0x0440, 0x0438, 0x0432, 0x0435, 0x0442, 0};
    const uint16_t* lines[] = {latin, greek, cyrillic};
    pdfAppend(pdf);
    if (pdfSetFontA(pdf, "Arial", 0, 1, 18) > 0) {
        for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i)
            pdfWriteTextW(pdf, lines[i], 72, 720 - 30.0 * (double)i);
        uint16_t converted[64];
        /* "From UTF-8: Größe, naïve, Ωμέγα" as UTF-8 bytes */
        static const char utf8[] =
            "From UTF-8: Gr\xC3\xB6\xC3\x9F"
            "e, na\xC3\xAFve, "
            "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
        pdfWriteTextW(pdf, utf8_to_utf16(utf8, converted, 64), 72, 630);
    }
    pdfEndPage(pdf);
}

/* Two layers on page 1 (the second starts hidden), two attachments (one
   with a Cyrillic name) and an article thread across pages 1 and 2. */
static void add_layers_and_attachments(void* pdf) {
    int32_t notes = pdfCreateOCGA(pdf, "Notes", NULL, 1);
    int32_t draft = pdfCreateOCGA(pdf, "Draft marks", NULL, 0);
    pdfEditPage(pdf, 1);
    pdfBeginLayer(pdf, notes);
    pdfSetFillColor(pdf, 0x00C0FFC0); /* light green */
    pdfRectangle(pdf, 0, 40, 40, 120, 30);
    pdfEndLayer(pdf);
    pdfBeginLayer(pdf, draft);
    pdfSetFillColor(pdf, 0x000000FF); /* red */
    pdfRectangle(pdf, 0, 180, 40, 120, 30);
    pdfEndLayer(pdf);
    pdfEndPage(pdf);

    static const char readme[] = "Made by examples/hello.c\n";
    static const uint16_t report[] = {0x041E, 0x0442, 0x0447, 0x0451, 0x0442, '.', 't', 'x', 't', 0};
    pdfAttachFileExA(pdf, readme, (uint32_t)strlen(readme), "readme.txt", "How this file was made");
    pdfAttachFileExW(pdf, "1,2,3\n", 6, report, NULL);

    pdfCreateArticleThreadA(pdf, "Tour");
    pdfEditPage(pdf, 1);
    pdfAddArticle(pdf, 36, 36, 300, 200);
    pdfEndPage(pdf);
    pdfEditPage(pdf, 2);
    pdfAddArticle(pdf, 36, 36, 300, 200);
    pdfEndPage(pdf);
}

/* Running header and dated footer on every page, and a faint diagonal
   watermark; all three are drawn into the pages when the file is saved. */
static void add_page_decorations(void* pdf) {
    pdfSetPageHeaderA(pdf, NULL, "Page <<1>> of <<n>>", NULL, 0x00404040, 1, 9);
    pdfSetPageFooterA(pdf, NULL, "Printed on <<dd.mm.yyyy>>", NULL, 0x00808080, 1, 8);
    pdfSetWatermarkTextA(pdf, "DRAFT", 0x002020C0, 96, 45, 0.25);
}

static void add_flowed_article(void* pdf) {
    static const char heading[] = "\\fs[18]\\ac#Flowing text\n\\fs[11]\\aj#";
    static const char body[] =
        "Long text is poured into the text rectangle, wrapped at blanks and justified; when the "
        "rectangle is full the text continues on a new page. Inline commands change the alignment, "
        "the size and the colour, start lists and force page breaks.\n";
    static const char list[] =
        "\\fc[0,0,160]* Bullets and numbered items are indented.\n"
        "12. A numbered item keeps its number.\n\\fc[0,0,0]\n";
    char text[16384];
    size_t used = 0;
    memcpy(text, heading, sizeof heading - 1);
    used = sizeof heading - 1;
    for (int i = 0; i < 36 && used + sizeof body + sizeof list < sizeof text; ++i) {
        memcpy(text + used, body, sizeof body - 1);
        used += sizeof body - 1;
        if (i % 6 == 5) {
            memcpy(text + used, list, sizeof list - 1);
            used += sizeof list - 1;
        }
    }
    text[used] = '\0';
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 11);
    pdfSetLeading(pdf, 15);
    pdfWriteFTextExA(pdf, 3, text, 72, 770, 451, 698);
    pdfSetLeading(pdf, 0);
    pdfEndPage(pdf);
}

/* A page in fonts read from files: Nimbus Sans as a Type 1 program with
   its AFM metrics (copied side by side here, since the loader looks for the
   .afm beside the .pfb; the copies go once the file is saved) and Nimbus
   Roman as OpenType. A font whose files are missing leaves its line out. */
static const char* const font_files[][2] = {
    {"/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", "NimbusSans-Regular.pfb"},
    {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm", "NimbusSans-Regular.afm"}};

static void add_font_file_page(void* pdf) {
    const char* const(*files)[2] = font_files;
    static const uint16_t cafe[] = {'C', 'a', 'f', 0x00E9, ' ', 0x00FC, 'b',
                                    'e', 'r', ' ', 'Z',    'o', 0x00EB, 0};
    int copied = 1;
    for (size_t i = 0; i < 2; ++i) {
        FILE* in = fopen(files[i][0], "rb");
        FILE* out = in ? fopen(files[i][1], "wb") : NULL;
        char buffer[4096];
        size_t n;
        while (out && (n = fread(buffer, 1, sizeof buffer, in)) > 0) copied &= fwrite(buffer, 1, n, out) == n;
        copied &= out != NULL;
        if (out) fclose(out);
        if (in) fclose(in);
    }
    pdfAppend(pdf);
    if (copied && pdfLoadFontExA(pdf, "NimbusSans-Regular.pfb", 24) > 0) pdfWriteTextW(pdf, cafe, 72, 720);
    if (pdfLoadFontExA(pdf, "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", 24) > 0)
        pdfWriteTextA(pdf, "Nimbus Roman from OpenType", 72, 680);
    pdfEndPage(pdf);
}

/* An A4 page turned to landscape: the engine wraps what follows in a
   counter-rotation, so the host draws in landscape coordinates, upright. */
static void add_turned_page(void* pdf) {
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfAppend(pdf);
    pdfSetOrientationEx(pdf, 90);
    pdfSetFillColor(pdf, 0x00A06000); /* dark cyan */
    pdfRectangle(pdf, 0, 36, 36, 770, 40);
    pdfSetFillColor(pdf, 0);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 28);
    pdfWriteTextA(pdf, "Landscape, drawn upright", 36, 520);
    pdfEndPage(pdf);
    pdfSetCatalogInformationA(pdf, "ZorvaExample", "hello.c");
}

/* A second file that claims PDF/A-2b: the target brings the packet, the
   sRGB output intent and an embedded font program for Helvetica. */
static void write_pdfa(void) {
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "hello-pdfa.pdf");
    pdfSetPDFVersion(pdf, 18); /* PDF/A-2b */
    pdfSetDocInfoA(pdf, 5, "Hello, archive");
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 24);
    pdfWriteTextA(pdf, "Hello, PDF/A-2b!", 72, 760);
    pdfEndPage(pdf);
    if (pdfCloseFile(pdf)) printf("wrote hello-pdfa.pdf\n");
    pdfDeletePDF(pdf);
}

/* Japanese on a last, upright page (the turned page before it would show
   it sideways) in a CID font over the UniJIS-UCS2-H CMap. The host's Noto
   Sans CJK is embedded as a subset of its CFF program; without it the page
   stays empty of that line. */
static void add_japanese_line(void* pdf) {
    static const uint16_t text[] = {0x65E5, 0x672C, 0x8A9E, 0x306E, 0x30C6, 0x30AD, 0x30B9, 0x30C8, 0};
    static const char folder[] = "/usr/share/fonts/opentype/noto";
    FILE* probe = fopen("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "rb");
    const int installed = probe != NULL;
    int32_t cmap = pdfLoadCMap(pdf, "UniJIS-UCS2-H");
    if (probe) fclose(probe);
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    if (!pdfAppend(pdf)) return;
    if (cmap > 0 && installed) {
        pdfAddFontSearchPathA(pdf, folder);
        if (pdfSetCIDFontA(pdf, cmap, "NotoSansCJK-Regular", 0, 1, 18) > 0) pdfWriteTextW(pdf, text, 72, 600);
    }
    pdfEndPage(pdf);
}

/* A line of Arabic flowed right to left in a font with contextual forms,
   on the upright last page; left out when the font is not installed. */
static void add_arabic_line(void* pdf) {
    static const uint16_t text[] = {0x0627, 0x0644, 0x0633, 0x0644, 0x0627, 0x0645, ' ',
                                    0x0639, 0x0644, 0x064A, 0x0643, 0x0645, 0};
    if (!pdfEditPage(pdf, pdfGetPageCount(pdf))) return;
    if (pdfLoadFontExA(pdf, "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 20) > 0) {
        pdfSetBidiMode(pdf, 2);
        pdfWriteFTextExW(pdf, 0, text, 72, 560, 451, 40);
    }
    pdfEndPage(pdf);
}

/* Lam-alef and Allah in a font that forms them through substitutions in
   context, on the upright last page; left out when the font is missing. */
static void add_amiri_line(void* pdf) {
    static const uint16_t text[] = {0x0644, 0x0627, ' ',    0x0627, 0x0644, 0x0644, 0x0647,
                                    ' ',    0x0633, 0x0644, 0x0627, 0x0645, 0};
    if (!pdfEditPage(pdf, pdfGetPageCount(pdf))) return;
    if (pdfLoadFontExA(pdf, "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf", 20) > 0) {
        pdfSetBidiMode(pdf, 2);
        pdfWriteFTextExW(pdf, 0, text, 72, 520, 451, 40);
    }
    pdfEndPage(pdf);
}

/* A column of Japanese set top to bottom on the upright last page: the
   Noto Sans CJK collection through the Identity-V CMap, embedded as a
   subset with its vertical metrics; left out when it is not installed. */
static void add_vertical_japanese(void* pdf) {
    static const char folder[] = "/usr/share/fonts/opentype/noto";
    static const uint16_t text[] = {0x7E26, 0x66F8, 0x304D, 0x306E, 0x65E5, 0x672C, 0x8A9E, 0};
    FILE* probe = fopen("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "rb");
    if (!probe) return;
    fclose(probe);
    if (!pdfEditPage(pdf, pdfGetPageCount(pdf))) return;
    pdfAddFontSearchPathA(pdf, folder);
    int32_t cmap = pdfLoadCMap(pdf, "Identity-V");
    if (cmap > 0 && pdfSetCIDFontA(pdf, cmap, "NotoSansCJK-Regular", 0, 1, 18) > 0)
        pdfWriteTextW(pdf, text, 500, 780);
    pdfEndPage(pdf);
}

/* A 24 x 16 colour gradient as a baseline JPEG file (made once with cjpeg
   -optimize); the document keeps these bytes as they are. */
static const uint8_t gradient_jpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x06, 0x04, 0x05, 0x06, 0x05, 0x04, 0x06, 0x06, 0x05,
    0x06, 0x07, 0x07, 0x06, 0x08, 0x0A, 0x10, 0x0A, 0x0A, 0x09, 0x09, 0x0A, 0x14, 0x0E, 0x0F, 0x0C, 0x10,
    0x17, 0x14, 0x18, 0x18, 0x17, 0x14, 0x16, 0x16, 0x1A, 0x1D, 0x25, 0x1F, 0x1A, 0x1B, 0x23, 0x1C, 0x16,
    0x16, 0x20, 0x2C, 0x20, 0x23, 0x26, 0x27, 0x29, 0x2A, 0x29, 0x19, 0x1F, 0x2D, 0x30, 0x2D, 0x28, 0x30,
    0x25, 0x28, 0x29, 0x28, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x07, 0x07, 0x07, 0x0A, 0x08, 0x0A, 0x13, 0x0A,
    0x0A, 0x13, 0x28, 0x1A, 0x16, 0x1A, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
    0x28, 0x28, 0x28, 0x28, 0x28, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x18, 0x03, 0x01, 0x22,
    0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00, 0x16, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x06, 0xFF, 0xC4, 0x00,
    0x19, 0x10, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x04, 0x06, 0x22, 0x31, 0xA1, 0xFF, 0xC4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x07, 0xFF, 0xC4, 0x00, 0x1E,
    0x11, 0x00, 0x01, 0x03, 0x04, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x04, 0x05, 0x06, 0x01, 0x03, 0x21, 0x31, 0x22, 0x23, 0x61, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01,
    0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x2B, 0x40, 0xDB, 0xA8, 0x61, 0xA3, 0x40, 0xDB, 0xA8,
    0x60, 0x8E, 0x81, 0xB7, 0x50, 0xC3, 0x46, 0x81, 0xB7, 0x50, 0xC1, 0xB5, 0x4F, 0xBE, 0x81, 0x31, 0x49,
    0x75, 0x90, 0xE1, 0x03, 0x6E, 0xA1, 0x84, 0x35, 0xA0, 0x6D, 0xD4, 0x30, 0x80, 0xAE, 0x3E, 0xF2, 0xD9,
    0x58, 0x45, 0x25, 0xEA, 0xA6, 0x4F, 0xFF, 0xD9};

static void put_le16(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static void put_le32(uint8_t* p, uint32_t v) {
    put_le16(p, v);
    put_le16(p + 2, v >> 16);
}

/* A page of images: a BMP the example builds in memory, the JPEG above,
   raw RGB samples given a round 1-bit mask, and the JPEG placed three more
   times by its handle. Decoded samples (BMP, PNG, GIF, TIFF, JPEG 2000, raw)
   are stored with the document's compression filter, JPEG by default, which
   is lossy; this page sets ZORVA_FILTER_FLATE, so its samples come back from
   the file exactly. A JPEG file is kept as it is whatever the filter. */
static void add_images_page(void* pdf) {
    enum { BMP_W = 32, BMP_H = 24, BMP_ROW = BMP_W * 3, BMP_SIZE = 54 + BMP_ROW * BMP_H, RAW = 48 };
    static uint8_t bmp[BMP_SIZE];
    static uint8_t rgb[RAW * RAW * 3];
    static uint8_t mask[RAW * RAW / 8];
    static const double placed[3][2] = {{320, 48}, {380, 72}, {464, 96}}; /* x and width */
    const int32_t filter = pdfGetCompressionFilter(pdf);
    int32_t jpeg, raw;
    int x, y;

    /* BMP: file header, 40-byte info header, rows from the bottom in blue,
       green, red order (96 bytes a row, already a multiple of 4). */
    bmp[0] = 'B';
    bmp[1] = 'M';
    put_le32(bmp + 2, BMP_SIZE);
    put_le32(bmp + 10, 54);
    put_le32(bmp + 14, 40);
    put_le32(bmp + 18, BMP_W);
    put_le32(bmp + 22, BMP_H);
    put_le16(bmp + 26, 1);
    put_le16(bmp + 28, 24);
    put_le32(bmp + 34, BMP_ROW * BMP_H);
    for (y = 0; y < BMP_H; ++y)
        for (x = 0; x < BMP_W; ++x) {
            uint8_t* px = bmp + 54 + y * BMP_ROW + x * 3;
            px[0] = (uint8_t)(255 - x * 8);
            px[1] = (uint8_t)(y * 10);
            px[2] = (uint8_t)(x * 8);
        }
    /* Raw samples: diagonal stripes, rows from the top; the mask keeps a
       disc (a set bit is opaque, the first pixel in the high bit). */
    for (y = 0; y < RAW; ++y)
        for (x = 0; x < RAW; ++x) {
            uint8_t* px = rgb + (y * RAW + x) * 3;
            const int stripe = ((x + y) / 6) % 2;
            px[0] = stripe ? 230 : 40;
            px[1] = stripe ? 120 : 40;
            px[2] = stripe ? 20 : 160;
            if ((x - 23.5) * (x - 23.5) + (y - 23.5) * (y - 23.5) <= 24.0 * 24.0)
                mask[y * (RAW / 8) + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }

    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE);
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 14);
    pdfWriteTextA(pdf, "A BMP, a JPEG, masked raw samples, and the JPEG three more times", 72, 780);
    pdfInsertBMPFromBuffer(pdf, bmp, 72, 560, 192, 144); /* 6 points a pixel */
    jpeg = pdfInsertImageFromBuffer(pdf, gradient_jpeg, (uint32_t)sizeof gradient_jpeg, 320, 560, 216, 0);
    raw = pdfInsertRawImage(pdf, rgb, 24, 3, RAW, RAW, 72, 300, 192, 192);
    if (raw > 0) pdfAddMaskImage(pdf, raw, mask, (uint32_t)sizeof mask, RAW / 8, 1, RAW, RAW);
    if (jpeg > 0)
        for (x = 0; x < 3; ++x) pdfPlaceImage(pdf, jpeg, placed[x][0], 300, placed[x][1], 0);
    pdfEndPage(pdf);
    pdfSetCompressionFilter(pdf, filter);
}

/* A last page with one annotation of every kind: a note with a reply that
   accepts it, a free-text callout, a stamp, a caret, a watermark annotation,
   a file attachment from a buffer, a square, a circle, a line, a polygon, a
   polyline, an ink stroke and the four text markups. Readers show their
   pop-ups and list the attached file. */
static void add_annotation_page(void* pdf) {
    static const float triangle[] = {400, 100, 500, 100, 450, 180};
    static const float zigzag[] = {400, 200, 450, 250, 500, 200};
    static const float stroke[] = {300, 150, 320, 170, 340, 150};
    static const char notes[] = "Notes on the annotation page.\n";
    uint32_t note, drawn[7];
    double box[4];
    int i;

    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    if (!pdfAppend(pdf)) return;
    pdfSetFontA(pdf, "Helvetica", 0, 0, 14);
    pdfWriteTextA(pdf, "Annotations: open the pop-ups, or the attached notes", 72, 800);
    /* Text under the highlight below: it stays dark, the highlight multiplies. */
    pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
    pdfWriteTextA(pdf, "Highlighted", 55, 55);

    /* Notes, free texts, stamps, attachments, lines and text markup get a
       generated appearance when saved, so readers that draw only appearance
       streams show them. */
    /* The note's upper-left corner is (100, 700); its icon sets the size. */
    note = pdfTextAnnotA(pdf, "Zorva", "A note :) with a \\ backslash", ZORVA_NOTE_ICON_COMMENT, 1, 100, 700,
                         0, 0);
    /* A free text whose callout line points at the note. */
    pdfConvToFreeTextCallout(
        pdf, pdfFreeTextAnnotA(pdf, "Zorva", "Free text", ZORVA_ALIGN_LEFT, 300, 700, 200, 40),
        ZORVA_LINE_END_OPEN_ARROW, 120, 690, 30);
    /* Never flatter than 27% of its width: 200 x 20 is written 200 x 54. */
    pdfStampAnnotA(pdf, ZORVA_STAMP_APPROVED, "Zorva", "Stamp", "Approved", 300, 600, 200, 20);
    drawn[5] = pdfCaretAnnotA(pdf, 0x0000FF, 0, "Zorva", "Caret", "Insert here", 100, 600, 20, 20); /* red */
    drawn[6] = pdfWatermarkAnnot(pdf, 100, 400, 100, 50);
    pdfFileAttachAnnotExA(pdf, ZORVA_ATTACH_ICON_PAPERCLIP, "notes.txt", "Zorva", "Attached notes", notes,
                          (uint32_t)strlen(notes), 250, 500);
    /* Yellow inside, blue border. */
    drawn[0] =
        pdfSquareAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "Zorva", "Square", "A square", 100, 250, 100, 80, 2);
    drawn[1] =
        pdfCircleAnnotA(pdf, 0x00FFFF, 0xFF0000, 0, "Zorva", "Circle", "A circle", 250, 250, 100, 80, 1);
    pdfLineAnnotA(pdf, ZORVA_LINE_END_NONE, ZORVA_LINE_END_CLOSED_ARROW, 0, 0x0000FF, 0, "Zorva", "Line",
                  "A line", 100, 100, 200, 100, 1);
    drawn[2] = pdfPolygonAnnotA(pdf, triangle, 3, 0x00FF00, 0x000000, 0, "Zorva", "Polygon", "", 1);
    drawn[3] = pdfPolyLineAnnotA(pdf, zigzag, 3, 0, 0, 0x00FF00, 0x000000, 0, "Zorva", "PolyLine", "", 1);
    drawn[4] = pdfInkAnnotA(pdf, stroke, 3, 0xFF0000, 0, "Zorva", "Ink", "", 2);
    pdfHighlightAnnotA(pdf, ZORVA_ANNOT_HIGHLIGHT, 0x00FFFF, "Zorva", "Highlight", "", 50, 50, 100, 20);
    pdfHighlightAnnotA(pdf, ZORVA_ANNOT_UNDERLINE, 0xFF0000, "Zorva", "Underline", "", 50, 20, 100, 20);
    pdfHighlightAnnotA(pdf, ZORVA_ANNOT_SQUIGGLY, 0x00FF00, "Zorva", "Squiggly", "", 200, 50, 100, 20);
    pdfHighlightAnnotA(pdf, ZORVA_ANNOT_STRIKE_OUT, 0x0000FF, "Zorva", "StrikeOut", "", 200, 20, 100, 20);

    /* Shapes, ink, the caret and the watermark have no generated look: the
       example draws each one itself on a template of the annotation's size
       (origin at the lower-left corner of its rectangle). */
    for (i = 0; i < 7; i++) {
        const float* points = i == 2 ? triangle : i == 3 ? zigzag : stroke;
        int k;
        if (drawn[i] == 0 || pdfGetAnnotBBox(pdf, drawn[i], box) != -1) continue;
        if (pdfCreateAnnotAP(pdf, drawn[i]) <= 0) continue;
        pdfSetLineWidth(pdf, i == 4 ? 2 : 1);
        pdfSetFillColor(pdf, i < 2 ? 0x00FFFF : 0x00FF00);
        pdfSetStrokeColor(pdf, i < 2 || i == 4 ? 0xFF0000 : 0x000000);
        if (i == 5) {
            /* A red caret filling its box. */
            pdfSetFillColor(pdf, 0x0000FF);
            pdfMoveTo(pdf, 0, 0);
            pdfLineTo(pdf, (box[2] - box[0]) / 2, box[3] - box[1]);
            pdfLineTo(pdf, box[2] - box[0], 0);
            pdfClosePath(pdf, ZORVA_FILL);
        } else if (i == 6) {
            /* A watermark: grey text in a thin grey frame. */
            pdfSetFillColor(pdf, 0x999999);
            pdfSetStrokeColor(pdf, 0x999999);
            pdfRectangle(pdf, ZORVA_STROKE, 0.5, 0.5, box[2] - box[0] - 1, box[3] - box[1] - 1);
            pdfSetFontA(pdf, "Helvetica", 0, 0, 18);
            pdfWriteTextA(pdf, "Sample", 20, 18);
        } else if (i == 0) {
            pdfRectangle(pdf, ZORVA_FILL_STROKE, 1, 1, box[2] - box[0] - 2, box[3] - box[1] - 2);
        } else if (i == 1) {
            pdfEllipse(pdf, ZORVA_FILL_STROKE, 0.5, 0.5, box[2] - box[0] - 1, box[3] - box[1] - 1);
        } else {
            pdfMoveTo(pdf, points[0] - box[0], points[1] - box[1]);
            for (k = 1; k < 3; k++) pdfLineTo(pdf, points[2 * k] - box[0], points[2 * k + 1] - box[1]);
            if (i == 2)
                pdfClosePath(pdf, ZORVA_FILL_STROKE);
            else
                pdfStrokePath(pdf);
        }
        pdfEndTemplate(pdf);
    }
    /* A reviewer accepts the note: a reply that points back at it. */
    if (note > 0 && note != 0xFFFFFFFFu)
        pdfSetAnnotMigrationStateA(pdf, note, ZORVA_REVIEW_ACCEPTED, "Reviewer");
    pdfEndPage(pdf);
}

/* A page of media annotations: a 3D annotation with two views (the second
   the default, with a background colour and a perspective projection) and
   a rich-media annotation with two assets. The model and the assets are
   small generated files, removed once they are read. */
static void add_media_page(void* pdf) {
    static const char model_path[] = "hello-model.u3d";
    static const char asset_paths[2][20] = {"hello-clip.swf", "hello-poster.txt"};
    static const unsigned char model[] = {'U', '3', 'D', 0, 0, 0, 0, 0, 0x24, 0, 0, 0, 0, 0, 0, 0};
    static const char* const asset_texts[2] = {"FWS clip bytes", "poster text"};
    static const double front[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -50};
    static const double side[12] = {0, 0, -1, 0, 1, 0, 1, 0, 0, 50, 0, 0};
    FILE* f = fopen(model_path, "wb");
    if (!f) return;
    fwrite(model, 1, sizeof model, f);
    fclose(f);
    for (size_t i = 0; i < 2; ++i) {
        if (!(f = fopen(asset_paths[i], "wb"))) continue;
        fputs(asset_texts[i], f);
        fclose(f);
    }
    pdfAppend(pdf);
    if (pdfSetFontA(pdf, "Helvetica", 0, 0, 14) > 0) pdfWriteTextA(pdf, "3D and rich media", 72, 740);
    uint32_t model3d = pdfCreate3DAnnotA(pdf, "Zorva", "model", model_path, 72, 400, 300, 300);
    if (model3d > 0) {
        pdfCreate3DViewA(pdf, model3d, "Front", 0, front, 6, 4, 50);
        uint64_t view = pdfCreate3DViewA(pdf, model3d, "Side", 1, side, 7, 2, 50);
        pdfCreate3DBackground(pdf, view, 0x603020);
        pdfCreate3DProjection(pdf, view, 1, 1, 0, 30);
        pdfSet3DAnnotProps(pdf, model3d, 0, 0, 0, 0, 1, 0);
    }
    uint32_t media = pdfRichMediaAnnotA(pdf, 0, asset_paths[0], 72, 150, 200, 150);
    if (media != 0xFFFFFFFFu) pdfAddRichMediaAssetA(pdf, media, asset_paths[1]);
    pdfEndPage(pdf);
    remove(model_path);
    for (size_t i = 0; i < 2; ++i) remove(asset_paths[i]);
}

/* A form page: a filled text field, a multi-line field, a checked check
   box, a two-button radio group, a combo box, a text field formatted as a
   currency amount, and an "OK" push button with a face image that hides
   the amount field when pressed. Appearances are made at save. Below them
   two signature fields: the first shows a template the host draws into,
   with a validation mark; the second gets the generated grey frame. */
static void add_form_page(void* pdf) {
    int32_t name, notes, color, amount, ok, hide;
    uint32_t signature;
    pdfAppend(pdf);
    if (pdfSetFontA(pdf, "Helvetica", 0, 0, 14) > 0) pdfWriteTextA(pdf, "Form fields", 72, 740);
    name = pdfCreateTextField(pdf, "name", 0, 0, 0, 72, 680, 200, 22);
    notes = pdfCreateTextField(pdf, "notes", 0, 1, 0, 72, 600, 200, 60);
    pdfCreateCheckBox(pdf, "agree", "", 1, 0, 72, 560, 14, 14);
    pdfCreateRadioButton(pdf, "size", "S", 0, 0, 72, 520, 14, 14);
    pdfCreateRadioButton(pdf, "size", "L", 1, 0, 102, 520, 14, 14);
    color = pdfCreateComboBox(pdf, "color", 0, 72, 470, 120, 22);
    amount = pdfCreateTextField(pdf, "amount", 0, 0, 0, 72, 430, 120, 22);
    ok = pdfCreateButtonA(pdf, "OK", "OK", 72, 370, 80, 30);
    pdfSetTextFieldValueExA(pdf, (uint32_t)name, "Jane Doe");
    pdfSetTextFieldValueExA(pdf, (uint32_t)notes, "A multi-line field wraps its text at the last blank that fits.");
    pdfSetTextFieldValueExA(pdf, (uint32_t)color, "Red");
    pdfSetNumberFormat(pdf, amount, 0, 2, 0, "$", 1);
    pdfAddButtonImageEx2(pdf, (uint32_t)ok, 0, "", gradient_jpeg, (uint32_t)sizeof gradient_jpeg);
    hide = pdfCreateHideAction(pdf, amount, 1);
    if (hide > 0) pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_FIELD, ZORVA_EVENT_MOUSE_UP, hide, ok);
    signature = pdfCreateSigField(pdf, "approval", 72, 290, 200, 50);
    if (signature > 0 && pdfCreateSigFieldAP(pdf, signature)) {
        if (pdfSetFontA(pdf, "Helvetica", 0, 0, 8) > 0) pdfWriteTextA(pdf, "Approved for release", 60, 30);
        pdfPlaceSigFieldValidateIcon(pdf, signature, 170, 20, 20, 20);
        pdfEndTemplate(pdf);
    }
    pdfCreateSigField(pdf, "witness", 72, 220, 200, 50);
    pdfEndPage(pdf);
}

/* Page 1 as pixels: a rasterizer on the example's own RGB buffer (half
   size, 36 dots per inch), filled by pdfRenderPage and written as a binary
   PPM. */
static void write_page_picture(void* pdf) {
    enum { W = 298, H = 421 };
    static uint8_t rgb[W * H * 3];
    ZorvaRasterImg record;
    void* ras;
    FILE* f;
    memset(&record, 0, sizeof record);
    record.structSize = (int32_t)sizeof record;
    record.matrix[0] = record.matrix[3] = 1;
    ras = rasCreateRasterizer(pdf, 0, rgb, W, H, W * 3, ZORVA_RAS_RGB);
    if (!ras) return;
    if (pdfRenderPage(pdf, pdfGetPageObject(pdf, 1), ras, &record) == -1 &&
        (f = fopen("hello-page1.ppm", "wb")) != NULL) {
        fprintf(f, "P6\n%d %d\n255\n", W, H);
        fwrite(rgb, 1, sizeof rgb, f);
        if (fclose(f) == 0) printf("wrote hello-page1.ppm\n");
    }
    rasDeleteRasterizer(&ras);
}

/* A fifth file of one text page: a line in each of the 14 standard fonts
   (Symbol and ZapfDingbats drawn from the host's fonts like the others) and
   a line in DejaVu Sans, a TrueType program read from its file (left out
   when fonts-dejavu-core is missing). The page is also rendered at 150
   dots per inch into hello-text.ppm, while the document is still open. */
static void write_text_page(void) {
    enum { SIDE = 432, DPI = 150, PX = SIDE * DPI / 72 };
    static const char* const families[] = {"Helvetica", "Times", "Courier"};
    static const char* const styles[] = {"", " bold", " italic", " bold italic"};
    static const int32_t style_words[] = {0, ZORVA_FS_BOLD, ZORVA_FS_ITALIC, ZORVA_FS_BOLD | ZORVA_FS_ITALIC};
    static uint8_t rgb[PX * PX * 3];
    char line[64];
    double y = SIDE - 36;
    ZorvaRasterImg record;
    void* ras;
    FILE* f;
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "hello-text.pdf");
    pdfSetPageWidth(pdf, SIDE);
    pdfSetPageHeight(pdf, SIDE);
    pdfAppend(pdf);
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 4; ++k, y -= 24) {
            if (pdfSetFontA(pdf, families[i], style_words[k], 0, 14) < 1) continue;
            snprintf(line, sizeof line, "%s%s: Sphinx of black quartz", families[i], styles[k]);
            pdfWriteTextA(pdf, line, 36, y);
        }
    /* Symbol shows Latin letters as their Greek counterparts. */
    if (pdfSetFontA(pdf, "Symbol", 0, 0, 14) > 0) pdfWriteTextA(pdf, "abgdezhqiklmnxoprstufcyw", 36, y);
    y -= 24;
    if (pdfSetFontA(pdf, "ZapfDingbats", 0, 0, 14) > 0) pdfWriteTextA(pdf, "3456789:;<=>?@ABCDEFGHIJ", 36, y);
    y -= 24;
    if (pdfLoadFontExA(pdf, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14) > 0)
        pdfWriteTextA(pdf, "DejaVu Sans: Sphinx of black quartz", 36, y);
    pdfEndPage(pdf);

    memset(&record, 0, sizeof record);
    record.structSize = (int32_t)sizeof record;
    record.matrix[0] = record.matrix[3] = 1;
    ras = rasCreateRasterizer(pdf, 0, rgb, PX, PX, PX * 3, ZORVA_RAS_RGB);
    if (ras && pdfRenderPage(pdf, pdfGetPageObject(pdf, 1), ras, &record) == -1 &&
        (f = fopen("hello-text.ppm", "wb")) != NULL) {
        fprintf(f, "P6\n%d %d\n255\n", PX, PX);
        fwrite(rgb, 1, sizeof rgb, f);
        if (fclose(f) == 0) printf("wrote hello-text.ppm\n");
    }
    rasDeleteRasterizer(&ras);
    if (pdfCloseFile(pdf)) printf("wrote hello-text.pdf\n");
    pdfDeletePDF(pdf);
}

/* A sixth file of one page of images, rendered at 150 dots per inch into
   hello-images.ppm while the document is still open: the gradient JPEG
   kept as loaded, raw RGB samples written with Flate under a soft mask
   that fades them out towards the right, and a half-transparent orange
   rectangle over both. */
static void write_images_page(void) {
    enum {
        PAGE_W = 360,
        PAGE_H = 216,
        DPI = 150,
        PX_W = PAGE_W * DPI / 72,
        PX_H = PAGE_H * DPI / 72,
        RAW = 32
    };
    static uint8_t rgb[PX_W * PX_H * 3];
    static uint8_t samples[RAW * RAW * 3];
    static uint8_t fade[RAW * RAW];
    ZorvaExtGState half;
    ZorvaRasterImg record;
    int32_t raw;
    void* ras;
    FILE* f;
    int x, y;
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    /* Checks in blue and yellow; the mask's opacity falls from 255 at the
       left edge to 0 at the right one. */
    for (y = 0; y < RAW; ++y)
        for (x = 0; x < RAW; ++x) {
            uint8_t* px = samples + (y * RAW + x) * 3;
            const int check = (x / 8 + y / 8) % 2;
            px[0] = check ? 250 : 30;
            px[1] = check ? 210 : 60;
            px[2] = check ? 40 : 200;
            fade[y * RAW + x] = (uint8_t)(255 - x * 255 / (RAW - 1));
        }
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "hello-images.pdf");
    pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE);
    pdfSetPageWidth(pdf, PAGE_W);
    pdfSetPageHeight(pdf, PAGE_H);
    pdfAppend(pdf);
    pdfInsertImageFromBuffer(pdf, gradient_jpeg, (uint32_t)sizeof gradient_jpeg, 24, 48, 144, 96);
    raw = pdfInsertRawImage(pdf, samples, 24, 3, RAW, RAW, 192, 24, 144, 144);
    if (raw > 0) pdfAddMaskImage(pdf, raw, fade, (uint32_t)sizeof fade, RAW, 8, RAW, RAW);
    pdfInitExtGState(&half);
    half.fillAlpha = 0.5f;
    pdfSaveGraphicState(pdf);
    pdfSetExtGState(pdf, pdfCreateExtGState(pdf, &half));
    pdfSetFillColor(pdf, 0x0080FF); /* packed bytes: red 0xFF, green 0x80, blue 0x00 */
    pdfRectangle(pdf, 0, 96, 72, 168, 72);
    pdfRestoreGraphicState(pdf);
    pdfEndPage(pdf);

    memset(&record, 0, sizeof record);
    record.structSize = (int32_t)sizeof record;
    record.matrix[0] = record.matrix[3] = 1;
    ras = rasCreateRasterizer(pdf, 0, rgb, PX_W, PX_H, PX_W * 3, ZORVA_RAS_RGB);
    if (ras && pdfRenderPage(pdf, pdfGetPageObject(pdf, 1), ras, &record) == -1 &&
        (f = fopen("hello-images.ppm", "wb")) != NULL) {
        fprintf(f, "P6\n%d %d\n255\n", PX_W, PX_H);
        fwrite(rgb, 1, sizeof rgb, f);
        if (fclose(f) == 0) printf("wrote hello-images.ppm\n");
    }
    rasDeleteRasterizer(&ras);
    if (pdfCloseFile(pdf)) printf("wrote hello-images.pdf\n");
    pdfDeletePDF(pdf);
}

/* A third file sealed with AES-256 (key length code 4): it opens with the
   password "reader", which may print but not copy text (restriction 16),
   and with "owner" for every right. */
static void write_encrypted(void) {
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "");
    pdfSetDocInfoA(pdf, 5, "Hello, sealed");
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 24);
    pdfWriteTextA(pdf, "Hello, AES-256!", 72, 760);
    pdfEndPage(pdf);
    if (pdfEncryptPDFA(pdf, "hello-aes256.pdf", "reader", "owner", 4, 16) == 1)
        printf("wrote hello-aes256.pdf\n");
    pdfDeletePDF(pdf);
}

/* A fourth file merged from the first: every page of hello.pdf imported as a
   page with its outline (the default import flags hold the outline bit), a
   line of text drawn over the first of them, a last page showing the first
   page twice at half size through one template, and the source's named
   destinations, attachments, page labels and structure tree. */
/* A signed copy of hello.pdf, when ZORVA_SIGN_P12 and ZORVA_SIGN_PASSWORD
   name a PKCS#12 file and its password. The copy's first unsigned signature
   field, "approval", receives the signature. */
static void write_signed(void) {
    const char* p12 = getenv("ZORVA_SIGN_P12");
    const char* password = getenv("ZORVA_SIGN_PASSWORD");
    if (!p12 || !*p12 || !password) {
        fprintf(stderr, "not signing: set ZORVA_SIGN_P12 and ZORVA_SIGN_PASSWORD to write hello-signed.pdf\n");
        return;
    }
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "hello-signed.pdf");
    if (pdfOpenImportFileA(pdf, "hello.pdf", 0, NULL) == 0) {
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        if (pdfImportPDFFile(pdf) > 0 &&
            pdfCloseAndSignFile(pdf, p12, password, "Approved for release", "Zorva example"))
            printf("wrote hello-signed.pdf, signed\n");
    }
    pdfDeletePDF(pdf);
}

static void write_merged(void) {
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "merged.pdf");
    const int32_t flags = pdfGetImportFlags(pdf);
    if (pdfOpenImportFileA(pdf, "hello.pdf", 0, NULL) != 0) {
        pdfDeletePDF(pdf);
        return;
    }
    pdfSetImportFlags(pdf, flags | ZORVA_IMPORT_AS_PAGE);
    int32_t imported = pdfImportPDFFile(pdf);

    if (imported > 0 && pdfEditPage(pdf, 1)) {
        pdfSetFillColor(pdf, 0x000000CC); /* dark red */
        pdfSetFontA(pdf, "Helvetica", 2, 0, 20);
        pdfWriteTextA(pdf, "Merged from hello.pdf", 72, 800);
        pdfEndPage(pdf);
    }

    /* Template mode: the first page twice at half its size on a new page
       of the same size, top left and bottom right. */
    pdfSetImportFlags(pdf, flags & ~ZORVA_IMPORT_AS_PAGE);
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    if (pdfAppend(pdf)) {
        int32_t first = pdfImportPage(pdf, 1);
        if (first > 0) {
            double w = pdfGetTemplWidth(pdf, first) / 2, h = pdfGetTemplHeight(pdf, first) / 2;
            pdfPlaceTemplate(pdf, first, 0, 842 - h, w, h);
            pdfPlaceTemplate(pdf, first, w, 842 - 2 * h, w, h);
        }
        pdfEndPage(pdf);
    }
    /* Destinations and bookmarks lead to the pages the source pages landed on. */
    pdfImportCatalogObjects(pdf);
    pdfCloseImportFile(pdf);
    if (imported > 0 && pdfCloseFile(pdf))
        printf("wrote merged.pdf with %d pages\n", (int)pdfGetPageCount(pdf));
    pdfDeletePDF(pdf);
}

/* merged.pdf as pixels, page by page: the file opened for import, every
   page imported as a page of a new document (its templates and
   annotations with it), and each drawn by pdfRenderPage into a rasterizer
   on an RGB buffer of the page's size at 36 dots per inch, written as
   merged-N.ppm. */
static void write_merged_pictures(void) {
    enum { DPI = 36 };
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "");
    if (pdfOpenImportFileA(pdf, "merged.pdf", 0, NULL) == 0) {
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        const int32_t count = pdfImportPDFFile(pdf);
        for (int32_t n = 1; n <= count; ++n) {
            void* page = pdfGetPageObject(pdf, n);
            float box[4];
            if (!page || !pdfGetPageBBox(page, ZORVA_BOX_MEDIA, box)) continue;
            const double width = box[2] > box[0] ? box[2] - box[0] : box[0] - box[2];
            const double height = box[3] > box[1] ? box[3] - box[1] : box[1] - box[3];
            const int32_t w = (int32_t)(width * DPI / 72 + 0.5), h = (int32_t)(height * DPI / 72 + 0.5);
            uint8_t* rgb = w > 0 && h > 0 ? malloc((size_t)w * (size_t)h * 3) : NULL;
            void* ras = rgb ? rasCreateRasterizer(pdf, 0, rgb, w, h, w * 3, ZORVA_RAS_RGB) : NULL;
            ZorvaRasterImg record;
            char name[32];
            FILE* f;
            memset(&record, 0, sizeof record);
            record.structSize = (int32_t)sizeof record;
            record.matrix[0] = record.matrix[3] = 1;
            snprintf(name, sizeof name, "merged-%d.ppm", (int)n);
            if (ras && pdfRenderPage(pdf, page, ras, &record) == -1 && (f = fopen(name, "wb")) != NULL) {
                fprintf(f, "P6\n%d %d\n255\n", (int)w, (int)h);
                fwrite(rgb, 1, (size_t)w * (size_t)h * 3, f);
                if (fclose(f) == 0) printf("wrote %s\n", name);
            }
            rasDeleteRasterizer(&ras);
            free(rgb);
        }
        pdfCloseImportFile(pdf);
    }
    pdfDeletePDF(pdf);
}

/* Page 1 of hello-text.pdf taken apart by a parser context: the number of
   its operator records, and the first place the whole word "quartz"
   shows, found whatever its case, with the text as the page has it. */
static void find_in_text_page(void) {
    static const uint16_t word[] = {'q', 'u', 'a', 'r', 't', 'z'};
    ZorvaContent content;
    ZorvaFoundText hit;
    void* ctx;
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "");
    if (pdfOpenImportFileA(pdf, "hello-text.pdf", 0, NULL) == 0) {
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        if (pdfImportPDFFile(pdf) > 0 && (ctx = psrCreateParserContext()) != NULL) {
            if (psrParsePage(pdf, ctx, NULL, NULL, 1, 0, NULL, &content) == -1) {
                printf("hello-text.pdf page 1: %d operators\n", (int)content.count);
                memset(&hit, 0, sizeof hit);
                if (psrFindText(NULL, ctx, NULL, 1, NULL, word, 6, &hit) == -1) {
                    char text[64];
                    int32_t i;
                    for (i = 0; i < hit.length && i < 63; ++i)
                        text[i] = hit.text[i] < 128 ? (char)hit.text[i] : '?';
                    text[i] = 0;
                    printf("first found \"%s\" in the line at %.1f, %.1f\n", text, hit.x, hit.y);
                }
            }
            psrDeleteParserContext(&ctx);
        }
        pdfCloseImportFile(pdf);
    }
    pdfDeletePDF(pdf);
}

/* A page of text written to hello-extract.pdf, then read back from that file
   opened as import file of a new, empty document (whose page 1 is then the
   file's page 1): the page text with pdfExtractText and its second line with
   pdfGetTextBlockAsStringA. The file is removed afterwards. */
static void print_page_text(void) {
    const char* path = "hello-extract.pdf";
    const uint16_t* text = NULL;
    uint32_t length = 0;
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, path);
    pdfAppend(pdf);
    if (pdfSetFontA(pdf, "Helvetica", 0, 0, 14) > 0) {
        pdfWriteTextA(pdf, "Text comes back", 72, 720);
        pdfWriteTextA(pdf, "line by line.", 72, 700);
    }
    pdfEndPage(pdf);
    int saved = pdfCloseFile(pdf) != 0;
    pdfDeletePDF(pdf);
    pdf = saved ? pdfNewPDF() : NULL;
    if (pdf) {
        pdfSetOnErrorProc(pdf, NULL, on_error);
        pdfCreateNewPDFA(pdf, "");
        if (pdfOpenImportFileA(pdf, path, 0, NULL) == 0 &&
            pdfExtractText(pdf, 1, 0, NULL, &text, &length) == -1) {
            printf("page text of %s: ", path);
            /* The text is UTF-16; this page holds ASCII only. */
            for (uint32_t i = 0; i < length; ++i)
                putchar(text[i] == '\n' ? '|' : (text[i] < 0x80 ? (int)text[i] : '?'));
            printf("\nsecond line: %s\n", pdfGetTextBlockAsStringA(pdf, 1, 1));
        }
        pdfDeletePDF(pdf);
    }
    remove(path);
}

/* A page of text written to hello-replace.pdf, opened again for editing in
   a document that imports it: its first shown string, "Hello", becomes
   "Howdy" with pdfReplacePageTextNthA, the result is saved over the file
   and pdftotext (poppler-utils, when installed) prints what it now reads.
   The file is removed afterwards. */
static void replace_page_text(void) {
    const char* path = "hello-replace.pdf";
    void* pdf = pdfNewPDF();
    int saved;
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, path);
    pdfAppend(pdf);
    if (pdfSetFontA(pdf, "Helvetica", 0, 0, 24) > 0) {
        pdfWriteTextA(pdf, "Hello", 72, 720);
        pdfWriteTextA(pdf, "world", 150, 720);
    }
    pdfEndPage(pdf);
    saved = pdfCloseFile(pdf) != 0;
    pdfDeletePDF(pdf);
    pdf = saved ? pdfNewPDF() : NULL;
    if (pdf) {
        pdfSetOnErrorProc(pdf, NULL, on_error);
        pdfCreateNewPDFA(pdf, "");
        if (pdfOpenImportFileA(pdf, path, 0, NULL) == 0) {
            pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
            saved = pdfImportPDFFile(pdf) > 0;
            pdfCloseImportFile(pdf);
            if (saved && pdfEditPage(pdf, 1) == -1 && pdfReplacePageTextNthA(pdf, 0, "Howdy") == -1) {
                pdfEndPage(pdf);
                if (pdfOpenOutputFileA(pdf, path) == -1 && pdfCloseFile(pdf) != 0) {
                    printf("replaced \"Hello\" by \"Howdy\"; pdftotext reads: ");
                    fflush(stdout);
                    if (system("pdftotext -raw hello-replace.pdf - 2>/dev/null") != 0) printf("(pdftotext failed)\n");
                    fflush(stdout);
                }
            }
        }
        pdfDeletePDF(pdf);
    }
    remove(path);
}

/* hello.pdf in a page cache at zoom 1.5, as a viewer shows it: page 1 is
   rendered as 256 x 256 tiles in blue-green-red-alpha order into one
   buffer and written as viewer.ppm; then the mouse drags a selection over
   the page's first line, and the text under it is printed. */
static void view_in_page_cache(void) {
    enum { TILE = 256 };
    const float zoom = 1.5f;
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "");
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    void* cache = NULL;
    uint8_t* bgra = NULL;
    if (pdfOpenImportFileA(pdf, "hello.pdf", 0, NULL) != 0 || pdfImportPDFFile(pdf) < 1) goto done;
    pdfCloseImportFile(pdf);
    cache = rasCreatePageCacheV3(pdf, 0, zoom);
    if (!cache || pdfEditPage(pdf, 1) != -1) goto done;
    /* 595 x 842 points at 1.5 pixels per point. */
    const int w = (int)(pdfGetPageWidth(pdf) * zoom), h = (int)(pdfGetPageHeight(pdf) * zoom);
    pdfEndPage(pdf);
    rasInitBaseObjects(cache, w, h, 0);
    bgra = (uint8_t*)malloc((size_t)w * (size_t)h * 4);
    if (!bgra || rasInitMainTile(cache, bgra, w, h, w * 4, ZORVA_RAS_BGRA) != -1) goto done;
    int tiles = 0;
    for (int ty = 0; ty < h; ty += TILE)
        for (int tx = 0; tx < w; tx += TILE) {
            ZorvaRasTile tile;
            memset(&tile, 0, sizeof tile);
            tile.destX = (float)tx;
            tile.destY = (float)ty;
            tile.scale = zoom;
            tile.tileWidth = w - tx < TILE ? w - tx : TILE;
            tile.tileHeight = h - ty < TILE ? h - ty : TILE;
            /* The tile's left and bottom edges on the page, in points. */
            tile.originX = (float)tx / zoom;
            tile.originY = (float)(h - ty - tile.tileHeight) / zoom;
            tiles += rasRenderTile(cache, 1, 0, 0, 1, 1, &tile) == -1;
        }
    FILE* f = fopen("viewer.ppm", "wb");
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
            const uint8_t rgb[3] = {bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]};
            fwrite(rgb, 1, 3, f);
        }
        if (fclose(f) == 0) printf("wrote viewer.ppm from %d tiles of page 1\n", tiles);
    }

    /* The first line lies 13 to 23 points below the top edge. */
    rasMouseDown(cache, 0, 15);
    rasMouseMove(cache, 0, 1, NULL, NULL, w / 2, 30);
    rasMouseMove(cache, 0, 1, NULL, NULL, w - 1, 38);
    rasMouseUp(cache, w - 1, 38);
    uint32_t length = 0;
    const uint16_t* text = rasGetSelectedText(cache, &length);
    printf("selected on page 1: \"");
    for (uint32_t i = 0; text && i < length; ++i) putchar(text[i] < 0x80 ? (int)text[i] : '?');
    printf("\"\n");
done:
    rasDeletePageCache(&cache);
    free(bgra);
    pdfDeletePDF(pdf);
}

/* A document-level script, written into the file's JavaScript name tree,
   and a form calculation run against field values given as JSON. */
static void add_scripts(void* pdf) {
    const char* script = "AFSimple_Calculate(\"SUM\", [\"a\",\"b\"])";
    const char* fields = "{\"a\":\"2\",\"b\":\"3\"}";
    pdfAddJavaScriptA(pdf, "init", "app.alert('Welcome to the form');");
    const char* sum = pdfExecuteJavaScriptA(pdf, script, fields);
    printf("%s on %s gives %s\n", script, fields, sum ? sum : "(null)");
}

/* A table of four columns: a coloured header row, a cell spanning two
   columns, a rotated cell, wrapped text, one dashed border side, an image
   cell and a cell in DejaVu Sans holding "Łódź €". Tables draw downward
   from their top-left corner; with a height limit a long one continues on
   the next page while tblHaveMore answers -1. */
/* fuzz/png/filters.png of the test data: a 5 x 5 RGB PNG. */
static const uint8_t cell_png[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x08, 0x02, 0x00, 0x00, 0x00, 0x02, 0x0D, 0xB1,
    0xB2, 0x00, 0x00, 0x00, 0x4E, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x60, 0x8F, 0x52,
    0x65, 0x8F, 0xF2, 0x62, 0x8F, 0xCA, 0x67, 0x8F, 0x9A, 0xC2, 0x1E, 0xC5, 0xC8, 0x6D, 0x10, 0xA5,
    0xCA, 0xC0, 0x0B, 0x47, 0x4C, 0xDC, 0x9A, 0x0C, 0xDC, 0x9A, 0xBC, 0xDC, 0x9A, 0x52, 0xDC, 0x9A,
    0xEA, 0xDC, 0x9A, 0x26, 0xCC, 0x62, 0x61, 0xBA, 0x12, 0xA2, 0x52, 0x12, 0xA2, 0x8A, 0x12, 0xA2,
    0xEA, 0x12, 0xA2, 0x7A, 0x2C, 0x20, 0x79, 0x06, 0x5E, 0x6E, 0x06, 0x29, 0x6E, 0x06, 0x75, 0x6E,
    0x06, 0x13, 0x00, 0xAB, 0x3E, 0x09, 0x04, 0x9D, 0x8C, 0x98, 0x09, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

static void add_table_page(void* pdf) {
    static const uint16_t lodz[] = {0x0141, 0x00F3, 'd', 0x017A, ' ', 0x20AC, 0};
    static const float header[] = {0.80f, 0.87f, 1.0f};
    static const float dash[] = {4, 2};
    void* table;
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfAppend(pdf);
    table = tblCreateTable(pdf, 0, 4, 480, 24);
    if (!table) {
        pdfEndPage(pdf);
        return;
    }
    tblSetFontSize(table, 10);
    tblAddRows(table, 4, 0);
    tblSetRowHeight(table, 2, 70);
    tblSetColorEx(table, 0, -1, 0, header, 3);
    tblSetFontA(table, 0, -1, "Helvetica", 2);
    tblSetCellTextA(table, 0, 0, 0, 2, "Item", 0);
    tblSetCellTextA(table, 0, 1, 0, 2, "Details", 0);
    tblSetCellTextA(table, 0, 3, 1, 2, "Picture", 0);
    tblSetColOrRowSpan(table, 0, 1, 2, 1);
    tblSetCellTextA(table, 1, 0, 0, 0, "Wrapped", 0);
    tblSetCellTextA(table, 1, 1, 0, 0,
                    "Text longer than its column is wrapped at blanks into as many lines as it needs.", 0);
    tblSetRowHeight(table, 1, 60);
    tblSetCellTextA(table, 2, 0, 1, 0, "Turned", 0);
    tblSetCellOrientation(table, 2, 0, 90);
    tblSetCellDashPattern(table, 2, 1, 1, 0, dash, 2, 0);
    tblSetCellTextA(table, 2, 1, 0, 2, "Dashed bottom side", 0);
    tblSetCellImageEx(table, 2, 3, 0, 2, 2, cell_png, (uint32_t)sizeof cell_png, 0, 0, 0);
    tblSetFlags(table, 2, 3, 8); /* the 5 x 5 picture grows to the cell, keeping its aspect */
    tblSetFontA(table, 3, 2, "DejaVu Sans", 0);
    tblSetCellTextW(table, 3, 2, 1, 2, lodz, 0);
    tblSetCellTextA(table, 3, 0, 0, 2, "Unicode", 0);
    pdfSetPageCoords(pdf, 1);
    tblDrawTable(table, 57, 72, 0);
    pdfSetPageCoords(pdf, 0);
    tblDeleteTable(&table);
    pdfEndPage(pdf);
}

/* Five barcodes with their human-readable lines, each centred in its box.
   A barcode takes its text size from the active font; the bars are black
   whatever fill colour the page uses. EAN-13 and UPC-A compute their check
   digits; Code 128 switches to its digit-pair set for the long number. */
static void add_barcode_page(void* pdf) {
    static const struct {
        int32_t type;
        const char* data;
        const char* label;
    } codes[] = {
        {13, "400638133393", "EAN-13"},
        {34, "03600029145", "UPC-A"},
        {20, "Zorva order 2026-000123", "Code 128"},
        {8, "ZORVA-42", "Code 39"},
        {3, "1234567890", "Interleaved 2 of 5"},
    };
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 1, 0, 18);
    pdfWriteTextA(pdf, "Barcodes", 57, 780);
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        const double top = 740 - 140.0 * (double)i;
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        pdfWriteTextA(pdf, codes[i].label, 57, top);
        if (pdfInsertBarcodeStrA(pdf, 0, 0, codes[i].type, codes[i].data, 0, 57, top - 110, 300, 100) != 0)
            fprintf(stderr, "barcode %s not drawn\n", codes[i].label);
    }
    pdfEndPage(pdf);
}

/* Two-dimensional symbols: QR Code at level Q, PDF417, Data Matrix and
   Aztec, each as large as its box allows, with a caption line above it.
   The record carries the options of the two-dimensional codes: option1 is
   the error-correction level, option2 the QR version or PDF417 columns. */
static void add_matrix_barcode_page(void* pdf) {
    static const struct {
        int32_t type;
        int32_t option1;
        const char* data;
        const char* label;
        double x, y, width, height;
    } codes[] = {
        {58, 3, "https://zorva.example/order/2026-000123", "QR Code, level Q", 57, 520, 220, 220},
        {71, -1, "ZORVA 2026-000123", "Data Matrix", 320, 520, 220, 220},
        {55, 2, "PDF417 stacks rows of codewords: Zorva order 2026-000123, 12 items.", "PDF417", 57, 100, 240,
         120},
        {92, -1, "Aztec Code from Zorva: order 2026-000123", "Aztec Code", 320, 60, 200, 200},
    };
    pdfSetPageWidth(pdf, 595);
    pdfSetPageHeight(pdf, 842);
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 1, 0, 18);
    pdfWriteTextA(pdf, "Two-dimensional barcodes", 57, 780);
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        ZorvaBarcodeParams rec;
        memset(&rec, 0, sizeof rec);
        rec.structSize = sizeof rec;
        pdfInitBarcode2(&rec);
        rec.barcodeType = codes[i].type;
        rec.option1 = codes[i].option1;
        rec.data = codes[i].data;
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        pdfWriteTextA(pdf, codes[i].label, codes[i].x, codes[i].y + codes[i].height + 8);
        /* hAlign 0 and vAlign 0: the symbol's upper-left corner at the box's. */
        if (pdfInsertBarcode(pdf, 0, 0, &rec, codes[i].x, codes[i].y, codes[i].width, codes[i].height) != 0)
            fprintf(stderr, "barcode %s not drawn: %s\n", codes[i].label, pdfGetErrorMessage(pdf));
    }
    pdfEndPage(pdf);
}

/* An XFA form travels as packets: a template designing the form and
   datasets holding its values. A value is changed in the packet XML, then
   the form is rendered into pages: a two-page invoice, its rows flowing
   over the page areas, its issue date filled by a JavaScript initialize
   script, its total summed by a FormCalc calculate script and checked by a
   validate script, with fillable fields over the drawn ones. The save also
   lists both packets in the form's /XFA. */
static void write_xfa_form(void) {
    static const char template_xml[] =
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
        "<subform name=\"invoice\" layout=\"tb\">"
        "<pageSet><pageArea name=\"sheet\"><occur max=\"-1\"/>"
        "<medium stock=\"letter\" short=\"8.5in\" long=\"11in\"/>"
        "<contentArea x=\"0.75in\" y=\"0.75in\" w=\"7in\" h=\"9.5in\"/></pageArea></pageSet>"
        "<subform name=\"body\" layout=\"tb\" w=\"7in\">"
        "<overflow trailer=\"folio\"/>"
        "<subform name=\"head\" w=\"7in\" h=\"1in\">"
        "<draw name=\"title\" x=\"0\" y=\"0\" w=\"7in\" h=\"0.4in\"><value><text>Invoice</text></value>"
        "<font typeface=\"Helvetica\" size=\"18pt\"/></draw>"
        "<field name=\"customer\" x=\"0\" y=\"0.5in\" w=\"5in\" h=\"0.35in\">"
        "<caption reserve=\"1in\"><value><text>Customer</text></value></caption>"
        "<border><edge thickness=\"1pt\"/></border></field>"
        "<field name=\"issued\" x=\"5.2in\" y=\"0.5in\" w=\"1.8in\" h=\"0.35in\">"
        "<event activity=\"initialize\"><script contentType=\"application/x-javascript\">"
        "xfa.resolveNode('$data.invoice.body.head.issued').rawValue = "
        "new Date(Date.UTC(2026, 11, 17)).toISOString().slice(0, 10)</script></event></field></subform>"
        "<subform name=\"item\" layout=\"lr-tb\" w=\"7in\" h=\"0.3in\"><occur min=\"0\" max=\"-1\"/>"
        "<field name=\"article\" w=\"5in\" h=\"0.3in\"/>"
        "<field name=\"price\" w=\"2in\" h=\"0.3in\"><format><picture>num{$z,zz9.99}</picture></format></field>"
        "</subform>"
        "<subform name=\"sum\" layout=\"lr-tb\" w=\"7in\" h=\"0.4in\">"
        "<field name=\"total\" w=\"7in\" h=\"0.4in\"><caption reserve=\"5in\"><value><text>Total</text></value>"
        "</caption><format><picture>num{$z,zz9.99}</picture></format>"
        "<calculate><script>Sum($data.invoice.body.item[*].price)</script></calculate>"
        "<validate><script>Sum($data.invoice.body.item[*].price) gt 0</script></validate>"
        "<border><edge thickness=\"1pt\"/><fill><color value=\"230,230,255\"/></fill></border></field></subform>"
        "</subform>"
        "<subform name=\"folio\" w=\"7in\" h=\"0.3in\"><draw name=\"n\" w=\"7in\" h=\"0.3in\">"
        "<value><text>Page {{xfa:pageNum}} of {{xfa:pageCount}}</text></value></draw></subform>"
        "</subform></template>";
    char datasets_xml[6000];
    size_t used;
    int i;
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    used = (size_t)snprintf(datasets_xml, sizeof datasets_xml, "%s",
                            "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>"
                            "<invoice><body><head><customer>Nobody yet</customer><issued/></head>");
    for (i = 1; i <= 40 && used < sizeof datasets_xml; ++i)
        used += (size_t)snprintf(datasets_xml + used, sizeof datasets_xml - used,
                                 "<item><article>Caf\xC3\xA9 cr\xC3\xA8me, tin %d</article><price>%d.25</price></item>",
                                 i, 10 + i);
    if (used < sizeof datasets_xml)
        snprintf(datasets_xml + used, sizeof datasets_xml - used, "%s",
                 "<sum><total>0</total></sum></body></invoice></xfa:data></xfa:datasets>");
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "hello-xfa.pdf");
    pdfCreateXFAStreamA(pdf, "template", template_xml, (uint32_t)(sizeof template_xml - 1));
    pdfCreateXFAStreamA(pdf, "datasets", datasets_xml, (uint32_t)strlen(datasets_xml));
    pdfSetXFAFormFieldValueA(pdf, "customer", "Ada Lovelace & Co.");
    pdfSetXFAFormFieldBorderWidthA(pdf, "customer", 1.5);
    pdfSetXFAFormFieldBorderColorA(pdf, "customer", 0x0000CC);
    pdfSetXFARenderMode(pdf, 1);
    printf("rendered the XFA invoice into %d pages\n", (int)pdfRenderXFAForm(pdf));
    if (pdfCloseFile(pdf))
        printf("wrote hello-xfa.pdf with %d XFA fields: %s\n", (int)pdfGetXFAFormFieldCount(pdf),
               pdfGetXFAFormFieldValueA(pdf, "customer"));
    pdfDeletePDF(pdf);
}

/* The report engine's last error, or the thread's with a null engine, on stderr. */
static void report_failed(void* engine, const char* step) {
    ZorvaRptErrorInfo info;
    memset(&info, 0, sizeof info);
    rptGetLastError(engine, &info);
    fprintf(stderr, "%s failed: error %d in %s: %s\n", step, (int)info.code, info.context, info.message);
}

/* A banded report over 60 orders of two customers, held as CSV inside the
   definition: written as hello-report.zrpt, run by the report engine and
   exported to hello-report.pdf, whose first page is then rendered at 72
   dots per inch into hello-report.ppm. Each customer's orders are one
   group, headed by a filled blue bar and closed by its sum; the summary
   counts the orders, and each page footer says "Page n of N". Amounts
   never end in 0, as the report shows numbers without trailing zeros. */
static void write_report(void) {
    enum { ROWS = 60, FIRST_GROUP = 33, DPI = 72 };
    static const char* const customers[] = {
        "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87", /* Łukasz Żółć */
        "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7"};      /* Ελένη */
    static const char* const items[] = {"Pencils", "Paper", "Stapler", "Ink", "Folders", "Envelopes", "Tape"};
    ZorvaRasterImg record;
    void* engine;
    void* report;
    void* pdf;
    FILE* f = fopen("hello-report.zrpt", "wb");
    if (!f) return;
    fputs(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<report name=\"Orders\">\n"
        "  <page width=\"210\" height=\"297\" marginLeft=\"15\" marginTop=\"15\" marginRight=\"15\""
        " marginBottom=\"15\"/>\n"
        "  <datasources>\n"
        "    <datasource alias=\"orders\" provider=\"csv\" conn=\"text:Customer,Order,Item,Amount",
        f);
    /* One row a line, the line feeds written as character references. */
    for (int i = 0; i < ROWS; ++i) {
        const int cents = 1000 + (i * 3779) % 48000 / 10 * 10 + i % 9 + 1;
        fprintf(f, "&#10;%s,%d,%s,%d.%02d", customers[i < FIRST_GROUP ? 0 : 1], 24001 + i,
                items[i % (int)(sizeof items / sizeof items[0])], cents / 100, cents % 100);
    }
    /* Colours are written as BBGGRR: the bar is red 0x33, green 0x66, blue 0xCC. */
    fputs(
        "\"/>\n"
        "  </datasources>\n"
        "  <styles>\n"
        "    <style name=\"title\" fontSize=\"16\" bold=\"1\"/>\n"
        "    <style name=\"head\" fontSize=\"10\" bold=\"1\"/>\n"
        "    <style name=\"bar\" backColor=\"CC6633\"/>\n"
        "    <style name=\"group\" fontSize=\"12\" bold=\"1\" textColor=\"FFFFFF\"/>\n"
        "    <style name=\"row\" fontSize=\"10\"/>\n"
        "    <style name=\"amount\" fontSize=\"10\" hAlign=\"right\"/>\n"
        "    <style name=\"total\" fontSize=\"10\" bold=\"1\" hAlign=\"right\"/>\n"
        "    <style name=\"footer\" fontSize=\"9\" hAlign=\"center\"/>\n"
        "  </styles>\n"
        "  <bands>\n"
        "    <band kind=\"pageheader\" height=\"22\">\n"
        "      <text x=\"0\" y=\"0\" w=\"180\" h=\"9\" style=\"title\">Orders by customer</text>\n"
        "      <text x=\"0\" y=\"14\" w=\"60\" h=\"6\" style=\"head\">Customer</text>\n"
        "      <text x=\"62\" y=\"14\" w=\"25\" h=\"6\" style=\"head\">Order</text>\n"
        "      <text x=\"90\" y=\"14\" w=\"50\" h=\"6\" style=\"head\">Item</text>\n"
        "      <text x=\"140\" y=\"14\" w=\"40\" h=\"6\" style=\"total\">Amount</text>\n"
        "    </band>\n"
        "    <band kind=\"groupheader\" group=\"Customer\" height=\"14\">\n"
        "      <shape x=\"0\" y=\"2\" w=\"180\" h=\"9\" style=\"bar\"/>\n"
        "      <text x=\"3\" y=\"3\" w=\"120\" h=\"7\" style=\"group\">{{Customer}}</text>\n"
        "    </band>\n"
        "    <band kind=\"detail\" data=\"orders\" height=\"8\">\n"
        "      <text x=\"0\" y=\"1\" w=\"60\" h=\"6\" style=\"row\">{{Customer}}</text>\n"
        "      <text x=\"62\" y=\"1\" w=\"25\" h=\"6\" style=\"row\">{{Order}}</text>\n"
        "      <text x=\"90\" y=\"1\" w=\"50\" h=\"6\" style=\"row\">{{Item}}</text>\n"
        "      <text x=\"140\" y=\"1\" w=\"40\" h=\"6\" style=\"amount\">{{Amount}}</text>\n"
        "    </band>\n"
        "    <band kind=\"groupfooter\" group=\"Customer\" height=\"12\">\n"
        "      <text x=\"60\" y=\"2\" w=\"120\" h=\"6\" style=\"total\">Total {{Customer}}: "
        "{{SUM(Amount)}}</text>\n"
        "    </band>\n"
        "    <band kind=\"summary\" height=\"10\">\n"
        "      <text x=\"60\" y=\"2\" w=\"120\" h=\"6\" style=\"total\">Orders: {{COUNT()}}</text>\n"
        "    </band>\n"
        "    <band kind=\"pagefooter\" height=\"10\">\n"
        "      <text x=\"0\" y=\"3\" w=\"180\" h=\"6\" style=\"footer\">Page {{PageNo}} of "
        "{{TotalPages}}</text>\n"
        "    </band>\n"
        "  </bands>\n"
        "</report>\n",
        f);
    if (fclose(f) != 0) return;

    engine = rptCreateEngineA(NULL, NULL);
    if (!engine) {
        report_failed(NULL, "rptCreateEngine");
        return;
    }
    report = rptOpenReportA(engine, "hello-report.zrpt");
    if (!report)
        report_failed(engine, "rptOpenReport");
    else if (!rptRender(report))
        report_failed(engine, "rptRender");
    else if (!rptExportA(report, ZORVA_RPT_EXPORT_PDF, "hello-report.pdf"))
        report_failed(engine, "rptExport");
    else {
        printf("wrote hello-report.pdf with %d pages\n", (int)rptGetPageCount(report));
        /* The same run as tables: one row per printed order. */
        if (!rptExportA(report, ZORVA_RPT_EXPORT_CSV, "hello-report.csv"))
            report_failed(engine, "rptExport");
        else
            printf("wrote hello-report.csv\n");
        if (!rptExportA(report, ZORVA_RPT_EXPORT_XLSX, "hello-report.xlsx"))
            report_failed(engine, "rptExport");
        else
            printf("wrote hello-report.xlsx\n");
    }
    rptCloseReport(report);
    rptDeleteEngine(engine);

    /* Page 1 as pixels, the way merged.pdf's pages are drawn. */
    pdf = pdfNewPDF();
    if (!pdf) return;
    pdfSetOnErrorProc(pdf, NULL, on_error);
    pdfCreateNewPDFA(pdf, "");
    if (pdfOpenImportFileA(pdf, "hello-report.pdf", 0, NULL) == 0) {
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        void* page = pdfImportPDFFile(pdf) > 0 ? pdfGetPageObject(pdf, 1) : NULL;
        float box[4];
        if (page && pdfGetPageBBox(page, ZORVA_BOX_MEDIA, box)) {
            const double width = box[2] > box[0] ? box[2] - box[0] : box[0] - box[2];
            const double height = box[3] > box[1] ? box[3] - box[1] : box[1] - box[3];
            const int32_t w = (int32_t)(width * DPI / 72 + 0.5), h = (int32_t)(height * DPI / 72 + 0.5);
            uint8_t* rgb = w > 0 && h > 0 ? malloc((size_t)w * (size_t)h * 3) : NULL;
            void* ras = rgb ? rasCreateRasterizer(pdf, 0, rgb, w, h, w * 3, ZORVA_RAS_RGB) : NULL;
            memset(&record, 0, sizeof record);
            record.structSize = (int32_t)sizeof record;
            record.matrix[0] = record.matrix[3] = 1;
            if (ras && pdfRenderPage(pdf, page, ras, &record) == -1 &&
                (f = fopen("hello-report.ppm", "wb")) != NULL) {
                fprintf(f, "P6\n%d %d\n255\n", (int)w, (int)h);
                fwrite(rgb, 1, (size_t)w * (size_t)h * 3, f);
                if (fclose(f) == 0) printf("wrote hello-report.ppm\n");
            }
            rasDeleteRasterizer(&ras);
            free(rgb);
        }
        pdfCloseImportFile(pdf);
    }
    pdfDeletePDF(pdf);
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
        if (pages[i].content)
            pdfSetContent(pdf, (const uint8_t*)pages[i].content, (uint32_t)strlen(pages[i].content));
        else
            draw_first_page(pdf);
        if (i == 1) write_font_lines(pdf);
        pdfEndPage(pdf);
    }

    add_tagged_page(pdf);
    add_graphics_page(pdf);
    add_unicode_page(pdf);
    add_navigation(pdf);
    add_layers_and_attachments(pdf);
    add_flowed_article(pdf);
    add_page_decorations(pdf);
    add_font_file_page(pdf);
    add_turned_page(pdf);
    add_japanese_line(pdf);
    add_arabic_line(pdf);
    add_amiri_line(pdf);
    add_vertical_japanese(pdf);
    add_images_page(pdf);
    add_table_page(pdf);
    add_barcode_page(pdf);
    add_matrix_barcode_page(pdf);
    add_annotation_page(pdf);
    add_links_and_actions(pdf);
    add_media_page(pdf);
    add_form_page(pdf);
    add_scripts(pdf);

    write_page_picture(pdf);
    int ok = pdfCloseFile(pdf) != 0;
    for (size_t i = 0; i < 2; ++i) remove(font_files[i][1]);
    if (ok) printf("wrote %s with %d pages\n", path, (int)pdfGetPageCount(pdf));
    /* New on every save, so kept apart from the repeatable report above. */
    if (ok) fprintf(stderr, "file identifier %s\n", pdfGetDocumentIdentifierA(pdf, 0, 0));
    pdfDeletePDF(pdf);
    write_pdfa();
    write_encrypted();
    if (ok) write_merged();
    if (ok) write_signed();
    if (ok) write_merged_pictures();
    write_text_page();
    write_xfa_form();
    find_in_text_page();
    write_images_page();
    print_page_text();
    replace_page_text();
    if (ok) view_in_page_cache();
    write_report();
    return ok ? 0 : 1;
}
