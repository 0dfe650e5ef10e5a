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

/* Outline entry as pdfGetBookmark fills it (72 bytes). */
typedef struct ZorvaBookmark {
    uint32_t color;          /* 0x00BBGGRR, 0 = none */
    int32_t destPage;        /* 1-based, 0 = none */
    double destPos[4];       /* destination values in the order of destType */
    int32_t destType;        /* 0 XYZ, 1 Fit, 2 FitH, 3 FitV, 4 FitR, 5 FitB, 6 FitBH, 7 FitBV */
    int32_t open;            /* -1 open, 0 closed */
    int32_t parent;          /* parent handle, 0 = top level */
    int32_t style;           /* 1 italic, 2 bold */
    const uint16_t* title;   /* library-owned; valid until the next pdfGetBookmark */
    uint32_t titleLen;       /* in UTF-16 units */
    int32_t unicode;         /* always -1 */
} ZorvaBookmark;

/* Named destination as pdfGetNamedDest fills it (96 bytes, zeroed first). */
typedef struct ZorvaNamedDest {
    uint32_t structSize;     /* set to 96 */
    uint32_t reserved0;
    const char* name;        /* library-owned; valid until the next pdfGetNamedDest */
    uint64_t reserved1;
    uint32_t nameLen;        /* bytes up to the first zero byte */
    uint8_t reserved2[24];
    int32_t destPage;
    double reserved3[4];
    int32_t destType;
    int32_t reserved4;
} ZorvaNamedDest;

/* Page-label range as pdfGetPageLabel fills it (32 bytes). */
typedef struct ZorvaPageLabel {
    uint32_t startRange;     /* first page, 0-based */
    int32_t format;          /* 0 decimal, 1 upper roman, 2 lower roman, 3 upper letters, 4 lower letters */
    int32_t firstPageNum;
    int32_t reserved;        /* left untouched */
    const char* prefix;      /* library-owned, null when empty; valid until the next pdfGetPageLabel */
    uint32_t prefixLen;
    int32_t unicode;         /* always 0 */
} ZorvaPageLabel;

/* Number of outline entries, or 0. */
ZORVA_API int32_t pdfGetBookmarkCount(void* pdf);
/* Appends an outline entry under parent (0 = top level) targeting page
   (1-based, 0 = none), open when open is non-zero. The new handle; 0 when
   no document is open. The Insert forms behave identically. */
ZORVA_API int32_t pdfAddBookmarkA(void* pdf, const char* title, int32_t parent, int32_t destPage,
                                  int32_t open);
ZORVA_API int32_t pdfAddBookmarkW(void* pdf, const uint16_t* title, int32_t parent, int32_t destPage,
                                  int32_t open);
ZORVA_API int32_t pdfInsertBookmarkA(void* pdf, const char* title, int32_t parent, int32_t destPage,
                                     int32_t open);
ZORVA_API int32_t pdfInsertBookmarkW(void* pdf, const uint16_t* title, int32_t parent, int32_t destPage,
                                     int32_t open);
/* As pdfAddBookmark, targeting the page of named destination namedDest
   (handle). The new handle; -1 with "AddBookmarkEx: Invalid handle!" (code
   40) for a handle outside 1..pdfGetNamedDestCount. */
ZORVA_API int32_t pdfAddBookmarkExA(void* pdf, const char* title, int32_t parent, int32_t namedDest,
                                    int32_t open);
ZORVA_API int32_t pdfAddBookmarkExW(void* pdf, const uint16_t* title, int32_t parent, int32_t namedDest,
                                    int32_t open);
ZORVA_API int32_t pdfInsertBookmarkExA(void* pdf, const char* title, int32_t parent, int32_t namedDest,
                                       int32_t open);
ZORVA_API int32_t pdfInsertBookmarkExW(void* pdf, const uint16_t* title, int32_t parent, int32_t namedDest,
                                       int32_t open);
/* As pdfAddBookmark, referring to a named destination by name (UTF-16 when
   unicode is non-zero, narrowed to the low byte). The new handle; -1 with
   "AddBookmarkEx2: String length or value cannot be null!" (code 50) for a
   null or empty name. */
ZORVA_API int32_t pdfAddBookmarkEx2A(void* pdf, const char* title, int32_t parent, const void* namedDest,
                                     int32_t unicode, int32_t open);
ZORVA_API int32_t pdfAddBookmarkEx2W(void* pdf, const uint16_t* title, int32_t parent, const void* namedDest,
                                     int32_t unicode, int32_t open);
