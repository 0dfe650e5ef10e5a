/* Zorva PDF engine: text extraction, content walk, text replacement and content queries (pdf*).
 *
 * Results: -1 for success (or yes) and 0 for failure (or no); counts,
 * lengths and handles are 0 on failure, texts null.
 *
 * What a page says: pdfExtractText gives the text of a page,
 * pdfGetPageText walks its text runs, pdfParseContent calls the host for
 * every operator of the content (ZorvaParseInterface), and
 * pdfReplacePageText replaces text in place. Also here: questions about a
 * page's content and the document (pdfIsEmptyPage, pdfComputeBBox) and
 * maintenance such as pdfOptimize. psr.h takes content apart into records
 * for editing.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_EXTRACT_H
#define ZORVA_EXTRACT_H

#include "common.h"
#include "document.h"
#include "graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ZorvaFntPub; /* fnt.h */

/* ---- Text extraction and content walk ----------------------------------- */

/* One string of a show operation handed to the content walk (_TTextRecordA /
   _TTextRecordW; 24 bytes). The A form carries the shown bytes (width 0), the
   W form the decoded UTF-16 units and the string's width in text space with
   horizontal scaling. advance is the TJ number before the string scaled to
   text space (number x font size x scaling / 100 / 1000, its sign as written),
   0 for Tj, ' and ". The text lives only during the callback. */
typedef struct ZorvaTextRecordA {
    float advance;       /* offset 0 */
    uint32_t reserved;   /* offset 4 */
    const char* text;    /* offset 8 */
    int32_t length;      /* offset 16: bytes */
    float width;         /* offset 20: 0 */
} ZorvaTextRecordA;
typedef struct ZorvaTextRecordW {
    float advance;          /* offset 0 */
    uint32_t reserved;      /* offset 4 */
    const uint16_t* text;   /* offset 8 */
    int32_t length;         /* offset 16: UTF-16 units */
    float width;            /* offset 20 */
} ZorvaTextRecordW;

/* An image of the walked page (_TParseImage; 264 bytes, zero where not
   listed): 8 bits per component, components interleaved, rows from the top.
   imageID is the image's object number when it is an indirect object, else
   a hash of its resource name with bit 0 set. Lives only during the
   callback. */
typedef struct ZorvaParseImage {
    const uint8_t* buffer;    /* offset 0 */
    int32_t bufSize;          /* offset 8 */
    int32_t zero;             /* offset 12 */
    uint8_t reserved1[20];
    int32_t bitsPerPixel;     /* offset 36: components x 8 */
    int32_t reserved2;
    int32_t components;       /* offset 44 */
    uint8_t reserved3[28];
    int32_t width;            /* offset 76 */
    int32_t height;           /* offset 80 */
    int32_t scanLineLength;   /* offset 84: width x components */
    uint8_t reserved4[80];
    uint64_t imageID;         /* offset 168 */
    uint8_t reserved5[88];
} ZorvaParseImage;

/* The host's callback table of pdfParseContent (_TPDFParseInterface): 63
   pointer-sized slots, each a function or null; null slots are skipped and
   the reserved ones never called. Every function gets the host's user data
   first. Arguments named obj or reserved are always null or 0. Points of
   path slots are mapped through the current transformation matrix; a
   rectangle under a rotated or skewed matrix arrives as moveTo, three
   lineTo and closePath with its mapped corners. Matrices are six doubles
   a, b, c, d, e, f (ZorvaMatrix, the _TCTM of the walk); the text matrix of
   showTextW and showTextA is the text matrix alone, without the CTM. Forms
   are entered after saveGState and, when their /Matrix is not the identity,
   multiplyMatrix with it; their points are mapped only by their own cm
   operators; restoreGState follows them. */
