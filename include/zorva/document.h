/* Zorva PDF engine: documents: lifecycle, page list, output, errors, settings (pdf*).
 *
 * Results: pdfNewPDF returns a document handle or null; the other exports
 * return -1 for success (or yes) and 0 for failure (or no), counts and
 * numbers 0 on failure, and texts and buffers null on failure, unless a
 * comment says otherwise.
 *
 * A document handle comes from pdfNewPDF and lives until pdfDeletePDF.
 * pdfCreateNewPDF opens a new document (in memory with an empty path),
 * pdfAppend adds a page and opens it for drawing, pdfEndPage closes it,
 * and pdfCloseFile writes the file; pdfGetBuffer hands out a file kept in
 * memory. Every failure leaves its reason in the error channel
 * (pdfGetErrorMessage, the error log, pdfSetOnErrorProc). Also here: the
 * document's settings and information entries (pdfSetDocInfo, viewer
 * preferences, page layout and mode), named styles, custom data, string
 * helpers, version queries, and the document lock for threads.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_DOCUMENT_H
#define ZORVA_DOCUMENT_H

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

/* ---- Output ------------------------------------------------------------- */

/* Writes the document to its output file, or to memory when the path is
   empty, and closes it. -1, or 0 with "CloseFile: <reason>" in the error
   channel, file errors with the system's reason. A file is written beside
   the output path and replaces it only once every byte is stored, so a
   failed or cancelled save leaves an existing file as it was; a path that
   names a directory, FIFO or device is refused before anything is written,
   and a link is written through. A failed save leaves the document open
   with all its pages: call again, or set another path with
   pdfOpenOutputFile first. */
ZORVA_API int32_t pdfCloseFile(void* pdf);
/* Saving deflates stream data (page contents, font programs, profiles) on
   up to 8 threads, no more than the processors the process may run on; the
   environment variable ZORVA_SAVE_THREADS (a decimal number from 1) lowers
   that, and 1 keeps all work on the calling thread. The written bytes do not
   depend on the number of threads. */
/* Writes a document without output path into memory and closes it. Returns
   the bytes (library-owned, valid until pdfFreePDF or the next reset) with
   their count in *bufSize; null on failure or with a null bufSize. After
   pdfCloseFile has written the document into memory, hands out those bytes
   without writing it again. */
ZORVA_API const uint8_t* pdfGetBuffer(void* pdf, uint32_t* bufSize);
/* Sets the output path; a document that is not open is started anew for it,
   one whose save failed is kept and written there by the next pdfCloseFile.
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
/* Fills the version record (structSize must be 128). With an import file
   open, the text fields and pdfaPart give what its metadata (or Info)
   claims: library-owned, null when empty, valid until the next call. -1, or 0. */
ZORVA_API int32_t pdfGetPDFVersionEx(void* pdf, ZorvaVersionInfo* info);
/* Header version of the import file (20 for PDF 2.0, -1 when the header
   names no known version); 0xBFFFFF45 when no import file is open. */
ZORVA_API int32_t pdfGetInPDFVersion(void* pdf);
/* Version index 0..8 of the import file, filling size, major and minor of
   info when given; 0 when no import file is open. */
ZORVA_API int32_t pdfGetInPDFVersionEx(void* pdf, ZorvaVersionInfo* info);

/* Sets the page-break callback of flowing text: (data, 1 when the text
   asked for the break else 0, last x, last y). With a callback set the host
   starts the next page itself (pdfEndPage, pdfAppend or pdfEditPage) before
   returning; without one the engine appends a page. A negative result stops
   the text; a positive one (n) sets the alignment to (n - 1) % 4. -1, or 0. */
ZORVA_API int32_t pdfSetOnPageBreakProc(void* pdf, void* data, ZorvaPageBreakCallback proc);
/* Sets the progress callbacks of saving (kind 1); null procedures disable
   them. A negative result cancels the save. -1, or 0. */
ZORVA_API int32_t pdfSetProgressProc(void* pdf, void* data, ZorvaProgressInitCallback initProgress,
                                     ZorvaProgressCallback progress);

/* ---- Error channel ------------------------------------------------------ */

