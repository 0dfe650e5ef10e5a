/* Zorva PDF engine: document exports (pdf*).
 *
 * Conventions shared by every export of every family:
 *
 * - Handles are opaque pointers (void*). Each export looks the handle up in
 *   the engine's handle table and checks the class of the object it names.
 *   A null, unknown or wrong-class handle gives the failure value, and no
 *   error message is recorded.
 * - Results: 0 means failure. Boolean-like exports return -1 for success
 *   unless their comment says 1. Pointer results are null on failure,
 *   floating-point results 0.0. No exception ever leaves an export.
 * - Text: exports ending in A take zero-terminated 8-bit text; exports
 *   ending in W take zero-terminated UTF-16 as uint16_t units in host byte
 *   order. A suffix-less name behaves as the A form. A null text pointer
 *   counts as empty text unless the comment says null fails.
 * - Parameter order follows the engine's export tables: integer and pointer
 *   parameters first, in their listed order; where floating-point values
 *   form a separate group they follow, in their listed order. A, W and
 *   suffix-less forms of one export have identical parameter lists.
 * - Returned strings and buffers are owned by the library; never free them.
 *   They stay valid until the next call that fills the same buffer, or
 *   until the owning document is deleted.
 * - Callbacks run on the thread that made the export call.
 */
#ifndef ZORVA_PDF_H
#define ZORVA_PDF_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Error callback: (user data, error code, message, flags); result ignored. */
typedef int32_t (*ZorvaErrorCallback)(void* userData, int32_t errCode, const char* errMessage,
                                      int32_t errFlags);
/* Page-break callback of flowing text: (user data, flag, last x, last y);
   a negative result stops the text output. */
typedef int32_t (*ZorvaPageBreakCallback)(void* userData, int32_t flag, double lastX, double lastY);
/* Progress callbacks: init(user data, kind, page count) once before a page
   loop, progress(user data, page number from 1) per page; negative cancels. */
typedef int32_t (*ZorvaProgressInitCallback)(void* userData, int32_t kind, int32_t pageCount);
typedef int32_t (*ZorvaProgressCallback)(void* userData, int32_t page);

/* Error-log record filled by pdfGetErrLogMessage (44 bytes used). */
typedef struct ZorvaErrLogRecord {
    uint64_t reserved;       /* offset 0: neither read nor written */
    const char* message;     /* offset 8: library-owned; valid until the next pdfGetErrLogMessage */
    uint64_t zero[2];        /* offset 16: set to 0 */
    int32_t zero2;           /* offset 32: set to 0 */
    int32_t errCode;         /* offset 36 */
    int32_t errFlags;        /* offset 40 */
} ZorvaErrLogRecord;

/* Version record of pdfGetPDFVersionEx and pdfGetInPDFVersionEx (128 bytes).
   Text fields are library-owned, null when empty. */
typedef struct ZorvaVersionInfo {
    int32_t structSize;           /* must be 128 on entry */
    int32_t major;                /* 1 or 2 */
    int32_t minor;
    int32_t reserved;
    const char* conformance;      /* of an import file: PDF/A, PDF/X, PDF/VT or PDF/E */
    const char* eInvoiceStandard; /* "ZUGFeRD" or "Factur-X" */
    const char* pdfaConformance;
    int32_t pdfaPart;
    int32_t reserved2;
    const char* pdfeVersion;
    const char* pdfvtModDate;
    const char* pdfvtVersion;
    const char* pdfxConformance;
    const char* pdfxVersion;
    const char* eInvoiceConformance;
    const char* eInvoiceFileName;
    const char* eInvoiceDocType;
    const char* eInvoiceVersion;
    int32_t last1;                /* -1 */
    int32_t last2;                /* 0 */
} ZorvaVersionInfo;

/* ---- Lifecycle ---------------------------------------------------------- */

/* Creates an empty, not yet open document. Returns its handle, null on failure. */
ZORVA_API void* pdfNewPDF(void);
/* Destroys a document and its pages; the handle is dead afterwards. -1, or 0. */
ZORVA_API int32_t pdfDeletePDF(void* pdf);
/* Resets the document to a new empty open one writing to path; an empty or
   null path keeps the output in memory. -1, or 0 for a bad handle. */
