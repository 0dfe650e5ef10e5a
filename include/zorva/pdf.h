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

/* (end of structure tree and tags) */

/* ---- Viewports and measures -------------------------------------------------- */

/* (end of viewports and measures) */

/* ---- File analysis ----------------------------------------------------------- */

/* Analyses a PDF file read-only (path 8-bit, password null = empty): an analysis id >= 1, or 0 when the file
   cannot be opened, is not a PDF or the password does not open it. */
ZORVA_API int32_t pdfAnalyseFileA(void* pdf, const char* path, const char* password);
/* As pdfAnalyseFileA. */
ZORVA_API int32_t pdfAnalyseFile(void* pdf, const char* path, const char* password);
/* As pdfAnalyseFileA with UTF-16 path and password, each unit narrowed to its low byte. */
ZORVA_API int32_t pdfAnalyseFileW(void* pdf, const uint16_t* path, const uint16_t* password);
/* One figure of an analysis as decimal text (item 0 file size, 1 pages, 2 cross-reference entries, 3 header
   version, 4 encrypted, 5 highest object number, 6 has form); "" for an unknown id or item, null for a bad
   handle. Library-owned; valid until the next call that fills the 8-bit result buffer. */
ZORVA_API const char* pdfGetAnalysisInfoA(void* pdf, int32_t analysisId, int32_t item);
/* As pdfGetAnalysisInfoA. */
ZORVA_API const char* pdfGetAnalysisInfo(void* pdf, int32_t analysisId, int32_t item);
/* As pdfGetAnalysisInfoA as UTF-16. Library-owned; valid until the next call that fills the UTF-16 buffer. */
ZORVA_API const uint16_t* pdfGetAnalysisInfoW(void* pdf, int32_t analysisId, int32_t item);
/* Drops an analysis: 1 when a record was dropped, else 0. */
ZORVA_API int32_t pdfDeleteAnalysis(void* pdf, uint32_t analysisId);
/* The written form of an object of the open import file; null when there is none. Library-owned; valid until
   the next call that fills the 8-bit result buffer. */
ZORVA_API const char* pdfDAGetObjectToString(void* pdf, int32_t reserved, int32_t objNum);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDAHidePage(void* pdf);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDANormalizePage(void* pdf);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDARemoveUsageRights(void* pdf);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDAShiftedHeader(void* pdf);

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
