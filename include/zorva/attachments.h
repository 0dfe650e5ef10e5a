/* Zorva PDF engine: attachments, portfolios, threads and document parts (pdf*).
 *
 * Results: creators return the new handle and 0 on failure; the other
 * exports return -1 for success and 0 for failure, and lookups by name a
 * 0-based position or -1 when none matches.
 *
 * Files ride along in the document as attachments (pdfAttachFile,
 * pdfAttachFileEx, read back by pdfGetEmbeddedFile), optionally shown as a
 * portfolio (pdfCreateCollection). Also here: file comments and named file
 * lists, document parts (pdfCreateDPartRoot), page LGI dictionaries,
 * article threads (pdfCreateArticleThread, pdfAddArticle) and continued
 * text.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_ATTACHMENTS_H
#define ZORVA_ATTACHMENTS_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Attachments, portfolios, threads and document parts ---------------- */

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

#ifdef __cplusplus
}
#endif

#endif