ZORVA_API int32_t pdfCreateNewPDFA(void* pdf, const char* outPDF);
ZORVA_API int32_t pdfCreateNewPDFW(void* pdf, const uint16_t* outPDF);
/* Empties the document and leaves it closed; the handle stays valid. -1, or 0. */
ZORVA_API int32_t pdfFreePDF(void* pdf);
/* -1 when a document is open (created and not yet closed), else 0. */
ZORVA_API int32_t pdfHaveOpenDoc(void* pdf);
/* 1 when pdf is a document and number is 1, else 0. */
ZORVA_API int32_t pdfSelectDocument(void* pdf, int32_t number);
/* 1 for a document handle, else 0. */
ZORVA_API int32_t pdfSelectedDocument(void* pdf);
/* 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDocumentCount(void* pdf);

/* ---- Output ----------------------------------------------------------- */

/* Writes the document to its output file, or to memory when the path is
   empty, and closes it. -1, or 0 (errors "CloseFile: ..."). */
ZORVA_API int32_t pdfCloseFile(void* pdf);
/* As pdfCloseFile; with passwords or a restriction mask it would encrypt,
   which is not available: then 0. Fails with "CloseFileEx: Open page
   detected!" while a page is open. */
ZORVA_API int32_t pdfCloseFileEx(void* pdf, const char* userPwd, const char* ownerPwd, uint32_t keyLen,
                                 int32_t restrictions);
/* Writes a document without output path into memory and closes it. Returns
   the bytes (library-owned, valid until pdfFreePDF or the next reset) with
   their count in *bufSize; null on failure or with a null bufSize. */
ZORVA_API const uint8_t* pdfGetBuffer(void* pdf, uint32_t* bufSize);
/* Sets the output path; a document that is not open is started anew for it.
   -1, or 0. */
ZORVA_API int32_t pdfOpenOutputFileA(void* pdf, const char* outPDF);
ZORVA_API int32_t pdfOpenOutputFileW(void* pdf, const uint16_t* outPDF);
/* -1 when a document is open, else 0; nothing is flushed. */
ZORVA_API int32_t pdfFlushPages(void* pdf);
ZORVA_API int32_t pdfFlushPagesEx(void* pdf);
/* -1 when a page is open, else 0. record (may be null) starts with a matrix
   a, b, c, d; a and d both 0 fail as not initialised. */
ZORVA_API int32_t pdfFlushPageContent(void* pdf, const double* record);
/* Object streams on (non-zero) or off. -1, or 0. */
ZORVA_API int32_t pdfSetUseObjectStreams(void* pdf, int32_t value);
/* PDF version index (0..7 for 1.0..1.7, 8 for 2.0); 5 when none was chosen. */
ZORVA_API int32_t pdfGetPDFVersion(void* pdf);
/* Fills the version record (structSize must be 128). -1, or 0. */
ZORVA_API int32_t pdfGetPDFVersionEx(void* pdf, ZorvaVersionInfo* info);
/* Header version of the import file (20 for PDF 2.0); 0xBFFFFF45 when no
   import file is open. */
ZORVA_API int32_t pdfGetInPDFVersion(void* pdf);
/* Version index 0..8 of the import file, filling size, major and minor of
   info when given; 0 when no import file is open. */
ZORVA_API int32_t pdfGetInPDFVersionEx(void* pdf, ZorvaVersionInfo* info);
/* Decrypts the open import file into outFile (null fails). Pages written,
   or 0 (also when no import file is open). */
ZORVA_API int32_t pdfDecryptPDFA(void* pdf, const char* outFile, int32_t reserved, const char* pwd);
ZORVA_API int32_t pdfDecryptPDFW(void* pdf, const uint16_t* outFile, int32_t reserved, const char* pwd);
/* Sets the page-break callback of flowing text. -1, or 0. */
ZORVA_API int32_t pdfSetOnPageBreakProc(void* pdf, void* data, ZorvaPageBreakCallback proc);
/* Sets the progress callbacks of saving (kind 1); null procedures disable
   them. A negative result cancels the save. -1, or 0. */