/* Error categories. Every report carries a code and flags; its category is
   the first class bit found in its flags, in the order of the table below.
   The error mode is a mask of category bits: a report of a category whose
   mode bit is clear is dropped; a report without a class bit passes any
   mode but ZORVA_ERRMODE_OFF, which drops everything.

     mode bit                   flag bit                      reports
     ZORVA_ERRMODE_FONT      4  ZORVA_ERRFLAG_FONT      0x02000000  font selection
     ZORVA_ERRMODE_STATE     1  ZORVA_ERRFLAG_STATE     0x04000000  wrong state or order
     ZORVA_ERRMODE_ARGUMENT  2  ZORVA_ERRFLAG_ARGUMENT  0x08000000  invalid arguments
     ZORVA_ERRMODE_FONT_FILE 16 ZORVA_ERRFLAG_FONT_FILE 0x10000000  unreadable font files
     ZORVA_ERRMODE_FILE      8  ZORVA_ERRFLAG_FILE      0x40000000  files and damaged data */
#define ZORVA_ERRMODE_OFF        0
#define ZORVA_ERRMODE_STATE      1
#define ZORVA_ERRMODE_ARGUMENT   2
#define ZORVA_ERRMODE_FONT       4
#define ZORVA_ERRMODE_FILE       8
#define ZORVA_ERRMODE_FONT_FILE  16
#define ZORVA_ERRMODE_ALL        0xFFFF /* the mode of a new document */
#define ZORVA_ERRFLAG_FONT       0x02000000
#define ZORVA_ERRFLAG_STATE      0x04000000
#define ZORVA_ERRFLAG_ARGUMENT   0x08000000
#define ZORVA_ERRFLAG_FONT_FILE  0x10000000
#define ZORVA_ERRFLAG_FILE       0x40000000
/* Flags without a class bit: such reports pass every mode but
   ZORVA_ERRMODE_OFF. Opening an import file or buffer (import.h) reports
   its failures with code ZORVA_ERR_UNNUMBERED and one of these two; the
   message then names the file without an operation in front. */
#define ZORVA_ERRFLAG_IMPORT_NOT_FOUND 0x20 /* "Import file not found: ", "Cannot open import file: " */
#define ZORVA_ERRFLAG_IMPORT_NOT_PDF   0x02 /* not a valid PDF, encrypted and not opened, empty buffer */
/* Error codes of reports the exports make ("<Operation>: <reason>"). */
#define ZORVA_ERR_UNNUMBERED      0   /* no number: import-file failures and some notices */
#define ZORVA_ERR_GENERAL         1   /* also a caught failure: the reason is its text */
#define ZORVA_ERR_OPEN_PAGE       3   /* "Open page detected! Close it with pdfEndPage" */
#define ZORVA_ERR_CANNOT_OPEN     6   /* a file cannot be opened */
#define ZORVA_ERR_INVALID_VALUE   15  /* "Invalid value!" */
#define ZORVA_ERR_NO_OPEN_PAGE    19  /* "No open page!" */
#define ZORVA_ERR_NO_OPEN_PATH    20  /* "No open path found!" */
#define ZORVA_ERR_INVALID_HANDLE  40  /* "Invalid handle!" */
#define ZORVA_ERR_NULL_STRING     50  /* "String length or value cannot be null!" */
#define ZORVA_ERR_NOT_INITIALIZED 131 /* "Object is not initialized!" */

/* Sets the error mode: ZORVA_ERRMODE_OFF, or a mask of ZORVA_ERRMODE_*
   bits. -1, or 0. */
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
/* The last error message; library-owned; null when there is none. With a
   null pdf: the calling thread's last message of an export that takes no
   document (pdfInitHeaderFooter). */
ZORVA_API const char* pdfGetErrorMessage(void* pdf);
/* Empties the last message and the error log. */
ZORVA_API void pdfClearErrorLog(void* pdf);
/* Sets the error callback; a null procedure switches it off. -1, or 0. */
ZORVA_API int32_t pdfSetOnErrorProc(void* pdf, void* data, ZorvaErrorCallback errProc);

/* ---- Settings and information ------------------------------------------- */

/* Output intent as pdfGetOutputIntent fills it (104 bytes, zeroed first). */
typedef struct ZorvaOutputIntent {
    uint32_t structSize;     /* set to 104 */
    uint8_t reserved0[12];
    uint32_t profileLength;  /* bytes of the ICC profile */
    uint8_t reserved1[20];
    int32_t kind;            /* colour components of the profile: 1, 3 or 4 */
    uint8_t reserved2[20];
    const char* identifier;  /* library-owned; valid until the intent list changes */
    uint8_t reserved3[32];
} ZorvaOutputIntent;

