/* Zorva PDF engine: watermarks, headers and footers (pdf*).
 *
 * Results: -1 for success and 0 for failure; counts are 0 or more, -1 on
 * failure where the comment says so.
 *
 * Decorations are drawn at save time on the pages they name: a watermark
 * is set with pdfSetWatermark*Property (pdfResetWatermark starts over),
 * headers and footers with pdfSetPageHeader, pdfSetPageFooter or, from a
 * settings record, pdfAddHeaderFooter.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_DECORATIONS_H
#define ZORVA_DECORATIONS_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Watermarks, headers and footers ------------------------------------ */

/* The user watermark is drawn on the pages when the document is first saved,
   on each page as a reader shows it (a page's /Rotate is undone, so the
   anchor cells and the angle are those of the turned page). Property ids,
   grouped by the setter that takes them: */
/* Integers (pdfSetWatermarkIntProperty); flags are 0 or non-zero. */
#define ZORVA_WMK_ENABLED           1   /* nothing is drawn when 0 */
#define ZORVA_WMK_RESERVED2         2   /* 0..1, stored only */
#define ZORVA_WMK_POSITION          3   /* anchor cell 0..8: 0 top-left, 1 top-centre, 2 top-right,
                                           3 middle-left, 4 centre, ..., 7 bottom-centre, 8 bottom-right */
#define ZORVA_WMK_FIT_MODE          4   /* 0 none, 1 width, 2 height, 3 both, 4 the diagonal */
#define ZORVA_WMK_ROTATE_WITH_PAGE  5   /* adds the page's /Rotate to the angle */
#define ZORVA_WMK_BLEND_MODE        6   /* 0..16, ZORVA_BLEND_... */
#define ZORVA_WMK_TEXT_STYLE        22  /* font style as pdfSetFontA takes it */
#define ZORVA_WMK_EMBED_FONT        23
#define ZORVA_WMK_RESERVED24        24  /* 0..70, stored only */
#define ZORVA_WMK_TEXT_ALIGN        25  /* 0 left, 1 centre, 2 right, 3 as 0 */
#define ZORVA_WMK_DRAW_TEXT         26  /* fill the text */
#define ZORVA_WMK_OUTLINE           40  /* stroke the text */
#define ZORVA_WMK_OUTLINE_CAP       41  /* 0..2 */
#define ZORVA_WMK_OUTLINE_JOIN      42  /* 0..2 */
#define ZORVA_WMK_SHADOW            60
#define ZORVA_WMK_FRAME_SHAPE       80  /* 0 none, 1 rectangle, 2 rounded, 3 circle, 4 ellipse */
#define ZORVA_WMK_FRAME_FILL        81
#define ZORVA_WMK_FRAME_BORDER      82
#define ZORVA_WMK_TILE_MODE         100 /* 0 single, 1 grid, 2 grid with odd rows shifted */
#define ZORVA_WMK_TILE_MAX_COUNT    101 /* 0: no limit of its own */
#define ZORVA_WMK_FIRST_PAGE        120
#define ZORVA_WMK_LAST_PAGE         121 /* 0: the last page */
#define ZORVA_WMK_PAGE_PARITY       122 /* 0 all, 1 odd, 2 even */
/* Reals (pdfSetWatermarkDblProperty). */
#define ZORVA_WMK_OFFSET_X          7
#define ZORVA_WMK_OFFSET_Y          8
#define ZORVA_WMK_ANGLE             9   /* degrees, counter-clockwise */
#define ZORVA_WMK_OPACITY           10  /* clamped to 0..1 */
#define ZORVA_WMK_TEXT_OPACITY      11  /* -1: the opacity */
#define ZORVA_WMK_OUTLINE_OPACITY   12  /* -1: the opacity */
#define ZORVA_WMK_SCALE             13  /* factor on the fitted font size */
#define ZORVA_WMK_MARGIN            14
#define ZORVA_WMK_TEXT_SIZE         27  /* 0 or less: 48 */
#define ZORVA_WMK_CHAR_SPACING      28
#define ZORVA_WMK_WORD_SPACING      29
#define ZORVA_WMK_LINE_SPACING      30  /* 0: 1.2 x the font size */
#define ZORVA_WMK_OUTLINE_WIDTH     43
#define ZORVA_WMK_OUTLINE_MITER     44
#define ZORVA_WMK_SHADOW_ANGLE      61
#define ZORVA_WMK_SHADOW_DISTANCE   62
#define ZORVA_WMK_SHADOW_OPACITY    63  /* -1: the opacity */
#define ZORVA_WMK_SHADOW_SPREAD     64
#define ZORVA_WMK_FRAME_WIDTH       83  /* 0: the text block and the padding */
#define ZORVA_WMK_FRAME_HEIGHT      84
#define ZORVA_WMK_FRAME_BORDER_WIDTH 85
#define ZORVA_WMK_FRAME_RADIUS      86
#define ZORVA_WMK_FRAME_PADDING     87
#define ZORVA_WMK_FRAME_OPACITY     88  /* -1: the opacity */
#define ZORVA_WMK_TILE_DX           102 /* 0: 1.5 x the turned box */
#define ZORVA_WMK_TILE_DY           103
#define ZORVA_WMK_TILE_OFFSET_X     104
#define ZORVA_WMK_TILE_OFFSET_Y     105
/* Colours (pdfSetWatermarkClrProperty). */
#define ZORVA_WMK_TEXT_COLOR        31
#define ZORVA_WMK_OUTLINE_COLOR     45
#define ZORVA_WMK_SHADOW_COLOR      65
#define ZORVA_WMK_FRAME_FILL_COLOR  89
#define ZORVA_WMK_FRAME_BORDER_COLOR 90
/* Texts (pdfSetWatermarkStrProperty). */
#define ZORVA_WMK_TEXT              20  /* line feeds separate lines; tokens [page] and [pages] */
#define ZORVA_WMK_TEXT_FONT         21  /* font family name */
#define ZORVA_WMK_OUTLINE_DASH      46  /* dash numbers, such as "3 2" */
#define ZORVA_WMK_PAGE_RANGE        123 /* such as "1, 3-5"; replaces first page, last page and parity */
/* Sets an integer property: 1, or 0 for an unknown id or a refused value. */
ZORVA_API int32_t pdfSetWatermarkIntProperty(void* pdf, int32_t id, int32_t value);
/* Sets a real property (non-finite values are refused): 1, or 0. */
ZORVA_API int32_t pdfSetWatermarkDblProperty(void* pdf, int32_t id, double value);
/* Sets a colour property as colour-space selector (-1 keeps the page's) and
   packed colour: 1, or 0 for another id or a selector below -1. */
