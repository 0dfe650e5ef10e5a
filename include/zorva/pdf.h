/* Zorva PDF engine: document exports (pdf*).
 *
 * Conventions shared by every export of every family:
 *
 * - Handles are opaque pointers (void*). Each export looks the handle up in
 *   the engine's handle table and checks the class of the object it names.
 *   A null, unknown or wrong-class handle gives the failure value, and no
 *   error message is recorded. A handle value is never handed out again
 *   once its object is gone, so a stale handle always fails.
 * - Results: 0 means failure. Boolean-like exports return -1 for success
 *   unless their comment says 1. Pointer results are null on failure,
 *   floating-point results 0.0. No exception ever leaves an export.
 * - Every failure on a valid document handle leaves "<Operation>: <reason>"
 *   in the document's error channel (pdfGetErrorMessage, the error log and
 *   callback), the operation being the export's name without "pdf" and
 *   without its A/W suffix; file errors carry the system's reason. A lookup
 *   that finds nothing is an answer, not a failure, and says nothing.
 * - Numbers: a coordinate, size, width, radius, angle or factor that is not
 *   finite or lies beyond +-1e8 is refused with ZORVA_ERR_INVALID_VALUE
 *   ("<Operation>: Invalid value!"), and nothing is stored or written; so is
 *   a value outside the range the comment gives (page sides 3 to 14400, a
 *   negative radius, a zero scale or a singular matrix).
 * - Text: exports ending in A take zero-terminated 8-bit text, read as
 *   Windows-1252 (code page 1252), and A getters hand text back in that code
 *   page; exports ending in W take and return zero-terminated Unicode text
 *   (UTF-16 as uint16_t units in host byte order). A suffix-less name behaves
 *   as the A form. File paths are the one exception: an A path goes to the
 *   system as its bytes. Where an operation keeps 8-bit text (names, keys),
 *   its comment says what the W form does with units above 0xFF. A null
 *   text pointer counts as empty text unless the comment says null fails.
 * - Numbered values that exports take (modes, styles, keys, codes, flags)
 *   have named constants (ZORVA_...) beside the exports that take them.
 * - Parameter order follows the engine's export tables: integer and pointer
 *   parameters first, in their listed order; where floating-point values
 *   form a separate group they follow, in their listed order. A, W and
 *   suffix-less forms of one export have identical parameter lists.
 * - Returned strings and buffers are owned by the library; never free them.
 *   They stay valid until the next call that fills the same buffer, or
 *   until the owning document is deleted.
 * - Callbacks run on the thread that made the export call.
 *
 * Sections, in this order:
 *   Lifecycle; Output; Error channel; Settings and information; Pages; Page content;
 *   Page objects and boxes; Drawing, graphics state and colour; Colour spaces;
 *   Shadings, patterns, templates and graphics states; Images;
 *   SVG drawings and metafiles; Text and fonts;
 *   Type 1 fonts, AFM and font records; CMaps and CID fonts;
 *   Flow text, text metrics and HTML text; Watermarks, headers and footers;
 *   Outlines, destinations and page labels; Annotations; Structure tree and tags; Viewports and measures;
 *   Layers, attachments, threads and document parts; Document scripts;
 *   Document identifiers, catalog entries, styles and environment;
 *   Content queries and document operations; Text extraction and content walk; File analysis; Import files; Conformance and metadata;
 *   Document lock.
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
/* As pdfCloseFile; with a password or a restriction mask the file is
   encrypted (keyLen ZORVA_KEYLEN_* as for pdfEncryptPDFA) and the settings
   stay for later saves of the handle. Fails (0) and writes nothing with
   "CloseFileEx: Invalid key length code!" for a code above 5,
   "CloseFileEx: Encryption is not allowed with a conformance target!"
   while a conformance target is set, and "CloseFileEx: Open page
   detected!" while a page is open. */
ZORVA_API int32_t pdfCloseFileEx(void* pdf, const char* userPwd, const char* ownerPwd, uint32_t keyLen,
                                 int32_t restrictions);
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
/* PDF version index ZORVA_PDFV_1_0 .. ZORVA_PDFV_2_0; 5 when none was chosen. */
ZORVA_API int32_t pdfGetPDFVersion(void* pdf);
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
/* Decrypts the open import file into outFile (null fails), unencrypted
   whatever earlier saves of the handle set. Pages written, or 0 (also when
   no import file is open); a password that does not open the file leaves
   the import file open. */
ZORVA_API int32_t pdfDecryptPDFA(void* pdf, const char* outFile, int32_t reserved, const char* pwd);
ZORVA_API int32_t pdfDecryptPDFW(void* pdf, const uint16_t* outFile, int32_t reserved, const char* pwd);
/* Save encryption. keyLen, a ZORVA_KEYLEN_* code: */
#define ZORVA_KEYLEN_RC4_40        0 /* RC4 40-bit (revision 2) */
#define ZORVA_KEYLEN_RC4_128       1 /* RC4 128-bit (revision 3) */
#define ZORVA_KEYLEN_RC4_128_EX    2 /* RC4 128-bit (revision 3), as 1 */
#define ZORVA_KEYLEN_AES_128       3 /* AES-128 (revision 4) */
#define ZORVA_KEYLEN_AES_256       4 /* AES-256 (revision 6) */
#define ZORVA_KEYLEN_AES_256_EX    5 /* AES-256 (revision 6), as 4 */
/* restrictions: a set bit withholds the right of the same bit in /P. */
#define ZORVA_RESTRICT_PRINT           4
#define ZORVA_RESTRICT_MODIFY          8
#define ZORVA_RESTRICT_COPY            16
#define ZORVA_RESTRICT_ANNOTATE        32
#define ZORVA_RESTRICT_FILL_FORMS      256
#define ZORVA_RESTRICT_ACCESSIBILITY   512
#define ZORVA_RESTRICT_ASSEMBLE        1024
#define ZORVA_RESTRICT_HIGH_QUALITY_PRINT 2048
/* An empty owner password takes the user password. The settings apply to
   every later save of the handle; storing a conformance target switches
   them off. A request for encryption that cannot be honoured fails and
   writes nothing: "<Export>: Invalid key length code!" for a keyLen outside
   0..5, "<Export>: Encryption is not allowed with a conformance target!"
   while a conformance target is set (pdfEncryptPDFA/W,
   pdfOpenOutputFileEncryptedA/W, pdfCloseFileEx, pdfReEncryptPDFA/W). A
   save whose keys cannot be made fails with "<Export>: <reason>" and
   writes nothing. AES-256 files get a %PDF-1.7 header with /Extensions
   ADBE level 8, or keep a 2.0 header. */
/* Sets the output file, encrypts and saves: 1, or 0 (nothing written) for
   the failures above. */
ZORVA_API int32_t pdfEncryptPDFA(void* pdf, const char* fileName, const char* userPwd, const char* ownerPwd,
                                 int32_t keyLen, int32_t restrictions);
ZORVA_API int32_t pdfEncryptPDFW(void* pdf, const uint16_t* fileName, const char* userPwd, const char* ownerPwd,
                                 int32_t keyLen, int32_t restrictions);
/* Stores the settings, then sets the output file (null or empty: memory)
   without saving: -1, or 0 for the failures above, which store nothing and
   leave the output path as it was. */
ZORVA_API int32_t pdfOpenOutputFileEncryptedA(void* pdf, const char* fileName, const char* userPwd,
                                              const char* ownerPwd, int32_t keyLen, int32_t restrictions);
ZORVA_API int32_t pdfOpenOutputFileEncryptedW(void* pdf, const uint16_t* fileName, const char* userPwd,
                                              const char* ownerPwd, int32_t keyLen, int32_t restrictions);
/* AES-256 with both passwords the lower-case SHA-256 hex of the fingerprint
   (8-bit text; W units keep their low byte) and every right withheld: 1, or
   0 while a conformance target is set. The fingerprint is kept either way. */
ZORVA_API int32_t pdfEncryptWithFingerprintA(void* pdf, const char* fingerprint);
ZORVA_API int32_t pdfEncryptWithFingerprintW(void* pdf, const uint16_t* fingerprint);
ZORVA_API int32_t pdfEncryptWithFingerprint(void* pdf, const char* fingerprint);
/* The fingerprint ID: lower-case SHA-256 hex of "VidivTag.SealMarkerKey:"
   and the last fingerprint given; "" when none or an empty one was given,
   null for a bad handle. Library-owned until the next such call. */
ZORVA_API const char* pdfGetEncryptionFingerprintA(void* pdf);
ZORVA_API const uint16_t* pdfGetEncryptionFingerprintW(void* pdf);
ZORVA_API const char* pdfGetEncryptionFingerprint(void* pdf);
/* Re-encrypts the open import file (opened from a file; it is opened again
   with openPwd) into outFile, keyLen and restrictions as for
   pdfEncryptPDFA: pages written, or 0 (also when no import file is open,
   and for the failures above, which write nothing); an openPwd that does
   not open the file leaves the import file open. */
ZORVA_API int32_t pdfReEncryptPDFA(void* pdf, const char* outFile, int32_t passwordType, const char* openPwd,
                                   const char* newUserPwd, const char* newOwnerPwd, int32_t keyLen,
                                   int32_t restrictions);
ZORVA_API int32_t pdfReEncryptPDFW(void* pdf, const uint16_t* outFile, int32_t passwordType, const char* openPwd,
                                   const char* newUserPwd, const char* newOwnerPwd, int32_t keyLen,
                                   int32_t restrictions);
/* Password kinds (passwordType) of pdfTestPassword and pdfReEncryptPDFA/W. */
#define ZORVA_PWD_USER   0
#define ZORVA_PWD_OWNER  1
/* -1 when password (passwordType ZORVA_PWD_OWNER: as owner password) opens
   the import file, or the file is not encrypted; 0 otherwise and when no
   import file is open. */
ZORVA_API int32_t pdfTestPassword(void* pdf, int32_t passwordType, const char* password);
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
/* Error codes of reports the exports make ("<Operation>: <reason>"). */
#define ZORVA_ERR_GENERAL         1   /* also a caught failure: the reason is its text */
#define ZORVA_ERR_OPEN_PAGE       3   /* "Open page detected!" */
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
   page, layers, layer configurations, templates and XFA streams. */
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

/* ---- Drawing, graphics state and colour --------------------------------- */

/* Matrix record: the PDF matrix [a b c d x y]. */
typedef struct ZorvaMatrix {
    double a, b, c, d, x, y;
} ZorvaMatrix;

/* Drawing goes to the open template, pattern or group canvas, else to the
   open page. Exports with a boolean result return -1, or 0 when there is no
   surface or an argument is refused. A number beyond +-1e8 (NaN and the
   infinities included), a negative radius, a zero scale or a singular
   matrix is refused with error 15 "<Operation>: Invalid value!"; no surface
   gives error 19 "<Operation>: No open page!", a path operation without an
   open path error 20 "<Operation>: No open path found!". Fill modes: 0 f, 1 S, 2 B,
   3 h f, 4 h S, 5 h B, 6 and 8 f*, 7 and 9 B*, 10 leave the path unpainted
   (ended with n before the next colour or state operator), 11 h, other n. */
#define ZORVA_FILL                   0  /* f: fill, non-zero winding */
#define ZORVA_STROKE                 1  /* S */
#define ZORVA_FILL_STROKE            2  /* B */
#define ZORVA_CLOSE_FILL             3  /* h f */
#define ZORVA_CLOSE_STROKE           4  /* h S */
#define ZORVA_CLOSE_FILL_STROKE      5  /* h B */
#define ZORVA_FILL_EVEN_ODD          6  /* f* (8 writes the same) */
#define ZORVA_FILL_STROKE_EVEN_ODD   7  /* B* (9 writes the same) */
#define ZORVA_NO_PAINT               10 /* the path stays open, unpainted */
#define ZORVA_CLOSE                  11 /* h */

/* Starts a subpath at x, y and opens the path. */
ZORVA_API int32_t pdfMoveTo(void* pdf, double x, double y);
/* Line to x, y; 0 without an open path. */
ZORVA_API int32_t pdfLineTo(void* pdf, double x, double y);
/* Cubic curves of an open path: both control points (c), the first only
   (y), the second only (v). 0 without an open path. */
ZORVA_API int32_t pdfBezier_1_2_3(void* pdf, double x1, double y1, double x2, double y2, double x3, double y3);
ZORVA_API int32_t pdfBezier_1_3(void* pdf, double x1, double y1, double x3, double y3);
ZORVA_API int32_t pdfBezier_2_3(void* pdf, double x2, double y2, double x3, double y3);
/* Paints the open path with the fill mode and closes the path flag. */
ZORVA_API int32_t pdfClosePath(void* pdf, int32_t fillMode);
/* Strokes the open path. */
ZORVA_API int32_t pdfStrokePath(void* pdf);
/* Ends the open path unpainted (n); error 20 "AbortPath: No open path found!" without one. */
ZORVA_API int32_t pdfAbortPath(void* pdf);
/* -1 when a path is open on the current surface, else 0. */
ZORVA_API int32_t pdfHaveOpenPath(void* pdf);
/* Clip modes of pdfClipPath; any value but 0 clips non-zero. */
#define ZORVA_CLIP_EVEN_ODD  0 /* W* */
#define ZORVA_CLIP_NONZERO   1 /* W */
/* Clips with the current path (ZORVA_CLIP_*); then fill modes 0-6 paint as
   f, S, B, f, S, B, f, any other ends with n. */
ZORVA_API int32_t pdfClipPath(void* pdf, int32_t clipMode, int32_t fillMode);
/* Makes sure the current surface has content; writes nothing. -1, or 0 without a surface. */
ZORVA_API int32_t pdfBeginClipPath(void* pdf);
/* Rectangle at x, y (bottom-left; top-left in top-down mode); opens the path. */
ZORVA_API int32_t pdfRectangle(void* pdf, int32_t fillMode, double x, double y, double width, double height);
ZORVA_API int32_t pdfRoundRect(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                               double radius);
ZORVA_API int32_t pdfRoundRectEx(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                                 double rx, double ry);
/* Ellipse inside the rectangle x, y, width, height. */
ZORVA_API int32_t pdfEllipse(void* pdf, int32_t fillMode, double x, double y, double width, double height);
ZORVA_API int32_t pdfDrawCircle(void* pdf, int32_t fillMode, double x, double y, double radius);
/* Arcs, always stroked; angles in degrees, counter-clockwise from start to end. */
ZORVA_API int32_t pdfDrawArc(void* pdf, double x, double y, double radius, double startAngle, double endAngle);
ZORVA_API int32_t pdfDrawArcEx(void* pdf, double x, double y, double width, double height, double startAngle,
                               double endAngle);
/* Pie slice (from the centre) and chord of the ellipse centred at x, y. */
ZORVA_API int32_t pdfDrawPie(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                             double startAngle, double endAngle);
ZORVA_API int32_t pdfDrawChord(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                               double startAngle, double endAngle);
/* Regular polygon of 3 to 65536 sides; fewer sides give 0, more error 15. */
ZORVA_API int32_t pdfDrawNGon(void* pdf, int32_t numSides, int32_t fillMode, double x, double y, double radius,
                              double startAngle);
ZORVA_API int32_t pdfTriangle(void* pdf, int32_t fillMode, double x1, double y1, double x2, double y2, double x3,
                              double y3);

/* Line caps and joins (the J and j operands). */
#define ZORVA_CAP_BUTT     0
#define ZORVA_CAP_ROUND    1
#define ZORVA_CAP_SQUARE   2
#define ZORVA_JOIN_MITER   0
#define ZORVA_JOIN_ROUND   1
#define ZORVA_JOIN_BEVEL   2
/* Line style: width 0 or more, miter limit 1 or more, caps ZORVA_CAP_* and
   joins ZORVA_JOIN_* (0..2); other values are refused (error 15). */
ZORVA_API int32_t pdfSetLineWidth(void* pdf, double value);
ZORVA_API int32_t pdfSetMiterLimit(void* pdf, double value);
ZORVA_API int32_t pdfSetLineCapStyle(void* pdf, int32_t style);
ZORVA_API int32_t pdfSetLineJoinStyle(void* pdf, int32_t style);
/* The stored values; 0 for a bad handle. */
ZORVA_API double pdfGetLineWidth(void* pdf);
ZORVA_API double pdfGetMiterLimit(void* pdf);
ZORVA_API int32_t pdfGetLineCapStyle(void* pdf);
ZORVA_API int32_t pdfGetLineJoinStyle(void* pdf);
/* q and Q; the tracked matrix is saved and restored with them. */
ZORVA_API int32_t pdfSaveGraphicState(void* pdf);
ZORVA_API int32_t pdfRestoreGraphicState(void* pdf);
/* Concatenate a translation, a scaling, a rotation about x, y (degrees) or
   a skew about x, y to the current matrix (cm). */
ZORVA_API int32_t pdfTranslateCoords(void* pdf, double dx, double dy);
ZORVA_API int32_t pdfScaleCoords(void* pdf, double sx, double sy);
ZORVA_API int32_t pdfRotateCoords(void* pdf, double angle, double x, double y);
ZORVA_API int32_t pdfSkewCoords(void* pdf, double alpha, double beta, double x, double y);
/* Concatenates the matrix to the current one; a null matrix fails. */
ZORVA_API int32_t pdfSetMatrix(void* pdf, const ZorvaMatrix* matrix);
/* Copies the tracked matrix; 0 (record untouched) without an open page. */
ZORVA_API int32_t pdfGetMatrix(void* pdf, ZorvaMatrix* matrix);
/* out := m1 x m2 (m1 applied first); out must be a record of its own. -1, or 0 for a null pointer. */
ZORVA_API int32_t pdfMultiplyMatrix(const ZorvaMatrix* m1, const ZorvaMatrix* m2, ZorvaMatrix* out);
/* Dash pattern from text: numbers separated by blanks or commas (null = solid).
   Other characters, negative numbers or all zeros: error 15
   "SetLineDashPattern: Invalid value!". */
ZORVA_API int32_t pdfSetLineDashPattern(void* pdf, const char* dash, int32_t phase);
/* Dash pattern from count floats (null or 0 = solid); a negative count,
   negative lengths or all zeros fail with error 15. */
ZORVA_API int32_t pdfSetLineDashPattern2(void* pdf, const float* dash, int32_t numValues, float phase);
ZORVA_API int32_t pdfSetLineDashPatternEx(void* pdf, const float* dash, int32_t numValues, int32_t phase);
/* Solid lines again. */
ZORVA_API int32_t pdfResetLineDashPattern(void* pdf);
/* Page coordinates: bottom-up as PDF draws (origin at the bottom edge), or
   top-down (origin at the top edge, y grows downwards). */
#define ZORVA_COORDS_BOTTOM_UP  0
#define ZORVA_COORDS_TOP_DOWN   1
/* ZORVA_COORDS_TOP_DOWN, or bottom-up for any other value. -1, or 0. */
ZORVA_API int32_t pdfSetPageCoords(void* pdf, int32_t pageCoords);
ZORVA_API int32_t pdfGetPageCoords(void* pdf);
/* Graphics-state flags; other bits are only stored (the default is 8). */
#define ZORVA_GSTATE_SAVE_MAPPING  1 /* q and Q save and restore the top-down mapping */
#define ZORVA_GSTATE_KEEP_MAPPING  2 /* the top-down mapping stays in force after cm */
/* Sets ZORVA_GSTATE_* flags: reset non-zero replaces, else ORs. -1, or 0. */
ZORVA_API int32_t pdfSetGStateFlags(void* pdf, int32_t flags, int32_t reset);
ZORVA_API int32_t pdfGetGStateFlags(void* pdf);
/* Stores the general precision; contentPrecision (1-6 decimals, other values
   none) rounds move-to and line-to coordinates. -1, or 0. */
ZORVA_API int32_t pdfSetFloatPrecision(void* pdf, int32_t generalPrecision, int32_t contentPrecision);
/* NaN or an infinity: 0 with error 15; other values outside 0..1 are
   ignored (still -1). */
