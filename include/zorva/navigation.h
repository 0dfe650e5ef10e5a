/* Zorva PDF engine: outlines, destinations, page labels, structure, viewports, layers (pdf*).
 *
 * Results: outline creators return the new entry's handle and -1 on failure,
 * link creators the new annotation handle and 0 on failure; the other
 * exports return -1 for success and 0 for failure, and lookups -1 or 0 when
 * nothing matches, as each comment says.
 *
 * How a reader finds its way through the document: the outline
 * (pdfAddBookmark, pdfSetBookmarkDest), named destinations
 * (pdfCreateNamedDest), links to pages and web addresses (pdfPageLink,
 * pdfWebLink), page labels (pdfAddPageLabel), the structure tree of tagged
 * files (pdfCreateStructureTree, pdfOpenTag, pdfCloseTag), viewports and
 * measures, and layers (pdfCreateOCG, pdfBeginLayer, pdfEndLayer) with
 * their configurations and panel tree.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_NAVIGATION_H
#define ZORVA_NAVIGATION_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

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

/* ---- Layers ---------------------------------------------------------------- */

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

#ifdef __cplusplus
}
#endif

#endif