ZORVA_API int32_t pdfSetProgressProc(void* pdf, void* data, ZorvaProgressInitCallback initProgress,
                                     ZorvaProgressCallback progress);

/* ---- Error channel ------------------------------------------------------ */

/* Sets the error mode: 0 switches recording off, otherwise a mask of
   categories (1 state, 2 arguments, 4 fonts, 8 files, 16 font files). -1, or 0. */
ZORVA_API int32_t pdfSetErrorMode(void* pdf, int32_t errMode);
/* The error mode, or 0 for a bad handle. */
ZORVA_API int32_t pdfGetErrorMode(void* pdf);
/* Sets the error-log capacity; a negative value means unlimited. */
ZORVA_API void pdfSetMaxErrLogMsgCount(void* pdf, int32_t count);
/* Number of error-log entries, or 0. */
ZORVA_API int32_t pdfGetErrLogMessageCount(void* pdf);
/* Fills record with log entry index (0-based). -1, or 0 for a bad index or a
   null record. */
ZORVA_API int32_t pdfGetErrLogMessage(void* pdf, int32_t index, ZorvaErrLogRecord* errMsg);
/* The last error message; library-owned; null when there is none. */
ZORVA_API const char* pdfGetErrorMessage(void* pdf);
/* Empties the last message and the error log. */
ZORVA_API void pdfClearErrorLog(void* pdf);
/* Sets the error callback; a null procedure switches it off. -1, or 0. */
ZORVA_API int32_t pdfSetOnErrorProc(void* pdf, void* data, ZorvaErrorCallback errProc);

/* ---- Pages ------------------------------------------------------------- */

/* Appends a page of the pending size and opens it, holding the document
   lock. -1, or 0 when a page is already open or no document is open. */
ZORVA_API int32_t pdfAppend(void* pdf);
/* Closes the open page. -1 when a page was open, else 0. */
ZORVA_API int32_t pdfEndPage(void* pdf);
/* Reopens page (1-based), appending blank pages up to it. Fails with
   "EditPage: Open page detected!" while a page is open. -1, or 0. */
ZORVA_API int32_t pdfEditPage(void* pdf, int32_t page);
/* Deletes page (1-based) with its annotations. The remaining page count, or
   -1 for a page number out of range. Deleting the open page closes it. */
ZORVA_API int32_t pdfDeletePage(void* pdf, int32_t page);
/* Swaps two pages (1-based). Fails with "ExchangePages: Open page detected!"
   while a page is open. -1, or 0. */
ZORVA_API int32_t pdfExchangePages(void* pdf, int32_t page1, int32_t page2);
/* Moves page source to position target (1-based); an open page stays open
   wherever it moves. -1, or 0. */
ZORVA_API int32_t pdfMovePage(void* pdf, int32_t source, int32_t target);
/* Wraps the content drawn so far on the current surface in q ... Q. 1, or 0. */
ZORVA_API int32_t pdfEncapsulateContentStream(void* pdf);
/* 1 when page (1-based) exists, else 0; the page is not changed. */
ZORVA_API int32_t pdfHidePage(void* pdf, int32_t page);
/* Number of pages, or 0. */
ZORVA_API int32_t pdfGetPageCount(void* pdf);
/* Number (1-based) of the open page; 0 when none is open. */
ZORVA_API int32_t pdfGetPageNum(void* pdf);
/* -1 when a document and a page are open, else 0. */
ZORVA_API int32_t pdfHaveOpenPage(void* pdf);
/* Sets the size of pages appended next and of the open page; values <= 0
   are ignored. -1, or 0 for a bad handle. */
ZORVA_API int32_t pdfSetPageWidth(void* pdf, double value);
ZORVA_API int32_t pdfSetPageHeight(void* pdf, double value);
/* Size of the open page in points (the pending size when none is open);
   0.0 for a bad handle. */
ZORVA_API double pdfGetPageWidth(void* pdf);
ZORVA_API double pdfGetPageHeight(void* pdf);
/* Rotation of a page handle in 0..359, or 0. */
ZORVA_API int32_t pdfGetPageOrientation(void* pageHandle);
/* Aspect ratio: give exactly one of scaledWidth, scaledHeight (the other 0);
   returns the missing dimension, or -1.0. No handle. */
