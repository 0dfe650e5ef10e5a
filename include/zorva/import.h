/* Zorva PDF engine: import files: opening existing PDF files, importing pages, file analysis (pdf*).
 *
 * Results: -1 for success and 0 for failure, except pdfOpenImportFile* and
 * pdfOpenImportBuffer, which answer 0 when the file is open and -1 on
 * failure; import exports return page numbers or counts, 0 on failure.
 *
 * pdfOpenImportFile (or pdfOpenImportBuffer) opens an existing PDF file;
 * pdfImportPDFFile imports all of it, pdfImportPage and pdfImportPageEx
 * single pages, and the pdfImport* exports its outline, information,
 * layers and catalog entries. pdfGetIn* queries describe the open import
 * file. pdfAnalyseFile inspects a file without importing it.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_IMPORT_H
#define ZORVA_IMPORT_H

#include "common.h"
#include "document.h"
#include "pages.h"
#include "security.h"

#ifdef __cplusplus
extern "C" {
#endif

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
   password" or "the password does not open <path>"). These reports carry
   code ZORVA_ERR_UNNUMBERED and the flags ZORVA_ERRFLAG_IMPORT_NOT_FOUND
   (the first two) or ZORVA_ERRFLAG_IMPORT_NOT_PDF (document.h). */
ZORVA_API int32_t pdfOpenImportFileA(void* pdf, const char* fileName, int32_t pwdType, const char* password);
ZORVA_API int32_t pdfOpenImportFileW(void* pdf, const uint16_t* fileName, int32_t pwdType, const char* password);
/* Opens a copy of bufSize bytes as the import file: 0, or -1 with "Import
   buffer is empty", "Import buffer is not a valid PDF" or "Import buffer is
   encrypted: " and why (code ZORVA_ERR_UNNUMBERED, flags
   ZORVA_ERRFLAG_IMPORT_NOT_PDF). */
ZORVA_API int32_t pdfOpenImportBuffer(void* pdf, const void* buffer, uint32_t bufSize);
/* Opens the last import file again with an empty password: -1, or 0. */
ZORVA_API int32_t pdfReOpenImportFile(void* pdf);
/* Closes the import file. Pages still imported lazily keep their source in
   memory. pdfCloseImportFile: -1 for any document; Ex: -1 when a file was
   open, else 0. */
ZORVA_API int32_t pdfCloseImportFile(void* pdf);
ZORVA_API int32_t pdfCloseImportFileEx(void* pdf);
/* Imports page (from 1) of the import file: the template handle, or in
   page mode the document's page count; 0 on failure. In page mode the
   imported page is left open as the current page, so that the host may
   draw on it: close it with pdfEndPage before the exports that refuse an
   open page (pdfRenderPageToImage*, pdfEditPage, pdfExchangePages,
   pdfCloseFileEx, pdfCheckConformance). */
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

#ifdef __cplusplus
}
#endif

#endif