typedef struct ZorvaParseInterface {
    void* reserved0[3];
    /* 3: y operator, first control point and end point */
    void (*curveToY)(void* userData, const void* obj, double x1, double y1, double x3, double y3);
    /* 4: v operator, second control point and end point */
    void (*curveToV)(void* userData, const void* obj, double x2, double y2, double x3, double y3);
    /* 5: c operator */
    void (*curveTo)(void* userData, const void* obj, double x1, double y1, double x2, double y2, double x3,
                    double y3);
    /* 6: W (evenOdd 0) and W* (evenOdd -1) */
    void (*clipPath)(void* userData, const void* obj, int32_t evenOdd, int32_t reserved);
    /* 7: h */
    void (*closePath)(void* userData, const void* obj, int32_t reserved);
    void* reserved8[3];
    /* 11: l */
    void (*lineTo)(void* userData, const void* obj, double x, double y);
    /* 12: m */
    void (*moveTo)(void* userData, const void* obj, double x, double y);
    /* 13: cm (operands as written) and a form's /Matrix */
    void (*multiplyMatrix)(void* userData, const void* obj, const ZorvaMatrix* matrix);
    /* 14: re with an unrotated, unskewed matrix: mapped corner, width x a, height x d */
    void (*rectangle)(void* userData, const void* obj, double x, double y, double width, double height);
    /* 15: Q, and after a form */
    void (*restoreGState)(void* userData);
    /* 16: q, and before a form */
    void (*saveGState)(void* userData);
    /* 17: Tc and " */
    void (*setCharSpacing)(void* userData, const void* obj, double value);
    void* reserved18[2];
    /* 20: Tf: kind 1 TrueType record, else 3; program -1 when the font has a
       loaded TrueType program, else 0; the record's font name; style 0x2BC00000
       for bold plus 1 for italic; the size; the font record (library-owned,
       valid during the callback) */
    void (*setFont)(void* userData, const void* obj, int32_t kind, int32_t program, const char* fontName,
                    int32_t style, double fontSize, const struct ZorvaFntPub* font);
    void* reserved21[4];
    /* 25: w */
    void (*setLineWidth)(void* userData, const void* obj, double width);
    void* reserved26[3];
    /* 29: Tz, in percent */
    void (*setTextScale)(void* userData, const void* obj, double value);
    /* 30: Tw and " */
    void (*setWordSpacing)(void* userData, const void* obj, double value);
    void* reserved31[2];
    /* 33: every show operation: its strings, the text matrix, count records,
       always -1, and the total advance in text space */
    void (*showTextArrayW)(void* userData, const ZorvaTextRecordA* records, const ZorvaMatrix* textMatrix,
                           const ZorvaTextRecordW* wideRecords, int32_t count, int32_t reserved, double width);
    /* 34: each image of the page, before the walk; a negative result ends
       the image pass */
    int32_t (*insertImage)(void* userData, const ZorvaParseImage* image);
    /* 35: every show operation, after slot 33 */
    void (*showTextArrayA)(void* userData, const void* obj, const ZorvaMatrix* textMatrix,
                           const ZorvaTextRecordA* records, int32_t count, double width);
    void* reserved36[3];
    /* 39: BDC (kind 0) and BMC (kind 1); tag and properties are not passed */
    void (*beginMarkedContent)(void* userData, int32_t kind, const void* reserved1, const void* reserved2,
                               const void* reserved3, const void* reserved4);
    /* 40: EMC */
    void (*endMarkedContent)(void* userData, const void* obj, int32_t reserved);
    void* reserved41[22];
} ZorvaParseInterface;

/* Walks the open page (the first page when none is open) through the host's
   table: first its images to insertImage (those of its own import and of the
   imported templates it places), then its content. Callbacks run during the
   call; records and texts handed to them are valid only then. -1 when the page
   was walked; 0 for a handle that is not a document, a null table or a
   document without that page. A walk cut short by damaged data may already
   have made callbacks. */
ZORVA_API int32_t pdfParseContent(void* pdf, void* userData, const ZorvaParseInterface* parser);