ZORVA_API int32_t pdfSetWatermarkClrProperty(void* pdf, int32_t id, int32_t colorSpace, uint32_t color);
/* Sets a text property: 1, or 0 for another id or an invalid dash pattern
   or page range (the old value stays). */
ZORVA_API int32_t pdfSetWatermarkStrPropertyA(void* pdf, int32_t id, const char* text);
ZORVA_API int32_t pdfSetWatermarkStrPropertyW(void* pdf, int32_t id, const uint16_t* text);
ZORVA_API int32_t pdfSetWatermarkStrProperty(void* pdf, int32_t id, const char* text);
/* Puts every watermark property back to its default and clears the text set
   by pdfSetWatermarkText: 1, or 0 for a bad handle. */
ZORVA_API int32_t pdfResetWatermark(void* pdf);
/* Removes watermarks already in the document from page (1-based, -1 all);
   withAnnots also removes watermark annotations. The number removed, or -1
   for a bad handle, a closed document or a bad page number. */
ZORVA_API int32_t pdfDeleteWatermark(void* pdf, int32_t page, int32_t withAnnots);

/* A simple header (footer) line drawn on every page from firstPage on when
   the document is first saved: left, centre and right text with the tokens
   of pdfAddHeaderFooter, Helvetica at fontSize (10 when 0 or less) in colour.
   Three empty texts switch the line off. -1, or 0 for a bad handle. */
ZORVA_API int32_t pdfSetPageHeaderA(void* pdf, const char* left, const char* centre, const char* right,
                                    uint32_t color, int32_t firstPage, double fontSize);
ZORVA_API int32_t pdfSetPageHeaderW(void* pdf, const uint16_t* left, const uint16_t* centre,
                                    const uint16_t* right, uint32_t color, int32_t firstPage, double fontSize);
ZORVA_API int32_t pdfSetPageHeader(void* pdf, const char* left, const char* centre, const char* right,
                                   uint32_t color, int32_t firstPage, double fontSize);
ZORVA_API int32_t pdfSetPageFooterA(void* pdf, const char* left, const char* centre, const char* right,
                                    uint32_t color, int32_t firstPage, double fontSize);
ZORVA_API int32_t pdfSetPageFooterW(void* pdf, const uint16_t* left, const uint16_t* centre,
                                    const uint16_t* right, uint32_t color, int32_t firstPage, double fontSize);
ZORVA_API int32_t pdfSetPageFooter(void* pdf, const char* left, const char* centre, const char* right,
                                   uint32_t color, int32_t firstPage, double fontSize);