/* Print settings as pdfGetPrintSettings fills them (72 bytes, zeroed first). */
typedef struct ZorvaPrintSettings {
    int32_t duplexMode;      /* ZORVA_DUPLEX_* */
    int32_t numCopies;
    int32_t pickTrayByPDFSize;
    int32_t reserved0;
    const int32_t* pageRanges; /* pairs (first, last); library-owned, null when none */
    uint32_t pageRangeCount;   /* number of pairs */
    int32_t printScalingNone;
    uint8_t reserved1[40];
} ZorvaPrintSettings;

/* Duplex modes of pdfSetPrintSettings (/Duplex). */
#define ZORVA_DUPLEX_NONE             0 /* no /Duplex entry */
#define ZORVA_DUPLEX_SIMPLEX          1
#define ZORVA_DUPLEX_FLIP_SHORT_EDGE  2
#define ZORVA_DUPLEX_FLIP_LONG_EDGE   3

/* Viewer preference flags, each written as a true entry of /ViewerPreferences. */
#define ZORVA_VIEWER_HIDE_TOOLBAR       1
#define ZORVA_VIEWER_HIDE_MENUBAR       2
#define ZORVA_VIEWER_HIDE_WINDOW_UI     4
#define ZORVA_VIEWER_FIT_WINDOW         8
#define ZORVA_VIEWER_CENTER_WINDOW      16
#define ZORVA_VIEWER_DISPLAY_DOC_TITLE  32
/* Adds ZORVA_VIEWER_* flags. -1, or 0. */
ZORVA_API int32_t pdfSetViewerPreferences(void* pdf, int32_t value);
/* The flags into *preference and 0 into *addVal (null pointers skipped). -1, or 0. */
ZORVA_API int32_t pdfGetViewerPreferences(void* pdf, int32_t* preference, int32_t* addVal);
/* Page layouts (/PageLayout); ZORVA_LAYOUT_NONE, the default, writes none. */
#define ZORVA_LAYOUT_SINGLE_PAGE       0
#define ZORVA_LAYOUT_ONE_COLUMN        1
#define ZORVA_LAYOUT_TWO_COLUMN_LEFT   2
#define ZORVA_LAYOUT_TWO_COLUMN_RIGHT  3
#define ZORVA_LAYOUT_TWO_PAGE_LEFT     4
#define ZORVA_LAYOUT_TWO_PAGE_RIGHT    5
#define ZORVA_LAYOUT_NONE              6
/* Page layout ZORVA_LAYOUT_*; other codes ignored. -1, or 0. */
ZORVA_API int32_t pdfSetPageLayout(void* pdf, int32_t layout);
ZORVA_API int32_t pdfGetPageLayout(void* pdf);
/* Page modes (/PageMode); ZORVA_MODE_USE_NONE, the default, writes none. */
#define ZORVA_MODE_USE_NONE         0
#define ZORVA_MODE_USE_OUTLINES     1
#define ZORVA_MODE_USE_THUMBS       2
#define ZORVA_MODE_FULL_SCREEN      3
#define ZORVA_MODE_USE_OC           4
#define ZORVA_MODE_USE_ATTACHMENTS  5
/* Page mode ZORVA_MODE_*; other codes ignored. -1, or 0. */
ZORVA_API int32_t pdfSetPageMode(void* pdf, int32_t mode);
ZORVA_API int32_t pdfGetPageMode(void* pdf);
/* Resolution in DPI (default 150) that placed JPEGs keep on save: an RGB
   JPEG placed more than 5 % larger than this resolution needs, both ways, is
   decoded, box-filtered to it and coded again at the JPEG quality when that
   makes it shorter. 0 switches this off. -1, or 0. */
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
/* The document's output path (empty text when in memory); library-owned.
   A: the bytes the system gets (UTF-8 of a path set through a W form). W:
   the units of a path set through a W form; of an 8-bit path, its UTF-8
   read as characters, each byte of an ill-formed part read as Windows-1252. */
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