/* Changes parent, page and open flag of an entry, and its title unless the
   title is empty. -1, or 0 for an unknown handle. */
ZORVA_API int32_t pdfChangeBookmarkA(void* pdf, int32_t handle, const char* title, int32_t parent,
                                     int32_t destPage, int32_t open);
ZORVA_API int32_t pdfChangeBookmarkW(void* pdf, int32_t handle, const uint16_t* title, int32_t parent,
                                     int32_t destPage, int32_t open);
/* Text style (1 italic, 2 bold) and colour (0x00BBGGRR, 0 none). -1, or 0. */
ZORVA_API int32_t pdfSetBookmarkStyle(void* pdf, int32_t handle, uint32_t style, uint32_t rgbColor);
/* Destination view and values of an entry (see ZorvaBookmark). -1, or 0. */
ZORVA_API int32_t pdfSetBookmarkDest(void* pdf, int32_t handle, int32_t destType, double a, double b,
                                     double c, double d);
/* Deletes an entry with all its descendants. Number removed, 0 when none. */
ZORVA_API int32_t pdfDeleteBookmark(void* pdf, int32_t handle);
/* Swaps the contents of two entries; handles stay in place. -1, or 0. */
ZORVA_API int32_t pdfExchangeBookmarks(void* pdf, int32_t handle1, int32_t handle2);
/* First entry with exactly this title and, unless destPage is negative, this
   page. Its handle, or 0. */
ZORVA_API int32_t pdfFindBookmarkA(void* pdf, int32_t destPage, const char* text);
ZORVA_API int32_t pdfFindBookmarkW(void* pdf, int32_t destPage, const uint16_t* text);
/* The next match of the last pdfFindBookmark; -1 when there is none. */
ZORVA_API int32_t pdfFindNextBookmark(void* pdf);
/* Fills bmk with the entry. -1, or 0 for an unknown handle or a null record. */
ZORVA_API int32_t pdfGetBookmark(void* pdf, int32_t handle, ZorvaBookmark* bmk);
/* Object number the entry at position (1-based) got in the last save; 0. */
ZORVA_API int32_t pdfGetOutlineObjectNumber(void* pdf, int32_t index);
/* Compares the entries at two positions (1-based): 0 alike, 1 different, -1
   for invalid positions or a bad handle. */
ZORVA_API int32_t pdfCompareOutlines(void* pdf, int32_t index1, int32_t index2);

/* Creates a named destination on page (1-based) with view destType and its
   values. The W form stores the name as FE FF and UTF-16BE bytes. The new
   handle, or 0 for an empty name. */
ZORVA_API int32_t pdfCreateNamedDestA(void* pdf, const char* name, int32_t destPage, int32_t destType,
                                      double a, double b, double c, double d);
ZORVA_API int32_t pdfCreateNamedDestW(void* pdf, const uint16_t* name, int32_t destPage, int32_t destType,
                                      double a, double b, double c, double d);
/* Number of live named destinations, or 0. */
ZORVA_API int32_t pdfGetNamedDestCount(void* pdf);
/* Fills dest with the live destination at index (0-based). -1, or 0 for a
   bad index or a null record (the record is then untouched). */
ZORVA_API int32_t pdfGetNamedDest(void* pdf, int32_t index, ZorvaNamedDest* dest);
/* Renames destination handle (also reviving a deleted one); the W form
   keeps the low byte of each unit. reserved is ignored. -1, or 0. */
ZORVA_API int32_t pdfChangeNamedDestA(void* pdf, void* reserved, int32_t handle, const char* newName);
ZORVA_API int32_t pdfChangeNamedDestW(void* pdf, void* reserved, int32_t handle, const uint16_t* newName);
/* Deletes the first destination with exactly this name (W: low bytes). -1, or 0. */
ZORVA_API int32_t pdfDeleteNamedDestA(void* pdf, const char* name);
ZORVA_API int32_t pdfDeleteNamedDestW(void* pdf, const uint16_t* name);
/* Deletes the destination in row index (0-based, deleted rows counted). -1, or 0. */
ZORVA_API int32_t pdfDeleteNamedDestByIndex(void* pdf, int32_t index);

/* Links need annotations, which are not available yet: each returns 0. */
ZORVA_API int32_t pdfPageLink(void* pdf, int32_t destPage, double posX, double posY, double width,
                              double height);