/* Header and footer settings of pdfAddHeaderFooter (112 bytes; initialise
   with pdfInitHeaderFooter). Texts may hold tokens in double angle brackets:
   "<<1>>" the page number (a number N gives N + page - 1), "<<n>>" the page
   count, "<<dd.mm.yyyy>>" today's date (fields d, dd, m, mm, yy, yyyy joined
   by "-", "." or "/"), "<<Bates#6#1000>>" a Bates number (here 001000 on the
   first stamped page, counting up). They are laid out on each page as a
   reader shows it (a page's /Rotate is undone), so a footer stands upright
   at the bottom of a turned page. */
/* Bits of ZorvaHeaderFooter.flags. */
#define ZORVA_HF_EVEN_PAGES     1   /* stamp even pages */
#define ZORVA_HF_ODD_PAGES      2   /* stamp odd pages */
#define ZORVA_HF_ANSI_TEXTS     8   /* on load: hand out 8-bit texts */
#define ZORVA_HF_REQUIRE_BATES  32  /* on load: only settings with a Bates number */
#define ZORVA_HF_ACCEPT_ANY     64  /* on load: with ZORVA_HF_REQUIRE_BATES, accept any */
#define ZORVA_HF_QUERY_ONLY     128 /* on load: only ask (64, +32 with a Bates number) */
/* ZorvaHeaderFooterItem.position. */
#define ZORVA_HF_LEFT    0
#define ZORVA_HF_CENTRE  1
#define ZORVA_HF_RIGHT   2
typedef struct ZorvaHeaderFooter {
    uint32_t structSize;    /* must be 112 */
    int32_t firstPage;      /* 1-based; below 1 means 1 */
    uint32_t flags;         /* ZORVA_HF_* bits: ZORVA_HF_EVEN_PAGES, ZORVA_HF_ODD_PAGES; on load
                               also ZORVA_HF_ANSI_TEXTS, _REQUIRE_BATES, _ACCEPT_ANY, _QUERY_ONLY */
    uint32_t color;         /* packed colour of the texts */
    int32_t colorSpace;     /* ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY */
    uint8_t reserved1[12];
    int32_t reserved2[2];   /* set to 39 and 0 on load */
    const char* fontNameA;  /* used when fontNameW is null */
    const uint16_t* fontNameW;
    float fontSize;         /* 0 or less means 8 */
    uint32_t reserved3;
    const char* fontType;   /* set on load; not read */
    uint8_t reserved4[16];
    int32_t lastPage;       /* below 1 or beyond the document: the last page */
    float marginLeft;
    float marginBottom;
    float marginRight;
    float marginTop;
    uint32_t reserved5;
} ZorvaHeaderFooter;

/* One text slot of pdfAddHeaderFooter (96 bytes). */
typedef struct ZorvaHeaderFooterItem {
    uint32_t color;
    int32_t colorSpace;     /* ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY; -1: the settings' colour and
                               colour space */
    uint32_t reserved1;
    int32_t reserved2[2];   /* set to 39 and 0 on load */
    uint32_t reserved3;
    const char* fontNameA;  /* used when fontNameW is null; neither: the settings' font */
    const uint16_t* fontNameW;
    float fontSize;         /* must be above 0 with a font name */
    uint8_t reserved4[12];
    int32_t isHeader;       /* non-zero: header; 0: footer (on load -1 or 0) */
    int32_t position;       /* ZORVA_HF_LEFT, ZORVA_HF_CENTRE or ZORVA_HF_RIGHT */
    float offsetX;          /* added to the text's x */
    float offsetY;          /* added to the text's baseline y */
    const char* textA;      /* used when textW is null */
    const uint16_t* textW;  /* need not be zero-terminated */
    uint32_t textLength;    /* units at textW, or bytes at textA; 0: no text */
    uint32_t reserved5;
} ZorvaHeaderFooterItem;

/* Stamps count (1..6) slots on the pages now and keeps the request as
   settings (also written into the saved file). -1, or 0 when refused: no
   pages, no parity bit, a position above 2, two slots at one place, a slot
   font without a size, no font at all, or a font that cannot be loaded. */
ZORVA_API int32_t pdfAddHeaderFooter(void* pdf, const ZorvaHeaderFooter* settings,
                                     const ZorvaHeaderFooterItem* items, uint32_t count);
/* Reads the kept settings back into settings (when its size is 112) and the
   six slots of items (header left, centre, right, footer left, centre,
   right; absent slots are left alone; items may be null). The number of
   slots read, 0 when none, -1 for a bad handle. Texts are library-owned;
   valid until the next call on this document. */
ZORVA_API int32_t pdfLoadHeaderFooterSettings(void* pdf, ZorvaHeaderFooter* settings,
                                              ZorvaHeaderFooterItem* items);

#ifdef __cplusplus
}
#endif

#endif