/* Information keys (dInfo) of the information dictionary. An entry stored
   under ZORVA_INFO_CUSTOM (8) or any other code is kept but not written. */
#define ZORVA_INFO_AUTHOR             0
#define ZORVA_INFO_CREATOR            1
#define ZORVA_INFO_KEYWORDS           2
#define ZORVA_INFO_PRODUCER           3
#define ZORVA_INFO_SUBJECT            4
#define ZORVA_INFO_TITLE              5
#define ZORVA_INFO_COMPANY            6
#define ZORVA_INFO_PDFX_VERSION       7  /* GTS_PDFXVersion */
#define ZORVA_INFO_CUSTOM             8  /* with pdfSetDocInfoEx and a name: a custom entry */
#define ZORVA_INFO_PDFX_CONFORMANCE   9  /* GTS_PDFXConformance */
#define ZORVA_INFO_CREATION_DATE      10
#define ZORVA_INFO_MOD_DATE           11
/* Sets information entry dInfo (ZORVA_INFO_*). The value is written as
   PDFDocEncoding bytes when every character has one there, else as a
   UTF-16BE text string. -1, or 0 for a null value or when no document is
   open. */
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
/* Stored and handed back; nothing reads it (WMF is drawn as it is, never
   turned into an EMF first). */
ZORVA_API int32_t pdfSetWMFPixelPerInch(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetWMFPixelPerInch(void* pdf);
/* The picture size (logical units) of a plain WMF without window extent,
   used when both sides are above 0 (default 0, 0: such a WMF is refused). */
ZORVA_API int32_t pdfSetWMFDefExtent(void* pdf, int32_t width, int32_t height);
ZORVA_API int32_t pdfGetWMFDefExtent(void* pdf, int32_t* width, int32_t* height);  /* nulls skipped */
/* Resolution of EMF spool files (pdfConvertEMFSpoolA): 72 / dpi points per
   device unit; 0 or less counts as 96, the default. */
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
/* Releases the copy of image's bytes that pdfGetImageObj handed out (0: the
   last image); the image stays. -1, or 0 for an unknown image. */
ZORVA_API int32_t pdfFreeImageObj(void* pdf, int32_t handle);
/* Does nothing; always -1. */
ZORVA_API int32_t pdfFreeImageObjEx(void* pdf);
/* Stops repeating templates on new pages: empties the list pdfAutoTemplate
   fills, so the next appended page draws none. -1, or 0. */
ZORVA_API int32_t pdfClearAutoTemplates(void* pdf);

/* Sizes of document tables, each 0 for a bad handle: colour spaces made,
   embedded files, images, the violations of the last conformance check
   (those pdfGetConformanceViolationA reads), output intents, viewports of a
   page, layers, layer configurations and templates (XFA packets: zorva/xfa.h). */
ZORVA_API int32_t pdfGetColorSpaceCount(void* pdf);
ZORVA_API int32_t pdfGetEmbeddedFileCount(void* pdf);
ZORVA_API int32_t pdfGetImageObjCount(void* pdf);
ZORVA_API int32_t pdfGetConformanceViolationCount(void* pdf);
ZORVA_API int32_t pdfGetOutputIntentCount(void* pdf);
ZORVA_API int32_t pdfGetViewportCount(void* pdf, int32_t page);
ZORVA_API int32_t pdfGetOCGCount(void* pdf);
ZORVA_API int32_t pdfGetLayerConfigCount(void* pdf);
ZORVA_API int32_t pdfGetTemplCount(void* pdf);
/* LGI dictionaries recorded for the open page. */
ZORVA_API int32_t pdfGetPageLGIDictCount(void* pdf);
/* -1 when the document has structure elements or an open tag (a structure
   tree made and a tag opened), else 0. */
ZORVA_API int32_t pdfGetIsTaggingEnabled(void* pdf);
/* -1 when the document has a document-part root, else 0. */
ZORVA_API int32_t pdfHaveDPartRoot(void* pdf);
/* Permission flags: 0 while an import file is open; otherwise the flags
   taken over with an import file's encryption settings when there were
   some, else -1 (all rights). */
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
   size, must be 112) and count 96-byte item records. -1, or 0 for a null
   record or a size other than 112, whose reason pdfGetErrorMessage(NULL)
   gives on the calling thread. */