/* The record of pdfGetPageText (_TTextStack; 336 bytes, host-owned), prepared
   by pdfInitStack. After a delivered run: ctm the identity; tm the run's
   baseline vector, up vector and origin (a, b, c, d, e, f) in page space;
   fontSize the size operand; hScale 100; text and textLength the shown bytes;
   recordsA and recordsW one record each (the bytes, and the decoded UTF-16
   text with width); width the run's advance in text space; font the run's
   font record or null; fontFlag -1 when that record has a TrueType program;
   spaceWidth the width of a space at the run's size. Fields marked reserved
   are left as they are. Pointers are library-owned and valid until the next
   pdfGetPageText on the same thread. */
typedef struct ZorvaTextStack {
    double ctm[6];                       /* offset 0 */
    double tm[6];                        /* offset 48 */
    double reserved1[2];                 /* offset 96: 0 */
    double fontSize;                     /* offset 112 */
    double reserved2[2];                 /* offset 120 */
    double hScale;                       /* offset 136 */
    uint8_t reserved3[64];               /* offset 144 */
    const char* text;                    /* offset 208 */
    int32_t textLength;                  /* offset 216 */
    int32_t reserved4;                   /* offset 220 */
    const ZorvaTextRecordA* recordsA;    /* offset 224 */
    const ZorvaTextRecordW* recordsW;    /* offset 232 */
    int32_t recordCount;                 /* offset 240: 1 */
    float width;                         /* offset 244 */
    const struct ZorvaFntPub* font;      /* offset 248 */
    int32_t fontFlag;                    /* offset 256 */
    float spaceWidth;                    /* offset 260 */
    int32_t initMark;                    /* offset 264: -1 after pdfInitStack */
    uint8_t reserved5[68];               /* offset 268 */
} ZorvaTextStack;

/* The next text run (one shown string) of the open page into stack: -1 when
   one was delivered, 0 when none is left, no page is open or the handle is
   not a document. A record whose ctm a and d are both 0 gives 0 with error
   131 "GetPageText: Object is not initialized!". The page is read once per
   walk; the walk belongs to the calling thread and starts again for another
   document or page, or after pdfInitStack. */
ZORVA_API int32_t pdfGetPageText(void* pdf, ZorvaTextStack* stack);
/* The text of a 1-based page, or of the runs whose origins lie inside area
   (x1, y1, x2, y2 in page space, bounds included; null for the whole page).
   A page number past the document's pages names the page of the open import
   file with that index. -1 with text (null when empty) and its length in
   UTF-16 units; 0 with null and 0 when the page cannot be read or the handle
   is not a document; 0 with the outputs untouched when either is null. The
   text is library-owned in the document's UTF-16 buffer, valid until the
   next pdfExtractText or pdfSplitPageTextW on the document. */
ZORVA_API int32_t pdfExtractText(void* pdf, int32_t page, int32_t reserved, const float* area,
                                 const uint16_t** text, uint32_t* length);
/* Line index (0-based, lines cut at line feeds) of a page's text: never null
   for a document (an index outside the lines gives an empty string); null for
   a bad handle. The A forms convert to Windows-1252 ("?" for characters
   without a byte); pdfGetTextBlockAsString is the A form. Library-owned, per
   thread and export, valid until that export's next call on the thread. */
ZORVA_API const uint16_t* pdfGetTextBlockAsStringW(void* pdf, int32_t page, int32_t line);
ZORVA_API const char* pdfGetTextBlockAsStringA(void* pdf, int32_t page, int32_t line);
ZORVA_API const char* pdfGetTextBlockAsString(void* pdf, int32_t page, int32_t line);
/* The whole text of a 1-based page, lines separated by line feeds; null when
   it is empty, cannot be read or the handle is not a document. W: in the
   document's UTF-16 buffer (as pdfExtractText). A (and pdfSplitPageText):
   Windows-1252, "?" for characters without a byte, in a per-thread buffer
   valid until the next call on the thread. */
ZORVA_API const uint16_t* pdfSplitPageTextW(void* pdf, int32_t page);
ZORVA_API const char* pdfSplitPageTextA(void* pdf, int32_t page);
ZORVA_API const char* pdfSplitPageText(void* pdf, int32_t page);