ZORVA_API int32_t pdfSetOpacity(void* pdf, double value);
/* The stored opacity; 1.0 for a bad handle. */
ZORVA_API double pdfGetOpacity(void* pdf);
/* Coordinates from the crop box instead of the media box (non-zero = on). */
ZORVA_API int32_t pdfSetUseVisibleCoords(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetUseVisibleCoords(void* pdf);
/* Stored and returned only. */
ZORVA_API int32_t pdfSetDrawDirection(void* pdf, int32_t direction);
ZORVA_API int32_t pdfGetDrawDirection(void* pdf);
/* Transparent colour of images (0xFFFFFF until set). */
ZORVA_API int32_t pdfSetTransparentColor(void* pdf, uint32_t color);
ZORVA_API uint32_t pdfGetTransparentColor(void* pdf);
/* Initialises a 120-byte graphics-state record: zeros, blend mode 1 (bytes
   4-7), fill and stroke alpha 1.0 (floats at 32 and 36), soft mask -1
   (bytes 48-51). -1, or 0 for null. No handle. */
ZORVA_API int32_t pdfInitExtGState(void* gstate);

/* Text render modes (the Tr operand). */
#define ZORVA_TEXT_FILL              0
#define ZORVA_TEXT_STROKE            1
#define ZORVA_TEXT_FILL_STROKE       2
#define ZORVA_TEXT_INVISIBLE         3
#define ZORVA_TEXT_FILL_CLIP         4
#define ZORVA_TEXT_STROKE_CLIP       5
#define ZORVA_TEXT_FILL_STROKE_CLIP  6
#define ZORVA_TEXT_CLIP              7
/* Text state: character and word spacing (0 without an open document),
   rise, render mode ZORVA_TEXT_* (others refused), horizontal scaling in
   percent, leading (negative values ignored). */
ZORVA_API int32_t pdfSetCharacterSpacing(void* pdf, double value);
ZORVA_API int32_t pdfSetWordSpacing(void* pdf, double value);
ZORVA_API int32_t pdfSetTextRise(void* pdf, double value);
ZORVA_API int32_t pdfSetTextDrawMode(void* pdf, int32_t mode);
ZORVA_API int32_t pdfSetTextScaling(void* pdf, double value);
/* NaN, the infinities and values beyond +-1e8: 0 with error 15; negative
   values are ignored (still -1). */
ZORVA_API int32_t pdfSetLeading(void* pdf, double value);
/* The stored text state; 0 for a bad handle. */
ZORVA_API double pdfGetCharacterSpacing(void* pdf);
ZORVA_API double pdfGetWordSpacing(void* pdf);
ZORVA_API double pdfGetTextRise(void* pdf);
ZORVA_API double pdfGetLeading(void* pdf);
ZORVA_API double pdfGetTextScaling(void* pdf);
ZORVA_API int32_t pdfGetTextDrawMode(void* pdf);

/* Colours are packed: byte 0 the first component (red, cyan or gray), byte 1
   the second, ...; each byte b means b/255. In an Indexed space the whole
   value is the index. A colour space handle that names nothing fails with
   error 15 "<Export>: Invalid color space handle!". */
ZORVA_API int32_t pdfSetFillColor(void* pdf, uint32_t color);
ZORVA_API int32_t pdfSetStrokeColor(void* pdf, uint32_t color);
/* Fill and stroke at once; the remembered colours stay unchanged. */
ZORVA_API int32_t pdfSetColors(void* pdf, uint32_t color);
/* The colours of the last pdfSetFillColor / pdfSetStrokeColor. */
ZORVA_API uint32_t pdfGetFillColor(void* pdf);
ZORVA_API uint32_t pdfGetStrokeColor(void* pdf);
/* Colour-space families. The three device families select a space
   directly (pdfSetColorSpace); the others name the kind of a created space
   (records, pdfCreateCIEColorSpace, pdfCreateIndexedColorSpace) and the
   families of pdfConvColor. Created spaces have handles from 3 on. */
#define ZORVA_CS_DEVICE_RGB   0
#define ZORVA_CS_DEVICE_CMYK  1
#define ZORVA_CS_DEVICE_GRAY  2
#define ZORVA_CS_CAL_GRAY     3
#define ZORVA_CS_CAL_RGB      4
#define ZORVA_CS_LAB          5
#define ZORVA_CS_ICC_BASED    6
#define ZORVA_CS_INDEXED      8
#define ZORVA_CS_SEPARATION   9
#define ZORVA_CS_DEVICE_N     10
/* Fill and stroke colour space: ZORVA_CS_DEVICE_RGB, _CMYK, _GRAY, or a
   colour-space handle. -1, or 0 for a negative value or an unknown handle. */
ZORVA_API int32_t pdfSetColorSpace(void* pdf, int32_t colorSpace);
/* Set one colour space without any check. */
ZORVA_API void pdfSetFillColorSpace(void* pdf, int32_t colorSpace);
ZORVA_API void pdfSetStrokeColorSpace(void* pdf, int32_t colorSpace);
/* The fill colour space. */
ZORVA_API int32_t pdfGetColorSpace(void* pdf);
/* Colour from count bytes (each b/255) or floats; count must be the number
   of components of the active space, else 0. */
ZORVA_API int32_t pdfSetFillColorEx(void* pdf, const uint8_t* color, int32_t numComps);
ZORVA_API int32_t pdfSetStrokeColorEx(void* pdf, const uint8_t* color, int32_t numComps);
ZORVA_API int32_t pdfSetFillColorF(void* pdf, const float* color, int32_t numComps);
ZORVA_API int32_t pdfSetStrokeColorF(void* pdf, const float* color, int32_t numComps);
/* Converts numComps components from family inCS (ZORVA_CS_DEVICE_RGB,
   _DEVICE_CMYK, _LAB, _ICC_BASED with the profile, else gray) to a packed
   colour of outCS (ZORVA_CS_DEVICE_CMYK, _DEVICE_GRAY, _LAB, else RGB).
   Missing components count as 0. No handle. */
ZORVA_API uint32_t pdfConvColor(const double* color, uint32_t numComps, int32_t inCS, const void* iccProfile,
                                int32_t outCS);
/* Rendering intents (pdfConvColorEx, pdfSetRenderingIntent). */
#define ZORVA_INTENT_ABSOLUTE_COLORIMETRIC  0
#define ZORVA_INTENT_PERCEPTUAL             1
#define ZORVA_INTENT_RELATIVE_COLORIMETRIC  2
#define ZORVA_INTENT_SATURATION             3
/* As pdfConvColor with a rendering intent ZORVA_INTENT_* for the profile. */
ZORVA_API uint32_t pdfConvColorEx(const double* color, uint32_t numComps, int32_t inCS, const void* iccProfile,
                                  int32_t outCS, int32_t intent);

/* ---- Colour spaces ------------------------------------------------------ */

/* Colour-space record filled by pdfGetColorSpaceObj (464 bytes). Handles in
   it are descriptor handles, valid while the document keeps its content. */
typedef struct ZorvaColorSpaceObj {
    int32_t family;           /* ZORVA_CS_*: CalGray, CalRGB, Lab, ICCBased, Indexed, DeviceN */
    int32_t deviceEquivalent; /* ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY */
    void* alternateObj;       /* descriptor of the device equivalent */
    uint8_t reserved1[56];
    int32_t numComps;
    int32_t numComps2;
    uint8_t reserved2[296];
    void* deviceNObj;         /* DeviceN descriptor, else null */
    void* selfObj;            /* descriptor of this colour space (pdfGetColorSpaceObj only) */
    int32_t handle;           /* the colour-space handle; -1 for a device equivalent */
    uint8_t reserved3[68];
} ZorvaColorSpaceObj;

/* Colour-space creators return the new handle (3 and up), or -1. */
/* CIE space: kind ZORVA_CS_CAL_GRAY, _CAL_RGB or _LAB. whitePoint and blackPoint are
   3 floats, gamma 1 (CalGray) or 3 (CalRGB), matrix 9 (CalRGB) or the Lab
   range amin, amax, bmin, bmax; each may be null. A missing or non-positive
   white point becomes D65. */
ZORVA_API int32_t pdfCreateCIEColorSpace(void* pdf, int32_t kind, const float* whitePoint, const float* blackPoint,
                                         const float* gamma, const float* matrix);
/* ICC-based space from profile bytes; the component count comes from the
   profile header. Error 186 for a damaged profile. */
ZORVA_API int32_t pdfCreateICCBasedColorSpaceEx(void* pdf, const uint8_t* buffer, uint32_t bufSize);
ZORVA_API int32_t pdfCreateICCBasedColorSpaceA(void* pdf, const char* iccFile);
ZORVA_API int32_t pdfCreateICCBasedColorSpaceW(void* pdf, const uint16_t* iccFile);
/* Indexed space of numColors (1-256) colours over base (ZORVA_CS_DEVICE_RGB,
   _DEVICE_CMYK, _DEVICE_GRAY, or the family ZORVA_CS_CAL_GRAY, _CAL_RGB,
   _LAB, _ICC_BASED, _SEPARATION or _DEVICE_N of the colour space baseHandle). colorTable
   holds tableSize bytes, at least numColors x base components. */
ZORVA_API int32_t pdfCreateIndexedColorSpace(void* pdf, int32_t base, int32_t baseHandle,
                                             const uint8_t* colorTable, uint32_t tableSize, int32_t numColors);
/* DeviceN space of numColorants names (null entries count as empty) with a
   PostScript calculator tint transform into alternate (ZORVA_CS_DEVICE_CMYK,
   _DEVICE_GRAY, else RGB). */
ZORVA_API int32_t pdfCreateDeviceNColorSpace(void* pdf, const char* const* colorants, uint32_t numColorants,
                                             const char* postScript, int32_t alternate);
/* Select a created colour space for fill and stroke, fill or stroke. -1, or 0. */
ZORVA_API int32_t pdfSetExtColorSpace(void* pdf, uint32_t handle);
ZORVA_API int32_t pdfSetExtFillColorSpace(void* pdf, uint32_t handle);
ZORVA_API int32_t pdfSetExtStrokeColorSpace(void* pdf, uint32_t handle);
/* Fills the record for a colour-space handle. -1, or 0 (record cleared). */
ZORVA_API int32_t pdfGetColorSpaceObj(void* pdf, int32_t handle, ZorvaColorSpaceObj* out);
/* Fills the record from a descriptor of the record (selfObj or alternateObj). -1, or 0. */
ZORVA_API int32_t pdfGetColorSpaceObjEx(void* descriptor, ZorvaColorSpaceObj* out);

/* ---- Shadings, patterns, templates and graphics states ------------------ */

/* Shadings are two-colour gradients in the fill colour space active at
   creation (gray, CMYK, else RGB; colours packed as for pdfSetFillColor).
   y values follow the page-coordinate mode. Handles from 1; -1 on failure
   (bad handle, numbers beyond +-1e8, negative radii). */
ZORVA_API int32_t pdfCreateAxialShading(void* pdf, uint32_t startColor, uint32_t endColor,
                                        int32_t extendStart, int32_t extendEnd, double sx, double sy,
                                        double ex, double ey);
ZORVA_API int32_t pdfCreateRadialShading(void* pdf, uint32_t startColor, uint32_t endColor,
                                         int32_t extendStart, int32_t extendEnd, double sx, double sy,
                                         double sr, double ex, double ey, double er);
/* Paints the shading over the current clip (sh). -1, or 0. */
ZORVA_API int32_t pdfApplyShading(void* pdf, int32_t handle);
/* Opens a tiling-pattern cell (paintType ZORVA_PATTERN_UNCOLORED, else
   coloured; tilingType ZORVA_TILING_*, negative or above 2: constant
   spacing) of width x height (0 or less: 1); drawing goes to the cell until
   pdfEndPattern. Pattern handle; 0 on failure. */
#define ZORVA_PATTERN_COLORED        1
#define ZORVA_PATTERN_UNCOLORED      2
#define ZORVA_TILING_CONSTANT        0 /* /TilingType 1 */
#define ZORVA_TILING_NO_DISTORTION   1 /* /TilingType 2 */
#define ZORVA_TILING_FAST            2 /* /TilingType 3 */
ZORVA_API int32_t pdfBeginPattern(void* pdf, int32_t paintType, int32_t tilingType, double width,
                                  double height);
/* Closes the innermost open pattern, template or group canvas. -1, or 0 when none is open. */
ZORVA_API int32_t pdfEndPattern(void* pdf);
/* Hatch styles of pdfCreateStdPattern. */
#define ZORVA_HATCH_HORIZONTAL      0
#define ZORVA_HATCH_VERTICAL        1
#define ZORVA_HATCH_RISING          2 /* diagonal from lower left */
#define ZORVA_HATCH_FALLING         3 /* diagonal from upper left */
#define ZORVA_HATCH_CROSS           4
#define ZORVA_HATCH_DIAGONAL_CROSS  5
/* Hatch pattern of style ZORVA_HATCH_*; backColor 0xFFFFFFFF = none. A line
   width or distance of 0 or less becomes 0.5 or 8; a line width not below
   distance / 2 fails with error 153. Handle; -1 for a bad style or width, 0
   for a bad document handle. */
ZORVA_API int32_t pdfCreateStdPattern(void* pdf, int32_t style, uint32_t lineColor, uint32_t backColor,
                                      double lineWidth, double distance);
/* Selects the pattern as stroke (mode ZORVA_PATTERN_STROKE) or fill colour
   (ZORVA_PATTERN_FILL); color is the RGB colour of an uncoloured pattern.
   -1, or 0. */
#define ZORVA_PATTERN_FILL    0
#define ZORVA_PATTERN_STROKE  1
ZORVA_API int32_t pdfApplyPattern(void* pdf, uint32_t handle, uint32_t mode, uint32_t color);

/* Output intents: ICC output profiles. The component count comes from the
   profile header, the output condition from its description tag ("sRGB"
   when there is none). The new index; -1 on failure. */
ZORVA_API int32_t pdfAddOutputIntentEx(void* pdf, const uint8_t* buffer, uint32_t bufSize);
ZORVA_API int32_t pdfAddOutputIntentA(void* pdf, const char* iccFile);
ZORVA_API int32_t pdfAddOutputIntentW(void* pdf, const uint16_t* iccFile);
/* Number of output intents left; -1 for an index out of range. */
ZORVA_API int32_t pdfDeleteOutputIntent(void* pdf, int32_t index);
/* The document's XMP packet (the default packet naming only the producer,
   stored, when it has none): -1 with *data (library-owned, valid until the
   packet changes) and *size; 0 for a bad handle or a null out pointer. */
ZORVA_API int32_t pdfGetMetadata(void* pdf, int32_t reserved1, int32_t reserved2, const uint8_t** data,
                                 int32_t* size);
/* Replaces the XMP packet by the bytes, unchecked; null data or size 0
   empties it. -1, or 0 for a bad handle. */
ZORVA_API int32_t pdfSetMetadata(void* pdf, int32_t reserved1, int32_t reserved2, const uint8_t* data,
                                 uint32_t size);
/* Conformance targets of pdfCheckConformance (`type`). The PDF version each
   sets, and what the XMP packet claims when the document has none yet:

     code                          version  claim
     0  ZORVA_CT_PDFA_1B           1.4      pdfaid part 1, conformance B
     2  ZORVA_CT_PDFA_2B           1.7      part 2, B
     3  ZORVA_CT_PDFA_3B           1.7      part 3, B
     4..17 ZORVA_CT_EINVOICE*      1.7      e-invoice profile on PDF/A-3, B
     18 ZORVA_CT_PDFA_2U           1.7      part 2, U
     19 ZORVA_CT_PDFA_3U           1.7      part 3, U
     20 ZORVA_CT_PDFA_4            2.0      part 4, no conformance letter
     21 ZORVA_CT_PDFA_4E           2.0      part 4, E
     22 ZORVA_CT_PDFA_4F           2.0      part 4, F
     23 ZORVA_CT_PDFX_3_2003       1.4      PDF/X-3:2003 (written by the saver)
     24 ZORVA_CT_PDFX_4            1.6      PDF/X-4
     25 ZORVA_CT_PDFA_1A           1.4      part 1, A
     26 ZORVA_CT_PDFA_2A           1.7      part 2, A
     27 ZORVA_CT_PDFA_3A           1.7      part 3, A
     28 ZORVA_CT_PDFX_1A_2001      1.3      PDF/X-1a:2001
     29 ZORVA_CT_PDFX_1A_2003      1.4      PDF/X-1a:2003
     30 ZORVA_CT_PDFX_3_2002       1.3      PDF/X-3:2002
     31 ZORVA_CT_PDFX_5G           1.6      PDF/X-5g
     32 ZORVA_CT_PDFX_5N           1.6      PDF/X-5n
     33 ZORVA_CT_PDFX_5PG          1.6      PDF/X-5pg
     34 ZORVA_CT_PDFX_6            2.0      PDF/X-6
     35 ZORVA_CT_PDFX_6N           2.0      PDF/X-6n
     36 ZORVA_CT_PDFX_6P           2.0      PDF/X-6p
     37 ZORVA_CT_PDFX_4P           1.6      PDF/X-4p
     38 ZORVA_CT_PDFVT_1           1.6 (1)  PDF/VT-1 (with PDF/X-4 unless a PDF/X target is set)
     39 ZORVA_CT_PDFVT_2           1.6 (1)  PDF/VT-2 (with PDF/X-5pg likewise)
     40 ZORVA_CT_PDFVT_3           1.6 (1)  PDF/VT-3 (with PDF/X-5pg likewise)
     41 ZORVA_CT_PDFUA_1           >= 1.7   pdfuaid part 1

   (1) only when no PDF/X target was set. Code 1, negative codes and codes
   above 41 are refused. The e-invoice profiles come in three generations
   that differ in namespace and attachment name. */
#define ZORVA_CT_PDFA_1B                  0
#define ZORVA_CT_PDFA_2B                  2
#define ZORVA_CT_PDFA_3B                  3
#define ZORVA_CT_EINVOICE1_BASIC          4
#define ZORVA_CT_EINVOICE1_COMFORT        5
#define ZORVA_CT_EINVOICE1_EXTENDED       6
#define ZORVA_CT_EINVOICE2_MINIMUM        7
#define ZORVA_CT_EINVOICE2_BASIC          8
#define ZORVA_CT_EINVOICE2_BASIC_WL       9
#define ZORVA_CT_EINVOICE2_EN16931        10
#define ZORVA_CT_EINVOICE2_EXTENDED       11
#define ZORVA_CT_EINVOICE3_MINIMUM        12
#define ZORVA_CT_EINVOICE3_BASIC          13
#define ZORVA_CT_EINVOICE3_BASIC_WL       14
#define ZORVA_CT_EINVOICE3_EN16931        15
#define ZORVA_CT_EINVOICE3_EXTENDED       16
#define ZORVA_CT_EINVOICE3_XRECHNUNG      17
#define ZORVA_CT_PDFA_2U                  18
#define ZORVA_CT_PDFA_3U                  19
#define ZORVA_CT_PDFA_4                   20
#define ZORVA_CT_PDFA_4E                  21
#define ZORVA_CT_PDFA_4F                  22
#define ZORVA_CT_PDFX_3_2003              23
#define ZORVA_CT_PDFX_4                   24
#define ZORVA_CT_PDFA_1A                  25
#define ZORVA_CT_PDFA_2A                  26
#define ZORVA_CT_PDFA_3A                  27
#define ZORVA_CT_PDFX_1A_2001             28
#define ZORVA_CT_PDFX_1A_2003             29
#define ZORVA_CT_PDFX_3_2002              30
#define ZORVA_CT_PDFX_5G                  31
#define ZORVA_CT_PDFX_5N                  32
#define ZORVA_CT_PDFX_5PG                 33
#define ZORVA_CT_PDFX_6                   34
#define ZORVA_CT_PDFX_6N                  35
#define ZORVA_CT_PDFX_6P                  36
#define ZORVA_CT_PDFX_4P                  37
#define ZORVA_CT_PDFVT_1                  38
#define ZORVA_CT_PDFVT_2                  39
#define ZORVA_CT_PDFVT_3                  40
#define ZORVA_CT_PDFUA_1                  41
/* Sets conformance target `type` (ZORVA_CT_*) and checks the open import
   file against it: the number of violations (codes 1 to 9 in check order,
   the non-embedded fonts last, page by page; flag 8 allows JavaScript); -1
   for a refused code, an open page (error 3) or a bad handle. Without an
   import file the document's own content is checked instead (under PDF/A-1
   its attachments, violation 6, and transparency (graphics states, groups
   and image soft masks), 7; under PDF/X-1a and PDF/X-3 transparency, 7;
   under PDF/A-2
   attachments that are not PDF/A-1 or PDF/A-2 files, 10; under every PDF/A
   part and PDF/X level PostScript XObjects (pdfNewPostScriptXObject*), 11)
   and the callbacks are not called. The import check reads every resource a page draws with:
   nested forms, patterns, Type 3 glyphs, soft-mask groups and annotation
   appearances. A claim that imported or own content breaks is withheld
   at save time with error 354 and the file saved as a standard PDF. */
/* Called by the import check once per font of the import file that is not
   embedded, as (userData, null, the font's /BaseFont name, 0, -1, 0). The
   result is not used. */
typedef int32_t (*ZorvaConformanceViolationCallback)(void* userData, void* reserved, const char* message,
                                                     int32_t value1, int32_t value2, int32_t value3);
/* Called by the import check with the colour model of the import file's
   first output intent (0 gray, 1 RGB, 2 CMYK) and -1. The result is not
   used. */
typedef int32_t (*ZorvaConformanceIntentCallback)(void* userData, int32_t colorModel, int32_t value);
ZORVA_API int32_t pdfCheckConformance(void* pdf, uint32_t type, uint32_t flags, void* userData,
                                      ZorvaConformanceViolationCallback onViolation,
                                      ZorvaConformanceIntentCallback onOutputIntent);
/* Violation `index` of the last check: *code and its message copied into
   message (cut to bufSize - 1 bytes, zero-terminated). -1; 0 with *code 0
   for an index out of range, a bad handle or a null code pointer. */
ZORVA_API int32_t pdfGetConformanceViolationA(void* pdf, int32_t index, int32_t* code, char* message,
                                              int32_t bufSize);

/* Templates: canvases written as form XObjects. While a template is open it
   is the drawing surface. Handles from 1; 0 on failure. */
ZORVA_API int32_t pdfBeginTemplate(void* pdf, double width, double height);
/* box: x1, y1, x2, y2 (required); matrix: a, b, c, d, e, f of the form, or null. */
ZORVA_API int32_t pdfBeginTemplateEx(void* pdf, const double* box, const double* matrix);
/* Closes the innermost open canvas. -1, or 0 when none is open. */
ZORVA_API int32_t pdfEndTemplate(void* pdf);
/* Deleting stops further placement; placed copies stay. -1, or 0. */
ZORVA_API int32_t pdfDeleteTemplate(void* pdf, int32_t handle);
/* By 0-based position: 1 (not -1), or 0. */
ZORVA_API int32_t pdfDeleteTemplateEx(void* pdf, int32_t index);
/* Reopens a template for drawing by position or by handle. -1, or 0. */
ZORVA_API int32_t pdfEditTemplate(void* pdf, int32_t index);
ZORVA_API int32_t pdfEditTemplate2(void* pdf, int32_t handle);
/* Opens a template of the current page's size named by the letters and
   digits of name (the generated name when that one is taken). -1, or 0. */
ZORVA_API int32_t pdfBeginPageTemplate(void* pdf, const char* name);
/* Places the template on every page appended from now on. -1, or 0. */
ZORVA_API int32_t pdfAutoTemplate(void* pdf, int32_t handle, double x, double y, double width, double height);
/* Handle of the last template; 0xFBFFFF65 when there is none. */
ZORVA_API int32_t pdfGetTemplHandle(void* pdf);
/* Width and height of the bounding box (deleted templates too); 0 when none. */
ZORVA_API double pdfGetTemplWidth(void* pdf, int32_t handle);
ZORVA_API double pdfGetTemplHeight(void* pdf, int32_t handle);
/* Marks the form as a watermark. -1, or 0. */
ZORVA_API int32_t pdfMarkTemplateAsWatermark(void* pdf, int32_t handle);
/* New bounding box x1, y1, x2, y2; reserved is not read. -1, or 0. */
ZORVA_API int32_t pdfSetTemplBBox(void* pdf, int32_t handle, int32_t reserved, const double* box);
/* Draws the template into x, y, width, height (0 or less: its own size).
   Needs an open page; a template is never placed into itself. An imported
   template brings the annotations of its source page along when the
   import flags ask for annotations and the import file is open. -1, or 0. */
ZORVA_API int32_t pdfPlaceTemplate(void* pdf, int32_t handle, double x, double y, double width,
                                   double height);
ZORVA_API int32_t pdfPlaceTemplateEx(void* pdf, int32_t handle, double x, double y, double width,
                                     double height);
/* At the origin in its own size; the current matrix positions it. -1, or 0. */
ZORVA_API int32_t pdfPlaceTemplByMatrix(void* pdf, int32_t handle);

/* Blend modes of ZorvaExtGState.blendMode; 0 writes no /BM, any value above
   16 means Normal. */
#define ZORVA_BLEND_UNSET        0
#define ZORVA_BLEND_NORMAL       1
#define ZORVA_BLEND_COLOR        2
#define ZORVA_BLEND_COLOR_BURN   3
#define ZORVA_BLEND_COLOR_DODGE  4
#define ZORVA_BLEND_DARKEN       5
#define ZORVA_BLEND_DIFFERENCE   6
#define ZORVA_BLEND_EXCLUSION    7
#define ZORVA_BLEND_HARD_LIGHT   8
#define ZORVA_BLEND_HUE          9
#define ZORVA_BLEND_LIGHTEN      10
#define ZORVA_BLEND_LUMINOSITY   11
#define ZORVA_BLEND_MULTIPLY     12
#define ZORVA_BLEND_OVERLAY      13
#define ZORVA_BLEND_SATURATION   14
#define ZORVA_BLEND_SCREEN       15
#define ZORVA_BLEND_SOFT_LIGHT   16
/* Graphics-state record of pdfCreateExtGState (120 bytes; fill it with
   pdfInitExtGState first). Flags take 0 or 1; other values leave them unset. */
typedef struct ZorvaExtGState {
    int32_t strokeAdjustment;
    int32_t blendMode;        /* ZORVA_BLEND_* */
    float flatness;           /* negative: unset */
    int32_t fillOverprint;
    int32_t strokeOverprint;
    int32_t overprintMode;
    int32_t renderingIntent;  /* ZORVA_INTENT_*; 4 and more unset */
    float smoothness;         /* negative: unset */
    float fillAlpha;          /* 0..1 */
    float strokeAlpha;
    int32_t alphaIsShape;     /* non-zero = true */
    int32_t textKnockout;
    int32_t softMaskNone;     /* non-zero: /SMask /None */
    int32_t reserved;
    uint64_t softMask;        /* non-zero: handle of a state whose soft mask is copied */
    uint8_t reserved2[56];
} ZorvaExtGState;

/* Extended graphics states. pdfCreateExtGState returns the new handle (1 and
   up), or -1 for a bad handle or a null record (a handle is never -1), 0
   when something else fails. */
ZORVA_API int32_t pdfCreateExtGState(void* pdf, const ZorvaExtGState* gstate);
/* Selects the state on the current surface (gs). -1, or 0. */
ZORVA_API int32_t pdfSetExtGState(void* pdf, int32_t handle);
/* Modes: transfer ZORVA_PREPRESS_IDENTITY or ZORVA_PREPRESS_DEFAULT; black
   generation, undercolour removal and halftone ZORVA_PREPRESS_DEFAULT;
   other values leave the entry out. -1, or 0. */
#define ZORVA_PREPRESS_IDENTITY  1 /* /Identity */
#define ZORVA_PREPRESS_DEFAULT   2 /* /Default */
ZORVA_API int32_t pdfSetExtGStatePrepress(void* pdf, int32_t handle, int32_t transfer, int32_t blackGen,
                                          int32_t undercolor, int32_t halftone);
/* Sampled functions of one 8-bit sample per byte (at least 2). -1, or 0. */
ZORVA_API int32_t pdfSetTransferFunction(void* pdf, int32_t handle, const uint8_t* data, int32_t length);
ZORVA_API int32_t pdfSetBlackGenFunction(void* pdf, int32_t handle, const uint8_t* data, int32_t length);
ZORVA_API int32_t pdfSetUndercolorRemovalFunction(void* pdf, int32_t handle, const uint8_t* data,
                                                  int32_t length);
/* Spot functions of pdfSetHalftone; any other value is SimpleDot. */
#define ZORVA_SPOT_LINE     1
#define ZORVA_SPOT_ROUND    2
#define ZORVA_SPOT_ELLIPSE  3
#define ZORVA_SPOT_DIAMOND  4
#define ZORVA_SPOT_SQUARE   5
#define ZORVA_SPOT_CROSS    6
/* Type 1 halftone with spot function ZORVA_SPOT_*; frequency above 0. -1,
   or 0. */
ZORVA_API int32_t pdfSetHalftone(void* pdf, int32_t handle, int32_t spotFunction, double frequency,
                                 double angle);
/* A state whose soft mask is the template (maskType ZORVA_SOFTMASK_*; any
   other value is alpha; backdrop packed RGB). Handle; 0 when the template
   does not exist. */
#define ZORVA_SOFTMASK_ALPHA       0
#define ZORVA_SOFTMASK_LUMINOSITY  1
ZORVA_API int32_t pdfCreateSoftMask(void* pdf, int32_t templateHandle, int32_t maskType, uint32_t backdrop);
/* Opens a template canvas written as a transparency group (colorSpace
   ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY). Template handle; 0 or less on failure. */
ZORVA_API int32_t pdfBeginTransparencyGroup(void* pdf, int32_t isolated, int32_t knockout, int32_t colorSpace,
                                            double x1, double y1, double x2, double y2);
/* Colour-key mask of image: count must be twice its colour components (a
   minimum and a maximum per component); the values are copied. -1, or 0 for
   a null pointer, count 0, an unknown image or another count. */
ZORVA_API int32_t pdfSetColorMask(void* pdf, int32_t image, const int32_t* values, uint32_t count);

/* Separation spaces: one spot colorant with its full-tint colour in the
   alternate space (ZORVA_CS_DEVICE_CMYK, _DEVICE_GRAY, else RGB). Colour-space handle; -1 for
   an empty name, 0 for a null name or a bad handle. reserved is not read. */
ZORVA_API int32_t pdfCreateSeparationCS(void* pdf, const char* colorant, int32_t alternate, int32_t reserved,
                                        uint32_t color);
ZORVA_API int32_t pdfChangeSeparationColor(void* pdf, int32_t handle, uint32_t color, int32_t alternate);
/* Takes every Separation space out of the separation info (the spaces stay
   usable). -1 when one was marked, else 0. */
ZORVA_API int32_t pdfDeleteSeparationInfo(void* pdf);
/* First Separation still in the info: its colorant (library-owned, null
   when empty) and alternate. -1, or 0 with the outputs null and 0. */
ZORVA_API int32_t pdfGetSeparationInfo(void* pdf, const char** colorant, int32_t* alternate);
/* Gives the current page a /SeparationInfo for that Separation space. -1, or 0. */
ZORVA_API int32_t pdfSetSeparationInfo(void* pdf, int32_t handle);
/* DeviceN attributes: process colorants (processSpace ZORVA_CS_DEVICE_CMYK,
   ZORVA_CS_DEVICE_GRAY, else RGB) and colorants that are Separation
   spaces. -1, or 0. */
ZORVA_API int32_t pdfAddDeviceNProcessColorants(void* pdf, int32_t handle, const char* const* colorants,
                                                uint32_t count, int32_t processSpace);
ZORVA_API int32_t pdfAddDeviceNSeparations(void* pdf, int32_t handle, const char* const* colorants,
                                           const int32_t* separations, uint32_t count);

/* Record of pdfGetDeviceNAttributes (24 bytes). */
typedef struct ZorvaDeviceNAttributes {
    int32_t structSize;      /* set to 24 */
    int32_t reserved;
    uint64_t reserved2;      /* set to 0 */
    int32_t processCount;    /* process colorants of the space */
    int32_t reserved3;
} ZorvaDeviceNAttributes;

/* deviceN is the deviceNObj descriptor of pdfGetColorSpaceObj. The record
   is cleared and sized first. -1, or 0. */
ZORVA_API int32_t pdfGetDeviceNAttributes(void* deviceN, ZorvaDeviceNAttributes* out);

/* ---- Images ------------------------------------------------------------- */

/* Images enter the document's image table from files and buffers in BMP,
   JPEG, PNG, GIF, TIFF (CCITT fax compression included) and JPEG 2000, or
   from raw samples, and are drawn into a rectangle of the open page,
   template or pattern canvas. A JPEG file is kept byte for byte; every
   other format is decoded, and its samples of 8 bits are stored with the
   document's compression filter (pdfSetCompressionFilter) of the moment the
   image is made: ZORVA_FILTER_JPEG by default, which is lossy, so a host
   that wants a PNG kept lossless sets ZORVA_FILTER_FLATE first (samples
   of other depths are stored with Flate).
   Each image gets a handle (1, 2, ...; never reused in a document) and
   is written once however often it is placed. Inserting the same unchanged
   file again places the existing image without reading the file. Sizes:
   width and height both 0 or less draw one point per pixel; one of them 0
   or less keeps the image's aspect. A file that cannot be loaded reports
   "Cannot load image file: <path>" (code 0, ZORVA_ERRFLAG_FILE),
   followed by ": <reason>" for a JPEG the marker check refuses. W paths:
   "narrowed" keeps the low byte of each UTF-16 unit; "UTF-8" opens the
   file by its Unicode name. */

/* Image filter codes of ZorvaImageRecord: how the image's bytes are held. */
#define ZORVA_IMAGE_SAMPLES  0  /* decoded samples, rows from the top, packed */
#define ZORVA_IMAGE_JPEG     4  /* a complete JPEG file */
#define ZORVA_IMAGE_JBIG2    6
#define ZORVA_IMAGE_JPX      7

/* Faces of a push button that an image can serve. */
#define ZORVA_BUTTON_FACE_NORMAL    0
#define ZORVA_BUTTON_FACE_DOWN      1
#define ZORVA_BUTTON_FACE_ROLLOVER  2

/* Flag of pdfGetImageObjEx: leave the byte pointer null and the count 0. */
#define ZORVA_IMAGEOBJ_NO_BUFFER  0x80

/* Host image record (264 bytes): written whole by pdfGetImageObj and
   pdfGetImageObjEx, read by pdfAddImage (fields marked "in"). */
typedef struct ZorvaImageRecord {
    const uint8_t* buffer;      /* offset 0: the image's bytes (library-owned) / in: samples */
    uint32_t bufSize;           /* offset 8: byte count / in */
    int32_t filter;             /* offset 12: ZORVA_IMAGE_* */
    int32_t filterOrig;         /* offset 16: the same code again */
    int32_t reserved20[4];      /* offset 20 */
    int32_t bitsPerPixel;       /* offset 36: bits per component x components / in */
    int32_t colorSpace;         /* offset 40: ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY */
    int32_t components;         /* offset 44 / in */
    int32_t invertBits;         /* offset 48: written 0; in: invert 1-bit image-writer frames */
    int32_t reserved52[3];      /* offset 52 */
    const uint8_t* palette;     /* offset 64: written null; in: 3 bytes per entry (image writer) */
    int32_t paletteCount;       /* offset 72 */
    int32_t width;              /* offset 76: pixels / in */
    int32_t height;             /* offset 80: pixels / in */
    int32_t bytesPerRow;        /* offset 84: 0 from pdfGetImageObjEx */
    int32_t reserved88;         /* offset 88 */
    int32_t interpolate;        /* offset 92: -1 on, 0 off */
    int32_t reserved96[12];     /* offset 96 */
    void* ocDescriptor;         /* offset 144: layer descriptor (pdfGetOCHandle) or null */
    int32_t reserved152[6];     /* offset 152 */
    float dpiX;                 /* offset 176: 72 when the image gives none */
    float dpiY;                 /* offset 180 */
    int32_t reserved184[20];    /* offset 184 */
} ZorvaImageRecord;

/* Raw image record of pdfInsertRawImageEx (64 bytes); other bytes not read. */
typedef struct ZorvaRawImageRecord {
    int32_t structSize;         /* offset 0: must be 64 */
    int32_t reserved4;
    const uint8_t* buffer;      /* offset 8: samples, rows from the top, packed */
    int32_t reserved16;
    int32_t bitsPerComponent;   /* offset 20: 8 or 16 */
    int32_t components;         /* offset 24: 1 grey, 3 RGB, 4 CMYK */
    int32_t reserved28[6];
    int32_t width;              /* offset 52: pixels */
    int32_t height;             /* offset 56: pixels */
    int32_t reserved60;
} ZorvaRawImageRecord;

/* Inserts raw samples (rows from the top, packed; bitsPerPixel / components
   must be 8 or 16 bits; components 0 means 3) and draws them. The image
   handle, or 0. */
ZORVA_API int32_t pdfInsertRawImage(void* pdf, const uint8_t* buffer, int32_t bitsPerPixel, int32_t components,
                                    int32_t imgWidth, int32_t imgHeight, double x, double y, double width,
                                    double height);
/* The same from a raw image record (structSize 64). The image handle, or 0. */
ZORVA_API int32_t pdfInsertRawImageEx(void* pdf, const ZorvaRawImageRecord* image, double x, double y,
                                      double width, double height);
/* Inserts the image file (first frame) and draws it. The image handle, or 0
   (null path too). The W form takes the path narrowed. */
ZORVA_API int32_t pdfInsertImage(void* pdf, const char* path, double x, double y, double width, double height);
ZORVA_API int32_t pdfInsertImageEx(void* pdf, const char* path, double x, double y, double width,
                                   double height);
ZORVA_API int32_t pdfInsertImageExA(void* pdf, const char* path, double x, double y, double width,
                                    double height);
ZORVA_API int32_t pdfInsertImageExW(void* pdf, const uint16_t* path, double x, double y, double width,
                                    double height);
/* Inserts an encoded image held in memory (not cached) and draws it. The
   image handle, or 0 for null bytes, size 0 or data that is no image. */
ZORVA_API int32_t pdfInsertImageFromBuffer(void* pdf, const uint8_t* buffer, uint32_t bufSize, double x,
                                           double y, double width, double height);
/* Inserts a BMP file held in memory; its length is the file-size field at
   offset 2, which must be right: it must cover the headers and the pixel
   offset plus the bytes the rows need (the header's image size for
   run-length data), exceeded by at most 16 bytes of padding, and stay below
   256 MiB + 64 KiB; only the bytes the header accounts for are read. The
   image handle, or 0 when the bytes do not start with "BM" or the size
   field is 0 or disagrees with the header. */
ZORVA_API int32_t pdfInsertBMPFromBuffer(void* pdf, const uint8_t* buffer, double x, double y, double width,
                                         double height);
/* Platform bitmaps cannot be converted on this platform: always 0. */
ZORVA_API int32_t pdfInsertBMPFromHandle(void* pdf, void* bitmap, double x, double y, double width,
                                         double height);
/* Draws an image of the document again. -1, or 0 (handle 0 names none). */
ZORVA_API int32_t pdfPlaceImage(void* pdf, int32_t image, double x, double y, double width, double height);
/* Gives image (0: the last) an opacity mask of its own size: bits 8 (one
   byte per pixel) or 1 (first pixel in the high bit, a set bit opaque);
   bytesPerRow 0 or less means packed rows. Replaces any mask. -1, or 0. */
ZORVA_API int32_t pdfAddMaskImage(void* pdf, int32_t image, const uint8_t* mask, uint32_t bufSize,
                                  int32_t bytesPerRow, int32_t bits, int32_t width, int32_t height);
/* Loads the image file and makes it face ZORVA_BUTTON_FACE_* of the push
   button field (written as its /MK /I, /IX or /RI icon). caption is not
   read; the W form takes the path narrowed. -1, or 0. */
ZORVA_API int32_t pdfAddButtonImage(void* pdf, uint32_t field, int32_t face, const char* caption,
                                    const char* path);
ZORVA_API int32_t pdfAddButtonImageA(void* pdf, uint32_t field, int32_t face, const char* caption,
                                     const char* path);
ZORVA_API int32_t pdfAddButtonImageW(void* pdf, uint32_t field, int32_t face, const uint16_t* caption,
                                     const uint16_t* path);
/* The same with an encoded image held in memory. -1, or 0. */
ZORVA_API int32_t pdfAddButtonImageEx2(void* pdf, uint32_t field, int32_t face, const char* caption,
                                       const uint8_t* buffer, uint32_t bufSize);
/* Platform bitmaps cannot be converted on this platform: always 0. */
ZORVA_API int32_t pdfAddButtonImageEx(void* pdf);
/* While an image writer is open (pdfCreateImage*): adds the record's image
   as one page (8-bit RGB, RGBA, grey, palette grey, or 1-bit with
   invertBits; bytesPerRow 0 or less: packed rows) and returns -1; an image
   of another layout adds no page but is no failure. Otherwise adds raw
   samples (buffer, bufSize, width, height, bitsPerPixel, components: 8
   bits per component, 1, 3 or 4 components) as an image without drawing
   it; it is written with compression filter ZORVA_FILTER_* filter. flags
   is not read. -1, or 0. */
ZORVA_API int32_t pdfAddImage(void* pdf, int32_t filter, int32_t flags, const ZorvaImageRecord* image);
/* Adds the bitmap of a rasterizer object (ras.h) as one page of the open
   image writer, its colours read in the bitmap's pixel format. -1; 0 with
   "AddRasImage: No image in memory! ..." (code 269) when no writer is
   open, or 0 for a handle that is no rasterizer. */
ZORVA_API int32_t pdfAddRasImage(void* pdf, void* rasterizer);
/* While an image writer is open: writes its pages as one multi-page TIFF
   (Deflate) and closes the writer, also when that fails; 0 without pages.
   Otherwise ends the image staged last by pdfAddButtonImage*, pdfAddImage
   and the like. -1, or 0 when none was staged. */
ZORVA_API int32_t pdfCloseImage(void* pdf);
/* Opens the image writer for a TIFF file at path (the W form narrowed),
   dropping pages left from before. -1, or 0 for a null or empty path. */
ZORVA_API int32_t pdfCreateImageA(void* pdf, const char* path);
ZORVA_API int32_t pdfCreateImageW(void* pdf, const uint16_t* path);
/* A snapshot of image (0: the last) as an image-object handle that lives as
   long as the document; later changes to the image do not reach it. Null
   on failure. */
ZORVA_API void* pdfCreateImageObj(void* pdf, int32_t image);
/* The bytes of the last image of the document (samples or JPEG file) and
   their count in *bufSize. Library-owned; valid until the next call. Null
   with *bufSize 0 when there is none or bufSize is null. */
ZORVA_API const uint8_t* pdfGetImageBuffer(void* pdf, uint32_t* bufSize);
/* Images in a file (TIFF: directories; BMP, GIF, PNG, JPEG: 1), or 0. pdf
   is not needed (a document handle receives the reason for a 0). The W
   form opens the path as UTF-8. */
ZORVA_API int32_t pdfGetImageCount(void* pdf, const char* path);
ZORVA_API int32_t pdfGetImageCountA(void* pdf, const char* path);
ZORVA_API int32_t pdfGetImageCountW(void* pdf, const uint16_t* path);
ZORVA_API int32_t pdfGetImageCountEx(void* pdf, const uint8_t* buffer, uint32_t bufSize);
/* Pixel width or height of image, or 0 (handle 0 names none). */
ZORVA_API int32_t pdfGetImageWidth(void* pdf, int32_t image);
ZORVA_API int32_t pdfGetImageHeight(void* pdf, int32_t image);
/* Fills the whole record for image (0: the last): buffer points at a copy
   of the bytes (library-owned; valid until the next pdfGetImageObj or
   pdfFreeImageObj of that image; an empty string, never null, when the
   image has none). flags is not read. -1, or 0 with the record untouched. */
ZORVA_API int32_t pdfGetImageObj(void* pdf, int32_t image, int32_t flags, ZorvaImageRecord* out);
/* Fills the whole record from an image object of pdfCreateImageObj: buffer
   points into the object (null when it has no bytes or flags holds
   ZORVA_IMAGEOBJ_NO_BUFFER); bytesPerRow and ocDescriptor stay 0. pdf is
   not needed. -1, or 0. */
ZORVA_API int32_t pdfGetImageObjEx(void* pdf, void* imageObj, int32_t flags, ZorvaImageRecord* out);
/* The image handle of an image object; with imageObj null the handle of
   the document's last image. -1 when there is none. */
ZORVA_API int32_t pdfGetImageHandle(void* pdf, void* imageObj);
/* Gives image (0: the last) the pixels of an encoded image in memory or a
   file; its handle, placements, mask ranges and settings stay, its own
   alpha replaces any mask. reserved is not read; the W form takes the path
   narrowed. -1, or 0 with the image unchanged. */
ZORVA_API int32_t pdfReplaceImageEx(void* pdf, void* reserved, const uint8_t* buffer, uint32_t bufSize,
                                    int32_t image);
ZORVA_API int32_t pdfReplaceImageA(void* pdf, void* reserved, const char* path, int32_t image);
ZORVA_API int32_t pdfReplaceImageW(void* pdf, void* reserved, const uint16_t* path, int32_t image);
/* Size and layout of an image file (first frame, or frame index of the 2
   forms) or buffer without changing the document: bitsPerPixel, and
   decoded 1 for samples or 0 for a JPEG kept as is. Every pointer is
   required; the outputs are written only on success. The W forms take the
   path narrowed; reserved is not read. -1, or 0. */
ZORVA_API int32_t pdfReadImageFormat(void* pdf, const char* path, int32_t* width, int32_t* height,
                                     int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormatA(void* pdf, const char* path, int32_t* width, int32_t* height,
                                      int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormatW(void* pdf, const uint16_t* path, int32_t* width, int32_t* height,
                                      int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormat2(void* pdf, const char* path, int32_t index, int32_t* width,
                                      int32_t* height, int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormat2A(void* pdf, const char* path, int32_t index, int32_t* width,
                                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormat2W(void* pdf, const uint16_t* path, int32_t index, int32_t* width,
                                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormatFromBuffer(void* pdf, const uint8_t* buffer, uint32_t bufSize,
                                               int32_t reserved, int32_t* width, int32_t* height,
                                               int32_t* bitsPerPixel, int32_t* decoded);
/* Platform bitmaps cannot be read on this platform: always 0. */
ZORVA_API int32_t pdfReadImageFormatEx(void* pdf);
/* Resolution stored in a BMP, PNG or JPEG file or buffer, in dots per inch
   (rounded). Both outputs are set to 0 first and filled on success; both
   are required. pdf is not needed; index is not read; the W form opens the
   path as UTF-8. -1, or 0. */
ZORVA_API int32_t pdfReadImageResolution(void* pdf, const char* path, int32_t index, int32_t* dpiX,
                                         int32_t* dpiY);
ZORVA_API int32_t pdfReadImageResolutionA(void* pdf, const char* path, int32_t index, int32_t* dpiX,
                                          int32_t* dpiY);
ZORVA_API int32_t pdfReadImageResolutionW(void* pdf, const uint16_t* path, int32_t index, int32_t* dpiX,
                                          int32_t* dpiY);
ZORVA_API int32_t pdfReadImageResolutionEx(void* pdf, const uint8_t* buffer, uint32_t bufSize, int32_t index,
                                           int32_t* dpiX, int32_t* dpiY);
/* Renders page pageNum (from 1) to an image file: format 0 or 6 TIFF
   (Deflate unless compression is 9), 1 JPEG (quality 85), 2 PNG, else BMP;
   24-bit RGB. Pixel size: pixelWidth and pixelHeight when both are above
   0, one of them with the page's aspect, else resolution dpi (0: 150);
   each side 1..20000. The W form opens the path by its UTF-8 name. Refused
   while a page is open. flags and pixelFormat are not read. -1, or 0.
   What the renderer does not draw yet is listed in ras.h. */
ZORVA_API int32_t pdfRenderPageToImageA(void* pdf, int32_t pageNum, const char* path, uint32_t resolution,
                                        int32_t pixelWidth, int32_t pixelHeight, int32_t flags,
                                        int32_t pixelFormat, int32_t compression, int32_t format);
ZORVA_API int32_t pdfRenderPageToImageW(void* pdf, int32_t pageNum, const uint16_t* path, uint32_t resolution,
                                        int32_t pixelWidth, int32_t pixelHeight, int32_t flags,
                                        int32_t pixelFormat, int32_t compression, int32_t format);
struct ZorvaRasterImg; /* ras.h */
/* Renders a page of the document (page: a value of pdfGetPageObject; else
   the current page, else the last) into the bitmap of rasterizer (ras.h),
   or at 150 dpi when rasterizer is null or no rasterizer, and writes the
   scale used and counts of the page content into *image (a ZorvaRasterImg
   whose structSize is 240; untouched on failure). -1, or 0. */
ZORVA_API int32_t pdfRenderPage(void* pdf, void* page, void* rasterizer, struct ZorvaRasterImg* image);
/* As pdfRenderPage, then shows the picture in dc at (*x, *y) plus the
   render offset (pdfSetRenderDCOffset) when dc is not 0; x and y must not
   be null. -1, or 0. */
ZORVA_API int32_t pdfRenderPageEx(void* pdf, uint64_t dc, int32_t* x, int32_t* y, void* page, void* rasterizer,
                                  struct ZorvaRasterImg* image);
/* Renders every page of the open import file at dpi (0: 150): a path ending
   in .tif or .tiff gets one multi-page TIFF (Deflate when compression is 0
   or 6), any other path one BMP per page, the first at path, page n (from
   2) at the path's base name + "_n" + its extension; pixFmt 1 writes 8-bit
   grey BMPs, any other value 24-bit colour. The W form opens the path by
   its UTF-8 name. -1, or 0 (no import file, no page rendered, the first
   file not written). */
ZORVA_API int32_t pdfRenderPDFFileA(void* pdf, const char* outFile, uint32_t dpi, int32_t reserved, int32_t pixFmt,
                                    int32_t compression);
ZORVA_API int32_t pdfRenderPDFFileW(void* pdf, const uint16_t* outFile, uint32_t dpi, int32_t reserved,
                                    int32_t pixFmt, int32_t compression);
/* As pdfRenderPDFFile*, at width x height pixels per page when both are at
   least 1 (each 1..20000), else at dpi. */
ZORVA_API int32_t pdfRenderPDFFileExA(void* pdf, const char* outFile, uint32_t dpi, int32_t width, int32_t height,
                                      int32_t reserved, int32_t pixFmt, int32_t compression);
ZORVA_API int32_t pdfRenderPDFFileExW(void* pdf, const uint16_t* outFile, uint32_t dpi, int32_t width,
                                      int32_t height, int32_t reserved, int32_t pixFmt, int32_t compression);
/* TAnnotBitmapRec: the record of pdfRenderAnnotOrField (40 bytes, host
   byte order). Written only on success; bytes 4 to 7 are never touched. */
typedef struct ZorvaAnnotBitmap {
    int32_t structSize;    /* offset 0: out: 40 */
    int32_t reserved4;
    const uint8_t* buffer; /* offset 8: out: first pixel byte; library-owned, per thread */
    int32_t bufSize;       /* offset 16: out: bytes in buffer */
    int32_t zero20;        /* offset 20: out: 0 */
    int32_t zero24;        /* offset 24: out: 0 */
    int32_t height;        /* offset 28: out: pixels */
    int32_t scanLineSize;  /* offset 32: out: bytes per row */
    int32_t width;         /* offset 36: out: pixels */
} ZorvaAnnotBitmap;
/* Renders the page area under annotation handle (isAnnot not 0) or form
   field handle at 150 dpi: the page content without annotation appearances,
   rows from the top without gaps. An unknown handle, or one without a
   usable rectangle or page, gives the whole current page (else the first).
   pixFmt, read unsigned: 0 one bit per pixel, set for dark (grey below
   128), most significant bit first, rows starting on a byte; 1 grey; 2 and
   any code not listed R G B; 3 B G R; 4 R G B 255; 5 B G R 255; 6 255 R G
   B; 7 255 B G R; 8 grey 255; 9 C M Y K; 10 C M Y K 255. The buffer is
   library-owned and kept per thread: valid until the next successful call
   on the same thread or the thread's end. The reserved values are not
   read. -1, or 0 (no page, record null, not rendered). */
ZORVA_API int32_t pdfRenderAnnotOrField(void* pdf, uint32_t handle, int32_t isAnnot, int32_t reserved1,
                                        int32_t reserved2, int32_t reserved3, int32_t pixFmt, int32_t reserved4,
                                        ZorvaAnnotBitmap* record);
/* Writes /Interpolate true for image (0: the last) when value is not 0, and
   drops it otherwise. -1, or 0. */
ZORVA_API int32_t pdfSetUseImageInterpolation(void* pdf, int32_t image, int32_t value);
/* The same for an image object only; the document is not changed. -1, or 0. */
ZORVA_API int32_t pdfSetUseImageInterpolationEx(void* imageObj, int32_t value);
/* Text recognition by the engine of pdfSetOCREnginePathA (default:
   tesseract on PATH), language null or empty: "eng". pdfOCRImageA returns
   the text (library-owned; valid until the next pdfOCRImageA), null on
   failure or when no text was found. pdfOCRImageToPDFA writes a searchable
   PDF at outPDF (-1, or 0). Each call waits for the engine, at most about
   two minutes. */
ZORVA_API const char* pdfOCRImageA(void* pdf, const char* imagePath, const char* language);
ZORVA_API int32_t pdfOCRImageToPDFA(void* pdf, const char* imagePath, const char* outPDF,
                                    const char* language);
/* Writes the selected image (pdfSelectImage), or the image at 0-based
   index of the list forms, to path: a JPEG kept as is byte for byte, grey
   or RGB samples as an 8-bit or 24-bit BMP; other layouts are refused.
   flags and reserved are not read; the W forms open the path by its UTF-8
   name. 1, or 0. */
ZORVA_API int32_t pdfSaveImageToFile(void* pdf, const char* path);
ZORVA_API int32_t pdfSaveImageToFileA(void* pdf, const char* path);
ZORVA_API int32_t pdfSaveImageToFileW(void* pdf, const uint16_t* path);
ZORVA_API int32_t pdfSaveImageListItemDataToFile(void* pdf, void* reserved, int32_t index, int32_t flags,
                                                 const char* path);
ZORVA_API int32_t pdfSaveImageListItemDataToFileA(void* pdf, void* reserved, int32_t index, int32_t flags,
                                                  const char* path);
ZORVA_API int32_t pdfSaveImageListItemDataToFileW(void* pdf, void* reserved, int32_t index, int32_t flags,
                                                  const uint16_t* path);
/* The bytes of the selected image (pdfSelectImage); their count comes from
   pdfGetImageObj. Library-owned; valid until the next call that fills the
   8-bit result buffer. Null when none is selected or it has no bytes. */
ZORVA_API const uint8_t* pdfSaveImageToString(void* pdf);
/* Turns the selected image upside down; with reset not 0 restores the rows
   it had before its first reversal. Decoded 8-bit or 1-bit images only. 1, or 0. */
ZORVA_API int32_t pdfReverseImage(void* pdf, int32_t reset);

/* ---- SVG drawings and metafiles ----------------------------------------- */

/* SVG text is converted into page content drawn inside a rectangle of the
   open page, template or pattern canvas: x, y is its lower left corner (its
   upper left one with top-down coordinates, pdfSetPageCoords), in the
   coordinates of the drawing calls. A width or height of 0 or less takes
   the drawing's own size, keeping its aspect when the other is given. The
   converter draws shapes, paths, markers, colours, opacity, dashes, "use",
   nested "svg" and groups with opacity or blend modes; it leaves out style
   sheets, em and ex units, skew transforms and filters, and (for now)
   gradients, patterns, clip paths, masks, text and images. Text would be
   set in Helvetica, whose font entry every drawing adds to the document.
   Below the document opacity (pdfSetOpacity) a drawing starts with a
   graphics state of that opacity, which stays for what follows, and its
   own alphas are multiplied by it. A drawing stops after 1,000,000
   elements or 128 MiB of content: it still succeeds and reports
   "<Operation>: The drawing was cut after 1000000 elements or 128 MiB of
   content!" (code 1, ZORVA_ERRFLAG_FILE).
   Failures report "<Operation>: <reason>": a null path or buffer error 50;
   a buffer length of 0, or x, y, width or height not finite or beyond
   +-1e8, error 15; no surface error 19; an unknown or deleted SVG handle
   error 40; a file that cannot be read error 6 with its reason (files are
   read whole and refused above 256 MiB, as font files are; a directory, a
   FIFO or a device is no file); text without a usable root "svg" element
   "No usable root \"svg\" element!" (code 1, ZORVA_ERRFLAG_FILE). W paths
   open the file of their UTF-8 name. */
/* Draws the SVG file at path. -1, or 0. */
ZORVA_API int32_t pdfInsertSVGA(void* pdf, const char* path, double x, double y, double width, double height);
ZORVA_API int32_t pdfInsertSVGW(void* pdf, const uint16_t* path, double x, double y, double width,
                                double height);
/* Draws length bytes of SVG text from buffer. -1, or 0. */
ZORVA_API int32_t pdfInsertSVGEx(void* pdf, const uint8_t* buffer, uint32_t length, double x, double y,
                                 double width, double height);
/* Loaded SVG documents answer questions without being drawn. Handles from
   1, never reused in a document; a deleted one stays invalid. */
/* Loads the SVG file at path: its handle, or -1 (also for a bad handle);
   0 when the call fails otherwise. */
ZORVA_API int32_t pdfLoadSVGA(void* pdf, const char* path);
ZORVA_API int32_t pdfLoadSVGW(void* pdf, const uint16_t* path);
/* As pdfLoadSVGA, for length bytes of buffer. */
ZORVA_API int32_t pdfLoadSVGFromBuffer(void* pdf, const uint8_t* buffer, uint32_t length);
/* Deletes a loaded SVG document: -1, or 0 (error 40 for a handle already
   deleted). */
ZORVA_API int32_t pdfDeleteSVG(void* pdf, int32_t handle);
/* The drawing's own size in points (the larger side raised to 72 when both
   are below 72): -1 with both written, or 0 with both untouched (error 50
   for a null pointer). */
ZORVA_API int32_t pdfGetSVGSize(void* pdf, int32_t handle, double* width, double* height);
/* Number of "symbol" elements with an id, or -1 (error 40). */
ZORVA_API int32_t pdfGetSVGSymbolCount(void* pdf, int32_t handle);
/* The id of symbol index (from 0, in document order): its full length in
   bytes; with a buffer and bufSize above 0, at most bufSize - 1 bytes of it
   and a terminating zero are copied. -1 for a bad handle (error 40) or
   index (error 15). */
ZORVA_API int32_t pdfGetSVGSymbolNameA(void* pdf, int32_t handle, int32_t index, char* buffer,
                                       uint32_t bufSize);
/* EMF files and Windows metafiles (WMF, placeable or plain) are converted
   into page content drawn inside a rectangle of the open page (or of the
   template or pattern canvas open on it): x, y is its lower left corner
   (its upper left one with top-down coordinates, pdfSetPageCoords, while
   the coordinate system is not moved), in the coordinates of the drawing
   calls. A width or height of 0 or less follows from the metafile's own
   aspect. Data of at least 44 bytes with " EMF" at byte 40 is an EMF,
   anything else a WMF. Text is set in a host TrueType font of the record's
   face when one is found (embedded as a subset), else in the standard font
   standing in for it (Courier, Helvetica, Times, Symbol, ZapfDingbats);
   WMF text is set in Helvetica. Each drawing adds the Helvetica entry to
   the document and a new image entry for every bitmap it shows.
   pdfSetMetaConvFlags 0x100 leaves bitmaps out, 0x800 text;
   pdfSetEMFPatternDistance spaces hatch lines; pdfSetWMFDefExtent gives a
   plain WMF without window extent its picture size. Hatches and pattern
   brushes are drawn as lines (WMF hatches solid), WMF text without
   alignment or background, WMF round rectangles square; EMF+ records, DIB
   pattern brushes and metafile palettes are left out.
   Failures report "<Operation>: <reason>": a null path, buffer or rect
   error 50; a buffer length of 0, or x, y, width or height not finite or
   beyond +-1e8, error 15; no open document or page error 19; a file that
   cannot be read error 6 with its reason (read whole and refused above
   256 MiB; a directory, a FIFO or a device is no file); data the converter
   refuses "The EMF header is damaged or its bounds are empty!" or "The data
   is no WMF with a known picture size!" (code 1, ZORVA_ERRFLAG_FILE); a
   metafile whose records break the converter "InsertMetafile: malformed
   metafile." (code 3, ZORVA_ERRFLAG_STATE). W paths open the file of their
   UTF-8 name. */
/* Draws the metafile file at path. -1, or 0. The Ext and suffix-less forms
   are the same. */
ZORVA_API int32_t pdfInsertMetafileA(void* pdf, const char* path, double x, double y, double width,
                                     double height);
ZORVA_API int32_t pdfInsertMetafileW(void* pdf, const uint16_t* path, double x, double y, double width,
                                     double height);
ZORVA_API int32_t pdfInsertMetafile(void* pdf, const char* path, double x, double y, double width,
                                    double height);
ZORVA_API int32_t pdfInsertMetafileExtA(void* pdf, const char* path, double x, double y, double width,
                                        double height);
ZORVA_API int32_t pdfInsertMetafileExtW(void* pdf, const uint16_t* path, double x, double y, double width,
                                        double height);
ZORVA_API int32_t pdfInsertMetafileExt(void* pdf, const char* path, double x, double y, double width,
                                       double height);
/* Draws length bytes of metafile data from buffer. -1, or 0. */
ZORVA_API int32_t pdfInsertMetafileEx(void* pdf, const uint8_t* buffer, uint32_t length, double x, double y,
                                      double width, double height);
ZORVA_API int32_t pdfInsertMetafileExtEx(void* pdf, const uint8_t* buffer, uint32_t length, double x, double y,
                                         double width, double height);
/* Draws a platform enhanced-metafile handle. This platform has none: 0 with
   "<Operation>: Platform metafiles are not supported on this platform!"
   (code 1, ZORVA_ERRFLAG_STATE). */
ZORVA_API int32_t pdfInsertMetafileFromHandle(void* pdf, void* metafile, double x, double y, double width,
                                              double height);
ZORVA_API int32_t pdfInsertMetafileFromHandleEx(void* pdf, void* metafile, double x, double y, double width,
                                                double height);
/* The size a metafile announces: an EMF's header bounds (device units), or
   0, 0 and the box size of a placeable WMF (its own logical units). */
typedef struct ZorvaMetafileRect {
    int32_t left;   /* offset 0 */
    int32_t top;    /* offset 4 */
    int32_t right;  /* offset 8 */
    int32_t bottom; /* offset 12 */
} ZorvaMetafileRect;
/* Writes *rect for the metafile file at path: -1, or 0 with *rect untouched
   (a plain WMF announces no size: "<Operation>: The data is no EMF or
   placeable WMF, so it has no size!", code 1, ZORVA_ERRFLAG_FILE). No page
   is needed. */
ZORVA_API int32_t pdfGetLogMetafileSizeA(void* pdf, const char* path, ZorvaMetafileRect* rect);
ZORVA_API int32_t pdfGetLogMetafileSizeW(void* pdf, const uint16_t* path, ZorvaMetafileRect* rect);
ZORVA_API int32_t pdfGetLogMetafileSize(void* pdf, const char* path, ZorvaMetafileRect* rect);
/* As pdfGetLogMetafileSizeA, for length bytes of buffer. */
ZORVA_API int32_t pdfGetLogMetafileSizeEx(void* pdf, const uint8_t* buffer, uint32_t length,
                                          ZorvaMetafileRect* rect);
/* PostScript XObjects: PostScript code the file carries for PostScript
   output (a null text is empty), drawn by pdfDrawPostScriptXObject. PDF/A
   and PDF/X forbid them: a document holding one saves without such a claim
   (error 354; violation 11 of pdfCheckConformance). Returns the new number
   (1, 2, ...), or 0. The W form writes its text as Windows-1252, "?" for a
   character that 1252 lacks. */
ZORVA_API int32_t pdfNewPostScriptXObjectA(void* pdf, const char* text);
ZORVA_API int32_t pdfNewPostScriptXObjectW(void* pdf, const uint16_t* text);
ZORVA_API int32_t pdfNewPostScriptXObject(void* pdf, const char* text);

/* ---- Text and fonts ----------------------------------------------------- */

/* Font style words of pdfSetFont* and pdfChangeFontEx: bold from a weight of
   600 or more in bits 20..31 (ZORVA_FS_WEIGHT(700) = 0x2BC00000) or from
   bit 1 when bits 22..31 are clear; bit 0 italic; bit 2 underline (each
   pdfSetFont* call sets underlining to this bit). */
#define ZORVA_FS_ITALIC     1
#define ZORVA_FS_BOLD       2
#define ZORVA_FS_UNDERLINE  4
#define ZORVA_FS_WEIGHT(w)  ((int32_t)((uint32_t)(w) << 20))
/* Plain style bits of pdfChangeFontStyle and pdfSetCIDFont (not style words). */
#define ZORVA_STYLE_BOLD    1
#define ZORVA_STYLE_ITALIC  2

/* Selects a standard font by name (Helvetica, Times-Roman, Courier and their
   styles, Symbol, ZapfDingbats, or a family such as Arial, Times New Roman
   or Courier New with style bits) and makes it active at size. Returns its
   font handle (1 or more); -1 when the font is not found (error 352,
   "SetFont: Font \"<name>\" not found!"; note that -1 is also the success
   value of boolean exports: test for a handle >= 1); 0 without an open
   document or for a bad handle. */
ZORVA_API int32_t pdfSetFontA(void* pdf, const char* fontName, int32_t style, int32_t embed, double size);
ZORVA_API int32_t pdfSetFontW(void* pdf, const uint16_t* fontName, int32_t style, int32_t embed, double size);
/* As pdfSetFontA; reserved is not used. Same results, -1 included. */
ZORVA_API int32_t pdfSetFontExA(void* pdf, const char* fontName, int32_t style, int32_t embed,
                                int32_t reserved, double size);
ZORVA_API int32_t pdfSetFontExW(void* pdf, const uint16_t* fontName, int32_t style, int32_t embed,
                                int32_t reserved, double size);
/* Makes font handle fontHandle active. -1, or 0 for a handle outside
   1..font count or without an open document. */
ZORVA_API int32_t pdfChangeFont(void* pdf, int32_t fontHandle);
/* As pdfChangeFont; then sets the size when above 0 and the style for font
   replacement from the style word. -1, or 0. */
ZORVA_API int32_t pdfChangeFontEx(void* pdf, int32_t fontHandle, int32_t style, double size);
/* Sets the font size when above 0. -1, or 0 for a bad handle. */
ZORVA_API int32_t pdfChangeFontSize(void* pdf, double size);
/* Stores the style for font replacement (ZORVA_STYLE_*). -1, or 0. */
ZORVA_API int32_t pdfChangeFontStyle(void* pdf, int32_t style);
ZORVA_API int32_t pdfChangeFontStyleEx(void* pdf, int32_t style);
/* The current font size (12 for a new document); 0.0 for a bad handle. */
ZORVA_API double pdfGetFontSize(void* pdf);
/* Font handle of the active font; 0 when none is active. */
ZORVA_API int32_t pdfGetActiveFont(void* pdf);

/* Writes one line of text at (x, y) with the active font on the open page
   (in top-down coordinates y is the top of the line), underlined when
   underlining is on. W text is converted to Windows-1252 for standard fonts.
   -1, or 0 without an open page, without an active font or for empty text. */
ZORVA_API int32_t pdfWriteTextA(void* pdf, const char* text, double x, double y);
ZORVA_API int32_t pdfWriteTextW(void* pdf, const uint16_t* text, double x, double y);
/* As pdfWriteTextA with exactly length bytes (units), zeros included; a null
   text answers 0. */
ZORVA_API int32_t pdfWriteTextExA(void* pdf, const char* text, int32_t length, double x, double y);
ZORVA_API int32_t pdfWriteTextExW(void* pdf, const uint16_t* text, int32_t length, double x, double y);
/* Writes a line rotated by angle degrees (counter-clockwise) about (x, y). -1, or 0. */
ZORVA_API int32_t pdfWriteAngleTextA(void* pdf, const char* text, double angle, double x, double y);
ZORVA_API int32_t pdfWriteAngleTextW(void* pdf, const uint16_t* text, double angle, double x, double y);
/* Writes text under the text matrix of six doubles a, b, c, d, e, f (e and f
   are the position). -1, or 0 (also for a null matrix). */
ZORVA_API int32_t pdfWriteTextMatrixA(void* pdf, const double* matrix, const char* text);
ZORVA_API int32_t pdfWriteTextMatrixW(void* pdf, const double* matrix, const uint16_t* text);
/* As pdfWriteTextMatrixA with length bytes (units); 0 means up to the
   terminating zero. -1, or 0. */
ZORVA_API int32_t pdfWriteTextMatrixExA(void* pdf, const double* matrix, const char* text, int32_t length);
ZORVA_API int32_t pdfWriteTextMatrixExW(void* pdf, const double* matrix, const uint16_t* text,
                                        int32_t length);
/* Writes each character along a circle of radius about (x, y), counter-
   clockwise from startAngle degrees; A text is Windows-1252; align is not
   used. 1 (not -1), or 0 for a radius <= 0, no open page, no active font or
   empty text. */
ZORVA_API int32_t pdfDrawTextArcA(void* pdf, const char* text, int32_t align, double x, double y,
                                  double radius, double startAngle);
ZORVA_API int32_t pdfDrawTextArcW(void* pdf, const uint16_t* text, int32_t align, double x, double y,
                                  double radius, double startAngle);
ZORVA_API int32_t pdfDrawTextArc(void* pdf, const char* text, int32_t align, double x, double y,
                                 double radius, double startAngle);
/* Text alignment of flowing text; other values align left. */
#define ZORVA_ALIGN_LEFT     0
#define ZORVA_ALIGN_CENTER   1
#define ZORVA_ALIGN_RIGHT    2
#define ZORVA_ALIGN_JUSTIFY  3
/* Flows text with inline commands into the text rectangle (a default one
   with 50-point margins when none is set), continuing on new pages; align
   ZORVA_ALIGN_*. -1 when a line was written, else 0.
   The W forms take UTF-16 and fall back to other fonts per character. */
ZORVA_API int32_t pdfWriteFTextA(void* pdf, int32_t align, const char* text);
ZORVA_API int32_t pdfWriteFTextW(void* pdf, int32_t align, const uint16_t* text);
/* As pdfWriteFTextA after setting the text rectangle to x, y, width, height. */
ZORVA_API int32_t pdfWriteFTextExA(void* pdf, int32_t align, const char* text, double x, double y,
                                   double width, double height);
ZORVA_API int32_t pdfWriteFTextExW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                   double width, double height);

/* Width in points of text in the active font and size, with character and
   word spacing; 0.0 without an active font or for empty text. */
ZORVA_API double pdfGetTextWidthA(void* pdf, const char* text);
ZORVA_API double pdfGetTextWidthW(void* pdf, const uint16_t* text);
/* As pdfGetTextWidthA over exactly length bytes (units); 0.0 for a null text
   or a length <= 0. */
ZORVA_API double pdfGetTextWidthExA(void* pdf, const char* text, int32_t length);
ZORVA_API double pdfGetTextWidthExW(void* pdf, const uint16_t* text, int32_t length);

/* Stores the flowing-text rectangle (y from the bottom, or from the top in
   top-down coordinates; a height <= 0 reaches the page bottom). -1, or 0. */
ZORVA_API int32_t pdfSetTextRect(void* pdf, double x, double y, double width, double height);
/* Copies the rectangle into the non-null pointers. -1, or 0. */
ZORVA_API int32_t pdfGetTextRect(void* pdf, double* x, double* y, double* width, double* height);
/* x where the last line ended (start x for rotated text and for fonts that
   write vertically); 0.0 on failure. The Abs form gives the same value. */
ZORVA_API double pdfGetLastTextPosX(void* pdf);
ZORVA_API double pdfGetLastTextPosXAbs(void* pdf);
/* Baseline y of the last line; for a font that writes vertically the y where
   its column ended. The Abs form gives the same value. */
ZORVA_API double pdfGetLastTextPosY(void* pdf);
ZORVA_API double pdfGetLastTextPosYAbs(void* pdf);
/* Byte length of the page content after the last line written. */
ZORVA_API int32_t pdfGetLastTextOffset(void* pdf);

/* Underline settings; each answers 1, or 0 for a bad handle. Width 0 means
   5 % of the font size, distance 0 means 10 %. Colours replace the default
   (the current fill colour); a separation colour without a Separation space
   of that name strokes grey 1 - tint. Custom dash text holds the numbers of
   a dash array as written between its brackets. */
ZORVA_API int32_t pdfSetTextUnderline(void* pdf, int32_t value);
ZORVA_API int32_t pdfSetTextUnderlineWidth(void* pdf, double width);
ZORVA_API int32_t pdfSetTextUnderlineDistance(void* pdf, double distance);
ZORVA_API int32_t pdfSetTextUnderlineColor(void* pdf, double r, double g, double b);
ZORVA_API int32_t pdfSetTextUnderlineColorCMYK(void* pdf, double c, double m, double y, double k);
ZORVA_API int32_t pdfSetTextUnderlineColorSepA(void* pdf, const char* colorant, double tint);
ZORVA_API int32_t pdfSetTextUnderlineColorSepW(void* pdf, const uint16_t* colorant, double tint);
ZORVA_API int32_t pdfSetTextUnderlineColorSep(void* pdf, const char* colorant, double tint);
ZORVA_API int32_t pdfSetTextUnderlineCustomDashA(void* pdf, const char* dash, double phase);
ZORVA_API int32_t pdfSetTextUnderlineCustomDashW(void* pdf, const uint16_t* dash, double phase);
ZORVA_API int32_t pdfSetTextUnderlineCustomDash(void* pdf, const char* dash, double phase);
ZORVA_API int32_t pdfSetTextUnderlineDash(void* pdf, double dash, double gap);

/* Names the shading that fills later text (alias or handle number); empty
   switches it off. 1, or 0. */
ZORVA_API int32_t pdfSetTextShaderA(void* pdf, const char* shaderName);
ZORVA_API int32_t pdfSetTextShaderW(void* pdf, const uint16_t* shaderName);
ZORVA_API int32_t pdfSetTextShader(void* pdf, const char* shaderName);
/* Stores 0..2 (other values store 1). -1, or 0. Getters give the value (2
   and 0 by default). */
ZORVA_API int32_t pdfSetBidiMode(void* pdf, int32_t mode);
ZORVA_API int32_t pdfGetBidiMode(void* pdf);
ZORVA_API int32_t pdfSetFontSelMode(void* pdf, int32_t mode);
ZORVA_API int32_t pdfGetFontSelMode(void* pdf);
/* 1 when the text holds a right-to-left character (a unit in 0x0590 to
   0x08FF, 0xFB1D to 0xFDFF or 0xFE70 to 0xFEFF), -1 when it holds none or
   is null or empty; 0 for a bad handle. */
ZORVA_API int32_t pdfIsBidiText(void* pdf, const uint16_t* text);
/* Paints PostScript XObject number handle (from 1, made by
   pdfNewPostScriptXObject*) on the current surface under the resource name
   "ZPS<handle>": 1, or 0 with error 40 "DrawPostScriptXObject: Invalid
   handle!" for a number never made and error 19 without a surface. */
ZORVA_API int32_t pdfDrawPostScriptXObject(void* pdf, int32_t handle);
/* Text-extraction tuning; factors are stored only when above 0. 1, or 0. */
ZORVA_API int32_t pdfSetTextExtractionWordGap(void* pdf, double gap);
ZORVA_API int32_t pdfSetTextExtractionScaling(void* pdf, int32_t mode, double xFactor, double yFactor);
/* Stored settings: setters -1 (or 0 for a bad handle), getters the value. */
ZORVA_API int32_t pdfSetSpaceWidthFactor(void* pdf, double factor);
ZORVA_API int32_t pdfSetTabLen(void* pdf, int32_t length);
ZORVA_API int32_t pdfGetTabLen(void* pdf);
ZORVA_API int32_t pdfSetItalicAngle(void* pdf, double angle);
ZORVA_API double pdfGetItalicAngle(void* pdf);
/* 8-bit catalog text read as UTF-8 (non-zero) or as given. 1, or 0. */
ZORVA_API int32_t pdfSetAnsiMode(void* pdf, int32_t value);
/* Stores the kerning switch. 1, or 0. */
ZORVA_API int32_t pdfUseKerning(void* pdf, int32_t value);

/* Font information record of pdfGetFontInfoEx (432 bytes). Text fields are
   library-owned, valid until the next pdfGetFontInfoEx on the document. */
typedef struct ZorvaFontInfoEx {
    int32_t structSize; /* must be 432 on entry */
    uint8_t reserved0[12];
    const char* baseFont; /* offset 16 */
    uint8_t reserved1[116];
    uint32_t flags; /* offset 140: font-descriptor flags */
    uint8_t reserved2[32];
    const char* familyName; /* offset 176 */
    uint8_t reserved3[8];
    const char* filePath; /* offset 192: null when the font has no file */
    uint8_t reserved4[8];
    int32_t nine; /* offset 208: 9 */
    uint8_t reserved5[4];
    const char* baseFont2; /* offset 216: same as baseFont */
    uint8_t reserved6[8];
    int32_t fontKind; /* offset 232: 1 TrueType or OpenType, 3 other */
    uint8_t reserved7[4];
    const char* postScriptName; /* offset 240 */
    uint8_t reserved8[164];
    uint32_t vertical; /* offset 412: 1 for vertical writing */
    uint8_t reserved9[16];
} ZorvaFontInfoEx;

/* Number of fonts in the document's font table. */
ZORVA_API int32_t pdfGetFontCount(void* pdf);
/* Overrides the width (1/1000 em) of a character code of the active font:
   measurement, font records and the written widths use it (codes: bytes of
   standard and Type 1 fonts, characters of TrueType fonts, CMap codes of CID
   fonts). 1, or 0 without an active font or for a code above 0xFFFF. */
ZORVA_API int32_t pdfSetCharWidth(void* pdf, int32_t charCode, int32_t width);
/* Describes font fontHandle (a handle, else a 1-based position). -1, or 0
   for a null record, a size other than 432 (record untouched) or an unknown
   font (record zeroed). */
ZORVA_API int32_t pdfGetFontInfoEx(void* pdf, int32_t fontHandle, ZorvaFontInfoEx* info);
/* Sets the glyph name of code 0..255 in the font's /Differences. -1, or 0
   for a code above 255 or an unknown font handle. */
ZORVA_API int32_t pdfSetFontEncodingDiffA(void* pdf, int32_t fontHandle, int32_t charCode,
                                          const char* glyphName);
/* Overrides the descriptor flags of embedded fonts (each argument non-zero
   sets its flag; symbolic off gives Nonsymbolic). Always 1 for a document. */
ZORVA_API int32_t pdfSetFontFlags(void* pdf, int32_t fixedPitch, int32_t serif, int32_t symbolic,
                                  int32_t script, int32_t italic, int32_t allCaps, int32_t smallCaps,
                                  int32_t forceBold);
/* Font description record of pdfGetFontEx (128 bytes); ratios of the em. */
typedef struct ZorvaFontObjInfo {
    float ascent; /* offset 0 */
    uint8_t reserved0[4];
    const char* fontName; /* offset 8: PostScript (else family) name */
    float capHeight;      /* offset 16 */
    float descent;        /* offset 20 */
    uint8_t reserved1[32];
    const char* fontName2; /* offset 56: same as fontName */
    int32_t one;           /* offset 64: 1 */
    uint8_t reserved2[4];
    uint32_t value; /* offset 72: 255 */
    uint8_t reserved3[52];
} ZorvaFontObjInfo;

/* Font metrics record of pdfGetFontMetrics (148 bytes), in 1/1000 em. */
typedef struct ZorvaFontMetricsInfo {
    int32_t structSize; /* offset 0: 148, written */
    float ascent;       /* offset 4 */
    float maxAdvance;   /* offset 8 */
    float capHeight;    /* offset 12 */
    float zero1;        /* offset 16 */
    float descent;      /* offset 20 */
    uint8_t reserved0[40];
    float italicAngle; /* offset 64: degrees */
    uint8_t reserved1[28];
    float underlinePosition;  /* offset 96 */
    float underlineThickness; /* offset 100 */
    uint8_t reserved2[32];
    float zero2;    /* offset 136 */
    float ascent2;  /* offset 140 */
    float lineGap;  /* offset 144 */
} ZorvaFontMetricsInfo;

/* Loads a TrueType or OpenType program from memory (copied) and makes it the
   active font at size: its font handle, or 0 for a null buffer, a length of
   0 or a program that cannot be parsed ("Invalid or unsupported font: "). */
ZORVA_API int32_t pdfLoadFont(void* pdf, const void* buffer, uint32_t length, double size);
/* Loads a TrueType, OpenType or Type 1 (.pfb, .pfa; widths from the .afm
   beside it when there is one) file and makes it active: its font handle,
   or 0 ("Font file not found: " / "Invalid or unsupported font: " with the
   path, code 0). */
ZORVA_API int32_t pdfLoadFontExA(void* pdf, const char* path, double size);
ZORVA_API int32_t pdfLoadFontExW(void* pdf, const uint16_t* path, double size);
/* Adds a folder that pdfSetFont* searches for font files (duplicates kept):
   the number of folders, or 0 for an empty path. */
ZORVA_API int32_t pdfAddFontSearchPathA(void* pdf, const char* path);
ZORVA_API int32_t pdfAddFontSearchPathW(void* pdf, const uint16_t* path);
/* Describes a TrueType font (negative handle = active font): -1, or 0 for a
   null record or another kind of font (record zeroed). Names are
   library-owned until the next call. */
ZORVA_API int32_t pdfGetFontEx(void* pdf, int32_t fontHandle, ZorvaFontObjInfo* info);
/* Metrics of a TrueType font (negative handle = active font): -1, or 0 for a
   null record or another kind of font (record untouched). */
ZORVA_API int32_t pdfGetFontMetrics(void* pdf, int32_t fontHandle, ZorvaFontMetricsInfo* metrics);
/* 1 when the active font is a TrueType font marked fixed-pitch, else 0. */
ZORVA_API int32_t pdfGetIsFixedPitch(void* pdf);
/* Glyph index of a character code (low 16 bits) in the active TrueType font;
   0 when it has none or the font is of another kind. */
ZORVA_API int32_t pdfGetGlyphIndex(void* pdf, int32_t charCode);
/* Marks the glyphs of text as used in the active TrueType font without
   writing it: the number of code units that reach a glyph; 0 otherwise. */
ZORVA_API int32_t pdfUpdateTrueTypeSubsettedFont(void* pdf, const char* text);
ZORVA_API int32_t pdfUpdateTrueTypeSubsettedFontA(void* pdf, const char* text);
ZORVA_API int32_t pdfUpdateTrueTypeSubsettedFontW(void* pdf, const uint16_t* text);
/* Writes the whole program of the active TrueType or OpenType font to a
   file (replaced). 1, or 0 for an empty path, another kind of font or a
   file that cannot be written. */
ZORVA_API int32_t pdfSaveFontToFileA(void* pdf, const char* path);
ZORVA_API int32_t pdfSaveFontToFileW(void* pdf, const uint16_t* path);
/* Selects a new CID font over CMap number cmapHandle of the document's
   CMap list (pdfLoadCMap) with the host TrueType program of fontName (style
   bits ZORVA_STYLE_*), embedded when embed is non-zero and the program
   is found: its font handle; -1 with error 40 "LoadCIDFont: Invalid
   handle!" for a number outside the list; 0 when the CMap cannot be
   parsed. Identity-H/-V select a TrueType font instead. The W form keeps
   the low byte of each unit of the name. */
ZORVA_API int32_t pdfSetCIDFontA(void* pdf, int32_t cmapHandle, const char* fontName, int32_t style,
                                 int32_t embed, double size);
ZORVA_API int32_t pdfSetCIDFontW(void* pdf, int32_t cmapHandle, const uint16_t* fontName, int32_t style,
                                 int32_t embed, double size);
/* Fonts that must not be embedded (names compared ignoring ASCII case).
   Add: the name's 1-based position (existing or new), 0 for an empty name.
   Count: the number of names. Get: the name at a 0-based index in a
   library-owned buffer until the next call, null outside the list.
   RemoveAll: the number removed. RemoveIndex / RemoveName: 1, or 0. */
ZORVA_API int32_t pdfNoEmbedFontListAdd(void* pdf, const char* fontName);
ZORVA_API int32_t pdfNoEmbedFontListAddA(void* pdf, const char* fontName);
ZORVA_API int32_t pdfNoEmbedFontListAddW(void* pdf, const uint16_t* fontName);
ZORVA_API int32_t pdfNoEmbedFontListCount(void* pdf);
ZORVA_API const char* pdfNoEmbedFontListGet(void* pdf, int32_t index);
ZORVA_API const char* pdfNoEmbedFontListGetA(void* pdf, int32_t index);
ZORVA_API const uint16_t* pdfNoEmbedFontListGetW(void* pdf, int32_t index);
ZORVA_API int32_t pdfNoEmbedFontListRemoveAll(void* pdf);
ZORVA_API int32_t pdfNoEmbedFontListRemoveIndex(void* pdf, int32_t index);
ZORVA_API int32_t pdfNoEmbedFontListRemoveName(void* pdf, const char* fontName);
ZORVA_API int32_t pdfNoEmbedFontListRemoveNameA(void* pdf, const char* fontName);
ZORVA_API int32_t pdfNoEmbedFontListRemoveNameW(void* pdf, const uint16_t* fontName);
/* The stored font search order (4 ints; nothing for a null pointer). */
ZORVA_API void pdfGetFontSearchOrder(void* pdf, int32_t* order);
ZORVA_API void pdfSetFontSearchOrder(void* pdf, const int32_t* order);
ZORVA_API void pdfSetFontSearchOrderEx(void* pdf, int32_t s1, int32_t s2, int32_t s3, int32_t s4);
/* Stored font weight (1000 by default): setter -1, getter the value. */
ZORVA_API int32_t pdfSetFontWeight(void* pdf, int32_t weight);
ZORVA_API int32_t pdfGetFontWeight(void* pdf);
/* Stored switches, on by default: use standard fonts, use host fonts.
   Setters -1 (any non-zero flag is on); getters -1 when on, 0 when off.
   Nothing in the engine reads them yet. */
ZORVA_API int32_t pdfSetUseStdFonts(void* pdf, int32_t use);
ZORVA_API int32_t pdfGetUseStdFonts(void* pdf);
ZORVA_API int32_t pdfSetUseSystemFonts(void* pdf, int32_t use);
ZORVA_API int32_t pdfGetUseSystemFonts(void* pdf);
/* Stored font origin (0 by default): setter -1, getter the value. */
ZORVA_API int32_t pdfSetFontOrigin(void* pdf, int32_t origin);
ZORVA_API int32_t pdfGetFontOrigin(void* pdf);
/* Records a request to clear the host-font list: -1. The engine keeps no
   such list, so nothing else changes. */
ZORVA_API int32_t pdfClearHostFonts(void* pdf);
/* Font name and size (A/W), or size alone (Ex, Size), of a form field's
   default appearance: 1 (A/W) or -1 (Ex, Size), or 0. The fields are those
   of imported pages and templates and created fields; a handle
   that names none fails with error 40 "<Operation>: Invalid handle!", and a
   size that is not finite or beyond +-1e8 fails with ZORVA_ERR_INVALID_VALUE
   first. The W form keeps the low byte of each unit of the name. An
   imported text or choice field gets a new appearance when the document
   is saved. */
ZORVA_API int32_t pdfSetFieldFontA(void* pdf, int32_t field, const char* fontName, double size);
ZORVA_API int32_t pdfSetFieldFontW(void* pdf, int32_t field, const uint16_t* fontName, double size);
ZORVA_API int32_t pdfSetFieldFontEx(void* pdf, int32_t field, double size);
ZORVA_API int32_t pdfSetFieldFontSize(void* pdf, int32_t field, double size);
/* Stores the list font handle: -1, or 0 with error 40 "SetListFont: Invalid
   handle!" for 0 or a handle above the font count. */
ZORVA_API int32_t pdfSetListFont(void* pdf, int32_t fontHandle);
/* Alternate font lists, tried in order when a requested font file is not
   found. Create: the new list's number (from 1, never reused). Delete:
   empties and retires a list (deactivating it when active): -1, or 0 for a
   number outside the lists or a retired list. Activate: -1 deactivates, a
   live number becomes active with flag stored: -1, or 0. SetAltFonts:
   replaces the list's names (null array or element = empty name): -1, or 0
   for a bad or retired list. */
ZORVA_API int32_t pdfCreateAltFontList(void* pdf);
ZORVA_API int32_t pdfDeleteAltFontList(void* pdf, int32_t list);
ZORVA_API int32_t pdfActivateAltFontList(void* pdf, int32_t list, int32_t flag);
ZORVA_API int32_t pdfSetAltFontsA(void* pdf, int32_t list, const char* const* fonts, int32_t count);
ZORVA_API int32_t pdfSetAltFontsW(void* pdf, int32_t list, const uint16_t* const* fonts, int32_t count);
/* Host-font enumeration is not provided: always 0. */
ZORVA_API int32_t pdfEnumHostFonts(void* pdf, void* data, void* callback);
ZORVA_API int32_t pdfEnumHostFontsEx(void* pdf, void* data, void* callback);
/* 0 for a null record; -1 when its first 4 bytes do not hold 128; else 0
   (the host-font list is empty). */
ZORVA_API int32_t pdfGetSysFontInfo(void* pdf, int32_t index, void* info);

/* ---- Type 1 fonts, AFM and font records --------------------------------- */

/* Public font record of fnt.h, handed to the enumeration callback. */
struct ZorvaFntPub;
/* Font enumeration callback: (user data, record, kind 1 TrueType or
   OpenType / 2 other, base-font name, the same name again, -1 embedded
   TrueType / 0 other, 0, 0); result ignored. The record is library-owned
   and valid until the next pdfEnumDocFonts or the document's deletion. */
typedef int32_t (*ZorvaEnumDocFontsCallback)(void* userData, const struct ZorvaFntPub* font, int32_t kind,
                                             const char* baseFont, const char* baseFont2, int32_t embedded,
                                             int32_t zero1, int32_t zero2);
/* Calls callback once per document font, in table order, with a fresh
   public record: the number of fonts; with a null callback only the number
   (earlier records stay valid). */
ZORVA_API int32_t pdfEnumDocFonts(void* pdf, void* userData, ZorvaEnumDocFontsCallback callback);
/* Replaces the font behind an enumerated record by a standard font or a
   host font of that name (its record is rewritten in place): the entry's
   font handle, or 0 for a record not from the last enumeration or an
   empty name. */
ZORVA_API int32_t pdfReplaceFontA(void* pdf, const struct ZorvaFntPub* font, const char* fontName);
ZORVA_API int32_t pdfReplaceFontW(void* pdf, const struct ZorvaFntPub* font, const uint16_t* fontName);
/* The same with the file name of path without its extension as the font
   name; the file is not opened. */
ZORVA_API int32_t pdfReplaceFontExA(void* pdf, const struct ZorvaFntPub* font, const char* fontFile);
ZORVA_API int32_t pdfReplaceFontExW(void* pdf, const struct ZorvaFntPub* font, const uint16_t* fontFile);
/* Suffix-less form of pdfSaveFontToFileA. */
ZORVA_API int32_t pdfSaveFontToFile(void* pdf, const char* path);

/* ---- CMaps and CID fonts ------------------------------------------------ */

/* CMap record of pdfGetCMap (128 bytes). The host sets structSize to the
   number of bytes it provides (at most 128 are written); the texts are
   library-owned until the next pdfGetCMap on the document. */
typedef struct ZorvaCMapInfo {
    uint32_t structSize;    /* offset 0: 128 after the call */
    uint8_t reserved0[4];
    const void* null1;      /* offset 8: null */
    int32_t zero;           /* offset 16: 0 */
    uint8_t reserved1[4];
    const char* name;       /* offset 24: CMap name */
    int32_t one;            /* offset 32: 1 */
    float version;          /* offset 36 */
    const void* null2;      /* offset 40: null */
    float version2;         /* offset 48: the version again */
    uint8_t reserved2[4];
    const char* baseName;   /* offset 56: "Identity" for Identity-H/-V, else the name */
    const char* description; /* offset 64: "name registry ordering supplement" */
    const char* name2;      /* offset 72: the name again */
    uint8_t reserved3[24];
    const char* ordering;   /* offset 104 */
    const char* registry;   /* offset 112 */
    int32_t supplement;     /* offset 120 */
    int32_t writingMode;    /* offset 124: 1 vertical */
} ZorvaCMapInfo;

/* Sets the CMap folder (subfolders too when recursive is non-zero): the
   number of CMap resource files found; 0 for an empty path or a path that
   is not a folder, which leaves the previous folder in place (with the
   system's reason). The W form takes the folder's Unicode name. */
ZORVA_API int32_t pdfSetCMapDirA(void* pdf, const char* path, int32_t recursive);
ZORVA_API int32_t pdfSetCMapDirW(void* pdf, const uint16_t* path, int32_t recursive);
/* Adds a CMap to the document's CMap list (Identity-H, Identity-V, a
   built-in CMap or a file of the CMap folder): its 1-based number for
   pdfSetCIDFontA/W, the same number for a name added before; -1 for an
   empty or unknown name. Only built-in CMaps and the identity CMaps can
   make CID fonts. */
ZORVA_API int32_t pdfLoadCMap(void* pdf, const char* name);
/* Number of CMaps that the document's fonts use (Identity-H for program
   fonts, the CMap of each CID font). */
ZORVA_API int32_t pdfGetCMapCount(void* pdf);
/* Fills info for entry index (0-based) of the CMaps the fonts use; -1, or
   0 for a null record or an index outside the list (record untouched). */
ZORVA_API int32_t pdfGetCMap(void* pdf, int32_t index, ZorvaCMapInfo* info);

/* ---- Flow text, text metrics and HTML text ------------------------------ */

/* Metrics of the active font at the current size, in points (the descent
   positive); 0.0 without an active font. */
ZORVA_API double pdfGetAscent(void* pdf);
ZORVA_API double pdfGetDescent(void* pdf);
ZORVA_API double pdfGetCapHeight(void* pdf);
/* Typographic line height of the active font (the leading, else the font
   size, when the font has no typographic metrics). 0.0 on failure. */
ZORVA_API double pdfGetTypoLeading(void* pdf);
/* Kerning between the first two characters in 1/1000 em of the active
   TrueType font; 0 when there is none. */
ZORVA_API int32_t pdfGetKerningA(void* pdf, const char* text);
ZORVA_API int32_t pdfGetKerningW(void* pdf, const uint16_t* text);
ZORVA_API int32_t pdfGetKerning(void* pdf, const char* text);
/* Glyph outline record of pdfGetGlyphOutline. */
typedef struct ZorvaGlyphOutline {
    uint32_t reserved;    /* offset 0: not touched */
    uint32_t pointCount;  /* offset 4 */
    const float* points;  /* offset 8: x, y pairs; library-owned, valid until the next call */
    int32_t advance;      /* offset 16 */
} ZorvaGlyphOutline;
/* Outline points of the glyph for code (0..255) in the active Type 1 font,
   in glyph units (1/1000 em for the usual font matrix): all contours one
   after another, each curve flattened to eight points. Fills the record
   (point count, points, advance width) and returns the point count; 0 with
   the reason in the error channel for a null record, no active font, a font
   of another kind, or a code without a glyph or whose glyph has no points
   (a space). The points stay valid until the next call on the document. */
ZORVA_API uint32_t pdfGetGlyphOutline(void* pdf, uint32_t code, ZorvaGlyphOutline* outline);
/* Number of characters of text the font with fontHandle cannot show (A
   text is Windows-1252); the Ex forms cut the text to length units when
   length is not 0. 0 also for an unknown handle or empty text. */
ZORVA_API int32_t pdfTestGlyphsA(void* pdf, int32_t fontHandle, const char* text);
ZORVA_API int32_t pdfTestGlyphsW(void* pdf, int32_t fontHandle, const uint16_t* text);
ZORVA_API int32_t pdfTestGlyphsExA(void* pdf, int32_t fontHandle, const char* text, int32_t length);
ZORVA_API int32_t pdfTestGlyphsExW(void* pdf, int32_t fontHandle, const uint16_t* text, int32_t length);
/* The characters the last glyph test found missing, their number in count;
   null (count 0) when none. Library-owned; valid until the next test. */
ZORVA_API const uint32_t* pdfGetMissingGlyphs(void* pdf, int32_t* count);
/* Box (left, bottom, right, top) of one line of text in the active font:
   0, 0, width, font size. length 0 means zero-terminated. -1, or 0. */
ZORVA_API int32_t pdfGetTextBBoxA(void* pdf, const char* text, int32_t length, float* box);
ZORVA_API int32_t pdfGetTextBBoxW(void* pdf, const uint16_t* text, int32_t length, float* box);

/* Text wrapped at width in the active font, lines joined by lineBreak;
   words are never cut. W: null for an empty result (library-owned, valid
   until the next wrapped-text call on the document). A: 8-bit, never null
   for a valid document (per-thread buffer, valid until the next A call). */
ZORVA_API const uint16_t* pdfGetWrappedTextW(void* pdf, const uint16_t* lineBreak, const uint16_t* text,
                                            double width);
ZORVA_API const char* pdfGetWrappedTextA(void* pdf, const char* lineBreak, const char* text, double width);
ZORVA_API const char* pdfGetWrappedText(void* pdf, const char* lineBreak, const char* text, double width);
/* As pdfGetWrappedText, cutting words wider than width; each cut piece but
   the last ends with the break string. */
ZORVA_API const uint16_t* pdfGetWrappedTextBreakStringW(void* pdf, const uint16_t* lineBreak,
                                                       const uint16_t* text, double width);
ZORVA_API const char* pdfGetWrappedTextBreakStringA(void* pdf, const char* lineBreak, const char* text,
                                                    double width);
ZORVA_API const char* pdfGetWrappedTextBreakString(void* pdf, const char* lineBreak, const char* text,
                                                   double width);
/* Number of lines wrapping gives (words never cut); 0 on failure. */
ZORVA_API int32_t pdfGetWrappedTextLineCountW(void* pdf, const uint16_t* text, double width);
ZORVA_API int32_t pdfGetWrappedTextLineCountA(void* pdf, const char* text, double width);
ZORVA_API int32_t pdfGetWrappedTextLineCount(void* pdf, const char* text, double width);
/* Sets the text appended to cut words (A: Windows-1252). 1, or 0. */
ZORVA_API int32_t pdfSetBreakStringW(void* pdf, const uint16_t* text);
ZORVA_API int32_t pdfSetBreakStringA(void* pdf, const char* text);
ZORVA_API int32_t pdfSetBreakString(void* pdf, const char* text);
/* Height flowing text would take in the text rectangle's width (Ex: in
   width): lines times the larger of leading and font size, line feeds and
   commands not read; align is not used. 0.0 on failure. */
ZORVA_API double pdfGetFTextHeightA(void* pdf, int32_t align, const char* text);
ZORVA_API double pdfGetFTextHeightW(void* pdf, int32_t align, const uint16_t* text);
ZORVA_API double pdfGetFTextHeightExA(void* pdf, int32_t align, const char* text, double width);
ZORVA_API double pdfGetFTextHeightExW(void* pdf, int32_t align, const uint16_t* text, double width);

/* HTML text (b, strong, i, em, u, font color, span style color, br, p,
   div, character references). Width of the widest line without wrapping;
   0.0 on failure. A text: each byte is one character U+0000-U+00FF. */
ZORVA_API double pdfGetHTMLTextWidthW(void* pdf, const uint16_t* text, double fontSize);
ZORVA_API double pdfGetHTMLTextWidthA(void* pdf, const char* text, double fontSize);
ZORVA_API double pdfGetHTMLTextWidth(void* pdf, const char* text, double fontSize);
/* Height of the HTML text wrapped at width (1.2 x size per line). */
ZORVA_API double pdfGetHTMLTextHeightW(void* pdf, const uint16_t* text, double width, double fontSize);
ZORVA_API double pdfGetHTMLTextHeightA(void* pdf, const char* text, double width, double fontSize);
ZORVA_API double pdfGetHTMLTextHeight(void* pdf, const char* text, double width, double fontSize);
/* Lines of the HTML text wrapped at width; 0 on failure. */
ZORVA_API int32_t pdfGetHTMLTextLineCountW(void* pdf, const uint16_t* text, double width, double fontSize);
ZORVA_API int32_t pdfGetHTMLTextLineCountA(void* pdf, const char* text, double width, double fontSize);
ZORVA_API int32_t pdfGetHTMLTextLineCount(void* pdf, const char* text, double width, double fontSize);

/* Draw HTML text with its top at y, wrapped at width (0: no wrapping),
   align ZORVA_ALIGN_LEFT, _CENTER or _RIGHT; a font size <= 0 means 12. The Box
   forms draw only the lines inside height but count them all; the Matrix
   forms place the text under a, b, c, d, e, f. The number of lines laid
   out, -1 for a bad handle, 0 for empty text or on failure. */
ZORVA_API int32_t pdfDrawHTMLTextA(void* pdf, int32_t align, const char* text, double x, double y,
                                   double width, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                   double width, double fontSize);
ZORVA_API int32_t pdfDrawHTMLText(void* pdf, int32_t align, const char* text, double x, double y,
                                  double width, double fontSize);
ZORVA_API int32_t pdfDrawHTMLBoxA(void* pdf, int32_t align, const char* text, double x, double y,
                                  double width, double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLBoxW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                  double width, double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLBox(void* pdf, int32_t align, const char* text, double x, double y,
                                 double width, double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextBoxA(void* pdf, int32_t align, const char* text, double x, double y,
                                      double width, double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextBoxW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                      double width, double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextBox(void* pdf, int32_t align, const char* text, double x, double y,
                                     double width, double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLMatrixA(void* pdf, int32_t align, const char* text, double a, double b, double c,
                                     double d, double e, double f, double width, double fontSize);
ZORVA_API int32_t pdfDrawHTMLMatrixW(void* pdf, int32_t align, const uint16_t* text, double a, double b,
                                     double c, double d, double e, double f, double width, double fontSize);
ZORVA_API int32_t pdfDrawHTMLMatrix(void* pdf, int32_t align, const char* text, double a, double b, double c,
                                    double d, double e, double f, double width, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextMatrixA(void* pdf, int32_t align, const char* text, double a, double b,
                                         double c, double d, double e, double f, double width,
                                         double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextMatrixW(void* pdf, int32_t align, const uint16_t* text, double a, double b,
                                         double c, double d, double e, double f, double width,
                                         double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextMatrix(void* pdf, int32_t align, const char* text, double a, double b,
                                        double c, double d, double e, double f, double width,
                                        double fontSize);
ZORVA_API int32_t pdfDrawHTMLBoxMatrixA(void* pdf, int32_t align, const char* text, double a, double b,
                                        double c, double d, double e, double f, double width, double height,
                                        double fontSize);
ZORVA_API int32_t pdfDrawHTMLBoxMatrixW(void* pdf, int32_t align, const uint16_t* text, double a, double b,
                                        double c, double d, double e, double f, double width, double height,
                                        double fontSize);
ZORVA_API int32_t pdfDrawHTMLBoxMatrix(void* pdf, int32_t align, const char* text, double a, double b,
                                       double c, double d, double e, double f, double width, double height,
                                       double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextBoxMatrixA(void* pdf, int32_t align, const char* text, double a, double b,
                                            double c, double d, double e, double f, double width,
                                            double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextBoxMatrixW(void* pdf, int32_t align, const uint16_t* text, double a,
                                            double b, double c, double d, double e, double f, double width,
                                            double height, double fontSize);
ZORVA_API int32_t pdfDrawHTMLTextBoxMatrix(void* pdf, int32_t align, const char* text, double a, double b,
                                           double c, double d, double e, double f, double width,
                                           double height, double fontSize);
/* The fonts of HTML text (default Helvetica each): normal, bold, italic,
   bold italic; W names keep the low byte of each unit; null stores the
   empty name. 1, or 0. */
ZORVA_API int32_t pdfSetHTMLNormalFontA(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLNormalFontW(void* pdf, const uint16_t* name);
ZORVA_API int32_t pdfSetHTMLNormalFont(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLBoldFontA(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLBoldFontW(void* pdf, const uint16_t* name);
ZORVA_API int32_t pdfSetHTMLBoldFont(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLItalicFontA(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLItalicFontW(void* pdf, const uint16_t* name);
ZORVA_API int32_t pdfSetHTMLItalicFont(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLBoldItalicFontA(void* pdf, const char* name);
ZORVA_API int32_t pdfSetHTMLBoldItalicFontW(void* pdf, const uint16_t* name);
ZORVA_API int32_t pdfSetHTMLBoldItalicFont(void* pdf, const char* name);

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

/* ---- Outlines, destinations and page labels ----------------------------- */

/* Destination views (destType) of outlines, named destinations and links;
   the destination values follow the view's operands in PDF order. */
#define ZORVA_DEST_XYZ     0 /* left, top, zoom */
#define ZORVA_DEST_FIT     1
#define ZORVA_DEST_FIT_H   2 /* top */
#define ZORVA_DEST_FIT_V   3 /* left */
#define ZORVA_DEST_FIT_R   4 /* left, bottom, right, top */
#define ZORVA_DEST_FIT_B   5
#define ZORVA_DEST_FIT_BH  6 /* top */
#define ZORVA_DEST_FIT_BV  7 /* left */
/* Outline text styles (pdfSetBookmarkStyle, ZorvaBookmark.style). */
#define ZORVA_OUTLINE_ITALIC  1
#define ZORVA_OUTLINE_BOLD    2
/* Page-label numbering styles; any other value shows the prefix alone. */
#define ZORVA_LABEL_DECIMAL        0
#define ZORVA_LABEL_UPPER_ROMAN    1
#define ZORVA_LABEL_LOWER_ROMAN    2
#define ZORVA_LABEL_UPPER_LETTERS  3
#define ZORVA_LABEL_LOWER_LETTERS  4

/* Outline entry as pdfGetBookmark fills it (72 bytes). */
typedef struct ZorvaBookmark {
    uint32_t color;          /* 0x00BBGGRR, 0 = none */
    int32_t destPage;        /* 1-based, 0 = none */
    double destPos[4];       /* destination values in the order of destType */
    int32_t destType;        /* ZORVA_DEST_* */
    int32_t open;            /* -1 open, 0 closed */
    int32_t parent;          /* parent handle, 0 = top level */
    int32_t style;           /* ZORVA_OUTLINE_* */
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
    int32_t format;          /* ZORVA_LABEL_* */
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
   no document is open or for a page below 0. A page that does not exist
   when the document is saved gives the entry no target. The Insert forms
   behave identically. */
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
/* Text style (ZORVA_OUTLINE_*) and colour (0x00BBGGRR, 0 none). -1, or 0. */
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
   handle, or 0 for an empty name or a page below 1. A page that does not
   exist when the document is saved leaves the destination out of the file. */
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

/* Link annotations on the current page (the rectangle in the page's
   coordinate settings): the new annotation handle, or 0 with the reason
   told (no open page, page below 1, empty name or file name, unknown
   destination). pdfPageLink fits the whole target page; pdfPageLinkEx takes
   the destination type ZORVA_DEST_* (others are written as XYZ) and its
   values, written as given. A target page that
   does not exist at the save leaves the link without destination.
   pdfPageLink2 takes a named-destination handle, pdfPageLink3 a name (W:
   low bytes). Web links keep the address as bytes (W: low bytes); file
   links open the first page of that PDF file (W: stored as UTF-16). */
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
/* Handle of the first web link to exactly url, or 0. */
ZORVA_API int32_t pdfFindLinkAnnot(void* pdf, const char* url);
/* Page of the open action when it is a GoTo; -1 when it is not, when
   there is none or for a bad handle. */
ZORVA_API int32_t pdfGetOpenActionDestination(void* pdf);

/* Adds a page-label range from startRange (0-based page) with style format
   (ZORVA_LABEL_*), prefix and first number. The W form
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

/* ---- Annotations -------------------------------------------------------- */

/* Annotation handles are numbered from 1 in creation order; form fields draw
   from the same counter. Creators work on the current page and store texts
   as given: an A text as its bytes, a W text as a PDF text string (FE FF,
   then each unit high byte first; a null W text is empty, an empty one is
   FE FF alone) unless the comment says otherwise. A W file path is opened
   under the low byte of each unit. Positions and sizes follow the page's
   coordinate mode (pdfSetPageCoords); a creator refuses a number that is not
   finite or lies beyond +-1e8. Creators return the new handle; 0 when no
   page is open or an argument is refused, with "<Operation>: <reason>" in
   the error channel (0xFFFFFFFF where the comment says -1). */

/* Annotation type codes of pdfGetAnnotType and the record Type fields. */
#define ZORVA_ANNOT_CARET           0
#define ZORVA_ANNOT_CIRCLE          1
#define ZORVA_ANNOT_FILE_LINK       2
#define ZORVA_ANNOT_FREE_TEXT       3
#define ZORVA_ANNOT_HIGHLIGHT       4
#define ZORVA_ANNOT_INK             5
#define ZORVA_ANNOT_LINE            6
#define ZORVA_ANNOT_PAGE_LINK       7  /* also named-destination and every other link */
#define ZORVA_ANNOT_POLYGON         8
#define ZORVA_ANNOT_POLYLINE        9
#define ZORVA_ANNOT_POPUP           10
#define ZORVA_ANNOT_SQUARE          11
#define ZORVA_ANNOT_SQUIGGLY        12
#define ZORVA_ANNOT_STAMP           13
#define ZORVA_ANNOT_STRIKE_OUT      14
#define ZORVA_ANNOT_TEXT            15 /* notes and review-state replies */
#define ZORVA_ANNOT_UNDERLINE       16
#define ZORVA_ANNOT_WEB_LINK        17
#define ZORVA_ANNOT_WIDGET          18
#define ZORVA_ANNOT_3D              19
#define ZORVA_ANNOT_SOUND           20
#define ZORVA_ANNOT_FILE_ATTACHMENT 21
#define ZORVA_ANNOT_REDACT          22
#define ZORVA_ANNOT_WATERMARK       23
#define ZORVA_ANNOT_UNKNOWN         24 /* a subtype of no other code */
#define ZORVA_ANNOT_MOVIE           25
#define ZORVA_ANNOT_PRINTER_MARK    26
#define ZORVA_ANNOT_PROJECTION      27
#define ZORVA_ANNOT_RICH_MEDIA      28
#define ZORVA_ANNOT_SCREEN          29
#define ZORVA_ANNOT_TRAP_NET        30

/* Note icons (pdfTextAnnotA, pdfSetAnnotIcon); other values: "Note" 20 x 20
   for notes, "Comment" for pdfSetAnnotIcon. Boxes are in points. */
#define ZORVA_NOTE_ICON_COMMENT       0 /* 18 x 18 */
#define ZORVA_NOTE_ICON_HELP          1 /* 21 x 21 */
#define ZORVA_NOTE_ICON_INSERT        2 /* 17 x 20 */
#define ZORVA_NOTE_ICON_KEY           3 /* 13 x 18 */
#define ZORVA_NOTE_ICON_NEW_PARAGRAPH 4 /* 13 x 20 */
#define ZORVA_NOTE_ICON_NOTE          5 /* 18 x 20 */
#define ZORVA_NOTE_ICON_PARAGRAPH     6 /* 20 x 20 */
/* File-attachment icons; other values give "PushPin". */
#define ZORVA_ATTACH_ICON_GRAPH     0 /* 20 x 20 */
#define ZORVA_ATTACH_ICON_PAPERCLIP 1 /* 7 x 17 */
#define ZORVA_ATTACH_ICON_PUSH_PIN  2 /* 14 x 20 */
#define ZORVA_ATTACH_ICON_TAG       3 /* 20 x 16 */

/* Stamp indexes of pdfStampAnnotA; any value above 13 gives "Draft". */
#define ZORVA_STAMP_APPROVED                0
#define ZORVA_STAMP_AS_IS                   1
#define ZORVA_STAMP_CONFIDENTIAL            2
#define ZORVA_STAMP_DEPARTMENTAL            3
#define ZORVA_STAMP_DRAFT                   4
#define ZORVA_STAMP_EXPERIMENTAL            5
#define ZORVA_STAMP_EXPIRED                 6
#define ZORVA_STAMP_FINAL                   7
#define ZORVA_STAMP_FOR_COMMENT             8
#define ZORVA_STAMP_FOR_PUBLIC_RELEASE      9
#define ZORVA_STAMP_NOT_APPROVED            10
#define ZORVA_STAMP_NOT_FOR_PUBLIC_RELEASE  11
#define ZORVA_STAMP_SOLD                    12
#define ZORVA_STAMP_TOP_SECRET              13

/* Line endings of lines and callouts (/LE); other values give "None". */
#define ZORVA_LINE_END_NONE           0
#define ZORVA_LINE_END_BUTT           1
#define ZORVA_LINE_END_CIRCLE         2
#define ZORVA_LINE_END_CLOSED_ARROW   3
#define ZORVA_LINE_END_DIAMOND        4
#define ZORVA_LINE_END_OPEN_ARROW     5
#define ZORVA_LINE_END_R_CLOSED_ARROW 6
#define ZORVA_LINE_END_R_OPEN_ARROW   7
#define ZORVA_LINE_END_SLASH          8
#define ZORVA_LINE_END_SQUARE         9

/* Annotation border styles (/BS /S); other values give solid. */
#define ZORVA_BORDER_SOLID     0
#define ZORVA_BORDER_BEVELED   1
#define ZORVA_BORDER_INSET     2
#define ZORVA_BORDER_UNDERLINE 3
#define ZORVA_BORDER_DASHED    4

/* Highlight modes of pdfSetAnnotHighlightMode (/H); other values give
   invert. pdfSetLinkHighlightMode writes /N, /O and /P for 0, 2 and 3 and
   nothing for the others. */
#define ZORVA_HIGHLIGHT_NONE    0
#define ZORVA_HIGHLIGHT_INVERT  1
#define ZORVA_HIGHLIGHT_OUTLINE 2
#define ZORVA_HIGHLIGHT_PUSH    3
#define ZORVA_HIGHLIGHT_TOGGLE  4

/* Review states of pdfSetAnnotMigrationStateA; other values give "None". */
#define ZORVA_REVIEW_NONE         0
#define ZORVA_REVIEW_ACCEPTED     1
#define ZORVA_REVIEW_REJECTED     2
#define ZORVA_REVIEW_CANCELLED    3
#define ZORVA_REVIEW_COMPLETED    4
#define ZORVA_REVIEW_CREATE_REPLY 5 /* a plain reply, no state */

/* Colour types of pdfSetAnnotColor and pdfGetAnnotColor: the interior
   colour (/IC) or, for any non-zero value, the annotation colour (/C). */
#define ZORVA_ANNOT_COLOR_INTERIOR 0
#define ZORVA_ANNOT_COLOR_STROKE   1

/* Annotation flags (/F) of pdfSetAnnotFlags and pdfSetAnnotFlagsEx. */
#define ZORVA_ANNOT_FLAG_INVISIBLE       0x0001
#define ZORVA_ANNOT_FLAG_HIDDEN          0x0002
#define ZORVA_ANNOT_FLAG_PRINT           0x0004
#define ZORVA_ANNOT_FLAG_NO_ZOOM         0x0008
#define ZORVA_ANNOT_FLAG_NO_ROTATE       0x0010
#define ZORVA_ANNOT_FLAG_NO_VIEW         0x0020
#define ZORVA_ANNOT_FLAG_READ_ONLY       0x0040
#define ZORVA_ANNOT_FLAG_LOCKED          0x0080
#define ZORVA_ANNOT_FLAG_TOGGLE_NO_VIEW  0x0100
#define ZORVA_ANNOT_FLAG_LOCKED_CONTENTS 0x0200

/* Date kinds of pdfSetAnnotOrFieldDate. */
#define ZORVA_ANNOT_DATE_CREATION 0 /* /CreationDate */
#define ZORVA_ANNOT_DATE_MODIFIED 1 /* /M */
#define ZORVA_ANNOT_DATE_OTHER    2 /* /Date; also any other value */

/* Text keys of pdfSetAnnotStringA; any other value stores /Contents. */
#define ZORVA_ANNOT_STRING_AUTHOR   0 /* /T */
#define ZORVA_ANNOT_STRING_CONTENTS 1
#define ZORVA_ANNOT_STRING_NAME     2 /* /NM */
#define ZORVA_ANNOT_STRING_SUBJECT  3 /* /Subj */
#define ZORVA_ANNOT_STRING_STYLE    4 /* /DS */
#define ZORVA_ANNOT_STRING_RICH     5 /* /RC */
/* Keys of pdfSetAnnotIntProperty, pdfSetAnnotDblProperty and
   pdfSetAnnotStrPropertyA; any other value is refused. */
#define ZORVA_ANNOT_INT_FLAGS          0 /* /F */
#define ZORVA_ANNOT_INT_STRUCT_PARENT  1
#define ZORVA_ANNOT_INT_ROTATE         2
#define ZORVA_ANNOT_DBL_STROKE_ALPHA   0 /* /CA */
#define ZORVA_ANNOT_DBL_FILL_ALPHA     1 /* /ca */
#define ZORVA_ANNOT_STR_CONTENTS       0
#define ZORVA_ANNOT_STR_AUTHOR         1 /* /T */
#define ZORVA_ANNOT_STR_NAME           2 /* /NM */
#define ZORVA_ANNOT_STR_SUBJECT        3 /* /Subj */

/* Owners of action bindings (pdfGetObjActionCount). */
#define ZORVA_ACTION_OWNER_OPEN_ACTION 0
#define ZORVA_ACTION_OWNER_ANNOT       1
#define ZORVA_ACTION_OWNER_OUTLINE     2
#define ZORVA_ACTION_OWNER_DOCUMENT    3
#define ZORVA_ACTION_OWNER_FIELD       4
#define ZORVA_ACTION_OWNER_PAGE        5
#define ZORVA_ACTION_OWNER_ANNOT2      6 /* the same as ZORVA_ACTION_OWNER_ANNOT */

/* Summary record of pdfGetAnnot and pdfGetPageAnnot (136 bytes, zeroed
   first). Texts are library-owned, null when empty, valid until the next
   pdfGetAnnot or pdfGetAnnotEx on the document; a UTF-16 text is handed out
   as its stored bytes, FE FF first. */
typedef struct ZorvaAnnot {
    int32_t type;            /* offset 0: ZORVA_ANNOT_* */
    int32_t reserved0;
    double bbox[4];          /* offset 8: x1, y1, x2, y2 in points */
    uint8_t reserved1[8];
    uint32_t strokeColor;    /* offset 48: /C, 0 when not set */
    uint8_t reserved2[8];
    int32_t handle;          /* offset 60: 0 from pdfGetPageAnnot */
    const char* author;      /* offset 64 */
    const void* reserved3;
    const char* content;     /* offset 80 */
    const void* reserved4;
    const char* name;        /* offset 96: /NM */
    const void* reserved5;
    const char* subject;     /* offset 112 */
    const void* reserved6;
    int32_t pageNum;         /* offset 128: from 1, 0 when on no page */
    int32_t reserved7;
} ZorvaAnnot;

/* Full record of pdfGetAnnotEx and pdfGetPageAnnotEx (440 bytes). Zeroed
   first, then icon, parent, popup and embeddedFile are -1 and opacity 1.0.
   "Imported" fields are filled for annotations of imported pages only.
   Texts: an 8-bit field is null when empty or when its W twin holds the
   text (stored as UTF-16); author..subject and their W twins, quadPoints
   and vertices are valid until the next pdfGetAnnot or pdfGetAnnotEx on the
   document; the other texts until the annotation table changes. */
typedef struct ZorvaAnnotEx {
    int32_t type;               /* offset 0: ZORVA_ANNOT_* */
    int32_t deleted;            /* offset 4: -1 when deleted */
    double bbox[4];             /* offset 8: x1, y1, x2, y2 */
    float borderWidth;          /* offset 40: imported; 1.0 when the source has none */
    uint32_t strokeColor;       /* offset 44: /C, 0 when not set (imported: 0xFFFFFFF1) */
    int32_t borderStyle;        /* offset 48: imported; ZORVA_BORDER_* */
    uint32_t fillColor;         /* offset 52: imported /IC, 0xFFFFFFF1 when none */
    int32_t handle;             /* offset 56 */
    int32_t reserved0;
    const char* author;         /* offset 64 */
    const uint16_t* authorW;    /* offset 72 */
    const char* content;        /* offset 80 */
    const uint16_t* contentW;   /* offset 88 */
    const char* name;           /* offset 96: /NM */
    const uint16_t* nameW;      /* offset 104 */
    const char* subject;        /* offset 112 */
    const uint16_t* subjectW;   /* offset 120 */
    int32_t pageNum;            /* offset 128: from 1, 0 when on no page */
    int32_t highlightMode;      /* offset 132: imported links, ZORVA_HIGHLIGHT_* */
    int32_t destPage;           /* offset 136: page links, from 1 */
    int32_t reserved1;
    double destPos[4];          /* offset 144: page links */
    int32_t destType;           /* offset 176: page links */
    int32_t reserved2;
    const char* destFile;       /* offset 184: file links the path, web links the URI */
    int32_t icon;               /* offset 192: imported icon ordinal, else -1 */
    int32_t reserved3;
    const char* iconName;       /* offset 200: imported */
    int32_t flags;              /* offset 208: /F, 0 when not set */
    int32_t reserved4;
    const char* creationDate;   /* offset 216: imported */
    const char* modDate;        /* offset 224: imported /M */
    int32_t reserved5;
    int32_t open;               /* offset 236: imported, -1 when open */
    int32_t parent;             /* offset 240: imported popups: handle of the parent, else -1 */
    int32_t popup;              /* offset 244: imported: handle of the popup, else -1 */
    const char* state;          /* offset 248: imported */
    const char* stateModel;     /* offset 256: imported */
    int32_t embeddedFile;       /* offset 264: file attachments: embedded-file handle, else -1 */
    int32_t reserved6;
    const char* subtypeName;    /* offset 272: imported, type ZORVA_ANNOT_UNKNOWN */
    int32_t reserved7;
    int32_t markupAnnot;        /* offset 284: imported, -1 for a markup subtype */
    float opacity;              /* offset 288: imported /CA, else 1.0 */
    int32_t reserved8;
    const float* quadPoints;    /* offset 296: imported */
    int32_t quadPointsCount;    /* offset 304: floats */
    uint8_t reserved9[28];
    int32_t lineEndStart;       /* offset 336: lines, ZORVA_LINE_END_* */
    int32_t lineEndEnd;         /* offset 340 */
    const float* vertices;      /* offset 344: line x1 y1 x2 y2, polygon vertices */
    int32_t verticesCount;      /* offset 352: floats */
    uint8_t reserved10[52];
    const void* inkList;        /* offset 408: ink: handle for pdfGetInkList, else null */
    int32_t inkCoordCount;      /* offset 416: ink: numbers of all strokes */
    int32_t reserved11;         /* offset 420: always -1 */
    uint8_t reserved12[16];
} ZorvaAnnotEx;

/* Number of annotations of the document, importing queued pages' annotations
   first: those on a page, imported ones and deleted ones (a created one
   taken off its page is not counted). 0 for a bad handle. */
ZORVA_API int32_t pdfGetAnnotCount(void* pdf);
/* Number of annotations on the current page; 0 when no page is current. */
ZORVA_API int32_t pdfGetPageAnnotCount(void* pdf);
/* The ZORVA_ANNOT_* code; -1 for an unknown annotation or a bad handle. */
ZORVA_API int32_t pdfGetAnnotType(void* pdf, uint32_t handle);
/* Writes x1, y1, x2, y2 of the annotation to bbox (four doubles). -1, or 0
   (bbox null: nothing written). */
ZORVA_API int32_t pdfGetAnnotBBox(void* pdf, uint32_t handle, double* bbox);
/* Marks the annotation and its pop-up deleted and takes them off their page.
   -1, or 0 when already deleted or unknown. */
ZORVA_API int32_t pdfDeleteAnnotation(void* pdf, uint32_t handle);
/* Takes the annotation off page (from 1) when it lies there, without
   deleting it. -1, or 0. */
ZORVA_API int32_t pdfDeleteAnnotationFromPage(void* pdf, int32_t pageNum, uint32_t handle);
/* Drops the appearance of a 3D annotation; others keep theirs. -1 when the
   annotation exists, else 0. */
ZORVA_API int32_t pdfResetAnnotAP(void* pdf, uint32_t handle);
/* Border style ZORVA_BORDER_*. -1, or 0 for an unknown annotation. */
ZORVA_API int32_t pdfSetAnnotBorderStyle(void* pdf, uint32_t handle, int32_t style);
/* Border effect: intensity below 1 solid, else cloudy of that intensity. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotBorderEffect(void* pdf, uint32_t handle, int32_t intensity);
/* Border width (/BS /W; links /Border [0 0 width]). -1, or 0. */
ZORVA_API int32_t pdfSetAnnotBorderWidth(void* pdf, uint32_t handle, double width);
/* Sets a colour of type ZORVA_ANNOT_COLOR_*; notes and attachments take any
   type as /C, free texts as their text colour. colorSpace is ignored. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotColor(void* pdf, uint32_t handle, int32_t colorType, int32_t colorSpace,
                                   uint32_t color);
/* Flags (ZORVA_ANNOT_FLAG_*) of the last created annotation, or of those
   created later when there is none yet. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotFlags(void* pdf, int32_t flags);
/* Flags (ZORVA_ANNOT_FLAG_*) of one annotation. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotFlagsEx(void* pdf, uint32_t handle, int32_t flags);
/* Highlight mode ZORVA_HIGHLIGHT_*. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotHighlightMode(void* pdf, uint32_t handle, int32_t mode);
/* Icon ZORVA_NOTE_ICON_* (/Name). -1, or 0. */
ZORVA_API int32_t pdfSetAnnotIcon(void* pdf, uint32_t handle, int32_t icon);
/* Dashed border of count dash lengths. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotLineDashPattern(void* pdf, uint32_t handle, const float* dash, uint32_t count);
/* Line endings ZORVA_LINE_END_* at start and end. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotLineEndStyle(void* pdf, uint32_t handle, int32_t start, int32_t end);
/* Stroking opacity (/CA). -1, or 0. */
ZORVA_API int32_t pdfSetAnnotOpacity(void* pdf, uint32_t handle, double opacity);
/* Open state of a note or pop-up (non-zero open). -1, or 0. */
ZORVA_API int32_t pdfSetAnnotOpenState(void* pdf, uint32_t handle, int32_t open);
/* Turns a free text into a callout: a line from (pointX, pointY) to a knee
   kneeLength left of the box, ending on the middle of its left edge, with
   line ending ZORVA_LINE_END_* at the point; the rectangle grows to hold
   the line. -1, or 0 (also for an annotation that is not a free text). */
ZORVA_API int32_t pdfConvToFreeTextCallout(void* pdf, uint32_t handle, int32_t lineEnd, float pointX, float pointY,
                                           float kneeLength);
/* Stores date (seconds as "D:" and ten right-aligned digits) under kind
   ZORVA_ANNOT_DATE_*. A non-zero isField is refused (0). -1, or 0. */
ZORVA_API int32_t pdfSetAnnotOrFieldDate(void* pdf, uint32_t handle, int32_t isField, int32_t dateKind,
                                         uint32_t date);
/* Quadrilaterals of count points (x, y pairs); the rectangle follows them.
   -1, or 0 for none. */
ZORVA_API int32_t pdfSetAnnotQuadPoints(void* pdf, uint32_t handle, const float* points, uint32_t count);
/* Stores text under key ZORVA_ANNOT_STRING_*. -1, or 0. */
ZORVA_API int32_t pdfSetAnnotStringA(void* pdf, uint32_t handle, int32_t key, const char* text);
ZORVA_API int32_t pdfSetAnnotStringW(void* pdf, uint32_t handle, int32_t key, const uint16_t* text);
/* Subject (/Subj). -1, or 0. */
ZORVA_API int32_t pdfSetAnnotSubjectA(void* pdf, uint32_t handle, const char* text);
ZORVA_API int32_t pdfSetAnnotSubjectW(void* pdf, uint32_t handle, const uint16_t* text);
/* Integer under key ZORVA_ANNOT_INT_*. 1, or 0 (also for another key). */
ZORVA_API int32_t pdfSetAnnotIntProperty(void* pdf, uint32_t handle, int32_t key, int32_t value);
/* Number under key ZORVA_ANNOT_DBL_*. 1, or 0 (also for another key). */
ZORVA_API int32_t pdfSetAnnotDblProperty(void* pdf, uint32_t handle, int32_t key, double value);
/* Text under key ZORVA_ANNOT_STR_*; the W form keeps the low byte of each
   unit. 1, or 0 (also for another key). */
ZORVA_API int32_t pdfSetAnnotStrPropertyA(void* pdf, uint32_t handle, int32_t key, const char* text);
ZORVA_API int32_t pdfSetAnnotStrPropertyW(void* pdf, uint32_t handle, int32_t key, const uint16_t* text);
ZORVA_API int32_t pdfSetAnnotStrProperty(void* pdf, uint32_t handle, int32_t key, const char* text);
/* Document-wide highlight mode of links (ZORVA_HIGHLIGHT_*). -1, or 0. */
ZORVA_API int32_t pdfSetLinkHighlightMode(void* pdf, int32_t mode);
/* The links' highlight mode (0 by default), or 0 for a bad handle. */
ZORVA_API int32_t pdfGetLinkHighlightMode(void* pdf);
/* Document-wide border style, kept for the host only. -1, or 0. */
ZORVA_API int32_t pdfSetBorderStyle(void* pdf, int32_t style);
/* The document border style (0 by default), or 0. */
ZORVA_API int32_t pdfGetBorderStyle(void* pdf);
/* Document-wide icon colour, kept for the host only. -1, or 0. */
ZORVA_API int32_t pdfSetIconColor(void* pdf, uint32_t color);
/* The document icon colour (0x0099FFFF by default), or 0. */
ZORVA_API uint32_t pdfGetIconColor(void* pdf);
/* Number of actions of the document, or 0. */
ZORVA_API int32_t pdfGetActionCount(void* pdf);
/* Number of actions bound to the object of kind ZORVA_ACTION_OWNER_* and
   handle, or 0. */
ZORVA_API int32_t pdfGetObjActionCount(void* pdf, int32_t objKind, uint32_t objHandle);

/* Caret of color (colorSpace ignored). Handle, or 0. */
ZORVA_API uint32_t pdfCaretAnnotA(void* pdf, uint32_t color, int32_t colorSpace, const char* author,
                                  const char* subject, const char* content, double posX, double posY,
                                  double width, double height);
ZORVA_API uint32_t pdfCaretAnnotW(void* pdf, uint32_t color, int32_t colorSpace, const uint16_t* author,
                                  const uint16_t* subject, const uint16_t* content, double posX, double posY,
                                  double width, double height);
/* Circle (ellipse in the box) with interior fillColor and border strokeColor
   (colorSpace ignored). Handle, or 0. */
ZORVA_API uint32_t pdfCircleAnnotA(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t colorSpace,
                                   const char* author, const char* subject, const char* content, double posX,
                                   double posY, double width, double height, double lineWidth);
ZORVA_API uint32_t pdfCircleAnnotW(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t colorSpace,
                                   const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                   double posX, double posY, double width, double height, double lineWidth);
/* Square as pdfCircleAnnotA. Handle, or 0. */
ZORVA_API uint32_t pdfSquareAnnotA(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t colorSpace,
                                   const char* author, const char* subject, const char* content, double posX,
                                   double posY, double width, double height, double lineWidth);
ZORVA_API uint32_t pdfSquareAnnotW(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t colorSpace,
                                   const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                   double posX, double posY, double width, double height, double lineWidth);
/* Free text box with alignment ZORVA_ALIGN_LEFT, _CENTER or _RIGHT (others
   write none). Handle; 0; -1 when width or height is below 4. */
ZORVA_API uint32_t pdfFreeTextAnnotA(void* pdf, const char* author, const char* text, int32_t align,
                                     double posX, double posY, double width, double height);
ZORVA_API uint32_t pdfFreeTextAnnotW(void* pdf, const uint16_t* author, const uint16_t* text, int32_t align,
                                     double posX, double posY, double width, double height);
/* Rubber stamp ZORVA_STAMP_* (above 13: "Draft"), never flatter than 27 %
   of its width. Handle, or 0. */
ZORVA_API uint32_t pdfStampAnnotA(void* pdf, uint32_t subType, const char* author, const char* subject,
                                  const char* content, double posX, double posY, double width, double height);
ZORVA_API uint32_t pdfStampAnnotW(void* pdf, uint32_t subType, const uint16_t* author,
                                  const uint16_t* subject, const uint16_t* content, double posX, double posY,
                                  double width, double height);
/* Note with icon ZORVA_NOTE_ICON_* whose upper-left corner is (posX, posY);
   the icon sets the box, width and height are not used; open non-zero opens
   its pop-up. Handle, or 0. */
ZORVA_API uint32_t pdfTextAnnotA(void* pdf, const char* author, const char* text, int32_t icon, int32_t open,
                                 double posX, double posY, double width, double height);
ZORVA_API uint32_t pdfTextAnnotW(void* pdf, const uint16_t* author, const uint16_t* text, int32_t icon,
                                 int32_t open, double posX, double posY, double width, double height);
/* Watermark annotation (printed; its look comes from an appearance).
   Handle, or -1 (also for a bad handle). */
ZORVA_API uint32_t pdfWatermarkAnnot(void* pdf, double posX, double posY, double width, double height);
/* Text markup over the box; subType ZORVA_ANNOT_HIGHLIGHT, _SQUIGGLY,
   _STRIKE_OUT or _UNDERLINE, any other is refused with "HighlightAnnot: Enum
   constant is not defined!" and -1. Handle, or 0. */
ZORVA_API uint32_t pdfHighlightAnnotA(void* pdf, int32_t subType, uint32_t color, const char* author,
                                      const char* subject, const char* content, double posX, double posY,
                                      double width, double height);
ZORVA_API uint32_t pdfHighlightAnnotW(void* pdf, int32_t subType, uint32_t color, const uint16_t* author,
                                      const uint16_t* subject, const uint16_t* content, double posX,
                                      double posY, double width, double height);
/* Line from (x1, y1) to (x2, y2) with endings ZORVA_LINE_END_* (colorSpace
   ignored). Handle, or 0. */
ZORVA_API uint32_t pdfLineAnnotA(void* pdf, int32_t lineEndStart, int32_t lineEndEnd, uint32_t fillColor,
                                 uint32_t strokeColor, int32_t colorSpace, const char* author,
                                 const char* subject, const char* content, double x1, double y1, double x2,
                                 double y2, double lineWidth);
ZORVA_API uint32_t pdfLineAnnotW(void* pdf, int32_t lineEndStart, int32_t lineEndEnd, uint32_t fillColor,
                                 uint32_t strokeColor, int32_t colorSpace, const uint16_t* author,
                                 const uint16_t* subject, const uint16_t* content, double x1, double y1,
                                 double x2, double y2, double lineWidth);
/* Polygon through numVertices (x, y) float pairs in points, taken as given.
   Handle, or 0 (also for fewer than 2 points). */
ZORVA_API uint32_t pdfPolygonAnnotA(void* pdf, const float* vertices, uint32_t numVertices,
                                    uint32_t fillColor, uint32_t strokeColor, int32_t colorSpace,
                                    const char* author, const char* subject, const char* content,
                                    double lineWidth);
ZORVA_API uint32_t pdfPolygonAnnotW(void* pdf, const float* vertices, uint32_t numVertices,
                                    uint32_t fillColor, uint32_t strokeColor, int32_t colorSpace,
                                    const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                    double lineWidth);
/* Open polyline as pdfPolygonAnnotA; the two reserved values and fillColor
   are ignored. Handle, or 0. */
ZORVA_API uint32_t pdfPolyLineAnnotA(void* pdf, const float* vertices, uint32_t numVertices,
                                     int32_t reserved1, int32_t reserved2, uint32_t fillColor,
                                     uint32_t strokeColor, int32_t colorSpace, const char* author,
                                     const char* subject, const char* content, double lineWidth);
ZORVA_API uint32_t pdfPolyLineAnnotW(void* pdf, const float* vertices, uint32_t numVertices,
                                     int32_t reserved1, int32_t reserved2, uint32_t fillColor,
                                     uint32_t strokeColor, int32_t colorSpace, const uint16_t* author,
                                     const uint16_t* subject, const uint16_t* content, double lineWidth);
/* Ink stroke through numPoints (x, y) float pairs in points, taken as given.
   Handle, or 0 (also for fewer than 2 points). */
ZORVA_API uint32_t pdfInkAnnotA(void* pdf, const float* points, uint32_t numPoints, uint32_t color,
                                int32_t colorSpace, const char* author, const char* subject,
                                const char* content, double lineWidth);
ZORVA_API uint32_t pdfInkAnnotW(void* pdf, const float* points, uint32_t numPoints, uint32_t color,
                                int32_t colorSpace, const uint16_t* author, const uint16_t* subject,
                                const uint16_t* content, double lineWidth);
/* File attachment with icon ZORVA_ATTACH_ICON_* at (posX, posY); the file is
   embedded under its base name. Handle; 0; -1 when the file cannot be read
   or is empty (the reason in the error channel). */
ZORVA_API uint32_t pdfFileAttachAnnotA(void* pdf, int32_t icon, const char* author, const char* description,
                                       const char* filePath, double posX, double posY);
ZORVA_API uint32_t pdfFileAttachAnnotW(void* pdf, int32_t icon, const uint16_t* author,
                                       const uint16_t* description, const uint16_t* filePath, double posX,
                                       double posY);
/* As pdfFileAttachAnnotA with bufSize bytes of buffer embedded as fileName.
   Handle; 0; -1 when there are no data. */
ZORVA_API uint32_t pdfFileAttachAnnotExA(void* pdf, int32_t icon, const char* fileName, const char* author,
                                         const char* description, const void* buffer, uint32_t bufSize,
                                         double posX, double posY);
ZORVA_API uint32_t pdfFileAttachAnnotExW(void* pdf, int32_t icon, const uint16_t* fileName,
                                         const uint16_t* author, const uint16_t* description,
                                         const void* buffer, uint32_t bufSize, double posX, double posY);
/* Draws the SVG file at filePath into the rectangle as pdfInsertSVGA does
   (a file without a usable drawing draws nothing and is not refused), then
   puts a square marker (contents "SVG", no border) over it. Handle; 0 for a
   null path, an unreadable or empty file, or no current page. The W form
   opens the file of the path's UTF-8 name. */
ZORVA_API uint32_t pdfAddSVGAnnotationFromFileA(void* pdf, const char* filePath, double posX, double posY,
                                                double width, double height);
ZORVA_API uint32_t pdfAddSVGAnnotationFromFileW(void* pdf, const uint16_t* filePath, double posX, double posY,
                                                double width, double height);
ZORVA_API uint32_t pdfAddSVGAnnotationFromFile(void* pdf, const char* filePath, double posX, double posY,
                                               double width, double height);
/* A screen annotation carrying the movie file at filePath, embedded under
   the base name of author ("movie.swf" when author is empty); the
   annotation's /T keeps the whole author text. Results as the SVG rows. */
ZORVA_API uint32_t pdfAddSWFAnnotationFromFileA(void* pdf, const char* filePath, const char* author,
                                                double posX, double posY, double width, double height);
ZORVA_API uint32_t pdfAddSWFAnnotationFromFileW(void* pdf, const uint16_t* filePath, const uint16_t* author,
                                                double posX, double posY, double width, double height);
ZORVA_API uint32_t pdfAddSWFAnnotationFromFile(void* pdf, const char* filePath, const char* author,
                                               double posX, double posY, double width, double height);
/* A rich-media annotation; a non-null, non-empty filePath becomes its first
   asset, named by the path's base name ("RichMediaAnnot: Cannot open file!"
   when it cannot be read). reserved is not read. Handle; -1 for a bad
   handle, no current page or an unreadable file. */
ZORVA_API uint32_t pdfRichMediaAnnotA(void* pdf, int32_t reserved, const char* filePath, double posX,
                                      double posY, double width, double height);
ZORVA_API uint32_t pdfRichMediaAnnotW(void* pdf, int32_t reserved, const uint16_t* filePath, double posX,
                                      double posY, double width, double height);
/* A 3D annotation with the U3D or PRC artwork of modelFile; the format is
   taken from the data's first bytes ("U3D" and a 0 byte, or "PRC"), not
   from the file name. name becomes the annotation's /NM, author its /T (the
   W form stores both as UTF-8). Handle; 0 for a null path, a file that
   cannot be read, is shorter than 4 bytes or holds neither format, or no
   current page. */
ZORVA_API uint32_t pdfCreate3DAnnotA(void* pdf, const char* author, const char* name, const char* modelFile,
                                     double posX, double posY, double width, double height);
ZORVA_API uint32_t pdfCreate3DAnnotW(void* pdf, const uint16_t* author, const uint16_t* name,
                                     const uint16_t* modelFile, double posX, double posY, double width,
                                     double height);
ZORVA_API uint32_t pdfCreate3DAnnot(void* pdf, const char* author, const char* name, const char* modelFile,
                                    double posX, double posY, double width, double height);
/* Replies to annotation handle with review state ZORVA_REVIEW_* by author
   (the W form stores the author as UTF-8). The reply's handle, or -1 for an
   unknown annotation or a bad handle. */
ZORVA_API uint32_t pdfSetAnnotMigrationStateA(void* pdf, uint32_t handle, int32_t state, const char* author);
ZORVA_API uint32_t pdfSetAnnotMigrationStateW(void* pdf, uint32_t handle, int32_t state,
                                              const uint16_t* author);

/* Fills annot (cleared first) for annotation handle. -1, or 0 (annot null:
   untouched). */
ZORVA_API int32_t pdfGetAnnot(void* pdf, uint32_t handle, ZorvaAnnot* annot);
/* Fills the full record for annotation handle. -1, or 0 (annot null or an
   unknown handle: untouched). */
ZORVA_API int32_t pdfGetAnnotEx(void* pdf, uint32_t handle, ZorvaAnnotEx* annot);
/* Type, box and page of the annotation at index (from 0) of the current
   page; handle stays 0. -1, or 0 (record cleared). */
ZORVA_API int32_t pdfGetPageAnnot(void* pdf, int32_t index, ZorvaAnnot* annot);
ZORVA_API int32_t pdfGetPageAnnotEx(void* pdf, int32_t index, ZorvaAnnotEx* annot);
/* The colour of type ZORVA_ANNOT_COLOR_* as RGB (colorSpace 0). -1, or 0
   when it is not set (outputs untouched). */
ZORVA_API int32_t pdfGetAnnotColor(void* pdf, uint32_t handle, int32_t colorType, int32_t* colorSpace,
                                   uint32_t* color);
/* Flags of the last created annotation; 4 when none or never set; 0 for a
   bad handle. */
ZORVA_API int32_t pdfGetAnnotFlags(void* pdf);
/* URI of a web link; library-owned until the next call; null otherwise. */
ZORVA_API const char* pdfGetAnnotLink(void* pdf, uint32_t handle);
/* Alignment of a free text created here (ZORVA_ALIGN_*), 0 otherwise. */
ZORVA_API int32_t pdfGetAnnotTextAlign(void* pdf, uint32_t handle);
/* Model data of a 3D annotation created here: *data and *size the bytes,
   *subType a library-held pointer to the format name ("U3D" or "PRC", 0
   terminated; the 4 bytes before it hold its length, little-endian). All
   stay valid until the next call. -1, or 0 with the outputs cleared. */
ZORVA_API int32_t pdfGet3DAnnotStream(void* pdf, uint32_t handle, const void** data, uint32_t* size,
                                      const char* const** subType);
/* Writes the sound data of an imported sound annotation to filePath. 1, or 0
   (reserved is ignored). */
ZORVA_API int32_t pdfGetAnnotSoundToFileA(void* pdf, uint32_t handle, int32_t reserved, const char* filePath);
ZORVA_API int32_t pdfGetAnnotSoundToFileW(void* pdf, uint32_t handle, int32_t reserved,
                                          const uint16_t* filePath);
ZORVA_API int32_t pdfGetAnnotSoundToFile(void* pdf, uint32_t handle, int32_t reserved, const char* filePath);
/* Sound data of an imported sound annotation (may hold zero bytes, no length
   given); library-owned until the next call; null when none. */
ZORVA_API const char* pdfGetAnnotSoundToString(void* pdf, uint32_t handle);
/* Points of an ink annotation (inkList from pdfGetAnnotEx): with points
   null, *count = the number of floats; else copies at most *count floats and
   sets *count to the number copied. -1 (an unknown list is empty), or 0 for
   points without count. */
ZORVA_API int32_t pdfGetInkList(const void* inkList, float* points, uint32_t* count);

/* ---- Structure tree and tags -------------------------------------------- */

/* Structure type indexes of the open-tag exports, each named for the
   structure type it writes; any other value writes Span. */
#define ZORVA_TAG_ART          0
#define ZORVA_TAG_ARTIFACT     1
#define ZORVA_TAG_ANNOT        2
#define ZORVA_TAG_BIB_ENTRY    3
#define ZORVA_TAG_BLOCK_QUOTE  4
#define ZORVA_TAG_CAPTION      5
#define ZORVA_TAG_CODE         6
#define ZORVA_TAG_DIV          7
#define ZORVA_TAG_DOCUMENT     8
#define ZORVA_TAG_FIGURE       9
#define ZORVA_TAG_FORM         10
#define ZORVA_TAG_FORMULA      11
#define ZORVA_TAG_H            12
#define ZORVA_TAG_H1           13
#define ZORVA_TAG_H2           14
#define ZORVA_TAG_H3           15
#define ZORVA_TAG_H4           16
#define ZORVA_TAG_H5           17
#define ZORVA_TAG_H6           18
#define ZORVA_TAG_INDEX        19
#define ZORVA_TAG_LINK         20
#define ZORVA_TAG_L            21
#define ZORVA_TAG_LI           22
#define ZORVA_TAG_LBODY        23
#define ZORVA_TAG_NOTE         24
#define ZORVA_TAG_P            25
#define ZORVA_TAG_PART         26
#define ZORVA_TAG_QUOTE        27
#define ZORVA_TAG_REFERENCE    28
#define ZORVA_TAG_SECT         29
#define ZORVA_TAG_SPAN         30
#define ZORVA_TAG_TABLE        31
#define ZORVA_TAG_TD           32
#define ZORVA_TAG_TH           33
#define ZORVA_TAG_TR           34
#define ZORVA_TAG_TOC          35
#define ZORVA_TAG_TOCI         36
#define ZORVA_TAG_CL           37
#define ZORVA_TAG_LBL          38
#define ZORVA_TAG_RUBY         39
#define ZORVA_TAG_WARICHU      40
#define ZORVA_TAG_ABBR         41
#define ZORVA_TAG_CALLOUT      42
#define ZORVA_TAG_DEK          43
#define ZORVA_TAG_EM           44
#define ZORVA_TAG_LINE_NUM     45
#define ZORVA_TAG_REASON       46
#define ZORVA_TAG_REDACTION    47
#define ZORVA_TAG_SIDEBAR      48
#define ZORVA_TAG_STRONG       49
#define ZORVA_TAG_SUB          50
#define ZORVA_TAG_SUP          51
/* UTF-16 alternate, expansion and title texts of the open-tag exports are
   kept whole; IDs and role names take the low byte of each unit. */

/* Starts the structure tree with a root element of the given type
   (ZORVA_TAG_*) that stays open. -1, or 0 when the document already has structure elements. */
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

/* ---- Viewports and measures --------------------------------------------- */

/* Viewport record filled by pdfGetViewport (56 bytes). Texts are
   library-owned, valid until the next pdfGetViewport. */
typedef struct TViewportInfo {
    int32_t structSize;    /* offset 0: set to 56 */
    float bbox[4];         /* offset 4: /BBox in stored order */
    void* measure;         /* offset 24: measure descriptor, null without /Measure */
    const char* name;      /* offset 32: /Name */
    const uint16_t* nameW; /* offset 40: /Name as UTF-16 (name: Windows-1252) */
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
    const uint16_t* ratioW;   /* offset 72: /R as UTF-16 (ratio: Windows-1252) */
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

/* ---- Layers, attachments, threads and document parts -------------------- */

/* Layer handles: 1..n a group in creation order, 1000001 upward a
   membership dictionary. Configuration 0 is the default configuration. */

/* Group record filled by pdfGetOCG (48 bytes). */
typedef struct TLayerInfo {
    int32_t reserved0;   /* 0 */
    int32_t handle;      /* the group asked for */
    int32_t intent;      /* always 4 */
    int32_t pad;
    const char* name;    /* library-owned; valid until the next pdfGetOCG */
    const void* reserved1;
    int32_t usage;       /* -1: read the usage with pdfGetOCGContUsage */
    int32_t reserved2[3];
} TLayerInfo;

/* Configuration record filled by pdfGetLayerConfig (40 bytes). */
typedef struct TLayerConfigInfo {
    int32_t reserved0;
    uint32_t intent;      /* 2 Design, else View; 4 for the default one */
    int32_t isDefault;    /* -1 for configuration 0 */
    int32_t pad;
    const char* name;     /* library-owned, null when empty or default */
    const void* reserved1;
    int32_t nameLength;
    int32_t pad2;
} TLayerConfigInfo;

/* Usage record (96 bytes); states: 1 ON, other values OFF, INT_MAX not set.
   User type ZORVA_LAYER_USER_*. */
#define ZORVA_LAYER_USER_INDIVIDUAL    0
#define ZORVA_LAYER_USER_ORGANISATION  1
#define ZORVA_LAYER_USER_TITLE         2
#define ZORVA_LAYER_USER_NOT_SET       3
typedef struct TLayerUsage {
    int32_t structSize;        /* must be 96 */
    int32_t exportState;
    const char* creatorInfo;
    const void* reserved1;
    const char* creatorSubtype;
    const void* reserved2;
    uint8_t reserved3[8];
    int32_t reserved4;         /* written INT_MAX */
    int32_t reserved5;
    int32_t printState;
    int32_t reserved6;
    const void* reserved7;
    int32_t hasUserNames;      /* 1 when pdfGetOCGUsageUserName has names */
    int32_t userType;
    int32_t viewState;
    float reserved8;           /* written -1.0 */
    float reserved9;           /* written -1.0 */
    int32_t reserved10;
} TLayerUsage;

/* Display-tree node record filled by pdfGetOCUINode (48 bytes). */
typedef struct TLayerTreeNode {
    int32_t structSize;       /* written 48 */
    int32_t pad;
    const char* label;        /* library-owned */
    const uint16_t* labelW;   /* the label as UTF-16 (label: Windows-1252); library-owned */
    int32_t group;            /* 0 when the node names no group */
    int32_t hasChild;         /* -1 or 0 */
    int64_t firstChild;       /* node number, 0 if none */
    int64_t nextSibling;      /* node number, 0 if none */
} TLayerTreeNode;

/* Creates a layer; the third argument is ignored. Handle, or 0. */
ZORVA_API int32_t pdfCreateOCGA(void* pdf, const char* name, const void* reserved, int32_t visible);
ZORVA_API int32_t pdfCreateOCGW(void* pdf, const uint16_t* name, const void* reserved, int32_t visible);
/* Visibility policies of layer membership dictionaries. */
#define ZORVA_OC_ALL_OFF  0
#define ZORVA_OC_ALL_ON   1
#define ZORVA_OC_ANY_OFF  2
#define ZORVA_OC_ANY_ON   3
/* Membership dictionary over groups with policy ZORVA_OC_*. Handle from
   1000001, or 0 when no listed handle is a group. */
ZORVA_API int32_t pdfCreateOCMD(void* pdf, int32_t policy, const int32_t* groups, uint32_t count);
/* Alternate configuration (intent 2 Design, 0 = 4); its index from 1, or 0. */
ZORVA_API int32_t pdfCreateOCLayerConfigA(void* pdf, const char* name, const char* creator, uint32_t intent,
                                          int32_t baseStateOff);
/* Radio-button group of a configuration. -1, or 0. */
ZORVA_API int32_t pdfAddOCGRadioGroup(void* pdf, int32_t config, const int32_t* handles, uint32_t count);
/* Puts an object in layer (a group 1..n or a membership 1000001..):
   objectKind ZORVA_LAYER_OBJ_*; the saved object gets /OC. -1, or 0 for an
   unknown layer, kind or object. */
#define ZORVA_LAYER_OBJ_ANNOT  0
#define ZORVA_LAYER_OBJ_FIELD  1 /* created fields first, then imported */
#define ZORVA_LAYER_OBJ_IMAGE  2
ZORVA_API int32_t pdfAddObjectToLayer(void* pdf, int32_t layer, int32_t objectKind, uint32_t object);
/* Appends a layer-panel node (parent 0 = top level). Node number, or 0. */
ZORVA_API int32_t pdfAddLayerToDisplTreeA(void* pdf, int32_t parent, int32_t layer, const char* label);
ZORVA_API int32_t pdfAddLayerToDisplTreeW(void* pdf, int32_t parent, int32_t layer, const uint16_t* label);
/* Deletes a panel node. -1, or 0 (also when already deleted). */
ZORVA_API int32_t pdfDeleteOCUINode(void* pdf, int32_t node);
/* Fills node (may be null). The node number, or 0 for a missing node. */
ZORVA_API int32_t pdfGetOCUINode(void* pdf, int32_t node, TLayerTreeNode* out);
/* Leaves a group out of the panel's list of ungrouped layers. -1, or 0. */
ZORVA_API int32_t pdfDeleteOCGFromDisplayTree(void* pdf, int32_t layer);
/* Opens a layer section on the current page or canvas. -1, or 0. */
ZORVA_API int32_t pdfBeginLayer(void* pdf, int32_t layer);
/* Closes the innermost layer section of the current surface. -1, or 0. */
ZORVA_API int32_t pdfEndLayer(void* pdf);
/* Renames a layer; an empty name fails. -1, or 0. */
ZORVA_API int32_t pdfChangeOCGNameA(void* pdf, int32_t layer, const char* name);
ZORVA_API int32_t pdfChangeOCGNameW(void* pdf, int32_t layer, const uint16_t* name);
/* Application events of layer usage (a mask). */
#define ZORVA_OC_EVENT_EXPORT  1
#define ZORVA_OC_EVENT_PRINT   2
#define ZORVA_OC_EVENT_VIEW    4
/* App-event usage: events a mask of ZORVA_OC_EVENT_*. -1, or 0. */
ZORVA_API int32_t pdfAddOCGToAppEvent(void* pdf, int32_t layer, int32_t events, int32_t categories);
ZORVA_API int32_t pdfDeleteOCGFromAppEvent(void* pdf, int32_t layer, int32_t events, int32_t categories,
                                           int32_t keepEvents);
/* Sets a layer's visibility. -1, or 0. */
ZORVA_API int32_t pdfSetOCGState(void* pdf, int32_t layer, int32_t on);
/* Unlocks a layer. -1, or 0. */
ZORVA_API int32_t pdfUnLockLayer(void* pdf, int32_t layer);
/* A layer's state in configuration config (1..n). -1, or 0. */
ZORVA_API int32_t pdfSetOCGConfigState(void* pdf, int32_t config, int32_t layer, int32_t on);
/* Applies a configuration to the layer states (0: initial states). -1, or 0. */
ZORVA_API int32_t pdfLoadLayerConfig(void* pdf, int32_t config);
/* Fills out (cleared first). -1, or 0. */
ZORVA_API int32_t pdfGetLayerConfig(void* pdf, int32_t config, TLayerConfigInfo* out);
/* Fills out with the layer's name. -1, or 0. */
ZORVA_API int32_t pdfGetOCG(void* pdf, int32_t layer, TLayerInfo* out);
/* Sets usage values (size must be 96). -1, or 0. */
ZORVA_API int32_t pdfSetOCGContUsage(void* pdf, int32_t layer, const TLayerUsage* usage);
/* Fills usage. Texts library-owned until the next call. -1, or 0. */
ZORVA_API int32_t pdfGetOCGContUsage(void* pdf, int32_t layer, TLayerUsage* usage);
/* One usage user name (0-based); library-owned. -1, or 0. */
ZORVA_API int32_t pdfGetOCGUsageUserName(void* pdf, int32_t layer, int32_t index, const char** name,
                                         const uint16_t** nameW);
/* SetOCGState action over group handles: the action handle, or -1 with
   error 40 when a handle names no group (nothing created). */
ZORVA_API int32_t pdfCreateSetOCGStateAction(void* pdf, const int32_t* on, uint32_t onCount, const int32_t* off,
                                             uint32_t offCount, const int32_t* toggle, uint32_t toggleCount);
/* Layer handle of a layer descriptor; -1 for any other handle. */
ZORVA_API int32_t pdfGetOCHandle(const void* descriptor);

/* Attachment record filled by pdfGetEmbeddedFile (120 bytes). */
typedef struct TEmbFileInfo {
    const void* data;        /* library-owned; null when empty */
    int32_t length;
    int32_t reserved0;
    uint64_t reserved1;
    const void* name;        /* const uint16_t* when nameIsWide (a name stored as
                                UTF-16BE or UTF-8 text), else const char* */
    int32_t nameIsWide;      /* -1 or 0 */
    int32_t pad;
    const void* name2;       /* same as name */
    uint8_t reserved2[36];
    int32_t length2;         /* same as length */
    uint8_t reserved3[32];
} TEmbFileInfo;

/* Portfolio record filled by pdfGetCollectionInfo (40 bytes). */
typedef struct TCollectionInfo {
    int32_t structSize;      /* written 40 */
    int32_t initialFile;     /* attachment handle, 0 none */
    int32_t view;
    int32_t pad;
    const char* sortKey;     /* library-owned; "" when no sort field */
    uint8_t reserved[16];
} TCollectionInfo;

/* Attaches a file read from path (W: any characters), named by the part
   after its last '/' or '\' (an 8-bit path's bytes read as UTF-8, as the
   system names files). Handle, or 0. */
ZORVA_API int32_t pdfAttachFileA(void* pdf, const char* path, const char* description);
ZORVA_API int32_t pdfAttachFileW(void* pdf, const uint16_t* path, const uint16_t* description);
/* Attaches size bytes under name (its directory part dropped; a W name is
   cut on whole units). Handle, or 0 for a name without a file part or a
   null buffer with a size. */
ZORVA_API int32_t pdfAttachFileExA(void* pdf, const void* buffer, uint32_t size, const char* name,
                                   const char* description);
ZORVA_API int32_t pdfAttachFileExW(void* pdf, const void* buffer, uint32_t size, const uint16_t* name,
                                   const uint16_t* description);
/* Deletes an attachment; handles of the others stay, and a deleted initial
   portfolio file is cleared. -1, or 0. */
ZORVA_API int32_t pdfDeleteEmbeddedFile(void* pdf, int32_t handle);
/* 0-based position of the first attachment of that name, or -1; names
   compare by their characters; deleted files are never found. */
ZORVA_API int32_t pdfFindEmbeddedFileA(void* pdf, const char* name);
ZORVA_API int32_t pdfFindEmbeddedFileW(void* pdf, const uint16_t* name);
/* Fills out (cleared first); data library-owned until the next call. -1, or
   0 for a deleted or unknown handle; an empty file gives data null and
   length 0. Handles from 0x40000000 are files of imported annotations
   (ZorvaAnnotEx.embeddedFile). */
ZORVA_API int32_t pdfGetEmbeddedFile(void* pdf, int32_t handle, TEmbFileInfo* out);
/* Property ZORVA_EMBFILE_*. 1, or 0. */
#define ZORVA_EMBFILE_DESCRIPTION   0
#define ZORVA_EMBFILE_RELATIONSHIP  1
#define ZORVA_EMBFILE_NAME          2
ZORVA_API int32_t pdfSetEmbeddedFileStrPropertyA(void* pdf, int32_t handle, int32_t property, const char* value);
ZORVA_API int32_t pdfSetEmbeddedFileStrPropertyW(void* pdf, int32_t handle, int32_t property,
                                                 const uint16_t* value);
ZORVA_API int32_t pdfSetEmbeddedFileStrProperty(void* pdf, int32_t handle, int32_t property, const char* value);
/* Relationships of associated files (/AFRelationship). */
#define ZORVA_AF_UNSPECIFIED  0
#define ZORVA_AF_DATA         1
#define ZORVA_AF_SOURCE       2
#define ZORVA_AF_SUPPLEMENT   3
#define ZORVA_AF_ALTERNATIVE  4
#define ZORVA_AF_FORM_DATA    5
/* Relationship ZORVA_AF_*; the two reserved arguments are ignored. -1, or 0. */
ZORVA_API int32_t pdfAssociateEmbFile(void* pdf, const void* reserved1, const void* reserved2,
                                      uint32_t relationship, int32_t handle);
/* /Filespec queries over descriptors. pdfGetFileSpec takes the file
   descriptor of pdfGetLaunchAction and fills a ZorvaFileSpec: -1 when the
   action exists, else 0. The node records give the file name in
   Windows-1252 at offset 8 and, in the related-files record, as UTF-16 at
   offset 16 (the characters of the stored text, UTF-16BE or UTF-8 ones
   included); library-owned until the next node query. */
ZORVA_API int32_t pdfGetFileSpec(const void* descriptor, void* out);
ZORVA_API int32_t pdfGetEmbeddedFileNode(const void* descriptor, void* out);
ZORVA_API int32_t pdfGetRelFileNode(const void* descriptor, void* out);
/* Makes the document a portfolio (view ZORVA_COLLECTION_*; any other value
   is details). -1, or 0 when it already is one. */
#define ZORVA_COLLECTION_DETAILS  1
#define ZORVA_COLLECTION_TILES    2
#define ZORVA_COLLECTION_HIDDEN   3
#define ZORVA_COLLECTION_CUSTOM   4
ZORVA_API int32_t pdfCreateCollection(void* pdf, int32_t view);
/* Fills out. -1, or 0 without a portfolio. */
ZORVA_API int32_t pdfGetCollectionInfo(void* pdf, TCollectionInfo* out);
/* Schema field (type ZORVA_COLFIELD_*; any other value is text, S); key
   empty = the name. Field number from 1, or 0. */
#define ZORVA_COLFIELD_CREATION_DATE  0 /* CreationDate */
#define ZORVA_COLFIELD_DESCRIPTION    1 /* Desc */
#define ZORVA_COLFIELD_FILE_NAME      2 /* F */
#define ZORVA_COLFIELD_MOD_DATE       3 /* ModDate */
#define ZORVA_COLFIELD_SIZE           4 /* Size */
#define ZORVA_COLFIELD_DATE           5 /* D */
#define ZORVA_COLFIELD_NUMBER         6 /* N */
#define ZORVA_COLFIELD_TEXT           7 /* S */
ZORVA_API int32_t pdfCreateCollectionFieldA(void* pdf, int32_t type, int32_t column, const char* name,
                                            const char* key, int32_t visible, int32_t editable);
ZORVA_API int32_t pdfCreateCollectionFieldW(void* pdf, int32_t type, int32_t column, const uint16_t* name,
                                            const char* key, int32_t visible, int32_t editable);
/* Sort field (1-based), ascending non-zero. -1, or 0. */
ZORVA_API int32_t pdfSetColSortField(void* pdf, int32_t field, int32_t ascending);
/* Portfolio item of an attachment; key must not be null. -1, or 0. */
ZORVA_API int32_t pdfCreateColItemStringA(void* pdf, int32_t handle, const char* key, const char* text,
                                          const char* prefix);
ZORVA_API int32_t pdfCreateColItemStringW(void* pdf, int32_t handle, const char* key, const uint16_t* text,
                                          const uint16_t* prefix);
ZORVA_API int32_t pdfCreateColItemNumber(void* pdf, int32_t handle, const char* key, const char* prefix,
                                         double value);
ZORVA_API int32_t pdfCreateColItemDate(void* pdf, int32_t handle, const char* key, int32_t date,
                                       const char* prefix);
/* Comment line after the file header; null or empty fails. -1, or 0. */
ZORVA_API int32_t pdfAddFileCommentA(void* pdf, const char* comment);
ZORVA_API int32_t pdfAddFileCommentW(void* pdf, const uint16_t* comment);
/* Adds an entry to a named list (names ignore ASCII case). Entries now in
   that list, or 0 for an empty list name. */
ZORVA_API int32_t pdfAddToFileListA(void* pdf, const char* list, const char* entry);
ZORVA_API int32_t pdfAddToFileListW(void* pdf, const uint16_t* list, const uint16_t* entry);
ZORVA_API int32_t pdfAddToFileList(void* pdf, const char* list, const char* entry);

/* Document-part root with count (1..1024) level names. -1, or 0 (also when
   a root exists). A PDF/VT target saved without a root gets one part over
   all pages, under the level names Document and Record. */
ZORVA_API int32_t pdfCreateDPartRoot(void* pdf, const char* const* names, uint32_t count, int32_t recordLevel);
/* Document part over 0-based pages first..last under parent (0 = root).
   Node number, or 0. */
ZORVA_API int32_t pdfAddDPartNode(void* pdf, int32_t parent, int32_t firstPage, int32_t lastPage,
                                  const char* metadata);
/* Deletes a part with everything under it. -1, or 0. */
ZORVA_API int32_t pdfDeleteDPartNode(void* pdf, int32_t node);
/* Stores a dictionary text for the current page. Texts on that page, or 0.
   At save the texts that read as one dictionary without references go into
   the page's /LGIDict in order; the others are left out. */
ZORVA_API int32_t pdfAddLGIDictToPageA(void* pdf, const char* dict);
ZORVA_API int32_t pdfAddLGIDictToPageW(void* pdf, const uint16_t* dict);
ZORVA_API int32_t pdfAddLGIDictToPage(void* pdf, const char* dict);
/* A stored text of the current page ("" when none); library-owned until
   the next call; null for a bad handle. */
ZORVA_API const char* pdfGetPageLGIDictContentA(void* pdf, int32_t index);
ZORVA_API const uint16_t* pdfGetPageLGIDictContentW(void* pdf, int32_t index);
ZORVA_API const char* pdfGetPageLGIDictContent(void* pdf, int32_t index);
/* Removes a stored text of the current page. 1, or 0. */
ZORVA_API int32_t pdfDeletePageLGIDict(void* pdf, int32_t index);
/* New article thread; the number of threads, or 0. */
ZORVA_API int32_t pdfCreateArticleThreadA(void* pdf, const char* title);
ZORVA_API int32_t pdfCreateArticleThreadW(void* pdf, const uint16_t* title);
/* Bead on the current page for the last thread. Its beads, or 0. */
ZORVA_API int32_t pdfAddArticle(void* pdf, double x, double y, double width, double height);
/* Continued text: each line below the previous one. 1 (Add: 0 when off). */
ZORVA_API int32_t pdfBeginContinueText(void* pdf, double x, double y);
ZORVA_API int32_t pdfAddContinueTextA(void* pdf, const char* text);
ZORVA_API int32_t pdfAddContinueTextW(void* pdf, const uint16_t* text);
ZORVA_API int32_t pdfEndContinueText(void* pdf);

/* ---- Document scripts ---------------------------------------------------- */

/* Document-level scripts, kept by name (compared byte for byte) and written
   into the catalog's name tree, sorted by the bytes of their names, a name
   that two entries share once (with the first entry's script). The library
   does not run document scripts; the script runner below runs a text the
   host passes. Handles count from 1; an entry with an empty name is
   counted but never written, read, changed or renamed.
   Adds a script, or replaces the script of the entry with that name: its
   handle, 0 on failure. The W form keeps a script whose units all lie in
   0..0xFF as one byte per unit; any other script is kept as a PDF text
   string: the bytes FE FF, then each unit high byte first. */
ZORVA_API int32_t pdfAddJavaScriptA(void* pdf, const char* name, const char* script);
ZORVA_API int32_t pdfAddJavaScriptW(void* pdf, const char* name, const uint16_t* script);
/* Replaces the script of entry handle (W: kept as by pdfAddJavaScriptW): -1,
   or 0 for an invalid handle. */
ZORVA_API int32_t pdfChangeJavaScriptA(void* pdf, uint32_t handle, const char* script);
ZORVA_API int32_t pdfChangeJavaScriptW(void* pdf, uint32_t handle, const uint16_t* script);
/* Renames entry handle (the new name must not be empty; another entry may
   have it already); W: each unit narrowed to its low byte. -1, or 0. */
ZORVA_API int32_t pdfChangeJavaScriptNameA(void* pdf, uint32_t handle, const char* name);
ZORVA_API int32_t pdfChangeJavaScriptNameW(void* pdf, uint32_t handle, const uint16_t* name);
/* Removes every script; handles start at 1 again. */
ZORVA_API void pdfDeleteJavaScripts(void* pdf);
/* The number of entries, those with an empty name included. */
ZORVA_API int32_t pdfGetJavaScriptCount(void* pdf);
/* The script of the first entry named name, with its length in bytes and
   -1 in unicode when it was given as UTF-16 (else 0). A script kept as a
   PDF text string holds zero bytes: read length bytes, not up to a zero.
   Null when no entry has that name or its script is empty (a lookup, no
   message) or an out pointer is null. Library-owned; valid until the next
   call of this function. */
ZORVA_API const char* pdfGetJavaScriptEx(void* pdf, const char* name, int32_t* length, int32_t* unicode);
/* The name of entry handle, with its byte length (unicode is always 0);
   null for a handle that names no entry with a name (a lookup, no message)
   or a null out pointer. Library-owned; valid until the next call of this
   function. */
ZORVA_API const char* pdfGetJavaScriptName(void* pdf, uint32_t handle, int32_t* length, int32_t* unicode);

/* Running scripts against field values. */
/* Runs script (8-bit, read as UTF-8) against the field values fieldsJson, a JSON object of names and
   values (null, empty or blank: {}), in a fresh script engine: at most 3,000 ms per step, 64 MiB of memory,
   256 KiB of stack. The script sees console.log/println, util.printf/printd/printx, event, getField(name).value,
   app.alert/beep and the AF field-format functions; the document's fields are not touched. Returns the
   script's completion value as text, or "JSERROR: " and why (also raised as "ExecuteJavaScript: " and why);
   null for a bad document handle. Valid until the next run on the document. */
ZORVA_API const char* pdfExecuteJavaScriptA(void* pdf, const char* script, const char* fieldsJson);
/* The console lines of the last run joined by line feeds; null when there were none or before a run. */
ZORVA_API const char* pdfGetJSConsole(void* pdf);
/* The field values after the last run as JSON ("{}" when the run failed before the script ended; assigned
   values are strings); null before the first run. */
ZORVA_API const char* pdfGetJSFields(void* pdf);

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

/* Outline entry as pdfGetBookmarkEx fills it (120 bytes); reserved bytes are left as they were. */
typedef struct ZorvaBookmarkEx {
    uint64_t reserved0;
    uint32_t color;          /* offset 8: 0x00BBGGRR, 0 = none */
    int32_t destPage;        /* offset 12 */
    double destPos[4];       /* offset 16: destination values in the order of destType */
    int32_t destType;        /* offset 48 */
    uint8_t reserved1[20];
    int32_t open;            /* offset 72: -1 open, 0 closed */
    int32_t parent;          /* offset 76: parent handle, 0 = top level */
    uint8_t reserved2[8];
    int32_t style;           /* offset 88: ZORVA_OUTLINE_ITALIC, ZORVA_OUTLINE_BOLD */
    uint8_t reserved3[12];
    const uint16_t* title;   /* offset 104: library-owned; valid until the next call that fills a title */
    uint32_t titleLen;       /* offset 112: in UTF-16 units */
    uint32_t reserved4;
} ZorvaBookmarkEx;

/* Fills the record from an outline entry. -1, or 0 for an unknown handle or a null record. */
ZORVA_API int32_t pdfGetBookmarkEx(void* pdf, int32_t handle, ZorvaBookmarkEx* bookmark);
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

/* Number-format record of pdfGetNumberFormatObj (104 bytes). */
typedef struct TNumberFormatInfo {
    int32_t structSize;      /* offset 0: set to 104 */
    float convFactor;        /* offset 4: /C, 1 when absent */
    uint8_t reserved[80];    /* offset 8: set to 0 */
    const char* label;       /* offset 88: /U; library-owned, valid until the next call */
    const uint16_t* labelW;  /* offset 96: the label widened byte by byte; library-owned */
} TNumberFormatInfo;

/* Number display format of a form field (format and keystroke scripts),
   sepStyle ZORVA_NUMSEP_* and negStyle ZORVA_NUMNEG_* (other values: 0),
   decimals the digits after the separator:
   -1, or 0 with "Invalid handle!" for a handle that names no field,
   created or imported. */
#define ZORVA_NUMSEP_COMMA_DOT        0 /* 1,234.56 */
#define ZORVA_NUMSEP_DOT              1 /* 1234.56 */
#define ZORVA_NUMSEP_DOT_COMMA        2 /* 1.234,56 */
#define ZORVA_NUMSEP_COMMA            3 /* 1234,56 */
#define ZORVA_NUMNEG_MINUS            0 /* -1234.56 */
#define ZORVA_NUMNEG_RED              1 /* in red */
#define ZORVA_NUMNEG_PARENS           2 /* (1234.56) */
#define ZORVA_NUMNEG_RED_PARENS       3 /* in red and parentheses */
ZORVA_API int32_t pdfSetNumberFormat(void* pdf, int32_t field, int32_t sepStyle, int32_t decimals,
                                     int32_t negStyle, const char* currency, int32_t prepend);
/* Date display format of a form field (as above):
   dateKind ZORVA_DATE_FORMAT_*. -1, or 0 with "Invalid handle!". */
#define ZORVA_DATE_FORMAT_DATETIME  0 /* yyyy-mm-dd HH:MM:ss (any other value too) */
#define ZORVA_DATE_FORMAT_US        1 /* mm/dd/yyyy */
#define ZORVA_DATE_FORMAT_ISO       2 /* yyyy-mm-dd */
ZORVA_API int32_t pdfSetDateTimeFormat(void* pdf, int32_t field, int32_t dateKind);
/* Reads a number-format descriptor (from pdfGetMeasureObj) into info.
   -1, or 0: a bad descriptor leaves info untouched, a missing format leaves
   it zeroed with structSize 104. */
ZORVA_API int32_t pdfGetNumberFormatObj(void* numFmt, TNumberFormatInfo* info);

/* ---- Form fields ------------------------------------------------------- */

/* Fields are made on the open page; x, y, width and height are in the
   page's coordinates, as for annotations. Creators answer the new field
   handle (handles share their numbers with annotations), -1 for a widget
   less than 4 units wide or high, and 0 with a message in the error
   channel when refused: no open page, a coordinate that is not finite or
   beyond +-1e8 ("Invalid value!"), a parent that names no suitable field
   ("Invalid handle!"), or a name taken by a field of another kind. A text
   field, check box or radio button named like a field of the same kind
   (radio or not) becomes a further widget of it, sharing its value.
   parent: 0 for none; a field made by pdfCreateGroupField lists the new
   field as its kid ("group.name"); a field of the same kind makes the new
   widget one more of it. Names are stored as the bytes passed. */
ZORVA_API int32_t pdfCreateTextField(void* pdf, const char* name, int32_t parent, int32_t multiLine,
                                     int32_t maxLen, double x, double y, double width, double height);
/* Caption record of pdfCreateBarcodeField (72 bytes); structSize must be
   72. The 8-bit caption wins; of the UTF-16 one each unit's low byte is
   kept. */
typedef struct ZorvaBarcodeField {
    uint32_t structSize;   /* 0: 72 */
    uint32_t reserved4;
    const char* captionA;  /* 8 */
    const uint16_t* captionW; /* 16 */
    int64_t reserved24[6]; /* 24: not read */
} ZorvaBarcodeField;
ZORVA_API int32_t pdfCreateBarcodeField(void* pdf, const char* name, int32_t reserved,
                                        const ZorvaBarcodeField* barcode, double x, double y, double width,
                                        double height);
/* A push button; the W caption is stored as UTF-16BE text. Faces come from
   pdfAddButtonImage*, an action from pdfAddActionToObj. */
ZORVA_API int32_t pdfCreateButtonA(void* pdf, const char* name, const char* caption, double x, double y,
                                   double width, double height);
ZORVA_API int32_t pdfCreateButtonW(void* pdf, const char* name, const uint16_t* caption, double x, double y,
                                   double width, double height);
/* expValue is the on state's name (empty: "Yes", for radio buttons "On");
   the check character follows pdfSetCheckBoxChar (radio buttons: a dot). */
ZORVA_API int32_t pdfCreateCheckBox(void* pdf, const char* name, const char* expValue, int32_t checked,
                                    int32_t parent, double x, double y, double width, double height);
ZORVA_API int32_t pdfCreateRadioButton(void* pdf, const char* name, const char* expValue, int32_t checked,
                                       int32_t parent, double x, double y, double width, double height);
/* Choice fields start with no options. */
ZORVA_API int32_t pdfCreateComboBox(void* pdf, const char* name, int32_t sort, double x, double y,
                                    double width, double height);
ZORVA_API int32_t pdfCreateListBox(void* pdf, const char* name, int32_t sort, double x, double y, double width,
                                   double height);
/* A named node without a widget whose kids are the fields created with it
   as parent (group fields nest). Handle, or 0. */
ZORVA_API int32_t pdfCreateGroupField(void* pdf, const char* name, int32_t parent);

/* The field whose own partial name is name, byte for byte (W: the low byte
   of each unit); fields of imported pages count once imported. 0 none. */
ZORVA_API uint32_t pdfFindFieldA(void* pdf, const char* name);
ZORVA_API uint32_t pdfFindFieldW(void* pdf, const uint16_t* name);
/* ZORVA_FIELD_*; -1 (pdfGetFieldType) or 0 (pdfGetFieldGroupType) for a bad
   document handle, -1 for a handle that names no field. */
#define ZORVA_FIELD_PUSH_BUTTON 0
#define ZORVA_FIELD_CHECK_BOX   1
#define ZORVA_FIELD_RADIO       2
#define ZORVA_FIELD_COMBO_BOX   3
#define ZORVA_FIELD_LIST_BOX    4
#define ZORVA_FIELD_TEXT        5
#define ZORVA_FIELD_SIGNATURE   6
ZORVA_API int32_t pdfGetFieldType(void* pdf, uint32_t field);
ZORVA_API int32_t pdfGetFieldGroupType(void* pdf, uint32_t field);
/* The dotted full name, UTF-16 widened from the stored bytes; the text
   belongs to the document until the next call. Its length, or 0. */
ZORVA_API int32_t pdfGetFullyQualifiedFieldName(void* pdf, uint32_t field, const uint16_t** name);

/* Sets the value (and, when not empty, the default value; align 1 centre,
   2 right) of a text or choice field: -1, or 0 with a message for a handle
   that names no field or a button or signature field. The value is the
   field's: set through any of its widgets it lands in the field. W: PDF
   text (UTF-16BE with byte-order mark). Ex: the value alone. */
ZORVA_API int32_t pdfSetTextFieldValueA(void* pdf, uint32_t field, const char* value, const char* defValue,
                                        int32_t align);
ZORVA_API int32_t pdfSetTextFieldValueW(void* pdf, uint32_t field, const uint16_t* value,
                                        const uint16_t* defValue, int32_t align);
ZORVA_API int32_t pdfSetTextFieldValueExA(void* pdf, uint32_t field, const char* value);
ZORVA_API int32_t pdfSetTextFieldValueExW(void* pdf, uint32_t field, const uint16_t* value);
/* Checks or clears a check box or radio button (its field's value and each
   widget's state); -1, or 0 with a message for any other field. */
ZORVA_API int32_t pdfSetCheckBoxState(void* pdf, uint32_t field, int32_t checked);
ZORVA_API int32_t pdfSetCheckBoxDefState(void* pdf, uint32_t field, int32_t checked);

/* Fields of the document (created fields, their groups and imported fields
   that are no widget kids) and widgets on the open page (0 without one). */
ZORVA_API int32_t pdfGetFieldCount(void* pdf);
ZORVA_API int32_t pdfGetPageFieldCount(void* pdf);
/* -1 when the document has no field, else 0. */
ZORVA_API int32_t pdfCheckFieldNames(void* pdf);
/* Check character of new check boxes: 1 "l", 2 "8", 3 "5", 4 "6", 5 "7",
   6 "u", 7 "n", 8 "H", others "4" (ZapfDingbats). Setter -1. */
ZORVA_API int32_t pdfSetCheckBoxChar(void* pdf, int32_t code);
ZORVA_API int32_t pdfGetCheckBoxChar(void* pdf);
/* The first byte of a field's /MK caption, else the stored code. */
ZORVA_API int32_t pdfGetCheckBoxCharEx(void* pdf, uint32_t field);
/* 1 when the field's default (else current) state is on, else 0. */
ZORVA_API int32_t pdfGetCheckBoxDefState(void* pdf, uint32_t field);
/* The MaxLen a field has or inherits; 0 none. */
ZORVA_API int32_t pdfGetMaxFieldLen(void* pdf, uint32_t field);
/* Asks readers to build field appearances themselves (/NeedAppearances). */
ZORVA_API int32_t pdfSetNeedAppearance(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetNeedAppearance(void* pdf);
/* Strings in named string list number list (from 1); 0 for none. */
ZORVA_API int32_t pdfGetStringListCount(void* pdf, int32_t list);

/* -- Field colours, fonts and widget looks -- */

/* Colours are packed RGB (red bits 0-7, green 8-15, blue 16-23). A field
   handle that names no field is refused with error 40 "<Operation>:
   Invalid handle!", a kind outside the lists below and a number that is
   not finite or beyond +-1e8 with "<Operation>: Invalid value!". Changing
   the colours, font, border, alignment or rectangle of an imported text
   or choice field gives it a new appearance when the document is saved. */

/* The colours last given to the setters below (0 at first; a new document
   on the same handle keeps them). The setters remember the colour and give
   it to the field created last, if any: always -1. */
ZORVA_API uint32_t pdfGetFieldBackColor(void* pdf);
ZORVA_API uint32_t pdfGetFieldBorderColor(void* pdf);
ZORVA_API uint32_t pdfGetFieldTextColor(void* pdf);
ZORVA_API int32_t pdfSetFieldBackColor(void* pdf, uint32_t color);
ZORVA_API int32_t pdfSetFieldBorderColor(void* pdf, uint32_t color);
ZORVA_API int32_t pdfSetFieldTextColor(void* pdf, uint32_t color);

/* kind: 0 background (/MK /BG), 1 border (/MK /BC), 2 text (the colour
   operators after Tf in /DA: rg, g or k; stroking operators are not
   read). The getter writes both non-null outputs, 0 and 0 when it fails;
   a colour read answers colorSpace 3 and the colour converted to RGB, -1.
   A field without a readable colour of that kind answers 0 without a
   message. The setter ignores colorSpace; the text colour rewrites /DA as
   "/font size Tf r g b rg". */
#define ZORVA_FIELD_COLOR_BACK   0
#define ZORVA_FIELD_COLOR_BORDER 1
#define ZORVA_FIELD_COLOR_TEXT   2
ZORVA_API int32_t pdfGetFieldColor(void* pdf, uint32_t field, int32_t kind, int32_t* colorSpace,
                                   uint32_t* color);
ZORVA_API int32_t pdfSetFieldColor(void* pdf, uint32_t field, int32_t kind, int32_t colorSpace, uint32_t color);

/* Border style (/BS /S): 0 solid, 1 beveled, 2 inset, 3 underline,
   4 dashed; other values write solid. Border width (/BS /W; 0 when not
   set). Orientation (/MK /R, stored as given). Highlight mode (/H): 0 none,
   1 invert, 2 outline, 3 push, 4 toggle; other values write invert, a
   field without /H reads 0. Text alignment (/Q, inherited for imported
   fields): 0 left, 1 centre, 2 right; other values write 0. Getters answer
   the value (0 for a handle that names no field); setters -1 or 0. */
ZORVA_API int32_t pdfGetFieldBorderStyle(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldBorderStyle(void* pdf, uint32_t field, int32_t style);
ZORVA_API double pdfGetFieldBorderWidth(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldBorderWidth(void* pdf, uint32_t field, double width);
ZORVA_API int32_t pdfGetFieldOrientation(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldOrientation(void* pdf, uint32_t field, int32_t orientation);
ZORVA_API int32_t pdfGetFieldHighlightMode(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldHighlightMode(void* pdf, uint32_t field, int32_t mode);
ZORVA_API int32_t pdfGetFieldTextAlign(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldTextAlign(void* pdf, uint32_t field, int32_t align);
/* The widget rectangle from four doubles x1, y1, x2, y2 in the page's PDF
   space, stored in that order: -1, or 0 (a null pointer or a bad number:
   "Invalid value!"). */
ZORVA_API int32_t pdfSetFieldBBox(void* pdf, uint32_t field, const double* rect);

/* A caption of the widget's /MK: kind 0 /CA (the forms without Ex), 1 /RC,
   2 /AC, others /CA. The 8-bit forms give the stored bytes, the W forms
   the decoded text (UTF-16BE after its mark, else PDFDocEncoding). The
   text belongs to the document until the next call of a query that
   returns text; "" when there is none; null for a bad document handle. */
ZORVA_API const char* pdfGetFormFieldCaptionA(void* pdf, uint32_t field);
ZORVA_API const char* pdfGetFormFieldCaption(void* pdf, uint32_t field);
ZORVA_API const uint16_t* pdfGetFormFieldCaptionW(void* pdf, uint32_t field);
ZORVA_API const char* pdfGetFormFieldCaptionExA(void* pdf, uint32_t field, int32_t kind);
ZORVA_API const char* pdfGetFormFieldCaptionEx(void* pdf, uint32_t field, int32_t kind);
ZORVA_API const uint16_t* pdfGetFormFieldCaptionExW(void* pdf, uint32_t field, int32_t kind);

/* -- Field identity, values and choices -- */

/* Handles name fields as elsewhere in this block; every setter refuses a
   handle that names no field with "Invalid handle!". Texts handed out
   belong to the document and stay valid until the next call of the same
   query. W setters marked "PDF text" store UTF-16BE with byte-order mark
   (an empty text as empty); "narrowed" keeps the low byte of each unit. */

/* The partial name (/T; an imported widget kid answers with its field's)
   and its length; name receives null and the result is 0 for a handle
   that names no field. */
ZORVA_API int32_t pdfGetFieldName(void* pdf, uint32_t field, const char** name);
/* -1, or 0 with a message for a name with a "." or one another field of the
   same parent has. W: PDF text. */
ZORVA_API int32_t pdfSetFieldNameA(void* pdf, uint32_t field, const char* name);
ZORVA_API int32_t pdfSetFieldName(void* pdf, uint32_t field, const char* name);
ZORVA_API int32_t pdfSetFieldNameW(void* pdf, uint32_t field, const uint16_t* name);
/* Mapping name (/TM) and tooltip (/TU) as stored; unicode receives 0. Each
   output may be null. Setters -1 or 0; W: PDF text. */
ZORVA_API int32_t pdfGetFieldMapName(void* pdf, uint32_t field, const char** name, int32_t* unicode);
ZORVA_API int32_t pdfSetFieldMapNameA(void* pdf, uint32_t field, const char* name);
ZORVA_API int32_t pdfSetFieldMapNameW(void* pdf, uint32_t field, const uint16_t* name);
ZORVA_API int32_t pdfGetFieldToolTip(void* pdf, uint32_t field, const char** tip, int32_t* unicode);
ZORVA_API int32_t pdfSetFieldToolTipA(void* pdf, uint32_t field, const char* tip);
ZORVA_API int32_t pdfSetFieldToolTipW(void* pdf, uint32_t field, const uint16_t* tip);
/* Field flags (/Ff, inherited); 0 none. The setter adds flags (replace 0)
   or replaces them; a widget kid's flags are its field's. -1 or 0. */
ZORVA_API int32_t pdfGetFieldFlags(void* pdf, uint32_t field);
ZORVA_API int32_t pdfSetFieldFlags(void* pdf, uint32_t field, int32_t flags, int32_t replace);
/* Position among all fields by handle (see pdfGetFieldCount); -1 for a
   widget kid, a handle that names no field or a bad document handle. */
ZORVA_API int32_t pdfGetFieldIndex(void* pdf, uint32_t field);
/* Top index of a list box (/TI), the first option shown. -1 or 0. */
ZORVA_API int32_t pdfSetFieldIndex(void* pdf, uint32_t field, uint32_t index);
/* /MaxLen; a negative length is refused. -1 or 0. */
ZORVA_API int32_t pdfSetMaxFieldLen(void* pdf, uint32_t field, int32_t length);
/* Moves a created field to page (from 1). 1, or 0 for a page that does not
   exist or an imported field. */
ZORVA_API int32_t pdfSetFormFieldPage(void* pdf, uint32_t field, int32_t page);
/* Free text entries of a field: RV, DS, TU or TM; other keys are refused,
   since the engine interprets them. Getters answer the entry (empty when
   absent; W decoded from PDF text), null only for a bad document handle.
   Setters 1 or 0; W: key narrowed, value in PDFDocEncoding where it holds
   the text, else UTF-16BE with byte-order mark. */
ZORVA_API const char* pdfGetFormFieldRichTextStringA(void* pdf, uint32_t field, const char* key);
ZORVA_API const char* pdfGetFormFieldRichTextString(void* pdf, uint32_t field, const char* key);
ZORVA_API const uint16_t* pdfGetFormFieldRichTextStringW(void* pdf, uint32_t field, const uint16_t* key);
ZORVA_API int32_t pdfSetFormFieldRichTextStringA(void* pdf, uint32_t field, const char* key, const char* value);
ZORVA_API int32_t pdfSetFormFieldRichTextString(void* pdf, uint32_t field, const char* key, const char* value);
ZORVA_API int32_t pdfSetFormFieldRichTextStringW(void* pdf, uint32_t field, const uint16_t* key,
                                                 const uint16_t* value);
/* Value (a list box's first selection) and default value as stored; the
   ints receive 0. -1, or 0 writing nothing. */
ZORVA_API int32_t pdfGetTextFieldValue(void* pdf, uint32_t field, const char** value, int32_t* valueUnicode,
                                       const char** defValue, int32_t* defUnicode);
/* Export value: an imported check box's or radio button's on state, else
   the value as text. Its length; text receives null on failure. */
ZORVA_API int32_t pdfGetFieldExpValue(void* pdf, uint32_t field, const char** text);
/* Lists a field under a submit, reset or hide action (number from 1, as
   the action creators answer); both exports append to the same list. The
   list's new length, or 0 for an action number outside the table. */
ZORVA_API int32_t pdfAddFieldToFormAction(void* pdf, int32_t action, uint32_t field);
ZORVA_API int32_t pdfAddFieldToHideAction(void* pdf, int32_t action, uint32_t field);

/* Options of combo and list boxes. A created field's value is the display
   text of its selection, an imported field's the export value. Appends the
   option [expValue, text]; selected also sets the value. W: text as PDF
   text. -1 or 0. */
ZORVA_API int32_t pdfAddValToChoiceFieldA(void* pdf, uint32_t field, const char* expValue, const char* text,
                                          int32_t selected);
ZORVA_API int32_t pdfAddValToChoiceFieldW(void* pdf, uint32_t field, const char* expValue, const uint16_t* text,
                                          int32_t selected);
/* Appends an option like pdfAddValToChoiceFieldA, whatever index says. W:
   text in PDFDocEncoding where it holds it, else UTF-16BE with mark. */
ZORVA_API int32_t pdfSetFieldExpValueA(void* pdf, uint32_t field, int32_t index, const char* text,
                                       const char* expValue, int32_t selected);
ZORVA_API int32_t pdfSetFieldExpValue(void* pdf, uint32_t field, int32_t index, const char* text,
                                      const char* expValue, int32_t selected);
ZORVA_API int32_t pdfSetFieldExpValueW(void* pdf, uint32_t field, int32_t index, const uint16_t* text,
                                       const char* expValue, int32_t selected);
/* Selects option index (from 0) as the value and/or default value. -1 or 0. */
ZORVA_API int32_t pdfSetFieldExpValueEx(void* pdf, uint32_t field, uint32_t index, int32_t setValue,
                                        int32_t setDefValue);
/* Removes every option with that export value (W narrowed): 1, or 0 when
   none has it. */
ZORVA_API int32_t pdfRemoveFormFieldChoiceSubA(void* pdf, uint32_t field, const char* expValue);
ZORVA_API int32_t pdfRemoveFormFieldChoiceSub(void* pdf, uint32_t field, const char* expValue);
ZORVA_API int32_t pdfRemoveFormFieldChoiceSubW(void* pdf, uint32_t field, const uint16_t* expValue);
/* Number of options; 0 none. */
ZORVA_API int32_t pdfGetFieldExpValCount(void* pdf, uint32_t field);
/* Option index as stored; selected receives -1 when the value selects it,
   else 0. Each output may be null. -1, or 0 writing nothing. */
ZORVA_API int32_t pdfGetFieldExpValueEx(void* pdf, uint32_t field, uint32_t index, const char** text,
                                        const char** expValue, int32_t* selected);
/* Option record of pdfGetFieldChoiceValue (56 bytes): both texts decoded
   from PDF text into UTF-16, owned by the document until the next call. */
typedef struct TChoiceValueRec {
    uint32_t structSize;          /* offset 0: set to 56 */
    uint32_t reserved4;           /* offset 4: 0 */
    const void* reserved8;        /* offset 8: null */
    const uint16_t* expValue;     /* offset 16 */
    int32_t expValueLength;       /* offset 24: UTF-16 units */
    int32_t reserved28;           /* offset 28: 0 */
    const void* reserved32;       /* offset 32: null */
    const uint16_t* text;         /* offset 40: display text */
    int32_t textLength;           /* offset 48: UTF-16 units */
    int32_t reserved52;           /* offset 52: 0 */
} TChoiceValueRec;
/* -1, or 0 (value not written; also for a null value). */
ZORVA_API int32_t pdfGetFieldChoiceValue(void* pdf, uint32_t field, uint32_t index, TChoiceValueRec* value);
/* Gives target the options and value of source: share 1 makes both hold
   one option list, so a later change shows in both. -1 or 0. */
ZORVA_API int32_t pdfCopyChoiceValues(void* pdf, uint32_t source, uint32_t target, int32_t share);

/* -- Signature fields -- */

/* A signature field on the open page (no size check; a name taken by
   another field is refused). Its handle, or 0 with a message. */
ZORVA_API uint32_t pdfCreateSigField(void* pdf, const char* name, double x, double y, double width,
                                     double height);
/* Opens a template of the signature field's size holding a frame and
   the word "Signature"; the host may draw more and closes it with
   pdfEndTemplate. The closed template becomes the field's appearance.
   1, or 0 with a message (a handle that names no signature field, a
   template that cannot be opened). */
ZORVA_API int32_t pdfCreateSigFieldAP(void* pdf, uint32_t field);
/* Asks for a "?" validation mark in the rectangle (template coordinates),
   drawn when the signature template is next closed. field must name a
   field; width and height above 0. -1, or 0 with a message. */
ZORVA_API int32_t pdfPlaceSigFieldValidateIcon(void* pdf, uint32_t field, double x, double y, double width,
                                               double height);

/* Entries of a signature dictionary (pdfGetSigDict; 184 bytes). Pointers
   are library-owned, null when the entry is empty or missing except
   location, name, reason and subFilter, which are never null; they stay
   valid until the next pdfGetSigDict on the document. */
typedef struct ZorvaSigDict {
    uint32_t structSize;        /* offset 0: set to 184 */
    uint32_t reserved4;
    const int32_t* byteRange;   /* offset 8: /ByteRange values */
    uint32_t byteRangeCount;    /* offset 16: number of value pairs */
    uint32_t reserved20;
    const uint8_t* cert;        /* offset 24: /Cert, the first when an array */
    uint32_t certLength;        /* offset 32 */
    uint32_t reserved36;
    const int32_t* changes;     /* offset 40: up to three /Changes values */
    const char* contactInfo;    /* offset 48 */
    const void* reserved56;
    const uint8_t* contents;    /* offset 64: /Contents bytes */
    uint32_t contentsLength;    /* offset 72 */
    uint32_t reserved76;
    const char* filter;         /* offset 80 */
    const char* location;       /* offset 88 */
    const void* reserved96;
    const char* signTime;       /* offset 104: /M as stored */
    const char* name;           /* offset 112 */
    const void* reserved120;
    int32_t authTime;           /* offset 128: /Prop_AuthTime */
    int32_t reserved132;
    const char* authType;       /* offset 136: /Prop_AuthType */
    const char* reason;         /* offset 144 */
    const void* reserved152;
    int32_t revision;           /* offset 160: /R, -1 when missing */
    int32_t reserved164;
    const char* subFilter;      /* offset 168 */
    int32_t version;            /* offset 176: /V */
    int32_t reserved180;
} ZorvaSigDict;
/* handle: a document (its import file's first signed field, kids included
   down to 32 levels, else its own signature when it has a signature field:
   subFilter "adbe.pkcs7.detached"), or the signature descriptor (ZorvaFieldEx)
   of a signed field of the import file (described by its partial name).
   -1 and the record filled; 0 with the record untouched and a message on
   the document (none when the handle names no document). */
ZORVA_API int32_t pdfGetSigDict(void* handle, ZorvaSigDict* sigDict);

/* -- Signing at close -- */

/* Signs the document with the identity (private key, certificate and
   chain) of a PKCS#12 file and closes it into its output file: a detached
   CMS signature (SHA-256, signing time, no S/MIME capabilities) under
   /SubFilter /adbe.pkcs7.detached, 8,192 bytes reserved (16,384 in a full
   save with a time-stamp URL, pdfSetSigTimeStampUrlA). The signed field
   is the first created signature field, else (full save) the first unsigned
   signature field of the import file, else a new invisible field
   "Signature1" on the last page. With ZORVA_IMPORT2_PAGE_MODE of
   pdfSetImportFlags2 set and a readable import file that is neither
   encrypted nor repaired, the signature is an update appended to every byte
   of the import file (its field "Signature" and the base's /Size, with a
   visible appearance when the field has a rectangle), else a full save. The
   password is tried as given, then with its bytes read as Latin-1 and
   encoded as UTF-8. Reason and location are 8-bit (/Reason, /Location);
   null counts as empty. -1, or 0 with a message ("CloseAndSignFile: wrong
   PKCS#12 password", "... no signing identity in the PKCS#12 file", "...
   no output file", ...); on failure no file is written and an existing
   output file stays as it was. The import file is closed on success. */
ZORVA_API int32_t pdfCloseAndSignFile(void* pdf, const char* pfxFile, const char* pfxPassword, const char* reason,
                                      const char* location);
/* As pdfCloseAndSignFile, encrypting the file first when a password is
   given or keyLen or restrictions is not 0 (as pdfCloseFileEx: keyLen
   ZORVA_KEYLEN_*, refused above 5 or with a conformance target). The
   signature's /Contents is never encrypted. */
ZORVA_API int32_t pdfCloseAndSignFileEx(void* pdf, const char* openPwd, const char* ownerPwd, int32_t keyLen,
                                        int32_t restrictions, const char* pfxFile, const char* pfxPassword,
                                        const char* reason, const char* location);

/* Parameters of pdfCloseAndSignFileExt (168 bytes). Only StructSize and
   the four texts are read; the call clears the four cleared* fields and
   writes nothing else. A W text is used only when its A text is null and
   keeps the low byte of each unit. */
typedef struct TDeferredSignParams {
    uint32_t StructSize;        /* offset 0: must be 168 */
    uint8_t reserved4[12];
    void* cleared16;            /* offset 16: set to null */
    uint32_t cleared24;         /* offset 24: set to 0 */
    uint32_t reserved28;
    void* cleared32;            /* offset 32: set to null */
    uint32_t cleared40;         /* offset 40: set to 0 */
    uint8_t reserved44[20];
    const char* LocationA;      /* offset 64 */
    const uint16_t* LocationW;  /* offset 72 */
    const char* ReasonA;        /* offset 80 */
    const uint16_t* ReasonW;    /* offset 88 */
    uint8_t reserved96[72];
} TDeferredSignParams;
/* Deferred signing, first step: writes the whole file (always a full save)
   with an empty signature into memory and keeps it; the document stays
   open. pdfGetBuffer then hands out exactly the bytes the signature must
   cover, pdfGetSignProcessByteRange the /ByteRange numbers, and
   pdfGetSignProcessResult reads 1. -1, or 0 with a message; 0 with the
   record untouched for a null record or a StructSize other than 168. */
ZORVA_API int32_t pdfCloseAndSignFileExt(void* pdf, TDeferredSignParams* params);
/* Deferred signing, second step: the host's detached CMS signature (DER,
   at most the reserved 8,192 bytes; for a document time stamp the token, at
   most 16,384 bytes) goes into the prepared file, which is written to the
   output file; the document is closed and pdfGetSignProcessResult reads 2.
   -1, or 0 with a message (nothing prepared, a signature that does not
   fit, no output file); a failure leaves the prepared file for another
   try. */
ZORVA_API int32_t pdfFinishSignature(void* pdf, const uint8_t* signature, uint32_t length);
/* Number index (0 to 3) of the prepared /ByteRange; -1 for another index,
   before any preparation, or for a handle that names no document. The
   second argument is not read. */
ZORVA_API int32_t pdfGetSignProcessByteRange(void* pdf, void* reserved, int32_t index);
/* States of a deferred signature (pdfGetSignProcessResult). */
#define ZORVA_SIGN_PROCESS_NONE     0 /* nothing prepared */
#define ZORVA_SIGN_PROCESS_PREPARED 1 /* prepared, waiting for the signature */
#define ZORVA_SIGN_PROCESS_FINISHED 2 /* signed file written */
/* A ZORVA_SIGN_PROCESS_* state; 0 for a handle that names no document.
   The outcome of the last deferred signature stays readable after a new
   document is started on the handle. */
ZORVA_API int32_t pdfGetSignProcessResult(void* pdf);
/* Whether a signature of the import file still covers the whole file: 2
   when nothing but white space follows its signed range, 0 when bytes were
   appended (a later update), -1 when it cannot tell (no import file, no
   signed field, a /ByteRange not starting at 0 or beyond the file). handle
   is a document (its default signature) or the signature descriptor of a
   signed field (ZorvaFieldEx). The signature itself is not verified. */
ZORVA_API int32_t pdfVerifySignature(void* handle);
/* The time-stamp authority ("http://host[:port]/path", see tsa.h) that
   time-stamps the signatures of pdfCloseAndSignFile and
   pdfCloseAndSignFileEx: the signature then carries a token over its
   signature value as an unsigned attribute, 16,384 bytes are reserved in a
   full save, and the URL is used up (emptied) once a token is embedded. A
   signing whose authority gives no token fails, writes nothing and keeps
   the URL. Null or "" empties it; a new document empties it. W keeps the
   low byte of each unit. -1; 0 for a handle that names no document. */
ZORVA_API int32_t pdfSetSigTimeStampUrlA(void* pdf, const char* url);
ZORVA_API int32_t pdfSetSigTimeStampUrlW(void* pdf, const uint16_t* url);
/* Adds a document time stamp and closes the document into its output
   file: a signature field whose value is the authority's RFC 3161 token
   over the covered bytes (/Type /DocTimeStamp, /SubFilter /ETSI.RFC3161,
   16,384 bytes reserved). It runs as a deferred signature: when the
   authority gives no token the call fails with a message ("AddDocTimeStamp:
   no response from the time-stamp authority: ...", "... refused the request
   (status 2)") and the document stays prepared (pdfGetSignProcessResult 1),
   so the host may finish it with pdfFinishSignature and a token of its own.
   -1 when the file was written (state 2), else 0. W keeps the low byte of
   each unit. */
ZORVA_API int32_t pdfAddDocTimeStampA(void* pdf, const char* tsaUrl);
ZORVA_API int32_t pdfAddDocTimeStampW(void* pdf, const uint16_t* tsaUrl);

/* -- Field records -- */

/* Short record of pdfGetField and pdfGetPageField (144 bytes, zeroed
   first). Texts are the stored bytes, library-owned until the next query
   that fills the same text. */
typedef struct ZorvaField {
    int32_t fieldType;        /* offset 0: ZORVA_FIELD_* */
    int32_t reserved4;
    double bbox[4];           /* offset 8: x1, y1, x2, y2 of the widget */
    uint32_t handle;          /* offset 40: 0 from pdfGetPageField */
    uint32_t reserved44;
    const char* name;         /* offset 48 */
    int32_t nameLength;       /* offset 56 */
    int32_t backColorSpace;   /* offset 60 */
    int32_t textColorSpace;   /* offset 64 */
    uint32_t backColor;       /* offset 68 */
    uint32_t borderColor;     /* offset 72 */
    uint32_t textColor;       /* offset 76 */
    int32_t checked;          /* offset 80: -1 or 0 */
    uint8_t reserved84[20];
    double fontSize;          /* offset 104: of the default appearance */
    const char* value;        /* offset 112 */
    int32_t reserved120;
    int32_t valueLength;      /* offset 124 */
    const char* toolTip;      /* offset 128 */
    int32_t reserved136;
    int32_t toolTipLength;    /* offset 140 */
} ZorvaField;
/* By handle; by position (from 0) among the widgets of the current page
   (created widgets first, then imported ones), where fieldType comes from
   /FT alone (a check box reads as ZORVA_FIELD_PUSH_BUTTON) and only type,
   bbox and name are filled. -1, or 0 with a message (null record, unknown
   field or one of no known type, no open page, no widget at that
   position). */
ZORVA_API int32_t pdfGetField(void* pdf, uint32_t field, ZorvaField* out);
ZORVA_API int32_t pdfGetPageField(void* pdf, int32_t index, ZorvaField* out);

/* Full record of pdfGetFieldEx, pdfGetFieldEx2 and pdfGetPageFieldEx (488
   bytes, zeroed first). fieldType: ZORVA_FIELD_*, or 7 for another /FT.
   Descriptors (kids, parent, barcode, signature) are handles owned by the
   document; kids points to kidCount of them, library-owned and valid until
   the next pdfGetFieldEx on the document. A created group lists all its
   widgets as kids, the first under the group's own handle. */
typedef struct ZorvaFieldEx {
    uint32_t structSize;        /* offset 0: set to 488 */
    int32_t reserved4;
    double bbox[4];             /* offset 8 */
    int32_t fieldType;          /* offset 40 */
    int32_t fieldType2;         /* offset 44: the same */
    uint32_t handle;            /* offset 48 */
    uint32_t backColor;         /* offset 52 */
    int32_t backColorSpace;     /* offset 56: 0 */
    uint32_t borderColor;       /* offset 60 */
    int32_t borderColorSpace;   /* offset 64: 0 */
    int32_t borderStyle;        /* offset 68: ZORVA_BORDER_* */
    float borderWidth;          /* offset 72 */
    int32_t reserved76;
    int32_t checked;            /* offset 80: -1 or 0, check boxes and radio buttons */
    uint8_t reserved84[12];
    const char* defValue;       /* offset 96 */
    uint8_t reserved104[24];
    int32_t expValCount;        /* offset 128: number of options */
    uint8_t reserved132[20];
    int32_t fieldFlags;         /* offset 152 */
    uint8_t reserved156[28];
    double fontSize;            /* offset 184 */
    const char* name;           /* offset 192 */
    uint8_t reserved200[8];
    int32_t highlightMode;      /* offset 208 */
    int32_t reserved212;
    const char* mapName;        /* offset 216 */
    uint8_t reserved224[8];
    int32_t maxLen;             /* offset 232 */
    int32_t reserved236;
    void* const* kids;          /* offset 240: kid descriptors, null when none (pdfGetFieldEx) */
    int32_t kidCount;           /* offset 248 (pdfGetFieldEx) */
    int32_t reserved252;
    void* parent;               /* offset 256: parent descriptor (pdfGetFieldEx: the field itself without one) */
    int32_t pageNum;            /* offset 264: from 1, -1 none */
    int32_t reserved268;
    int32_t textAlign;          /* offset 272 */
    uint32_t textColor;         /* offset 276 */
    int32_t textColorSpace;     /* offset 280: 0 */
    float reserved284;          /* offset 284: 100.0 */
    const char* toolTip;        /* offset 288 */
    uint8_t reserved296[24];
    const char* value;          /* offset 320 */
    uint8_t reserved328[12];
    int32_t pageIndex;          /* offset 340: from 0 */
    void* barcode;              /* offset 344: barcode descriptor (pdfGetFieldEx) */
    void* signature;            /* offset 352: descriptor of a signed signature field (pdfGetFieldEx) */
    uint8_t reserved360[84];
    int32_t reserved444;        /* offset 444: -1 */
    int32_t reserved448;        /* offset 448: -1 */
    uint8_t reserved452[36];
} ZorvaFieldEx;
/* By handle; by field descriptor (kind: form field); by position among the
   widgets of the current page (parent set only when there is one). -1, or
   0 with a message; a descriptor that is none has no document, so its
   message is read with pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfGetFieldEx(void* pdf, uint32_t field, ZorvaFieldEx* out);
ZORVA_API int32_t pdfGetFieldEx2(void* descriptor, ZorvaFieldEx* out);
ZORVA_API int32_t pdfGetPageFieldEx(void* pdf, int32_t index, ZorvaFieldEx* out);

/* -- Deleting fields, calculation order and sorting -- */
/* Removes a field by handle: a created field, or an imported field with its
   widget kids (a kid alone leaves its parent). 1, or 0 with a message for a
   handle that names no field; a group whose last widget goes is gone too. */
ZORVA_API int32_t pdfDeleteField(void* pdf, uint32_t field);
/* Removes the first created field whose partial name is name, byte for
   byte; imported fields are not searched. 1, or 0 with a message. */
ZORVA_API int32_t pdfDeleteFieldEx(void* pdf, const char* name);
/* The calculation order (/CO) as field handles: the count, with *order at
   the first (null when empty or on failure; null order fails). Library-owned;
   valid until the next call of this export. */
ZORVA_API int32_t pdfGetFieldCalcOrder(void* pdf, const uint32_t** order);
/* Moves the entry at pos to newPos (read as signed, clamped to the list).
   -1; an empty order succeeds unchanged; pos outside it gives 0. */
ZORVA_API int32_t pdfSetFieldCalcOrder(void* pdf, int32_t pos, uint32_t newPos);
/* Reorders the created fields of the current page by their own /TI, or by
   their own name byte-wise, stable; other pages keep theirs. -1, or 0
   without a current page. */
ZORVA_API int32_t pdfSortFieldsByIndex(void* pdf);
ZORVA_API int32_t pdfSortFieldsByName(void* pdf);

/* -- Flattening fields and deleting the form -- */

/* Writes the value of every created text and choice field into its page as
   one line of Helvetica in the field's text colour (size: the field's
   height less 4, from 4 to 12), and the mark of every checked check box and
   radio button; then deletes all created fields as pdfDeleteAcroForm does.
   Imported fields stay. The current page and the active font are kept. -1;
   0 for a bad document handle, whose message is read with
   pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfFlattenForm(void* pdf);
/* Treats the object at a 0-based running index over the pages, counting on
   each page first its authored annotations, then the widgets of created
   fields: an annotation is drawn as pdfFlattenAnnots draws it and taken off
   its page; a field is flattened as pdfFlattenForm does and deleted. The
   objects after it move up one. Imported annotations and fields do not
   count. The current page is kept; Helvetica stays the active font after a
   text field. -1; 0 with a message for an index below 0 or beyond the last
   object, or a bad document handle (message: pdfGetErrorMessage(NULL)). */
ZORVA_API int32_t pdfFlattenAnnotOrField(void* pdf, int32_t index);
/* Deletes all created fields and field groups without drawing them, with
   the signature flag (/SigFlags) and any pending signature appearance;
   imported fields, annotations and page content stay. A bad document
   handle leaves its message for pdfGetErrorMessage(NULL). */
ZORVA_API void pdfDeleteAcroForm(void* pdf);

/* -- Form data: FDF and XFDF export -- */

/* Values of format for pdfSaveFDFData: any value but XFDF writes FDF. */
#define ZORVA_FORM_DATA_FDF  0
#define ZORVA_FORM_DATA_XFDF 1
/* Writes the name and value of every named field to path (created or
   replaced) as FDF 1.2 or as XFDF in UTF-8. A field under a group field or
   an imported parent is written as its kid, a group of widgets (a radio
   group) as one field with the group's value, a multiple selection with
   every value. The W form opens the path by its UTF-8 name. -1, or 0 for a
   null or empty path, a document without a named field (no file is made)
   or a file that cannot be written. */
ZORVA_API int32_t pdfSaveFDFDataA(void* pdf, const char* path, int32_t format);
ZORVA_API int32_t pdfSaveFDFDataW(void* pdf, const uint16_t* path, int32_t format);

/* -- Form data: FDF import -- */
/* Fills the document's form fields from an FDF file (PDF syntax; XFDF is
   not read); the W path is opened by its UTF-8 form. Each FDF field goes to
   the field of the same full dotted name, else to the one field whose own
   name is the last part of it; unmatched fields are skipped. Text and choice
   fields take the value, check boxes and radio buttons switch their widgets
   to the state the value names. -1 when the data has a /Fields array
   (whether or not a field matched); 0 with "LoadFDFData: <reason>" for a
   null path, a file that cannot be read (the system's reason) or data that
   is no FDF, and then no field changes. A bad document handle gives 0 with
   its reason in pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfLoadFDFDataA(void* pdf, const char* fileName);
ZORVA_API int32_t pdfLoadFDFDataW(void* pdf, const uint16_t* fileName);
/* The same from length bytes in memory (copied). 0 with "LoadFDFDataEx:
   <reason>"; a null buffer or length 0 gives 0 before the document handle
   is looked at, its message on the document when the handle is good, else
   in pdfGetErrorMessage(NULL). */
ZORVA_API int32_t pdfLoadFDFDataEx(void* pdf, const void* buffer, uint32_t length);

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

/* ---- File analysis ------------------------------------------------------ */

/* Analyses a PDF file read-only (path 8-bit, password null = empty): an analysis id >= 1, or 0 when the file
   cannot be opened or is not a PDF, or is encrypted and neither the empty
   user password nor the password given (as user, then owner password) opens
   it, with the reason (which password is missing or wrong, or that the
   encryption cannot be read; the system's reason for file errors) in the
   error channel. A
   file read only after repairing it is analysed, and the error log gets an
   "AnalyseFile: Warning: ..." entry (code 0, file class) saying what was
   repaired. */
ZORVA_API int32_t pdfAnalyseFileA(void* pdf, const char* path, const char* password);
/* As pdfAnalyseFileA. */
ZORVA_API int32_t pdfAnalyseFile(void* pdf, const char* path, const char* password);
/* As pdfAnalyseFileA with the file's Unicode name; the password narrowed to the low byte of each unit. */
ZORVA_API int32_t pdfAnalyseFileW(void* pdf, const uint16_t* path, const uint16_t* password);
/* Items of pdfGetAnalysisInfoA/W. */
#define ZORVA_ANALYSIS_FILE_SIZE     0
#define ZORVA_ANALYSIS_PAGES         1
#define ZORVA_ANALYSIS_XREF_ENTRIES  2 /* cross-reference entries */
#define ZORVA_ANALYSIS_VERSION       3 /* header version */
#define ZORVA_ANALYSIS_ENCRYPTED     4
#define ZORVA_ANALYSIS_MAX_OBJECT    5 /* highest object number */
#define ZORVA_ANALYSIS_HAS_FORM      6
/* One figure of an analysis as decimal text (item ZORVA_ANALYSIS_*); "" for an unknown id or item, null for a bad
   handle. Pages are counted by walking the page tree (a root /Count is not believed); a trailer /Size
   beyond 2147483647 gives 2147483646 as the highest object number. Library-owned; valid until the next
   call that fills the 8-bit result buffer. */
ZORVA_API const char* pdfGetAnalysisInfoA(void* pdf, int32_t analysisId, int32_t item);
/* As pdfGetAnalysisInfoA. */
ZORVA_API const char* pdfGetAnalysisInfo(void* pdf, int32_t analysisId, int32_t item);
/* As pdfGetAnalysisInfoA as UTF-16. Library-owned; valid until the next call that fills the UTF-16 buffer. */
ZORVA_API const uint16_t* pdfGetAnalysisInfoW(void* pdf, int32_t analysisId, int32_t item);
/* Drops an analysis: 1 when a record was dropped, else 0. */
ZORVA_API int32_t pdfDeleteAnalysis(void* pdf, uint32_t analysisId);
/* The text stored for objNum by pdfSetObjectFromString, else the written form of
   that object of the open import file; null when there is neither. Library-owned; valid until
   the next call that fills the 8-bit result buffer. */
ZORVA_API const char* pdfDAGetObjectToString(void* pdf, int32_t reserved, int32_t objNum);
/* Numbered objects: the cross-reference entries of an open import file, else the objects the document
   holds itself: those copied from import files (it numbers the rest only when it writes them); 0 on
   failure. */
ZORVA_API int32_t pdfDAGetObjectCount(void* pdf);
/* Pages plus fonts plus images of the document; 0 on failure. */
ZORVA_API int32_t pdfDebugPDFFile(void* pdf);
/* The PDF text of object objNum: the text pdfSetObjectFromString stored for the number, else the object of
   the open import file; null when there is neither. Library-owned; valid until the next call that fills the
   8-bit result buffer. */
ZORVA_API const char* pdfGetObjectToString(void* pdf, int32_t objNum);
/* Stores text (8-bit, as given) as the PDF text of object objNum, replacing an earlier one; read back by
   pdfGetObjectToString. 1, or 0 for a null text. The texts are dropped with the document. */
ZORVA_API int32_t pdfSetObjectFromString(void* pdf, int32_t objNum, const char* text);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDAHidePage(void* pdf);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDANormalizePage(void* pdf);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDARemoveUsageRights(void* pdf);
/* No effect: 1 for a document handle, else 0. */
ZORVA_API int32_t pdfDAShiftedHeader(void* pdf);

/* ---- Import files -------------------------------------------------------- */

/* A document has at most one import file open: an existing PDF whose pages
   and facts it can take over. Pages come in as templates (the default) or
   as pages (set the sign bit of the import flags), at once or lazily (the
   second word's ZORVA_IMPORT2_LAZY), and are written with the document. */

/* Bits of the first import-flag word (default 0x0FFFFFFE). */
#define ZORVA_IMPORT_AS_PAGE        ((int32_t)0x80000000) /* pages, not templates */
#define ZORVA_IMPORT_OUTLINE        0x00000008 /* whole-file import: the outline */
#define ZORVA_IMPORT_DOC_INFO       0x00008000 /* whole-file import: fill empty Info entries */
#define ZORVA_IMPORT_STRUCT_PARENTS 0x00000400 /* page mode: /StructParents and /Tabs */
#define ZORVA_IMPORT_ANNOTATIONS    0x009F0000 /* annotations and fields, also of placed templates */
#define ZORVA_IMPORT_FIELDS         0x01000000 /* field records of imported widgets; template widgets */
/* Bits of the second word (default 0). */
#define ZORVA_IMPORT2_LAZY          0x40000000 /* page mode: copy content on first use */
#define ZORVA_IMPORT2_QUEUE_ANNOTS  ((int32_t)0x80000000) /* queue annotation import */
#define ZORVA_IMPORT2_PAGE_MODE     0x00000100 /* also ORs 0x8FFFFFFE into the first word;
                                                  pdfCloseAndSignFile appends to the import file */

/* Import-file facts return this when no import file is open. */
#define ZORVA_NO_IMPORT_FILE ((int32_t)0xBFFFFF45)

/* Encryption facts of the import file (28 bytes). */
typedef struct ZorvaInEncryptionInfo {
    int32_t structSize;   /* set to 28 by the call */
    int32_t keyLen;       /* ZORVA_KEYLEN_* code, as pdfEncryptPDFA takes it */
    int32_t reserved;
    int32_t encrypted;    /* -1 when encrypted */
    int32_t restrictions; /* rights /P withholds, as a restriction mask */
    int32_t reserved2[2];
} ZorvaInEncryptionInfo;

/* Opens an import file (closing the one open before, whatever the outcome).
   pwdType is not used; a null password is empty. 0 when opened, -1 on
   failure ("Import file not found: ", "Cannot open import file: " or
   "Import file is not a valid PDF: " and the path; an encrypted file that
   stays closed: "Import file is encrypted: " and why, e.g. "<path> needs a
   password" or "the password does not open <path>"). */
ZORVA_API int32_t pdfOpenImportFileA(void* pdf, const char* fileName, int32_t pwdType, const char* password);
ZORVA_API int32_t pdfOpenImportFileW(void* pdf, const uint16_t* fileName, int32_t pwdType, const char* password);
/* Opens a copy of bufSize bytes as the import file: 0, or -1 with "Import
   buffer is empty", "Import buffer is not a valid PDF" or "Import buffer is
   encrypted: " and why. */
ZORVA_API int32_t pdfOpenImportBuffer(void* pdf, const void* buffer, uint32_t bufSize);
/* Opens the last import file again with an empty password: -1, or 0. */
ZORVA_API int32_t pdfReOpenImportFile(void* pdf);
/* Closes the import file. Pages still imported lazily keep their source in
   memory. pdfCloseImportFile: -1 for any document; Ex: -1 when a file was
   open, else 0. */
ZORVA_API int32_t pdfCloseImportFile(void* pdf);
ZORVA_API int32_t pdfCloseImportFileEx(void* pdf);
/* Imports page (from 1) of the import file: the template handle, or in
   page mode the document's page count; 0 on failure. */
ZORVA_API int32_t pdfImportPage(void* pdf, int32_t page);
/* As pdfImportPage, but in page mode an empty current page is filled
   (result: its number), and in template mode the template is placed on
   the current page at once. 0 on failure. */
ZORVA_API int32_t pdfImportPageEx(void* pdf, int32_t page);
/* Imports every page of the import file: the number imported, 0 on
   failure. Calls the progress procedures (kind 0); a negative result stops. */
ZORVA_API int32_t pdfImportPDFFile(void* pdf);
/* Copies the import file's Info entries into the document: -1 when one was
   stored, else 0. */
ZORVA_API int32_t pdfImportDocInfo(void* pdf);
/* Takes the import file's permissions for the next save (AES-128, empty
   passwords): -1, or 0 without an import file. */
ZORVA_API int32_t pdfImportEncryptionSettings(void* pdf);
/* Imports the annotations and fields of pages queued by
   ZORVA_IMPORT2_QUEUE_ANNOTS: all for 0, at most count pages for count > 0,
   none for a negative count; count | 0x40000000 gives up at once while a
   render holds the document. Returns the queue entries left (0 for a bad
   handle); a page whose annotations fail to import is reported through the
   error channel. */
ZORVA_API int32_t pdfImportPendingAnnots(void* pdf, int32_t count);
/* Copies the import file's outline into the document's bookmarks, once per
   opened import file: the number of entries made. Destinations lead to
   the document pages the source pages landed on; bookmarks whose source
   page was not imported have none. With lazy page import the destinations
   are resolved later (pdfResolveBookmarkDest, closing, saving). */
ZORVA_API int32_t pdfImportBookmarks(void* pdf);
/* Copies viewer and print settings, named destinations and, as the import
   flags ask, attachments (0x200000), page labels (0x20), document scripts
   (0x2000), article threads (0x10) and the structure tree (0x400): -1 when
   anything was stored, else 0. Named destinations, page labels, beads and
   structure follow the pages where the source's pages landed; behind pages
   of the document's own, a decimal label range at page 0 is added. */
ZORVA_API int32_t pdfImportCatalogObjects(void* pdf);
/* Registers every optional-content group the import file lists as a layer:
   -1 when an import file is open, else 0. */
ZORVA_API int32_t pdfImportOCProperties(void* pdf);
/* Resolves the waiting source destination of bookmark index (from 1): its
   destination page (the document page its source page landed on), 0 for
   none or a bad index. */
ZORVA_API int32_t pdfResolveBookmarkDest(void* pdf, int32_t index);
/* Link index (from 0) of page (from 1) of the import file: -1 and the
   rectangle (x1 <= x2, y1 <= y2) and destination page of the import file
   (0 for none), each written through a non-null pointer; 0 when there is
   no such link, and the variables are left alone. */
ZORVA_API int32_t pdfGetImportPageLink(void* pdf, int32_t page, int32_t index, double* x1, double* y1, double* x2,
                                       double* y2, int32_t* destPage);
/* The number of link annotations on page (from 1) of the import file. */
ZORVA_API int32_t pdfGetImportPageLinkCount(void* pdf, int32_t page);

/* Import settings. Setters return -1. */
ZORVA_API int32_t pdfSetImportFlags(void* pdf, int32_t flags);
ZORVA_API int32_t pdfGetImportFlags(void* pdf);
ZORVA_API int32_t pdfSetImportFlags2(void* pdf, int32_t flags);
ZORVA_API int32_t pdfGetImportFlags2(void* pdf);
/* Keep the import file open across pdfCreateNewPDF: -1 when set, else 0. */
ZORVA_API int32_t pdfSetUseGlobalImpFiles(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetUseGlobalImpFiles(void* pdf);
/* Non-zero: a password opens a file only as given (the empty user password
   is not tried first). Default on. */
ZORVA_API int32_t pdfSetUseExactPwd(void* pdf, int32_t value);
ZORVA_API int32_t pdfGetUseExactPwd(void* pdf);
ZORVA_API int32_t pdfSetMetaConvFlags(void* pdf, int32_t flags);
ZORVA_API int32_t pdfGetMetaConvFlags(void* pdf);
/* Switches save encryption off and clears its passwords: -1. */
ZORVA_API int32_t pdfResetEncryptionSettings(void* pdf);

/* Facts of the import file; ZORVA_NO_IMPORT_FILE without one unless said. */
ZORVA_API int32_t pdfGetInPageCount(void* pdf);
ZORVA_API int32_t pdfGetInDocInfoCount(void* pdf);
/* 1 when Info /Trapped is the name True, else 0. */
ZORVA_API int32_t pdfGetInIsTrapped(void* pdf);
/* /Rotate of page (from 1) as stored; 0 without page or import file. */
ZORVA_API int32_t pdfGetInOrientation(void* pdf, int32_t page);
/* Top-level form fields. */
ZORVA_API int32_t pdfGetInFieldCount(void* pdf);
ZORVA_API int32_t pdfGetInIsSigned(void* pdf);
ZORVA_API int32_t pdfGetInIsCollection(void* pdf);
ZORVA_API int32_t pdfGetInIsTaggedPDF(void* pdf);
ZORVA_API int32_t pdfGetInIsXFAForm(void* pdf);
/* /P of the /Encrypt dictionary; 0 when not encrypted. */
ZORVA_API int32_t pdfGetInEncryptionFlags(void* pdf);
/* 1 when the trailer has /Encrypt, else 0 (also without an import file). */
ZORVA_API int32_t pdfGetInIsEncrypted(void* pdf);
/* The catalog's /Metadata bytes as stored: -1 and *buffer, *bufSize set
   (each when not null), or 0. The second argument is not used. */
ZORVA_API int32_t pdfGetInMetadata(void* pdf, int32_t unused, const uint8_t** buffer, int32_t* bufSize);
/* -1 when the import file's cross-reference data had to be rebuilt (without
   an import file: -1, the default), else 0. */
ZORVA_API int32_t pdfGetInRepairMode(void* pdf);
/* Box of page (from 1): ZORVA_BOX_ART 0, BLEED 1, CROP 2, TRIM 3, MEDIA 4;
   a missing box falls back to the crop box, then the media box. rect gets
   left, bottom, right, top: -1, or 0. */
ZORVA_API int32_t pdfGetInBBox(void* pdf, int32_t page, int32_t boxType, double* rect);
/* Info entry by key code (ZORVA_INFO_*, not ZORVA_INFO_COMPANY or
   ZORVA_INFO_CUSTOM): its length, *value (when value is not
   null) the bytes widened one to one UTF-16 unit (not decoded), null when
   there is none. Library-owned until the next call. */
ZORVA_API int32_t pdfGetInDocInfo(void* pdf, int32_t key, const uint16_t** value);
/* Info entry by position (from 0): -1 with its key code (8 for other keys),
   key and value bytes (library-owned) and 0 in *reserved; without an entry
   0, *key 8 and null texts. */
ZORVA_API int32_t pdfGetInDocInfoEx(void* pdf, int32_t index, int32_t* key, const char** keyText,
                                    const char** value, int32_t* reserved);
/* -1 and info filled; 0 for null info or without an import file. */
ZORVA_API int32_t pdfGetInEncryptionInfo(void* pdf, ZorvaInEncryptionInfo* info);
/* The document's print settings as pdfGetPrintSettings gives them: -1, or
   0 without an import file. */
ZORVA_API int32_t pdfGetInPrintSettings(void* pdf, ZorvaPrintSettings* settings);

/* ---- Conformance and metadata ------------------------------------------- */

/* Version codes of pdfSetPDFVersion. The low 16 bits pick a PDF version
   (0..8) or a conformance target (10..33, through pdfCheckConformance's
   code in the last column); flag bits OR-ed above them add targets.

     low  constant                    target code (ZORVA_CT_*)
     0..7 ZORVA_PDFV_1_0 .. _1_7       PDF 1.0 .. 1.7, no target
     8    ZORVA_PDFV_2_0               PDF 2.0, no target
     9    (refused)
     10   ZORVA_PDFV_PDFX_1A_2001      28 PDFX_1A_2001
     11   ZORVA_PDFV_PDFX_1A_2003      29 PDFX_1A_2003
     12   ZORVA_PDFV_PDFX_3_2002       30 PDFX_3_2002
     13   ZORVA_PDFV_PDFX_3_2003       23 PDFX_3_2003
     14   ZORVA_PDFV_PDFA_1B           0  PDFA_1B
     15   ZORVA_PDFV_PDFX_4            24 PDFX_4
     16   ZORVA_PDFV_PDFA_1A           25 PDFA_1A
     17   ZORVA_PDFV_PDFA_2A           26 PDFA_2A
     18   ZORVA_PDFV_PDFA_2B           2  PDFA_2B
     19   ZORVA_PDFV_PDFA_2U           18 PDFA_2U
     20   ZORVA_PDFV_PDFA_3A           27 PDFA_3A
     21   ZORVA_PDFV_PDFA_3B           3  PDFA_3B
     22   ZORVA_PDFV_PDFA_3U           19 PDFA_3U
     23   ZORVA_PDFV_PDFX_5G           31 PDFX_5G
     24   ZORVA_PDFV_PDFX_5N           32 PDFX_5N
     25   ZORVA_PDFV_PDFX_5PG          33 PDFX_5PG
     26   ZORVA_PDFV_PDFX_6            34 PDFX_6
     27   ZORVA_PDFV_PDFX_6N           35 PDFX_6N
     28   ZORVA_PDFV_PDFX_6P           36 PDFX_6P
     29   ZORVA_PDFV_PDFUA_1           41 PDFUA_1
     30   ZORVA_PDFV_PDFX_4P           37 PDFX_4P
     31   ZORVA_PDFV_PDFA_4            20 PDFA_4
     32   ZORVA_PDFV_PDFA_4E           21 PDFA_4E
     33   ZORVA_PDFV_PDFA_4F           22 PDFA_4F
     34.. (refused)

   E-invoice flags (the first one set, in this order, wins; with
   ZORVA_PDFV_EINVOICE_GEN2 the last five give the second generation):

     flag                              target       with ZORVA_PDFV_EINVOICE_GEN2
     ZORVA_PDFV_EINVOICE_BASIC1     0x10000     4        4
     ZORVA_PDFV_EINVOICE_COMFORT1   0x20000     5        5
     ZORVA_PDFV_EINVOICE_EXTENDED1  0x40000     6        6
     ZORVA_PDFV_EINVOICE_XRECHNUNG  0x2000000   17       17
     ZORVA_PDFV_EINVOICE_MINIMUM    0x80000     12       7
     ZORVA_PDFV_EINVOICE_BASIC      0x100000    13       8
     ZORVA_PDFV_EINVOICE_BASIC_WL   0x200000    14       9
     ZORVA_PDFV_EINVOICE_EN16931    0x400000    15       10
     ZORVA_PDFV_EINVOICE_EXTENDED   0x800000    16       11

   The e-invoice packet claims PDF/A-3 level U when the low bits are 22, A
   when they are 20, else B. Further flags: ZORVA_PDFV_PDFVT_1 (target 38),
   else ZORVA_PDFV_PDFVT_2 (39), else ZORVA_PDFV_PDFVT_3 (40); and
   independently ZORVA_PDFV_PDFUA_1_FLAG (41). */
#define ZORVA_PDFV_1_0                    0
#define ZORVA_PDFV_1_1                    1
#define ZORVA_PDFV_1_2                    2
#define ZORVA_PDFV_1_3                    3
#define ZORVA_PDFV_1_4                    4
#define ZORVA_PDFV_1_5                    5
#define ZORVA_PDFV_1_6                    6
#define ZORVA_PDFV_1_7                    7
#define ZORVA_PDFV_2_0                    8
#define ZORVA_PDFV_PDFX_1A_2001           10
#define ZORVA_PDFV_PDFX_1A_2003           11
#define ZORVA_PDFV_PDFX_3_2002            12
#define ZORVA_PDFV_PDFX_3_2003            13
#define ZORVA_PDFV_PDFA_1B                14
#define ZORVA_PDFV_PDFX_4                 15
#define ZORVA_PDFV_PDFA_1A                16
#define ZORVA_PDFV_PDFA_2A                17
#define ZORVA_PDFV_PDFA_2B                18
#define ZORVA_PDFV_PDFA_2U                19
#define ZORVA_PDFV_PDFA_3A                20
#define ZORVA_PDFV_PDFA_3B                21
#define ZORVA_PDFV_PDFA_3U                22
#define ZORVA_PDFV_PDFX_5G                23
#define ZORVA_PDFV_PDFX_5N                24
#define ZORVA_PDFV_PDFX_5PG               25
#define ZORVA_PDFV_PDFX_6                 26
#define ZORVA_PDFV_PDFX_6N                27
#define ZORVA_PDFV_PDFX_6P                28
#define ZORVA_PDFV_PDFUA_1                29
#define ZORVA_PDFV_PDFX_4P                30
#define ZORVA_PDFV_PDFA_4                 31
#define ZORVA_PDFV_PDFA_4E                32
#define ZORVA_PDFV_PDFA_4F                33
#define ZORVA_PDFV_EINVOICE_BASIC1        0x10000
#define ZORVA_PDFV_EINVOICE_COMFORT1      0x20000
#define ZORVA_PDFV_EINVOICE_EXTENDED1     0x40000
#define ZORVA_PDFV_EINVOICE_MINIMUM       0x80000
#define ZORVA_PDFV_EINVOICE_BASIC         0x100000
#define ZORVA_PDFV_EINVOICE_BASIC_WL      0x200000
#define ZORVA_PDFV_EINVOICE_EN16931       0x400000
#define ZORVA_PDFV_EINVOICE_EXTENDED      0x800000
#define ZORVA_PDFV_EINVOICE_GEN2          0x1000000
#define ZORVA_PDFV_EINVOICE_XRECHNUNG     0x2000000
#define ZORVA_PDFV_PDFVT_2                0x4000000
#define ZORVA_PDFV_PDFVT_3                0x8000000
#define ZORVA_PDFV_PDFVT_1                0x10000000
#define ZORVA_PDFV_PDFUA_1_FLAG           0x20000000
/* Sets the PDF version or conformance targets by a ZORVA_PDFV_* code. -1, or
   0 for 9, 34 and above, a refused target or a bad handle. */
ZORVA_API int32_t pdfSetPDFVersion(void* pdf, int32_t version);

/* Colour-management record of pdfInitColorManagementEx (88 bytes); only
   the size and the profile fields are read. */
typedef struct ZorvaColorManagement {
    int32_t structSize;         /* 88, or 0 for no record */
    int32_t reserved0;
    uint8_t reserved1[48];
    const uint8_t* iccProfile;  /* offset 56; null for none */
    uint32_t iccProfileSize;    /* offset 64 */
    uint32_t reserved2;
    uint8_t reserved3[16];
} ZorvaColorManagement;

/* Converts the PDF file inFile (opened with password) into outFile aimed
   at conformance target `type` (a negative value: none), with the check
   flags and callbacks of pdfCheckConformance (onProgress gets the calls of
   its output-intent callback), the output intent from outputIntentProfile
   and, for the CMYK targets, RGB rewritten to CMYK through cmykProfile.
   Results: 0 written; -354 written with the claim withheld; -1 for a bad
   handle, an empty output name or a failed write; -2 when the input cannot
   be opened (no file is written then). The input's pages are imported
   whole, non-embedded simple fonts embedded and LZW data re-encoded;
   transparent pages are not flattened yet. The reason of a failure is in
   the error channel. The document is emptied first and closed after
   writing; the handle stays usable. The W form opens its paths by their
   UTF-16 names and keeps the low byte of each password unit. */
ZORVA_API int32_t pdfConvertFileA(void* pdf, const char* inFile, const char* outFile, int32_t type, uint32_t flags,
                                  const char* outputIntentProfile, const char* cmykProfile, const char* password,
                                  void* userData, ZorvaConformanceViolationCallback onViolation,
                                  ZorvaConformanceIntentCallback onProgress);
ZORVA_API int32_t pdfConvertFile(void* pdf, const char* inFile, const char* outFile, int32_t type, uint32_t flags,
                                 const char* outputIntentProfile, const char* cmykProfile, const char* password,
                                 void* userData, ZorvaConformanceViolationCallback onViolation,
                                 ZorvaConformanceIntentCallback onProgress);
ZORVA_API int32_t pdfConvertFileW(void* pdf, const uint16_t* inFile, const uint16_t* outFile, int32_t type,
                                  uint32_t flags, const uint16_t* outputIntentProfile, const uint16_t* cmykProfile,
                                  const uint16_t* password, void* userData,
                                  ZorvaConformanceViolationCallback onViolation,
                                  ZorvaConformanceIntentCallback onProgress);
/* Adds a page showing the EMF file emfFile with the margins (points) around
   it: the header's bounds at 72 / dpi points per device unit
   (pdfSetEMFFrameDPI, default 96), drawn at marginX, marginY on a page of
   twice the margins plus that size, which becomes the size of new pages.
   A page still open is closed first. 1, or 0 on failure: then no page is
   added and the reason is in the error channel (a file that cannot be read
   error 6; no EMF error 15; empty bounds or a drawing that fails code 1;
   margins not finite or beyond +-1e8 error 15). W paths open the file of
   their UTF-8 name. */
ZORVA_API int32_t pdfConvertEMFSpoolA(void* pdf, const char* emfFile, double marginX, double marginY);
ZORVA_API int32_t pdfConvertEMFSpoolW(void* pdf, const uint16_t* emfFile, double marginX, double marginY);

/* Turns the device RGB and CMYK colour operators (rg, RG, k, K) of every
   page into grey (g, G); form XObjects, images and other colour spaces stay.
   The number of operators changed plus the page count; 0 for a document
   without pages. */
ZORVA_API int32_t pdfConvertColors(void* pdf);
/* Replaces the profile of ICC-based colour space `colorSpace` by a whole
   profile with the same number of components: 1, or 0 on failure. The W
   form takes a UTF-16 path. */
ZORVA_API int32_t pdfReplaceICCProfileEx(void* pdf, int32_t colorSpace, const uint8_t* buffer, int32_t bufSize);
ZORVA_API int32_t pdfReplaceICCProfileA(void* pdf, int32_t colorSpace, const char* iccFile);
ZORVA_API int32_t pdfReplaceICCProfileW(void* pdf, int32_t colorSpace, const uint16_t* iccFile);
/* Adds an output intent "Rendering" from a profile (components from its
   header): its index; -1 for a bad handle, null bytes, a size of 0 or an
   unreadable file; 0 on an internal failure. */
ZORVA_API int32_t pdfAddRenderingIntentEx(void* pdf, const uint8_t* buffer, int32_t bufSize);
ZORVA_API int32_t pdfAddRenderingIntentA(void* pdf, const char* iccFile);
ZORVA_API int32_t pdfAddRenderingIntentW(void* pdf, const uint16_t* iccFile);
/* Records rendering intent ZORVA_INTENT_* and writes "/<name> ri" to the
   current surface; other values are only recorded. A non-zero image gets
   the intent as its /Intent (an intent above 3 clears it). -1, or 0 for a
   bad handle. */
ZORVA_API int32_t pdfSetRenderingIntent(void* pdf, uint32_t image, uint32_t intent);
/* Records the colour-management settings (`profiles` is not read). -1, or
   0 for a bad handle. */
ZORVA_API int32_t pdfInitColorManagement(void* pdf, void* profiles, int32_t setting1, int32_t setting2);
/* As pdfInitColorManagement, with the profile of `record` (null: none).
   0 for a record whose size is neither 0 nor 88. */
ZORVA_API int32_t pdfInitColorManagementEx(void* pdf, const ZorvaColorManagement* record, int32_t setting1,
                                           int32_t setting2);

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

/* ---- Actions ------------------------------------------------------------ */

/* Actions are created once and numbered from 1; they reach the file only
   when bound to an owner (open action, annotation, outline item, document
   event, form field or page) with pdfAddActionToObj. */

/* Action kinds as the getters report them (pdfGetActionType and
   friends); -1 for GoToE, SetOCGState, Movie and 3D-view actions. */
#define ZORVA_ACTION_GOTO        0
#define ZORVA_ACTION_GOTOR       1
#define ZORVA_ACTION_HIDE        2
#define ZORVA_ACTION_IMPORT_DATA 3
#define ZORVA_ACTION_JAVASCRIPT  4
#define ZORVA_ACTION_LAUNCH      5
#define ZORVA_ACTION_NAMED       7
#define ZORVA_ACTION_RESET_FORM  9
#define ZORVA_ACTION_SUBMIT_FORM 12
#define ZORVA_ACTION_URI         15

/* Events of pdfAddActionToObj: which entry of the owner the action
   becomes. Annotations and form fields: 3 to 8, 15, 16; form fields also 9
   to 14; pages 1, 2 (15 and 16 act as 1 and 2); the document 17 to 21. The
   event of an open action or outline item is ignored. */
#define ZORVA_EVENT_PAGE_OPEN       1
#define ZORVA_EVENT_PAGE_CLOSE      2
#define ZORVA_EVENT_MOUSE_UP        3 /* the owner's /A */
#define ZORVA_EVENT_MOUSE_ENTER     4
#define ZORVA_EVENT_MOUSE_EXIT      5
#define ZORVA_EVENT_MOUSE_DOWN      6
#define ZORVA_EVENT_FOCUS           7
#define ZORVA_EVENT_BLUR            8
#define ZORVA_EVENT_KEYSTROKE       9
#define ZORVA_EVENT_FORMAT          10
#define ZORVA_EVENT_CALCULATE       11
#define ZORVA_EVENT_VALIDATE        12
#define ZORVA_EVENT_PAGE_VISIBLE    13
#define ZORVA_EVENT_PAGE_INVISIBLE  14
#define ZORVA_EVENT_ON_PAGE_OPEN    15
#define ZORVA_EVENT_ON_PAGE_CLOSE   16
#define ZORVA_EVENT_DOC_WILL_CLOSE  17
#define ZORVA_EVENT_DOC_WILL_SAVE   18
#define ZORVA_EVENT_DOC_DID_SAVE    19
#define ZORVA_EVENT_DOC_WILL_PRINT  20
#define ZORVA_EVENT_DOC_DID_PRINT   21

/* Named actions of pdfCreateNamedAction (any other code: next page). */
#define ZORVA_NAMED_NEXT_PAGE  0
#define ZORVA_NAMED_PREV_PAGE  1
#define ZORVA_NAMED_FIRST_PAGE 2
#define ZORVA_NAMED_LAST_PAGE  3
/* ... and as pdfGetNamedAction reports them (a name it does not know: 2). */
#define ZORVA_NAMED_CODE_FIRST_PAGE 0
#define ZORVA_NAMED_CODE_LAST_PAGE  1
#define ZORVA_NAMED_CODE_NEXT_PAGE  2
#define ZORVA_NAMED_CODE_PREV_PAGE  3

/* Getter records. Each getter zeroes the record, writes its size into
   structSize and fills the fields; the reserved fields hold the constants
   their comments give. Texts are library-owned, valid until the next getter
   of the same action kind. */
typedef struct ZorvaGoToAction {
    int32_t structSize;   /* 0: 64 */
    int32_t page;         /* 4: target page (from 1) */
    const float* pos;     /* 8: GoTo: the first three destination values; GoToR: null */
    int32_t destType;     /* 16: ZORVA_DEST_* as stored */
    int32_t reserved20;
    int64_t reserved24[3];
    int64_t reserved48;   /* 48: -1 */
    int64_t reserved56;
} ZorvaGoToAction;
typedef ZorvaGoToAction ZorvaGoToRAction;

typedef struct ZorvaHideAction {
    int32_t structSize;   /* 0: 32 */
    int32_t reserved4;
    const void* fields;   /* 8: null */
    int32_t fieldCount;   /* 16: 1 */
    int32_t hide;         /* 20: -1 hides, 0 shows */
    int32_t reserved24;   /* 24: -1 */
    int32_t reserved28;
} ZorvaHideAction;

/* The file of a Launch action (pdfGetFileSpec) and, nested, of an
   ImportData action. */
typedef struct ZorvaFileSpec {
    int32_t structSize;        /* 0: 152 */
    int32_t reserved4;
    uint8_t reserved8[40];
    const void* embeddedFile;  /* 48: descriptor of the attached file of that name (letter case ignored), or null */
    const char* fileName;      /* 56: the action's file name, null when empty */
    uint8_t reserved64[56];
    const void* relatedFiles;  /* 120: descriptor of that file's related files, or null */
    uint8_t reserved128[24];
} ZorvaFileSpec;

typedef struct ZorvaImportDataAction {
    int32_t structSize;        /* 0: 168 */
    int32_t reserved4;
    ZorvaFileSpec fileSpec;    /* 8: structSize 152 and fileName only */
    int64_t reserved160;
} ZorvaImportDataAction;

typedef struct ZorvaJavaScriptAction {
    int32_t structSize;        /* 0: 40 */
    int32_t reserved4;
    const char* script;        /* 8: the script as stored (also when empty) */
    int64_t reserved16;        /* 16: 0 */
    int32_t length;            /* 24: bytes */
    int32_t reserved28;        /* 28: -1 */
    int64_t reserved32;
} ZorvaJavaScriptAction;

typedef struct ZorvaLaunchAction {
    int32_t structSize;        /* 0: 64 */
    int32_t reserved4;
    int64_t reserved8[2];
    const void* file;          /* 24: descriptor for pdfGetFileSpec, which reports the file name */
    int32_t newWindow;         /* 32: 1 or 0 */
    int32_t reserved36;        /* 36: -1 */
    int64_t reserved40[3];
} ZorvaLaunchAction;

typedef struct ZorvaMovieAction {
    int32_t structSize;        /* 0: 88 */
    int32_t reserved4;         /* 4: -1 */
    int64_t reserved8[3];
    int32_t reserved32;        /* 32: -1 */
    int32_t reserved36;
    const char* operation;     /* 40: "Play", "Stop", "Pause", "Resume", or null for another operation */
    float reserved48;          /* 48: 1.0 */
    int32_t reserved52;
    int64_t reserved56;
    const char* title;         /* 64: title of the movie annotation, null when empty */
    int64_t reserved72;
    float reserved80;          /* 80: 1.0 */
    int32_t reserved84;
} ZorvaMovieAction;

typedef struct ZorvaNamedAction {
    int32_t structSize;        /* 0: 32 */
    int32_t reserved4;
    const char* name;          /* 8: the action name, null when empty */
    int64_t reserved16;        /* 16: -1 */
    int32_t reserved24;
    int32_t code;              /* 28: ZORVA_NAMED_CODE_* */
} ZorvaNamedAction;

typedef struct ZorvaResetAction {
    int32_t structSize;        /* 0: 32 */
    int32_t reserved4;
    const void* const* fields; /* 8: form-field descriptors in list order, null when none */
    int32_t fieldCount;        /* 16 */
    int32_t include;           /* 20: -1 the listed fields are reset, 0 all others */
    int32_t reserved24;        /* 24: -1 */
    int32_t reserved28;
} ZorvaResetAction;

typedef struct ZorvaSubmitAction {
    int32_t structSize;        /* 0: 48 */
    int32_t reserved4[6];
    uint32_t flags;            /* 28: submit flags */
    const char* url;           /* 32: null when empty */
    int32_t reserved40;        /* 40: -1 */
    int32_t reserved44;
} ZorvaSubmitAction;

typedef struct ZorvaURIAction {
    int32_t structSize;        /* 0: 40 */
    int32_t reserved4;
    int64_t reserved8[2];
    const char* uri;           /* 24: null when empty */
    int32_t reserved32;        /* 32: -1 */
    int32_t reserved36;
} ZorvaURIAction;

/* One binding of an owner. pdfGetObjActions fills the first binding
   (without structSize), pdfGetObjEvent the node that next names. */
typedef struct ZorvaObjEvent {
    int32_t structSize;        /* 0: 24 (pdfGetObjEvent only) */
    int32_t action;            /* 4: action handle; 0 without binding */
    int32_t actionType;        /* 8: ZORVA_ACTION_*, -1 for a kind without a code */
    int32_t event;             /* 12 */
    const void* next;          /* 16: the next binding's node handle, or null */
} ZorvaObjEvent;

/* Creators: the new action handle, or 0 with the reason told. Texts of A
   forms are kept as bytes; of W forms each UTF-16 unit is cut to its low
   byte, except pdfCreateJSActionW, which keeps the script as UTF-16 (FE FF
   and big-endian units). */
ZORVA_API int32_t pdfCreateGoToAction(void* pdf, int32_t destType, int32_t page, double a, double b, double c,
                                      double d);
/* GoTo to named destination namedDest (handle from 1): -1 with error 40 when
   no such destination exists. The saved /D is the destination's name. */
ZORVA_API int32_t pdfCreateGoToActionEx(void* pdf, int32_t namedDest);
/* Page of another PDF file. */
ZORVA_API int32_t pdfCreateGoToRAction(void* pdf, const char* file, int32_t page);
ZORVA_API int32_t pdfCreateGoToRActionA(void* pdf, const char* file, int32_t page);
ZORVA_API int32_t pdfCreateGoToRActionW(void* pdf, const uint16_t* file, int32_t page);
/* Named destination of another PDF file; an empty name targets its first
   page. The U forms take the file name as UTF-16. */
ZORVA_API int32_t pdfCreateGoToRActionExA(void* pdf, const char* file, const char* destName);
ZORVA_API int32_t pdfCreateGoToRActionExW(void* pdf, const char* file, const uint16_t* destName);
ZORVA_API int32_t pdfCreateGoToRActionExUA(void* pdf, const uint16_t* file, const char* destName);
ZORVA_API int32_t pdfCreateGoToRActionExUW(void* pdf, const uint16_t* file, const uint16_t* destName);
/* Into the embedded file embFile (the three reserved arguments are ignored),
   at destName or else page (from 1). */
ZORVA_API int32_t pdfCreateGoToEActionA(void* pdf, int32_t reserved1, const void* reserved2, const void* reserved3,
                                        const char* embFile, const char* destName, int32_t page, int32_t newWindow);
ZORVA_API int32_t pdfCreateGoToEActionW(void* pdf, int32_t reserved1, const void* reserved2, const void* reserved3,
                                        const uint16_t* embFile, const uint16_t* destName, int32_t page,
                                        int32_t newWindow);
/* Hides (hide non-zero) or shows form field field: -1 with error 40 when no
   such field exists. */
ZORVA_API int32_t pdfCreateHideAction(void* pdf, int32_t field, int32_t hide);
ZORVA_API int32_t pdfCreateImpDataActionA(void* pdf, const char* dataFile);
ZORVA_API int32_t pdfCreateImpDataActionW(void* pdf, const uint16_t* dataFile);
ZORVA_API int32_t pdfCreateJSActionA(void* pdf, const char* script);
ZORVA_API int32_t pdfCreateJSActionW(void* pdf, const uint16_t* script);
/* Opens file (the reserved arguments are ignored). */
ZORVA_API int32_t pdfCreateLaunchAction(void* pdf, int32_t reserved1, const char* file, const char* reserved2,
                                        const char* reserved3, int32_t newWindow);
ZORVA_API int32_t pdfCreateLaunchActionExA(void* pdf, const char* file, int32_t newWindow);
ZORVA_API int32_t pdfCreateLaunchActionExW(void* pdf, const uint16_t* file, int32_t newWindow);
/* Operation ZORVA_MOVIE_* on the movie annotation titled title. */
#define ZORVA_MOVIE_PLAY    0
#define ZORVA_MOVIE_STOP    1
#define ZORVA_MOVIE_PAUSE   2
#define ZORVA_MOVIE_RESUME  3
ZORVA_API int32_t pdfCreateMovieAction(void* pdf, const char* title, int32_t operation);
/* code: ZORVA_NAMED_*. */
ZORVA_API int32_t pdfCreateNamedAction(void* pdf, int32_t code);
ZORVA_API int32_t pdfCreateResetAction(void* pdf);
ZORVA_API int32_t pdfCreateSubmitAction(void* pdf, int32_t flags, const char* url);
ZORVA_API int32_t pdfCreateURIAction(void* pdf, const char* uri);
/* Shows 3D view view (a handle of the 3D-view exports) of 3D annotation annot. */
ZORVA_API int32_t pdfCreate3DGotoViewAction(void* pdf, uint32_t annot, uint64_t view);
/* A GoTo to the page and fit of outline item position (from 1); 0 when it
   has no page. */
ZORVA_API int32_t pdfCloneOutlineAction(void* pdf, int32_t position);

/* Replaces the script of JavaScript action action. -1, or 0. */
ZORVA_API int32_t pdfChangeJavaScriptActionA(void* pdf, int32_t action, const char* script);
ZORVA_API int32_t pdfChangeJavaScriptActionW(void* pdf, int32_t action, const uint16_t* script);

/* Binds action to the owner of kind ZORVA_ACTION_OWNER_* and handle for
   event (ZORVA_EVENT_*). Returns 0 once the document is found, also when
   the action handle was refused (told as error 135); -1 for a bad document
   handle. A later open action replaces the earlier one. */
ZORVA_API int32_t pdfAddActionToObj(void* pdf, int32_t objKind, int32_t event, int32_t action, int32_t objHandle);
/* Removes the owner's first binding of action: 1, or 0 (error 135). */
ZORVA_API int32_t pdfDeleteActionFromObj(void* pdf, int32_t objKind, int32_t action, int32_t objHandle);
/* Removes the owner's index-th (from 0) binding: 1, or 0 (error 155). */
ZORVA_API int32_t pdfDeleteActionFromObjEx(void* pdf, int32_t objKind, int32_t objHandle, int32_t index);
/* Application events of layers. -1, or 0. */
ZORVA_API int32_t pdfApplyAppEvent(void* pdf, int32_t events);
/* The number of layers changed, or 0. */
ZORVA_API int32_t pdfDeleteAppEvents(void* pdf, int32_t reserved, int32_t events);

/* ZORVA_ACTION_* of action action; -1 for a kind without a code or a bad handle. */
ZORVA_API int32_t pdfGetActionType(void* pdf, int32_t action);
/* ZORVA_ACTION_* of the owner's index-th binding; -1 when there is none. */
ZORVA_API int32_t pdfGetActionTypeEx(void* pdf, int32_t objKind, int32_t objHandle, int32_t index);
/* The open action's handle for objKind 0 and index 0; 0 otherwise. */
ZORVA_API int32_t pdfGetActionHandle(void* pdf, int32_t objKind, int32_t objHandle, int32_t index);
/* Script of JavaScript action action: length in bytes and unicode 0; null
   for an empty script or another kind (outputs untouched then). */
ZORVA_API const char* pdfGetJavaScript(void* pdf, int32_t action, int32_t* length, int32_t* unicode);
ZORVA_API const char* pdfGetJavaScriptAction(void* pdf, int32_t action, int32_t* length, int32_t* unicode);
/* Script of the owner's index-th binding when it is a JavaScript action;
   every output is set (0 first); null when an output is null. */
ZORVA_API const char* pdfGetJavaScriptAction2(void* pdf, int32_t objKind, int32_t objHandle, int32_t index,
                                              int32_t* length, int32_t* unicode, int32_t* event);
/* The open action's script; null when the open action is not JavaScript.
   A script stored as UTF-16 comes back with each unit's low byte (A). */
ZORVA_API const char* pdfGetOpenActionJavaScript(void* pdf);
ZORVA_API const char* pdfGetOpenActionJavaScriptA(void* pdf);
ZORVA_API const uint16_t* pdfGetOpenActionJavaScriptW(void* pdf);

/* Getters of one kind each: -1 when action is an action of that kind, else
   0. A non-null record is zeroed and sized first. */
ZORVA_API int32_t pdfGetGoToAction(void* pdf, int32_t action, ZorvaGoToAction* out);
ZORVA_API int32_t pdfGetGoToRAction(void* pdf, int32_t action, ZorvaGoToRAction* out);
ZORVA_API int32_t pdfGetHideAction(void* pdf, int32_t action, ZorvaHideAction* out);
ZORVA_API int32_t pdfGetImportDataAction(void* pdf, int32_t action, ZorvaImportDataAction* out);
ZORVA_API int32_t pdfGetJavaScriptActionEx(void* pdf, int32_t action, ZorvaJavaScriptAction* out);
ZORVA_API int32_t pdfGetLaunchAction(void* pdf, int32_t action, ZorvaLaunchAction* out);
ZORVA_API int32_t pdfGetMovieAction(void* pdf, int32_t action, ZorvaMovieAction* out);
ZORVA_API int32_t pdfGetNamedAction(void* pdf, int32_t action, ZorvaNamedAction* out);
ZORVA_API int32_t pdfGetResetAction(void* pdf, int32_t action, ZorvaResetAction* out);
ZORVA_API int32_t pdfGetSubmitAction(void* pdf, int32_t action, ZorvaSubmitAction* out);
ZORVA_API int32_t pdfGetURIAction(void* pdf, int32_t action, ZorvaURIAction* out);

/* The number of bindings of the owner; out gets the first, and out->next
   the node of the second, whose next names the third ... Each call makes
   new nodes; they stay valid for the life of the process. 0 for a null out. */
ZORVA_API int32_t pdfGetObjActions(void* pdf, int32_t objKind, int32_t objHandle, ZorvaObjEvent* out);
/* Fills out from node: -1, or 0 (out untouched) for anything not a node. */
ZORVA_API int32_t pdfGetObjEvent(const void* node, ZorvaObjEvent* out);

/* ---- Media annotations: 3D views and rich-media assets ------------------- */

/* 3D annotations keep their views in a per-document registry; a view is
   named by the handle registry position * 4096 + view position + 1. */

/* Render modes (/RM /Subtype) and lighting schemes (/LS /Subtype) of 3D views. */
#define ZORVA_3D_RENDER_BOUNDING_BOX                    0
#define ZORVA_3D_RENDER_HIDDEN_WIREFRAME                1
#define ZORVA_3D_RENDER_ILLUSTRATION                    2
#define ZORVA_3D_RENDER_SHADED_ILLUSTRATION             3
#define ZORVA_3D_RENDER_SHADED_VERTICES                 4
#define ZORVA_3D_RENDER_SHADED_WIREFRAME                5
#define ZORVA_3D_RENDER_SOLID                           6
#define ZORVA_3D_RENDER_SOLID_OUTLINE                   7
#define ZORVA_3D_RENDER_SOLID_WIREFRAME                 8
#define ZORVA_3D_RENDER_TRANSPARENT                     9
#define ZORVA_3D_RENDER_TRANSPARENT_BOUNDING_BOX        10
#define ZORVA_3D_RENDER_TRANSPARENT_BOUNDING_BOX_OUTLINE 11
#define ZORVA_3D_RENDER_TRANSPARENT_WIREFRAME           12
#define ZORVA_3D_RENDER_VERTICES                        13
#define ZORVA_3D_RENDER_WIREFRAME                       14
#define ZORVA_3D_LIGHT_ARTWORK   0
#define ZORVA_3D_LIGHT_BLUE      1
#define ZORVA_3D_LIGHT_CAD       2
#define ZORVA_3D_LIGHT_CUBE      3
#define ZORVA_3D_LIGHT_DAY       4
#define ZORVA_3D_LIGHT_HARD      5
#define ZORVA_3D_LIGHT_HEADLAMP  6
#define ZORVA_3D_LIGHT_NIGHT     7
#define ZORVA_3D_LIGHT_NONE      8
#define ZORVA_3D_LIGHT_PRIMARY   9
#define ZORVA_3D_LIGHT_RED       10
#define ZORVA_3D_LIGHT_WHITE     11
/* Projections of pdfCreate3DProjection: its type and scaling (clipping /OS). */
#define ZORVA_3D_ORTHOGRAPHIC    0
#define ZORVA_3D_PERSPECTIVE     1
#define ZORVA_3D_SCALE_WIDTH     0 /* W */
#define ZORVA_3D_SCALE_MAX       1 /* M */
#define ZORVA_3D_SCALE_MIN       2 /* Min */
#define ZORVA_3D_SCALE_FIXED     3 /* F */
/* Adds a view to 3D annotation handle: name becomes /XN (the W form stores
   UTF-8), matrix 12 camera-to-world numbers (null: identity), distance the
   orbit distance, renderMode ZORVA_3D_RENDER_* and lightingScheme
   ZORVA_3D_LIGHT_* name a mode and a scheme (other values write none). The first view, or one with
   setDefault non-zero, becomes the default view. The view handle, or 0. */
ZORVA_API uint64_t pdfCreate3DViewA(void* pdf, uint32_t handle, const char* name, int32_t setDefault,
                                    const double* matrix, int32_t renderMode, int32_t lightingScheme,
                                    double distance);
ZORVA_API uint64_t pdfCreate3DViewW(void* pdf, uint32_t handle, const uint16_t* name, int32_t setDefault,
                                    const double* matrix, int32_t renderMode, int32_t lightingScheme,
                                    double distance);
ZORVA_API uint64_t pdfCreate3DView(void* pdf, uint32_t handle, const char* name, int32_t setDefault,
                                   const double* matrix, int32_t renderMode, int32_t lightingScheme,
                                   double distance);
/* Background colour of a view (packed RGB, red in the lowest byte), and its
   projection: projectionType ZORVA_3D_ORTHOGRAPHIC, else perspective;
   scaling ZORVA_3D_SCALE_* the clipping; value the clipping distance and fieldOfView,
   each written when positive. Projection and background are written in the
   order they were set. Both answer -1 for any good document handle: -1
   does NOT mean the view changed. A view handle that names no view (0
   included) or numbers that are not finite change nothing and are reported
   on the error channel. 0 for a bad document handle. */
ZORVA_API int32_t pdfCreate3DBackground(void* pdf, uint64_t view, uint32_t color);
ZORVA_API int32_t pdfCreate3DProjection(void* pdf, uint64_t view, int32_t projectionType, int32_t scaling,
                                        double value, double fieldOfView);
/* Activation of 3D annotation handle: activation ZORVA_3D_ACTIVATE_*
   (any other value: page opened); deactivation ZORVA_3D_DEACTIVATE_* (any
   other: page closed); activationState ZORVA_3D_STATE_INSTANTIATED, else
   live; deactivationState ZORVA_3D_STATE_INSTANTIATED or _LIVE, else
   uninstantiated; toolbar and navPane non-zero to show them. -1, or 0. */
#define ZORVA_3D_ACTIVATE_PAGE_OPENED       0
#define ZORVA_3D_ACTIVATE_PAGE_VISIBLE      1
#define ZORVA_3D_ACTIVATE_EXPLICIT          2
#define ZORVA_3D_DEACTIVATE_PAGE_CLOSED     0
#define ZORVA_3D_DEACTIVATE_PAGE_INVISIBLE  1
#define ZORVA_3D_DEACTIVATE_EXPLICIT        2
#define ZORVA_3D_STATE_UNINSTANTIATED       0
#define ZORVA_3D_STATE_INSTANTIATED         1
#define ZORVA_3D_STATE_LIVE                 2
ZORVA_API int32_t pdfSet3DAnnotProps(void* pdf, uint32_t handle, int32_t activation, int32_t deactivation,
                                     int32_t activationState, int32_t deactivationState, int32_t toolbar,
                                     int32_t navPane);
/* Script run when the artwork of 3D annotation handle is instantiated:
   length bytes of script, the 0-terminated text when length is 0, none
   when script is null. -1, or 0. */
ZORVA_API int32_t pdfSet3DAnnotScriptA(void* pdf, uint32_t handle, const char* script, uint32_t length);
/* Adds the file at filePath as an asset of rich-media annotation handle,
   named by the path's base name. -1, or 0. */
ZORVA_API int32_t pdfAddRichMediaAssetA(void* pdf, uint32_t handle, const char* filePath);
ZORVA_API int32_t pdfAddRichMediaAssetW(void* pdf, uint32_t handle, const uint16_t* filePath);

/* ---- Annotation editing and appearances ---------------------------------- */

/* Edits of existing annotations, appearance templates and flattening. */

/* Line parameters read by pdfSetLineAnnotParms; StructSize must be 32. */
typedef struct ZorvaLineAnnotParms {
    int32_t StructSize;       /* sizeof(ZorvaLineAnnotParms), i.e. 32 */
    int32_t Caption;          /* non-zero: the contents are shown as the line's caption */
    float CaptionOffsetX;     /* caption offset; written when either value is not 0 */
    float CaptionOffsetY;
    int32_t Reserved;         /* not used */
    float LeaderLineLen;      /* leader line length; each leader value is written when not 0 */
    float LeaderLineExt;      /* leader line extension */
    float LeaderLineOffset;   /* leader line offset */
} ZorvaLineAnnotParms;

/* Lists the annotation on one more page (1-based) as well. -1, or 0. */
ZORVA_API int32_t pdfAddAnnotToPage(void* pdf, uint32_t page, uint32_t handle);
/* Sets the annotation's unique name (NM); W as a Unicode text string. -1, or 0. */
ZORVA_API int32_t pdfChangeAnnotNameA(void* pdf, uint32_t handle, const char* name);
ZORVA_API int32_t pdfChangeAnnotNameW(void* pdf, uint32_t handle, const uint16_t* name);
/* Moves and resizes the annotation (coordinates as for the creators); the
   geometry of an imported annotation (ink strokes, quadrilaterals, vertices,
   line points) follows its rectangle. -1, or 0. */
ZORVA_API int32_t pdfChangeAnnotPos(void* pdf, uint32_t handle, double posX, double posY, double width,
                                    double height);
/* Points a link at a URI instead. -1, or 0. */
ZORVA_API int32_t pdfChangeLinkAnnot(void* pdf, uint32_t handle, const char* url);
/* Opens a template of the annotation's size as its appearance (a former
   one is deleted); draw on it and close it with pdfEndTemplate. The saved
   annotation shows it as /AP /N. Template handle, or -1 (also for a bad
   document handle). */
ZORVA_API int32_t pdfCreateAnnotAP(void* pdf, uint32_t handle);
/* Draws the annotations of the document's pages into the page content and
   takes them off their pages: squares, circles and lines as paths, other
   annotations as their appearance (the host's template, else the generated
   one) where they stood; one without an appearance leaves nothing. Imported
   annotations stay. The number taken off the pages. */
ZORVA_API int32_t pdfFlattenAnnots(void* pdf);
/* Appearances of pdfSelectAnnotAPStream. */
#define ZORVA_AP_NORMAL    0
#define ZORVA_AP_DOWN      1
#define ZORVA_AP_ROLLOVER  2
/* Object number of one appearance stream of an annotation (from its AP and
   AS entries) or form field: kind ZORVA_AP_DOWN, ZORVA_AP_ROLLOVER, else
   (ZORVA_AP_NORMAL) the normal appearance; state names the appearance state, empty: the current
   one, else "Off". result (required) is set to 0 first. -1, or 0. */
ZORVA_API int32_t pdfSelectAnnotAPStream(void* pdf, uint32_t handle, int32_t reserved, int32_t kind,
                                         const char* state, uint32_t* result);
/* Caption and leader lines of a line annotation; fontSize is the caption's
   size. -1, or 0 (also for a null parms or a StructSize other than 32). */
ZORVA_API int32_t pdfSetLineAnnotParms(void* pdf, uint32_t handle, int32_t reserved,
                                       const ZorvaLineAnnotParms* parms, double fontSize);
/* New end points of a line annotation, each two floats x, y. -1, or 0. */
ZORVA_API int32_t pdfSetLineAnnotPoints(void* pdf, uint32_t handle, const float* point1, const float* point2);
/* Adds numPoints (at least two) x, y pairs as one more stroke of an ink
   annotation. -1, or 0. */
ZORVA_API int32_t pdfAddInkList(void* pdf, uint32_t handle, const float* points, uint32_t numPoints);

/* Generated appearances (annotations that ask for one, and flattening)
   write captions and free texts in an 8-bit encoding: they show only
   Latin-1, and characters above U+00FF become "?". */

#ifdef __cplusplus
}
#endif

#endif