ZORVA_API int32_t pdfInitHeaderFooter(void* init, void* items, uint32_t count);
/* Initialises an optional-content usage record whose first 32-bit field is
   its size (1..96); only fields inside that size are written. -1, or 0. */
ZORVA_API int32_t pdfInitOCGContUsage(void* usage);
/* Locks a layer. -1, or 0 for a bad layer handle. */
ZORVA_API int32_t pdfLockLayer(void* pdf, int32_t layer);
/* Sets the user watermark drawn at save: text (empty switches it off),
   packed colour (read in the fill colour space in effect when it is drawn),
   font size (0 or less: 48), angle in degrees and opacity
   (clamped to 0..1). -1, or 0 for a bad handle. */
ZORVA_API int32_t pdfSetWatermarkTextA(void* pdf, const char* text, int32_t color, double fontSize,
                                       double angle, double opacity);
ZORVA_API int32_t pdfSetWatermarkTextW(void* pdf, const uint16_t* text, int32_t color, double fontSize,
                                       double angle, double opacity);
ZORVA_API int32_t pdfSetWatermarkText(void* pdf, const char* text, int32_t color, double fontSize,
                                      double angle, double opacity);
/* Empties the named file list; the number of entries removed. */
ZORVA_API int32_t pdfClearFileListA(void* pdf, const char* list);
ZORVA_API int32_t pdfClearFileListW(void* pdf, const uint16_t* list);
ZORVA_API int32_t pdfClearFileList(void* pdf, const char* list);

/* ---- Pages -------------------------------------------------------------- */

/* Appends a page of the pending size and opens it, holding the document
   lock. -1, or 0 when a page is already open (no message: the open page
   stays the one drawn on) or no document is open ("Append: No open
   document!": call pdfCreateNewPDF first). */
ZORVA_API int32_t pdfAppend(void* pdf);
/* Closes the open page. -1 when a page was open, else 0. */
ZORVA_API int32_t pdfEndPage(void* pdf);
/* Reopens page (1-based), appending blank pages up to it. Fails with
   "EditPage: Open page detected! Close it with pdfEndPage" while a page is
   open, "EditPage: No open document!" before pdfCreateNewPDF. -1, or 0. */
ZORVA_API int32_t pdfEditPage(void* pdf, int32_t page);
/* Deletes page (1-based) with its annotations. The remaining page count, or
   -1 for a page number out of range. Deleting the open page closes it. */
ZORVA_API int32_t pdfDeletePage(void* pdf, int32_t page);
/* Swaps two pages (1-based). Fails with "ExchangePages: Open page detected!
   Close it with pdfEndPage" while a page is open. -1, or 0. */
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
/* Sets the size of pages appended next and of the open page. -1; 0 for a
   value that is not finite or outside 3..14400, which changes nothing. */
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
/* Compression filters of images: the low 12 bits pick the filter, and
   ZORVA_FILTER_DIFFUSION adds error diffusion to the bilevel ones. A new
   image keeps the setting of the moment it is made; JPEG files inserted as
   they are keep their own compression. */
#define ZORVA_FILTER_FLATE          0
#define ZORVA_FILTER_JPEG           1
#define ZORVA_FILTER_LZW            4
#define ZORVA_FILTER_BILEVEL_LZW    5
#define ZORVA_FILTER_BILEVEL_FLATE  6
#define ZORVA_FILTER_NONE           9
#define ZORVA_FILTER_DIFFUSION      0x1000
/* Compression filter ZORVA_FILTER_* (stored as given; default
   ZORVA_FILTER_JPEG). -1, or 0. */
ZORVA_API int32_t pdfSetCompressionFilter(void* pdf, int32_t filter);
ZORVA_API int32_t pdfGetCompressionFilter(void* pdf);

/* ---- Document identifiers, catalog entries, styles and environment ------ */

/* Named styles: the current font size, character and word spacing, line width, text rise, leading and miter
   limit kept under a name compared case-blind (W: each unit narrowed to its low byte). Nothing applies them.
   Save: 1, or 0 for an empty name. Remove: 1 when a style of that name was removed, else 0. */