/* ---- Replace page text -------------------------------------------------- */

/* Rewrite shown strings of the open page's content in place; operators and
   layout stay, and every other string is written back with the same value
   (hexadecimal strings in upper case, literal strings with their escapes
   resolved). Comments and inline-image data are left byte for byte. The new
   text is written as given, not encoded for the page's fonts. Each export
   gives -1 when a string was replaced and 0 otherwise (bad handle, missing
   required argument, no open page, nothing to replace); on 0 the page is
   unchanged and, for a document handle, the reason is in its error
   channel.
   pdfReplacePageTextA replaces the first string a Tj shows (or the first
   string of a TJ array) by text (null counts as empty) and fills four fields
   of stack (required): text and textLength with the new text, recordsA with
   one record (advance 0, the text, its length, width 0) and recordCount 1.
   The pointers stay valid until the next successful first-string
   replacement on the same thread; no other field is touched. A first string
   that is empty gives 0. The W form narrows each UTF-16 unit to its low
   byte; its text is required. */
ZORVA_API int32_t pdfReplacePageTextA(void* pdf, const char* text, ZorvaTextStack* stack);
ZORVA_API int32_t pdfReplacePageTextExA(void* pdf, const char* text, ZorvaTextStack* stack);
ZORVA_API int32_t pdfReplacePageTextExW(void* pdf, const uint16_t* text, ZorvaTextStack* stack);
/* The n-th (0-based) non-empty literal string of the open page's content
   becomes text (A: null counts as empty; W: required, each unit narrowed to
   its low byte). Hexadecimal strings and dictionaries are neither counted
   nor changed. 0 for n < 0 or past the last such string. */
ZORVA_API int32_t pdfReplacePageTextNthA(void* pdf, int32_t n, const char* text);
ZORVA_API int32_t pdfReplacePageTextNthW(void* pdf, int32_t n, const uint16_t* text);

/* ---- Content queries and document operations ---------------------------- */

/* Number of content streams the open page reports: the larger of the
   document's stream counter and 1 when the page has content; 0 on failure. */
ZORVA_API int32_t pdfContentStreamCount(void* pdf);
/* 1 when the open page's q and Q operators are balanced (also without a
   page or content), 0 when not or on failure. */
ZORVA_API int32_t pdfContentStreamSafe(void* pdf);
/* 1 when there is no open page or it has no content, 0 when it has some or on failure. */
ZORVA_API int32_t pdfIsEmptyPage(void* pdf);
/* 1 when a colour operator of the current surface sets a chromatic colour
   (with grayIsColor non-zero also a gray between black and white), 0 when
   none does, -1 without a page or canvas; 0 on failure. */
ZORVA_API int32_t pdfIsColorPage(void* pdf, int32_t grayIsColor);
/* 1 when the content of page pageNum (from 1) selects a font, else 0. */
ZORVA_API int32_t pdfPageHasFontResources(void* pdf, int32_t pageNum);
/* 1 when the open import file is linearized, 0 when not or none is open;
   -1 for a bad handle. */
ZORVA_API int32_t pdfIsLinearized(void* pdf);
/* Size in bytes (low 32 bits) of the file at the document's output path; 0 when there is none. */
ZORVA_API uint32_t pdfGetDocumentFileSize(void* pdf);
/* First four bytes of identifier part (0 or 1), big-endian; 0 when none. */
ZORVA_API uint32_t pdfGetDocumentID(void* pdf, int32_t part);
/* Cross-reference entries of the open import file; 0 without one or on failure. */
ZORVA_API int32_t pdfGetObjectCount(void* pdf);
/* Highest object number (/Size - 1) of the open import file, or the highest
   one read when the trailer has no usable /Size; 0 without one or on failure. */
ZORVA_API int32_t pdfGetMaxObjectNumber(void* pdf);
/* 0 when object objNum has a text stored by pdfSetObjectFromString or can be
   read from the open import file, 1 when not, -1 for a bad handle. */
