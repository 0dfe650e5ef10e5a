/* Zorva PDF engine: pages: formats, boxes, orientation and content streams (pdf*).
 *
 * Results: -1 for success and 0 for failure; lengths, sizes and page numbers
 * are 0 on failure.
 *
 * The page list itself (pdfAppend, pdfEndPage, pdfEditPage, pdfDeletePage,
 * pdfMovePage, pdfSetPageWidth) is in document.h. Here: standard formats
 * for the next pages (pdfSetPageFormat), boxes of the open page
 * (pdfSetBBox) and of any page handle (pdfGetPageObject, pdfSetPageBBox),
 * rotation (pdfSetOrientation), and the open page's content stream read
 * and replaced as bytes (pdfGetContent, pdfSetContent).
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_PAGES_H
#define ZORVA_PAGES_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Page formats, boxes and orientation -------------------------------- */

/* Standard page formats of pdfSetPageFormat, width x height in points. */
#define ZORVA_PAGE_A3             0  /* 841.89 x 1190.55 */
#define ZORVA_PAGE_A4             1  /* 595.28 x 841.89 */
#define ZORVA_PAGE_A5             2  /* 419.53 x 595.28 */
#define ZORVA_PAGE_B4             3  /* 708.66 x 1000.63 */
#define ZORVA_PAGE_B5             4  /* 498.9 x 708.66 */
#define ZORVA_PAGE_B6             5  /* 354.33 x 498.9 */
#define ZORVA_PAGE_C3             6  /* 918.43 x 1298.27 */
#define ZORVA_PAGE_C4             7  /* 648.19 x 918.43 */
#define ZORVA_PAGE_C5             8  /* 459.21 x 648.19 */
#define ZORVA_PAGE_C6             9  /* 323.15 x 459.21 */
#define ZORVA_PAGE_114X229_MM     10 /* 323.15 x 648.19 */
#define ZORVA_PAGE_DL             11 /* 311.81 x 623.62 */
#define ZORVA_PAGE_229X324_MM     12 /* 649.13 x 918.43 */
#define ZORVA_PAGE_163X229_MM     13 /* 462.44 x 649.13 */
#define ZORVA_PAGE_114X163_MM     14 /* 323.15 x 462.44 */
#define ZORVA_PAGE_114_5X229_MM   15 /* 324.57 x 649.13 */
#define ZORVA_PAGE_148X210_MM     16 /* 419.53 x 595.28 */
#define ZORVA_PAGE_114X210_MM     17 /* 323.15 x 595.28 */
#define ZORVA_PAGE_LEGAL          18 /* 612 x 1008 */
#define ZORVA_PAGE_LETTER         19 /* 612 x 792 */
#define ZORVA_PAGE_A0             20 /* 2383.94 x 3370.39 */
#define ZORVA_PAGE_A1             21 /* 1683.78 x 2383.94 */
#define ZORVA_PAGE_A2             22 /* 1190.55 x 1683.78 */
#define ZORVA_PAGE_A6             23 /* 297.64 x 419.53 */
#define ZORVA_PAGE_A7             24 /* 209.76 x 297.64 */
#define ZORVA_PAGE_A8             25 /* 147.4 x 209.76 */
#define ZORVA_PAGE_A9             26 /* 104.88 x 147.4 */
#define ZORVA_PAGE_A10            27 /* 73.7 x 104.88 */

/* Standard page format ZORVA_PAGE_* for the next pages and the open page.
   -1, or 0 for an unknown code. */
ZORVA_API int32_t pdfSetPageFormat(void* pdf, int32_t value);
/* Page boxes of pdfSetBBox, pdfGetBBox, pdfGetPageBBox and pdfSetPageBBox.
   The first three take any other code as the media box too. */
#define ZORVA_BOX_ART    0
#define ZORVA_BOX_BLEED  1
#define ZORVA_BOX_CROP   2
#define ZORVA_BOX_TRIM   3
#define ZORVA_BOX_MEDIA  4
/* Sets a box of the open page (ZORVA_BOX_*; the media box is the page size,
   or the size of the next page when none is open). -1, or 0 (no open page
   for a box). */
ZORVA_API int32_t pdfSetBBox(void* pdf, int32_t boxType, double x1, double y1, double x2, double y2);
/* Box of the open page into bbox (four doubles x1, y1, x2, y2), codes as
   pdfSetBBox. -1, or 0 (no open page, box not set, null bbox). */
ZORVA_API int32_t pdfGetBBox(void* pdf, int32_t boxType, double* bbox);
/* Rotates the open page (or canvas): multiples of 90 in -270..360 are
   accepted, 90, 180 and 270 kept, any other accepted angle taken as 0. -1,
   or 0 for other angles. */
ZORVA_API int32_t pdfSetOrientation(void* pdf, int32_t value);
/* Rotation of the open page in 0..359, else the default orientation. */
ZORVA_API int32_t pdfGetOrientation(void* pdf);

/* ---- Page objects and boxes --------------------------------------------- */

/* Page pageNum (1-based) as a page handle; null when out of range. */
ZORVA_API void* pdfGetPageObject(void* pdf, int32_t pageNum);
/* Box of a page handle as x1, y1, x2, y2: boxType ZORVA_BOX_* (art, bleed,
   crop and trim fail when not set; any other code gives the media box).
   -1, or 0. */
ZORVA_API int32_t pdfGetPageBBox(void* pageHandle, int32_t boxType, float* bbox);
/* ZORVA_BOX_MEDIA sets the page size from the rectangle (a size that is
   not positive fails); other codes change nothing. -1, or 0. */
ZORVA_API int32_t pdfSetPageBBox(void* pageHandle, int32_t boxType, const float* bbox);
/* "Width=%.2f Height=%.2f Rotation=%d" of page pageNum (1-based); empty text
   for a page out of range; null for a bad handle. Library-owned. */
ZORVA_API const char* pdfGetPageMetricsToStringA(void* pdf, int32_t pageNum);
ZORVA_API const char* pdfGetPageMetricsToString(void* pdf, int32_t pageNum);
ZORVA_API const uint16_t* pdfGetPageMetricsToStringW(void* pdf, int32_t pageNum);

/* ---- Page content ------------------------------------------------------- */

/* Copies the open page's content stream into a library-owned buffer and
   points *buffer at it (null when there is no open page or no content).
   Returns the length, 0 on failure; a null buffer pointer fails. The copy
   is valid until the next pdfGetContent. */
ZORVA_API int32_t pdfGetContent(void* pdf, const uint8_t** buffer);

/* Replaces the open page's content with a copy of the bytes. -1, or 0 for
   null bytes, length 0 or no open page. */
ZORVA_API int32_t pdfSetContent(void* pdf, const uint8_t* buffer, uint32_t bufSize);
/* Counts a new content stream of the open page (drawing goes on in the same
   stream). The count, or 0 when no page is open. */
ZORVA_API int32_t pdfNewContentStream(void* pdf);
/* Adds "q" or "Q" lines until the open page's content is balanced. 1, or 0. */
ZORVA_API int32_t pdfBalanceContentStream(void* pdf);
/* Copies pages startPage..endPage (1-based) and inserts the copies at
   insertAt (0-based, clamped to the page count). Pages copied, or 0. */
ZORVA_API int32_t pdfClonePages(void* pdf, int32_t startPage, int32_t endPage, int32_t insertAt);

#ifdef __cplusplus
}
#endif

#endif