ZORVA_API int32_t pdfSaveStyleA(void* pdf, const char* name);
ZORVA_API int32_t pdfSaveStyle(void* pdf, const char* name);
ZORVA_API int32_t pdfSaveStyleW(void* pdf, const uint16_t* name);
ZORVA_API int32_t pdfRemoveStyleA(void* pdf, const char* name);
ZORVA_API int32_t pdfRemoveStyle(void* pdf, const char* name);
ZORVA_API int32_t pdfRemoveStyleW(void* pdf, const uint16_t* name);
/* Keeps the text (without its zero; null = empty data) under (name, index), replacing earlier data; kept in
   memory with the document, never written. 1, or 0 for a null or empty name. */
ZORVA_API int32_t pdfStoreCustomDataFromString(void* pdf, const char* name, const char* data, int32_t index);
/* Keeps the bytes of a file under (name, index). 1, or 0 for an empty name or a file that cannot be read. */
ZORVA_API int32_t pdfStoreCustomDataFromFileA(void* pdf, const char* name, const char* path, int32_t index);
ZORVA_API int32_t pdfStoreCustomDataFromFile(void* pdf, const char* name, const char* path, int32_t index);
/* As pdfStoreCustomDataFromFileA; the name narrowed to the low byte of each unit, the path the file's
   Unicode name. */
ZORVA_API int32_t pdfStoreCustomDataFromFileW(void* pdf, const uint16_t* name, const uint16_t* path,
                                              int32_t index);
/* The data of (name, index), all bytes, zero-terminated; null when there is none. Library-owned; valid until
   the next successful call of this export. */
ZORVA_API const char* pdfRetrieveCustomDataToString(void* pdf, const char* name, int32_t index);
/* Writes the data of (name, index) to a file, created or truncated. 1, or 0 when there is no such data, the
   path is null or empty, or the file cannot be opened, written or closed. */
ZORVA_API int32_t pdfRetrieveCustomDataToFileA(void* pdf, const char* name, const char* path, int32_t index);
ZORVA_API int32_t pdfRetrieveCustomDataToFile(void* pdf, const char* name, const char* path, int32_t index);
/* As pdfRetrieveCustomDataToFileA; the name narrowed to the low byte of each unit, the path the file's
   Unicode name. */
ZORVA_API int32_t pdfRetrieveCustomDataToFileW(void* pdf, const uint16_t* name, const uint16_t* path,
                                               int32_t index);

/* Bytes before the terminating zero; 0 for null (no handle). */
ZORVA_API int32_t pdfStrLenA(const char* text);
/* UTF-16 units before the terminating zero (a surrogate pair counts two); 0 for null. */
ZORVA_API int32_t pdfStrLenW(const uint16_t* text);
/* Text of a code page (below 1: Windows-1252) as zero-terminated UTF-16; null when the text is null, empty or
   not valid in the code page. Library-owned; valid until the next conversion or pdfFreeUniBuf. */
ZORVA_API const uint16_t* pdfConvToUnicode(void* pdf, const char* text, int32_t codePage);
/* Empties the buffer of pdfConvToUnicode. -1, or 0. */
ZORVA_API int32_t pdfFreeUniBuf(void* pdf);
/* Length in bytes of the last 8-bit string an A-form export returned; 0 for a bad handle. */
ZORVA_API int32_t pdfAnsiStringResultLength(void* pdf);
/* Zero-terminated UTF-16 as zero-terminated UTF-32, surrogate pairs combined (a surrogate without its partner
   stays a value of its own); null for null or empty text. Library-owned; valid until the next UTF-16/UTF-32
   conversion of the document. */
ZORVA_API const uint32_t* pdfUTF16ToUTF32(void* pdf, const uint16_t* text);
/* As pdfUTF16ToUTF32 over *length units (stopping at a zero unit); *length := code points. Null when text or
   length is null or *length is 0. */
ZORVA_API const uint32_t* pdfUTF16ToUTF32Ex(void* pdf, const uint16_t* text, uint32_t* length);
/* Zero-terminated UTF-32 as zero-terminated UTF-16, values above 0xFFFF as surrogate pairs and values above
   0x10FFFF as U+FFFD; null for null or empty text. Library-owned as pdfUTF16ToUTF32. */
ZORVA_API const uint16_t* pdfUTF32ToUTF16(void* pdf, const uint32_t* text);
/* As pdfUTF32ToUTF16; *length (when not null) := UTF-16 units. */
ZORVA_API const uint16_t* pdfUTF32ToUTF16Ex(void* pdf, const uint32_t* text, uint32_t* length);