ZORVA_API double pdfCalcWidthHeight(double orgWidth, double orgHeight, double scaledWidth, double scaledHeight);
/* Compression level 0..9 of saved streams (default 1). -1, or 0 for any
   other value (the level is kept). */
ZORVA_API int32_t pdfSetCompressionLevel(void* pdf, int32_t level);
ZORVA_API int32_t pdfGetCompressionLevel(void* pdf);
/* Compression filter (stored as given; default 1). -1, or 0. */
ZORVA_API int32_t pdfSetCompressionFilter(void* pdf, int32_t filter);
ZORVA_API int32_t pdfGetCompressionFilter(void* pdf);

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

/* ---- Page objects and boxes --------------------------------------------- */

/* Page pageNum (1-based) as a page handle; null when out of range. */
ZORVA_API void* pdfGetPageObject(void* pdf, int32_t pageNum);
/* Box of a page handle as x1, y1, x2, y2: boxType 0 art, 1 bleed, 2 crop,
   3 trim (fails when not set), anything else the media box. -1, or 0. */
ZORVA_API int32_t pdfGetPageBBox(void* pageHandle, int32_t boxType, float* bbox);
/* boxType 4 sets the page size from the rectangle (a size that is not
   positive fails); other codes change nothing. -1, or 0. */
ZORVA_API int32_t pdfSetPageBBox(void* pageHandle, int32_t boxType, const float* bbox);
/* "Width=%.2f Height=%.2f Rotation=%d" of page pageNum (1-based); empty text
   for a page out of range; null for a bad handle. Library-owned. */
ZORVA_API const char* pdfGetPageMetricsToStringA(void* pdf, int32_t pageNum);
ZORVA_API const char* pdfGetPageMetricsToString(void* pdf, int32_t pageNum);
ZORVA_API const uint16_t* pdfGetPageMetricsToStringW(void* pdf, int32_t pageNum);

/* ---- Drawing, graphics state and colour -------------------------------------- */

/* (end of drawing, graphics state and colour) */

/* ---- Colour spaces ----------------------------------------------------------- */

/* (end of colour spaces) */

/* ---- Text and fonts ---------------------------------------------------------- */

/* (end of text and fonts) */

/* ---- Outlines, destinations and page labels ---------------------------------- */

/* (end of outlines, destinations and page labels) */

/* ---- Settings and information ------------------------------------------------ */

/* (end of settings and information) */

/* ---- Structure tree and tags ------------------------------------------------- */

/* Structure type indexes of the open-tag exports: 0 Art, 1 Artifact, 2 Annot,
   3 BibEntry, 4 BlockQuote, 5 Caption, 6 Code, 7 Div, 8 Document, 9 Figure,
   10 Form, 11 Formula, 12 H, 13 H1 ... 18 H6, 19 Index, 20 Link, 21 L, 22 LI,
   23 LBody, 24 Note, 25 P, 26 Part, 27 Quote, 28 Reference, 29 Sect, 30 Span,
   31 Table, 32 TD, 33 TH, 34 TR, 35 TOC, 36 TOCI, 37 CL, 38 Lbl, 39 Ruby,
   40 Warichu, 41 Abbr, 42 Callout, 43 Dek, 44 Em, 45 LineNum, 46 Reason,
   47 Redaction, 48 Sidebar, 49 Strong, 50 Sub, 51 Sup; any other value Span.
   UTF-16 alternate, expansion and title texts are kept whole; IDs and role
   names take the low byte of each unit. */

/* Starts the structure tree with a root element of the given type that stays
   open. -1, or 0 when the document already has structure elements. */
ZORVA_API int32_t pdfCreateStructureTreeEx(void* pdf, uint32_t rootType);
/* pdfCreateStructureTreeEx with a Document root. */
ZORVA_API int32_t pdfCreateStructureTree(void* pdf);
/* Opens an element inside the innermost open one and starts its marked
   content on the open page (inside a template, pattern or group canvas the
   element encloses no content). -1, or 0 without an open page or canvas, or
   with error 276 before pdfCreateStructureTree. The Ex forms are the same. */
ZORVA_API int32_t pdfOpenTagA(void* pdf, int32_t tag, const char* lang, const char* altText,
                              const char* expansion);