ZORVA_API int32_t pdfPageLinkEx(void* pdf, int32_t destType, int32_t destPage, double posX, double posY,
                                double width, double height, double a, double b, double c, double d);
ZORVA_API int32_t pdfPageLink2(void* pdf, int32_t namedDest, double posX, double posY, double width,
                               double height);
ZORVA_API int32_t pdfPageLink3A(void* pdf, const char* namedDest, double posX, double posY, double width,
                                double height);
ZORVA_API int32_t pdfPageLink3W(void* pdf, const uint16_t* namedDest, double posX, double posY, double width,
                                double height);
ZORVA_API int32_t pdfWebLinkA(void* pdf, const char* url, double posX, double posY, double width,
                              double height);
ZORVA_API int32_t pdfWebLinkW(void* pdf, const uint16_t* url, double posX, double posY, double width,
                              double height);
ZORVA_API int32_t pdfFileLinkA(void* pdf, const char* filePath, double posX, double posY, double width,
                               double height);
ZORVA_API int32_t pdfFileLinkW(void* pdf, const uint16_t* filePath, double posX, double posY, double width,
                               double height);
/* Handle of the link annotation to url, or 0 (none exist yet). */
ZORVA_API int32_t pdfFindLinkAnnot(void* pdf, const char* url);
/* Page of the open action, -1 when there is none or for a bad handle. */
ZORVA_API int32_t pdfGetOpenActionDestination(void* pdf);

/* Adds a page-label range from startRange (0-based page) with style format
   (0 decimal, 1 upper roman, 2 lower roman, 3 upper letters, 4 lower
   letters, other: prefix alone), prefix and first number. The W form
   stores the prefix as FE FF and UTF-16BE bytes. The new range count, or 0. */
ZORVA_API int32_t pdfAddPageLabelA(void* pdf, int32_t startRange, int32_t format, const char* prefix,
                                   int32_t firstPageNum);
ZORVA_API int32_t pdfAddPageLabelW(void* pdf, int32_t startRange, int32_t format, const uint16_t* prefix,
                                   int32_t firstPageNum);
/* Number of page-label ranges, or 0. */
ZORVA_API int32_t pdfGetPageLabelCount(void* pdf);
/* Fills label with range index (0-based, in the order added). -1, or 0 for
   a bad index or a null record. */
ZORVA_API int32_t pdfGetPageLabel(void* pdf, int32_t index, ZorvaPageLabel* label);


/* (end of outlines, destinations and page labels) */

/* ---- Settings and information ------------------------------------------------ */

/* Output intent as pdfGetOutputIntent fills it (104 bytes, zeroed first). */
typedef struct ZorvaOutputIntent {
    uint32_t structSize;     /* set to 104 */
    uint8_t reserved0[12];
    uint32_t profileLength;  /* bytes of the ICC profile */
    uint8_t reserved1[20];
    int32_t kind;
    uint8_t reserved2[20];
    const char* identifier;  /* library-owned */
    uint8_t reserved3[32];
} ZorvaOutputIntent;

/* Print settings as pdfGetPrintSettings fills them (72 bytes, zeroed first). */
typedef struct ZorvaPrintSettings {
    int32_t duplexMode;      /* 0 none, 1 Simplex, 2 DuplexFlipShortEdge, 3 DuplexFlipLongEdge */
    int32_t numCopies;
    int32_t pickTrayByPDFSize;
    int32_t reserved0;
    const int32_t* pageRanges; /* pairs (first, last); library-owned, null when none */
    uint32_t pageRangeCount;   /* number of pairs */
    int32_t printScalingNone;
    uint8_t reserved1[40];
} ZorvaPrintSettings;

/* Standard page format 0..27 (1 = A4, 18 Legal, 19 Letter...) for the next
   pages and the open page. -1, or 0 for an unknown code. */
ZORVA_API int32_t pdfSetPageFormat(void* pdf, int32_t value);
/* Sets a box of the open page (boxType 0 art, 1 bleed, 2 crop, 3 trim;
   any other code the media box, i.e. the page size, or the size of the next
   page when none is open). -1, or 0 (no open page for a box). */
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
/* Adds viewer preference flags (1 HideToolbar, 2 HideMenubar, 4
   HideWindowUI, 8 FitWindow, 16 CenterWindow, 32 DisplayDocTitle). -1, or 0. */
