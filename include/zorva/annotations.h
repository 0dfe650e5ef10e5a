/* Zorva PDF engine: annotations and their appearances (pdf*).
 *
 * Results: creators return the new annotation handle and 0 on failure (-1
 * where the comment says so); setters and yes/no queries return -1 for
 * success and 0 for failure, record getters -1 or 0, and text getters null
 * on failure.
 *
 * Annotations are made on the open page by one export per kind
 * (pdfTextAnnot, pdfFreeTextAnnot, pdfStampAnnot, pdfHighlightAnnot,
 * pdfLineAnnot, pdfInkAnnot, pdfFileAttachAnnot, 3D and rich media, ...),
 * each returning a handle that the pdfSetAnnot* exports change and
 * pdfGetAnnot and pdfGetAnnotEx read back into their records. Links are in
 * navigation.h, the actions annotations run in actions.h.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_ANNOTATIONS_H
#define ZORVA_ANNOTATIONS_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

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