/* The library version "2.4.2" (static). */
ZORVA_API const char* pdfGetRuzuvADUVersion(void);
/* The library version as 20402000. */
ZORVA_API int32_t pdfGetRuzuvADUVersionInt(void);
/* The version of the interface this one follows, "4.0.53.147" (static). */
ZORVA_API const char* pdfGetOstrelVersion(void);
/* Checks the built-in standard-font widths: -1 when they hold, else 0. */
ZORVA_API int32_t pdfSelfTest(void);

/* The temporary directory, ending in '/': RUZUVADU_TEMP_DIR, else TMPDIR, else "/tmp/". Owned per thread;
   valid until the next call of the same export on that thread. */
ZORVA_API const char* pdfGetTempPathA(void);
ZORVA_API const char* pdfGetTempPath(void);
ZORVA_API const uint16_t* pdfGetTempPathW(void);
/* 1 when a probe file could be created (never over an existing file or link) and written in the temporary
   directory, else 0; the probe is removed. */
ZORVA_API int32_t pdfTestTempPath(void);

/* Stores the swap-file flag (nothing reads it). -1, or 0. */
ZORVA_API int32_t pdfSetUseSwapFile(void* pdf, int32_t flag);
/* As pdfSetUseSwapFile when dir names an existing directory (not stored); otherwise error 6 and 0. */
ZORVA_API int32_t pdfSetUseSwapFileEx(void* pdf, int32_t flag, uint32_t reserved, const char* dir);
/* Stores value x 1024 as the allocation step (nothing reads it). -1, or 0. */
ZORVA_API int32_t pdfSetAllocBy(void* pdf, int32_t value);
/* The stored allocation step in bytes (16384 by default); 0 for a bad handle. */
ZORVA_API int32_t pdfGetAllocBy(void* pdf);
/* Initialises a 336-byte content-parsing record (ZorvaTextStack): zeros, two identity matrices at offsets 0
   and 48, 100.0 at offset 136 and -1 at offset 264, and empties the calling thread's page-text walk, so the
   next pdfGetPageText starts again at the first run. -1, or 0 for a bad handle or a null record. */
ZORVA_API int32_t pdfInitStack(void* pdf, void* record);
/* 1 when value >= 0, else 0 (also for a bad handle). */
ZORVA_API int32_t pdfLoadState(void* pdf, int32_t value);
/* No effect. */
ZORVA_API void pdfFreeImageBuffer(void* pdf);
/* Switches the process-wide soft-glyph rendering off, whatever the arguments: glyphs the
   renderer draws as FreeType bitmaps are then 1-bit (every pixel fully on or off) instead of
   8-bit coverage; glyphs drawn from outlines are not affected. There is no way back on. Always 0. */
ZORVA_API int32_t pdfSetSoftGlyphRendering(void* pdf, int32_t value);

/* The file identifier of the last save (before one: ""), as 32 upper-case hex digits, or its 16 raw bytes
   when raw is not 0; index 0 or 1 names the /ID string (both are equal). Null for a bad handle.
   Library-owned; valid until the next call that fills the 8-bit result buffer. */
ZORVA_API const char* pdfGetDocumentIdentifierA(void* pdf, int32_t index, int32_t raw);
ZORVA_API const char* pdfGetDocumentIdentifier(void* pdf, int32_t index, int32_t raw);
/* As pdfGetDocumentIdentifierA, each byte widened to one UTF-16 unit. */
ZORVA_API const uint16_t* pdfGetDocumentIdentifierW(void* pdf, int32_t index, int32_t raw);
/* One line "Font <name>\n" per font of the document, then one line "Image <n>\n" per image
   (n its 1-based number); null for a bad handle.
   Library-owned; valid until the next call that fills the same result buffer. */
ZORVA_API const char* pdfGetDocumentResourceListA(void* pdf);
ZORVA_API const char* pdfGetDocumentResourceList(void* pdf);
ZORVA_API const uint16_t* pdfGetDocumentResourceListW(void* pdf);
/* Adds /key (value) to the catalog when saving; a repeated key takes the new value. Keys the engine writes
   itself (Type, Pages, Root, URI, Names, AcroForm, Outlines, StructTreeRoot, Metadata, and any entry it
   makes) are never replaced. In ANSI mode the 8-bit texts are read as UTF-8 and stored in Windows-1252.
   1, or 0 for an empty key. */