ZORVA_API int32_t pdfSetViewerPreferences(void* pdf, int32_t value);
/* The flags into *preference and 0 into *addVal (null pointers skipped). -1, or 0. */
ZORVA_API int32_t pdfGetViewerPreferences(void* pdf, int32_t* preference, int32_t* addVal);
/* Page layout 0 SinglePage, 1 OneColumn, 2 TwoColumnLeft, 3 TwoColumnRight,
   4 TwoPageLeft, 5 TwoPageRight, 6 none; other codes ignored. -1, or 0. */
ZORVA_API int32_t pdfSetPageLayout(void* pdf, int32_t layout);
ZORVA_API int32_t pdfGetPageLayout(void* pdf);
/* Page mode 0 UseNone, 1 UseOutlines, 2 UseThumbs, 3 FullScreen, 4 UseOC,
   5 UseAttachments; other codes ignored. -1, or 0. */
ZORVA_API int32_t pdfSetPageMode(void* pdf, int32_t mode);
ZORVA_API int32_t pdfGetPageMode(void* pdf);
/* Resolution in DPI kept for the host (default 150). -1, or 0. */
ZORVA_API int32_t pdfSetResolution(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetResolution(void* pdf);
/* Transparency switch kept for the host. -1, or 0; the getter -1 or 0. */
ZORVA_API int32_t pdfSetUseTransparency(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetUseTransparency(void* pdf);
/* User unit of the pages; values <= 0 are ignored. -1, or 0. */
ZORVA_API int32_t pdfSetUserUnit(void* pdf, float value);
/* User unit (default 1); 0.0 for a bad handle. */
ZORVA_API float pdfGetUserUnit(void* pdf);
/* Sets /Trapped of the information dictionary (written from now on). */
ZORVA_API void pdfSetTrapped(void* pdf, int32_t value);
/* -1 when trapped is set, else 0. */
ZORVA_API int32_t pdfGetTrapped(void* pdf);
/* Document language (/Lang). -1, or 0. */
ZORVA_API int32_t pdfSetLanguage(void* pdf, const char* isoTag);
/* The language; library-owned; null when empty. */
ZORVA_API const char* pdfGetLanguage(void* pdf);
/* Tab order of the pages: R(ow), C(olumn), S(tructure), A(nnotation(s)),
   W(idget(s)) in any case, blanks ignored. 1, or 0 for other text. */
ZORVA_API int32_t pdfSetTabOrderModeA(void* pdf, const char* mode);
ZORVA_API int32_t pdfSetTabOrderModeW(void* pdf, const uint16_t* mode);
ZORVA_API int32_t pdfSetTabOrderMode(void* pdf, const char* mode);
/* The tab order letter; library-owned; null when unset. */
ZORVA_API const char* pdfGetTabOrderModeA(void* pdf);
ZORVA_API const uint16_t* pdfGetTabOrderModeW(void* pdf);
ZORVA_API const char* pdfGetTabOrderMode(void* pdf);
/* Base URL kept for the host. 1, or 0. */
ZORVA_API int32_t pdfSetBaseURLA(void* pdf, const char* value);
ZORVA_API int32_t pdfSetBaseURLW(void* pdf, const uint16_t* value);
ZORVA_API int32_t pdfSetBaseURL(void* pdf, const char* value);
/* The base URL; library-owned; null when empty. */
ZORVA_API const char* pdfGetBaseURLA(void* pdf);
ZORVA_API const uint16_t* pdfGetBaseURLW(void* pdf);
ZORVA_API const char* pdfGetBaseURL(void* pdf);
/* The document's output path (empty text when in memory); library-owned. */
ZORVA_API const char* pdfGetDocumentFileNameA(void* pdf);
ZORVA_API const uint16_t* pdfGetDocumentFileNameW(void* pdf);
ZORVA_API const char* pdfGetDocumentFileName(void* pdf);
/* File names of external renderer libraries, kept for the host. 1, or 0. */
ZORVA_API int32_t pdfSetCairoFileNameA(void* pdf, const char* fileName);
ZORVA_API int32_t pdfSetCairoFileNameW(void* pdf, const uint16_t* fileName);
ZORVA_API int32_t pdfSetCairoFileName(void* pdf, const char* fileName);
ZORVA_API const char* pdfGetCairoFileNameA(void* pdf);
ZORVA_API const uint16_t* pdfGetCairoFileNameW(void* pdf);
ZORVA_API const char* pdfGetCairoFileName(void* pdf);
ZORVA_API int32_t pdfSetPDFiumFileNameA(void* pdf, const char* fileName);
ZORVA_API int32_t pdfSetPDFiumFileNameW(void* pdf, const uint16_t* fileName);
ZORVA_API int32_t pdfSetPDFiumFileName(void* pdf, const char* fileName);
ZORVA_API const char* pdfGetPDFiumFileNameA(void* pdf);
ZORVA_API const uint16_t* pdfGetPDFiumFileNameW(void* pdf);
ZORVA_API const char* pdfGetPDFiumFileName(void* pdf);

/* Sets information entry dInfo (0 Author, 1 Creator, 2 Keywords, 3
   Producer, 4 Subject, 5 Title, 6 Company, 7 GTS_PDFXVersion, 9
   GTS_PDFXConformance, 10 CreationDate, 11 ModDate). The W forms keep
   Latin-1 text as bytes and store other text as a UTF-16BE text string.
   -1, or 0 for a null value or when no document is open. */
ZORVA_API int32_t pdfSetDocInfoA(void* pdf, int32_t dInfo, const char* value);
ZORVA_API int32_t pdfSetDocInfoW(void* pdf, int32_t dInfo, const uint16_t* value);
/* As pdfSetDocInfo; dInfo 8 with a name sets the custom entry of that name. */
ZORVA_API int32_t pdfSetDocInfoExA(void* pdf, int32_t dInfo, const char* key, const char* value);
ZORVA_API int32_t pdfSetDocInfoExW(void* pdf, int32_t dInfo, const char* key, const uint16_t* value);
/* Points *value (when given) at the entry as UTF-16 (library-owned, null
   when unset). Its length in units, 0 when unset. */
ZORVA_API int32_t pdfGetDocInfo(void* pdf, int32_t dInfo, const uint16_t** value);
/* Number of coded information entries (custom ones not counted), or 0. */
ZORVA_API int32_t pdfGetDocInfoCount(void* pdf);

/* Image and metafile options kept for the host; setters -1, or 0. */
ZORVA_API int32_t pdfSetJPEGQuality(void* pdf, int32_t value);  /* 1..100, others ignored */
ZORVA_API int32_t pdfGetJPEGQuality(void* pdf);
/* 8, 16 or 24 are stored; 4..24 otherwise accepted and ignored; others 0. */
ZORVA_API int32_t pdfSetDefBitsPerPixel(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetDefBitsPerPixel(void* pdf);
ZORVA_API int32_t pdfSetSaveNewImageFormat(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetSaveNewImageFormat(void* pdf);  /* -1 or 0 */
ZORVA_API int32_t pdfSetEMFPatternDistance(void* pdf, double value);
ZORVA_API double pdfGetEMFPatternDistance(void* pdf);
ZORVA_API int32_t pdfSetWMFPixelPerInch(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetWMFPixelPerInch(void* pdf);
ZORVA_API int32_t pdfSetWMFDefExtent(void* pdf, int32_t width, int32_t height);
ZORVA_API int32_t pdfGetWMFDefExtent(void* pdf, int32_t* width, int32_t* height);  /* nulls skipped */
ZORVA_API int32_t pdfSetEMFFrameDPI(void* pdf, int32_t dpiX, int32_t dpiY);
/* Render scale (default 1), or 0.0. */
ZORVA_API double pdfGetRenderScale(void* pdf);
/* Whether the document uses transparency: -1/0, and 1/0 for the second. */
ZORVA_API int32_t pdfGetDocUsesTransparency(void* pdf);
ZORVA_API int32_t pdfGetUsesTransparency(void* pdf);
/* Rendering switches kept for the host; each 1, or 0. */
ZORVA_API int32_t pdfSetDecodeMode(void* pdf, int32_t value);
ZORVA_API int32_t pdfSetFindImagesMode(void* pdf, int32_t value);
/* Selects image handle (0 clears the selection). 1, or 0 for an unknown image. */
ZORVA_API int32_t pdfSelectImage(void* pdf, int32_t image);
ZORVA_API int32_t pdfSelectedImage(void* pdf);
ZORVA_API int32_t pdfSelectRenderer(void* pdf, int32_t renderer);
ZORVA_API int32_t pdfSelectedRenderer(void* pdf);
ZORVA_API int32_t pdfEnableImageCache(void* pdf, int32_t maxImages, int32_t size);  /* -1, or 0 */
ZORVA_API int32_t pdfSetRenderDCErasePage(void* pdf, int32_t value);
ZORVA_API int32_t pdfSetRenderDCOffset(void* pdf, int32_t x, int32_t y);
ZORVA_API int32_t pdfUseUnsafeContentStreams(void* pdf, int32_t value);
/* Frees an image object; images are not available yet: 0. */
ZORVA_API int32_t pdfFreeImageObj(void* pdf, int32_t handle);
/* Does nothing; always -1. */
ZORVA_API int32_t pdfFreeImageObjEx(void* pdf);
/* Stops repeating templates on new pages. -1, or 0. */
ZORVA_API int32_t pdfClearAutoTemplates(void* pdf);

/* Sizes of document tables, each 0 for a bad handle. */
ZORVA_API int32_t pdfGetColorSpaceCount(void* pdf);
ZORVA_API int32_t pdfGetEmbeddedFileCount(void* pdf);
ZORVA_API int32_t pdfGetImageObjCount(void* pdf);
ZORVA_API int32_t pdfGetConformanceViolationCount(void* pdf);
ZORVA_API int32_t pdfGetOutputIntentCount(void* pdf);
ZORVA_API int32_t pdfGetViewportCount(void* pdf, int32_t page);
ZORVA_API int32_t pdfGetOCGCount(void* pdf);
ZORVA_API int32_t pdfGetLayerConfigCount(void* pdf);
ZORVA_API int32_t pdfGetTemplCount(void* pdf);
ZORVA_API int32_t pdfGetXFAStreamCount(void* pdf);
/* LGI dictionaries recorded for the open page. */
ZORVA_API int32_t pdfGetPageLGIDictCount(void* pdf);
/* -1 when structure tags were recorded, else 0. */
ZORVA_API int32_t pdfGetIsTaggingEnabled(void* pdf);
/* -1 when the document has a document-part root, else 0. */
ZORVA_API int32_t pdfHaveDPartRoot(void* pdf);
/* Permission flags of the document; -1 for all rights. */
ZORVA_API int32_t pdfGetUserRights(void* pdf);

/* Fills intent with output intent index (0-based). -1, or 0 for a bad index
   (the record is zeroed) or a null record. */
ZORVA_API int32_t pdfGetOutputIntent(void* pdf, int32_t index, ZorvaOutputIntent* intent);
/* Print settings written into /ViewerPreferences: duplex, pick tray (0/1),
   copies, scaling none (0/1), page ranges as count values read in pairs
   (a null pointer clears them). -1, or 0. */
ZORVA_API int32_t pdfSetPrintSettings(void* pdf, int32_t mode, int32_t pickTrayByPDFSize, int32_t numCopies,
                                      int32_t printScaling, const uint32_t* printRanges, uint32_t numRanges);
/* Fills settings with the print settings. -1, or 0 for a null record. */
ZORVA_API int32_t pdfGetPrintSettings(void* pdf, ZorvaPrintSettings* settings);
/* Initialises a 112-byte header/footer settings record (first field: its
   size, must be 112) and count 96-byte item records. -1, or 0. No document. */
ZORVA_API int32_t pdfInitHeaderFooter(void* init, void* items, uint32_t count);
/* Initialises an optional-content usage record whose first 32-bit field is
   its size (1..96); only fields inside that size are written. -1, or 0. */
ZORVA_API int32_t pdfInitOCGContUsage(void* usage);
/* Locks a layer; layers are not available yet: 0. */
ZORVA_API int32_t pdfLockLayer(void* pdf, int32_t layer);
/* Sets the user watermark; not available yet: 0. */
ZORVA_API int32_t pdfSetWatermarkTextA(void* pdf, const char* text, int32_t color, double fontSize,
                                       double angle, double opacity);
ZORVA_API int32_t pdfSetWatermarkTextW(void* pdf, const uint16_t* text, int32_t color, double fontSize,
                                       double angle, double opacity);
ZORVA_API int32_t pdfSetWatermarkText(void* pdf, const char* text, int32_t color, double fontSize,
                                      double angle, double opacity);
/* Empties the named file list; the number of entries removed (none exist yet). */
ZORVA_API int32_t pdfClearFileListA(void* pdf, const char* list);
ZORVA_API int32_t pdfClearFileListW(void* pdf, const uint16_t* list);
ZORVA_API int32_t pdfClearFileList(void* pdf, const char* list);


/* (end of settings and information) */

/* ---- Structure tree and tags ------------------------------------------------- */

/* (end of structure tree and tags) */

/* ---- Viewports and measures -------------------------------------------------- */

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