ZORVA_API int32_t pdfGetObjectDecodeError(void* pdf, int32_t objNum);
/* Repairs dangling references of the font table: its number of fonts, 0 on failure. */
ZORVA_API int32_t pdfCheckAndRepairFonts(void* pdf);
/* Removes every page-label range. */
ZORVA_API void pdfDeletePageLabels(void* pdf);
/* Renames a colorant in every Separation and DeviceN space (attributes
   included): the number of names replaced, 0 on failure. Content already
   written keeps the old name. */
ZORVA_API int32_t pdfRenameSpotColor(void* pdf, const char* colorant, const char* newName);
/* Puts template number tmpl (from 1) into optional-content group ocg; 1, or 0. */
ZORVA_API int32_t pdfSetCapturedPageOptional(void* pdf, int32_t tmpl, int32_t ocg);
/* Makes template number tmpl (from 1) a transparency group; colorSpace
   ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY; 1, or 0. */
ZORVA_API int32_t pdfSetCapturedPageTransparencyGroup(void* pdf, int32_t tmpl, int32_t colorSpace,
                                                      int32_t isolated, int32_t knockout);
/* Checks a signature-field handle: -1 when it names a form field, created
   or imported, else 0 with "SetActiveSigField: Invalid handle!". */
ZORVA_API int32_t pdfSetActiveSigField(void* pdf, uint32_t field);
/* Maintenance exports that change nothing: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfCombineContentStreams(void* pdf);
ZORVA_API int32_t pdfBalancePageTree(void* pdf);
ZORVA_API int32_t pdfRemoveUsageRights(void* pdf);
ZORVA_API int32_t pdfRemoveSharedContentStreams(void* pdf);
/* Changes nothing: -1 for a document handle, else 0. */
ZORVA_API int32_t pdfCheckCollection(void* pdf);
/* Change nothing: 0 for a document handle, -1 for a bad handle. */
ZORVA_API int32_t pdfCheckObjects(void* pdf);
ZORVA_API int32_t pdfCheckPageAnnots(void* pdf);
/* Changes nothing: 1 for a document handle and index 0, else 0. */
ZORVA_API int32_t pdfSelectContentStream(void* pdf, int32_t index);
/* Changes nothing: 1 for a document handle when from = to and from >= 0, else 0. */
ZORVA_API int32_t pdfMoveContentStream(void* pdf, int32_t fromIndex, int32_t toIndex);
/* Changes nothing: 1 for a document handle and an existing page number, else 0. */
ZORVA_API int32_t pdfNormalizePage(void* pdf, int32_t pageNum);

/* Bounding box of what the open canvas or page paints, in its own space:
   bbox receives left, bottom, right, top. flags choose the images that
   count with their painted pixels only (2: 1 bit per component, 4: one
   component, 8: the others; white pixels do not count); other images count
   with their whole placed rectangle. 1, or 0 (bbox zeroed) when nothing
   paints or there is no surface; a null bbox fails. */
ZORVA_API int32_t pdfComputeBBox(void* pdf, double* bbox, uint32_t flags);
/* Drops fonts and images that no page, template, pattern or push-button
   face uses; the active font stays active unless it is dropped; the
   selected image stays selected at its new number, and the selection is
   cleared when it is dropped; image handles and names are never handed out
   again. params may be null; when not, its
   first int32 must be 88 (error 308 otherwise). -1, or 0. */
ZORVA_API int32_t pdfOptimize(void* pdf, uint32_t flags, const int32_t* params);
/* Off-screen canvases: this system's viewer makes none, so these fail (0). */
ZORVA_API int64_t pdfGetCanvasDC(void* pdf, int32_t width, int32_t height);
ZORVA_API int32_t pdfGetCanvasDCEx(void* pdf, int32_t width, int32_t height);
ZORVA_API int32_t pdfLoadFromCanvasDC(void* pdf, double resolution);
ZORVA_API int32_t pdfNewPageFromCanvasDC(void* pdf, double resolution);

#ifdef __cplusplus
}
#endif

#endif