ZORVA_API int32_t pdfOpenTagW(void* pdf, int32_t tag, const char* lang, const uint16_t* altText,
                              const uint16_t* expansion);
ZORVA_API int32_t pdfOpenTagExA(void* pdf, int32_t tag, const char* lang, const char* altText,
                                const char* expansion);
ZORVA_API int32_t pdfOpenTagExW(void* pdf, int32_t tag, const char* lang, const uint16_t* altText,
                                const uint16_t* expansion);
/* As pdfOpenTagA without the structure-tree check; bbox (x1, y1, x2, y2, may
   be null) becomes the element's layout box. -1, or 0. */
ZORVA_API int32_t pdfOpenTagBBoxA(void* pdf, int32_t tag, const char* lang, const char* altText,
                                  const char* expansion, const float* bbox);
ZORVA_API int32_t pdfOpenTagBBoxW(void* pdf, int32_t tag, const char* lang, const uint16_t* altText,
                                  const uint16_t* expansion, const float* bbox);
/* Closes the innermost open element, ending its marked content on the page
   where it began. -1 (also with nothing open), or 0 when that element has
   marked content and no page or canvas is open (it stays open). */
ZORVA_API int32_t pdfCloseTag(void* pdf);
/* Binds an annotation to the innermost open element. -1, or 0 when nothing
   is open or no annotation has the handle. */
ZORVA_API int32_t pdfAddObjRefToStruct(void* pdf, int32_t annotHandle);
/* ID of the innermost open element, else of the last one. 1, or 0 without
   elements. */
ZORVA_API int32_t pdfSetStructElemIDA(void* pdf, const char* id);
ZORVA_API int32_t pdfSetStructElemID(void* pdf, const char* id);
ZORVA_API int32_t pdfSetStructElemIDW(void* pdf, const uint16_t* id);
/* As pdfSetStructElemIDA but -1 on success. */
ZORVA_API int32_t pdfSetTagID(void* pdf, const char* id);
/* Title of the innermost open element, else of the last one. 1, or 0. */
ZORVA_API int32_t pdfSetStructElemTitleA(void* pdf, const char* title);
ZORVA_API int32_t pdfSetStructElemTitle(void* pdf, const char* title);
ZORVA_API int32_t pdfSetStructElemTitleW(void* pdf, const uint16_t* title);
/* Maps a custom structure type to a standard one in the role map. 1, or 0
   when either is empty. */
ZORVA_API int32_t pdfAddRoleMapA(void* pdf, const char* structType, const char* standardType);
ZORVA_API int32_t pdfAddRoleMap(void* pdf, const char* structType, const char* standardType);
ZORVA_API int32_t pdfAddRoleMapW(void* pdf, const uint16_t* structType, const uint16_t* standardType);
/* As pdfAddRoleMapA but -1 on success. */
ZORVA_API int32_t pdfAddRoleMapEntry(void* pdf, const char* structType, const char* standardType);
/* Adds a class-map entry: /className << /O /owner /attrName /attrValue >>, the
   owner and attribute left out when empty. -1, or 0 for an empty class name. */
ZORVA_API int32_t pdfAddClassMapEntry(void* pdf, const char* className, const char* owner,
                                      const char* attrName, const char* attrValue);

/* (end of structure tree and tags) */

/* ---- Viewports and measures -------------------------------------------------- */

/* Viewport record filled by pdfGetViewport (56 bytes). Texts are
   library-owned, valid until the next pdfGetViewport. */
typedef struct TViewportInfo {
    int32_t structSize;    /* offset 0: set to 56 */
    float bbox[4];         /* offset 4: /BBox in stored order */
    void* measure;         /* offset 24: measure descriptor, null without /Measure */
    const char* name;      /* offset 32: /Name */
    const uint16_t* nameW; /* offset 40: /Name widened byte by byte */
    void* ptData;          /* offset 48: point-data descriptor, null without /PtData */
} TViewportInfo;

/* Measure record filled by pdfGetMeasureObj (232 bytes). Arrays of number-
   format descriptors are null when empty; arrays and texts are library-owned,
   valid until the next pdfGetMeasureObj. */