ZORVA_API int32_t pdfSetCatalogInformationA(void* pdf, const char* key, const char* value);
ZORVA_API int32_t pdfSetCatalogInformation(void* pdf, const char* key, const char* value);
/* As pdfSetCatalogInformationA; each unit narrowed to its low byte. */
ZORVA_API int32_t pdfSetCatalogInformationW(void* pdf, const uint16_t* key, const uint16_t* value);
/* Document-information entry by enumeration index: its key code, its 8-bit value (library-owned; valid until
   the next call) and its length in bytes as result; 0 when there is no entry. Reserved outputs are set to 0;
   every output may be null. */
ZORVA_API int32_t pdfGetDocInfoEx(void* pdf, int32_t index, int32_t* key, uint64_t* reserved, char** value,
                                  int32_t* reserved2);
/* The viewer-preference flag words (either pointer may be null). -1, or 0. */
ZORVA_API int32_t pdfGetViewerPrefrences(void* pdf, int32_t* flags, int32_t* flags2);
/* Turns the open page by 0, 90, 180 or 270 degrees and keeps later drawing upright ("q ... cm", closed by "Q"
   when the angle changes or the page ends); without an open page sets the orientation of new pages. -1, or 0
   for another angle. */
ZORVA_API int32_t pdfSetOrientationEx(void* pdf, int32_t angle);
/* Sets a page handle's rotation to 0, 90, 180 or 270 without touching its content (pdf is not used). -1, or
   0 for another angle or a bad page handle. */
ZORVA_API int32_t pdfSetPageOrientation(void* pdf, void* pageHandle, int32_t angle);
/* Renders the open page, or the last page when none is open, as a thumbnail (the longer side 106 pixels) that
   is saved with the page as its /Thumb image, replacing an earlier one. 1, or 0 without pages or when the
   render fails. */
ZORVA_API int32_t pdfSetPageThumbnail(void* pdf);

/* Stores the OCR engine path and data directory (null = empty). -1, or 0. */
ZORVA_API int32_t pdfSetOCREnginePathA(void* pdf, const char* enginePath, const char* dataDir);
/* Makes embedded file `handle` (from 1) the portfolio's initial document. -1, or 0 without a portfolio or for
   0 or a handle beyond the embedded files. */
ZORVA_API int32_t pdfSetColDefFile(void* pdf, uint32_t handle);
/* Stores a file name (null = empty; W: units narrowed) that nothing reads. 1, or 0. */
ZORVA_API int32_t pdfSetGDIPlusFileNameA(void* pdf, const char* fileName);
ZORVA_API int32_t pdfSetGDIPlusFileName(void* pdf, const char* fileName);
ZORVA_API int32_t pdfSetGDIPlusFileNameW(void* pdf, const uint16_t* fileName);
/* Stores an option value (a repeated option keeps the last) that nothing reads. 1, or 0. */
ZORVA_API int32_t pdfSetGDIPlusOptions(void* pdf, int32_t option, int32_t value);

/* Allocation counters are not kept: always 0. */
ZORVA_API int32_t pdfGetAllocCount(void);
ZORVA_API int32_t pdfGetDenyCount(void);
/* A process-wide test value that is only stored and read back; no allocation is refused because of it. */
ZORVA_API int32_t pdfGetDenyAllocAt(void);
ZORVA_API void pdfSetDenyAllocAt(int32_t value);
/* Item (from 0) of the named string list `list` (from 1, as the file-list exports number them); null when
   either is out of range. Library-owned; valid until the next call that fills the same result buffer. */
ZORVA_API const char* pdfGetStringListItemA(void* pdf, int32_t list, int32_t item);
ZORVA_API const char* pdfGetStringListItem(void* pdf, int32_t list, int32_t item);
ZORVA_API const uint16_t* pdfGetStringListItemW(void* pdf, int32_t list, int32_t item);

/* ---- Document lock ------------------------------------------------------ */

/* Enables (non-zero) or disables the document lock of pdfLockDocument.
   Disabling is refused with "EnableMutex: The document is locked!" while a
   thread holds the lock. */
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