typedef struct TMeasureInfo {
    int32_t structSize;       /* offset 0: set to 232 */
    int32_t rectilinear;      /* offset 4: -1 rectilinear, 0 geospatial (/GEO) */
    uint8_t reserved1[16];    /* offset 8 */
    void* const* aFormats;    /* offset 24: /A */
    int32_t aCount;           /* offset 32 */
    int32_t reserved2;        /* offset 36 */
    void* const* dFormats;    /* offset 40: /D */
    int32_t dCount;           /* offset 48 */
    uint8_t reserved3[12];    /* offset 52 */
    const char* ratio;        /* offset 64: /R */
    const uint16_t* ratioW;   /* offset 72: /R widened byte by byte */
    uint8_t reserved4[16];    /* offset 80 */
    void* const* xFormats;    /* offset 96: /X */
    int32_t xCount;           /* offset 104 */
    uint8_t reserved5[124];   /* offset 108 */
} TMeasureInfo;

/* Descriptors (measure, point data, number format) are handles owned by the
   document: each query hands out new ones and they stay valid until the
   document is deleted. */

/* Adds a viewport with /BBox [x1 y1 x2 y2] (and /Name unless empty) to the
   open page. Its number on that page (1, 2, ...), or 0 without an open page. */
ZORVA_API int32_t pdfCreateViewportA(void* pdf, const char* name, double x1, double y1, double x2, double y2);
ZORVA_API int32_t pdfCreateViewportW(void* pdf, const uint16_t* name, double x1, double y1, double x2,
                                     double y2);
/* Gives viewport number vp of the open page a rectilinear measure with the
   ratio text "1 = <scale> <unitX>" and one number format each in /X (factor
   scale), /D and /A (factor 1); replaces an earlier measure. vp, or 0. */
ZORVA_API int32_t pdfCreateRectilinearMeasureA(void* pdf, int32_t vp, const char* unitX, const char* unitD,
                                               const char* unitA, double scale);
ZORVA_API int32_t pdfCreateRectilinearMeasureW(void* pdf, int32_t vp, const uint16_t* unitX,
                                               const uint16_t* unitD, const uint16_t* unitA, double scale);
/* Gives viewport number vp of the open page a geospatial measure with the
   coordinate system as well-known text. vp, or 0. */
ZORVA_API int32_t pdfCreateGeospatialMeasure(void* pdf, int32_t vp, const char* wkt);
/* Fills info for viewport index (0-based) of page (1-based); pages beyond the
   document's are read from the import file. -1, or 0 (record untouched). */
ZORVA_API int32_t pdfGetViewport(void* pdf, int32_t page, int32_t index, TViewportInfo* info);
/* Fills info from a measure descriptor. -1, or 0 for a null record or a
   descriptor of another kind. */
ZORVA_API int32_t pdfGetMeasureObj(void* measure, TMeasureInfo* info);
/* /Subtype (library-owned) and the number of /Names of a point-data
   descriptor; outputs may be null. -1, or 0. */
ZORVA_API int32_t pdfGetPtDataObj(void* ptData, const char** subtype, int32_t* numArrays);
/* Column index (0-based) of the point data: its name and one value per row
   of /XPTS (0 for a row that is too short); library-owned, valid until the
   next call. Outputs may be null. -1, or 0 for a column outside /Names. */
ZORVA_API int32_t pdfGetPtDataArray(void* ptData, int32_t index, const char** name, const float** values,
                                    int32_t* valCount);

/* (end of viewports and measures) */

/* ---- File analysis ----------------------------------------------------------- */

/* (end of file analysis) */

/* ---- Document lock ------------------------------------------------------ */

/* Enables (non-zero) or disables the document lock of pdfLockDocument. */
ZORVA_API void pdfEnableMutex(void* pdf, int32_t enable);
/* Locks the document (recursively) when enabled, else does nothing. -1, or 0. */
ZORVA_API int32_t pdfLockDocument(void* pdf);
/* Unlocks the document when enabled, else does nothing. -1, or 0 (with an
   error message) when this thread does not hold the lock. */
ZORVA_API int32_t pdfUnlockDocument(void* pdf);

#ifdef __cplusplus
}
#endif

#endif
