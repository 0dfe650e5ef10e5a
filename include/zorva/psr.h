/* Zorva PDF engine: content parsing and editing (psr*).
 *
 * Results: -1 for success and 0 for failure, except psrCreateParserContext,
 * which returns a context or null, and the alternative-font setters, which
 * return the number of fonts. Page numbers are 1-based.
 *
 * A parser context takes one page of a document apart: psrParsePage lists
 * the page's operators as records, and the same context then finds and
 * selects text, extracts it, deletes operators or wraps them in a matrix.
 * Edits never change the page directly; they stay in the context as the
 * page's new content until psrWriteToPage stores them in the page.
 * Text shown by the forms an imported page draws (the template of a page
 * imported whole, and the forms it draws in turn) is taken apart too: its
 * runs follow the page's own, and edits of that text go to those forms.
 *
 * Handles: a context comes from psrCreateParserContext and lives until
 * psrDeleteParserContext; it does not remember the document, so exports
 * that need one take the document handle again. A handle that is no
 * context (null, a document, a deleted context) gives the failure value.
 * Exports that take a document handle (psrParsePage, psrWriteToPage,
 * psrDeleteText, psrReplaceSelText) tell why they fail in that document's
 * error channel as "<export>: <reason>"; the others, which take only a
 * context, fail silently.
 *
 * Memory: every record, array and text reachable from a ZorvaContent, and
 * every text these exports return, belongs to the context. Records stay
 * valid until the next successful psrParsePage on the context reaches its
 * record build or the context is deleted; texts of psrExtractText until
 * the next psrExtractText; texts of psrFindText as long as the context.
 *
 * Coordinates are in the page's default user space (points, y upward),
 * multiplied by the document's text-extraction scaling
 * (pdfSetTextExtractionScaling) where these records carry text positions.
 *
 * Records are laid out for 64-bit little-endian hosts; offsets are given. */
#ifndef ZORVA_PSR_H
#define ZORVA_PSR_H

#include "zorva/common.h"

/* _TFltPoint: a point. */
typedef struct ZorvaFltPoint {
    float x, y;
} ZorvaFltPoint;

/* _TBBox: minimum x, minimum y, maximum x, maximum y. */
typedef struct ZorvaBBox {
    float x1, y1, x2, y2;
} ZorvaBBox;

/* Kinds of ZorvaContentOp (the record Data points at, or none). */
#define ZORVA_PSR_BX 1             /* none */
#define ZORVA_PSR_MARKED 2         /* BDC, BMC: ZorvaMarkedContentOp */
#define ZORVA_PSR_BT 3             /* none */
#define ZORVA_PSR_CLIP 4           /* the clipping path of W or W*: ZorvaPathOp */
#define ZORVA_PSR_DO 6             /* none */
#define ZORVA_PSR_INLINE_IMAGE 7   /* BI ... ID ... EI: ZorvaInlineImageOp */
#define ZORVA_PSR_PATH 8           /* a painted path: ZorvaPathOp */
#define ZORVA_PSR_SH 10            /* none */
#define ZORVA_PSR_EX 13            /* none */
#define ZORVA_PSR_EMC 14           /* none */
#define ZORVA_PSR_ET 15            /* none */
#define ZORVA_PSR_D0 16            /* none */
#define ZORVA_PSR_D1 17            /* none */
#define ZORVA_PSR_MARKED_POINT 19  /* DP, MP: ZorvaMarkedContentOp */
#define ZORVA_PSR_CM 20            /* ZorvaMatrixOp */
#define ZORVA_PSR_RESTORE 22       /* Q: none */
#define ZORVA_PSR_SAVE 23          /* q: none */
#define ZORVA_PSR_CHAR_SPACING 24  /* Tc: float */
#define ZORVA_PSR_GSTATE 25        /* gs: none */
#define ZORVA_PSR_FILL_COLOR 26    /* g, rg, k, sc, scn: ZorvaColorOp */
#define ZORVA_PSR_FLATNESS 29      /* i: float */
#define ZORVA_PSR_FONT 30          /* Tf: none */
#define ZORVA_PSR_LINE_CAP 31      /* J: int32_t */
#define ZORVA_PSR_LINE_JOIN 33     /* j: int32_t */
#define ZORVA_PSR_LINE_WIDTH 34    /* w: float */
#define ZORVA_PSR_MITER_LIMIT 35   /* M: float */
#define ZORVA_PSR_STROKE_COLOR 37  /* G, RG, K, SC, SCN: ZorvaColorOp */
#define ZORVA_PSR_RENDER_MODE 40   /* Tr: int32_t */
#define ZORVA_PSR_HORZ_SCALING 41  /* Tz: float */
#define ZORVA_PSR_WORD_SPACING 42  /* Tw: float */
#define ZORVA_PSR_TEXT 43          /* Tj, TJ, ' and ": ZorvaTextOp */

/* Flags of psrParsePage. */
#define ZORVA_PSR_NO_PATH_BOXES 0x40 /* leave the boxes of path records zero */
#define ZORVA_PSR_TEXT_DETAIL 0x100  /* give every text record a ZorvaTextOpDetail */

/* Path codes of ZorvaPathOp.codes and the points each adds. */
#define ZORVA_PSR_PATH_V 0  /* v: 2 points */
#define ZORVA_PSR_PATH_Y 1  /* y: 2 points */
#define ZORVA_PSR_PATH_C 2  /* c: 3 points */
#define ZORVA_PSR_PATH_H 3  /* h: none */
#define ZORVA_PSR_PATH_L 4  /* l: 1 point */
#define ZORVA_PSR_PATH_M 5  /* m: 1 point */
#define ZORVA_PSR_PATH_RE 6 /* re: the 4 corners */

#pragma pack(push, 1)
/* _TContentOP: one entry of the operator list, 9 bytes, packed. */
typedef struct ZorvaContentOp {
    uint8_t kind; /* offset 0: ZORVA_PSR_* */
    void* data;   /* offset 1 (unaligned): the kind's record, or null */
} ZorvaContentOp;
#pragma pack(pop)

/* _TContent: the operators of a parsed page (16 bytes). */
typedef struct ZorvaContent {
    int32_t count;        /* offset 0: entries of ops */
    int32_t reserved4;
    ZorvaContentOp* ops;  /* offset 8: null when count is 0 */
} ZorvaContent;

/* _TPathOp (56 bytes): kinds 4 and 8. Points are the operands as written,
   in the user space of the operator. */
typedef struct ZorvaPathOp {
    ZorvaBBox bbox;         /* offset 0: around all points; zero without points or with ZORVA_PSR_NO_PATH_BOXES */
    int32_t fillMode;       /* offset 16: 1 S, 2 B, 3 f F (and W), 4 s, 5 b, 6 f* (and W*), 7 b*, 9 B* */
    int32_t reserved20;
    uint8_t* codes;         /* offset 24: ZORVA_PSR_PATH_*, or null */
    uint32_t codeCount;     /* offset 32 */
    int32_t reserved36;
    ZorvaFltPoint* points;  /* offset 40: or null */
    uint32_t pointCount;    /* offset 48 */
    int32_t evenOdd;        /* offset 52: kind 4: -1 for W*, 0 for W */
} ZorvaPathOp;

/* _TColorOp (24 bytes): kinds 26 and 37. */
typedef struct ZorvaColorOp {
    int32_t colorSpace;   /* offset 0: 0 RGB, 1 CMYK, 2 grey; sc and scn keep the last of these */
    int32_t reserved4;
    float* components;    /* offset 8: the operands, or null */
    int32_t numComponents; /* offset 16 */
    int32_t reserved20;
} ZorvaColorOp;

/* _TMatrixOp (24 bytes): kind 20, the operands a, b, c, d, e, f of cm. */
typedef struct ZorvaMatrixOp {
    float m[6];
} ZorvaMatrixOp;

/* _TTextOpDetail (144 bytes): the state a text record was shown with. */
typedef struct ZorvaTextOpDetail {
    uint8_t reserved0[8];
    float width;             /* offset 8: advance of the operator's runs at font size 1 */
    float height;            /* offset 12: the first run's height at font size 1 */
    float charSpacing;       /* offset 16: Tc */
    float renderMatrix[6];   /* offset 20: font size x text matrix x CTM */
    int32_t reserved44;
    ZorvaColorOp* fillColor; /* offset 48: the fill colour in force, or null */
    uint8_t reserved56[8];
    float lineWidth;         /* offset 64 */
    float textMatrix[6];     /* offset 68 */
    float origin[2];         /* offset 92: origin of the first run */
    uint8_t reserved100[12];
    ZorvaColorOp* strokeColor; /* offset 112: or null */
    uint8_t reserved120[8];
    float horzScaling;       /* offset 128: Tz, 100 by default */
    int32_t renderMode;      /* offset 132: Tr */
    float wordSpacing;       /* offset 136: Tw */
    int32_t reserved140;
} ZorvaTextOpDetail;

/* _TTextOp (64 bytes): kind 43. */
typedef struct ZorvaTextOp {
    ZorvaTextOpDetail* detail; /* offset 0: with ZORVA_PSR_TEXT_DETAIL, else null */
    uint8_t reserved8[8];
    float fontSize;            /* offset 16: of the last Tf */
    int32_t opIndex;           /* offset 20: this record's index in ZorvaContent.ops */
    float textMatrix[6];       /* offset 24: when the operator starts */
    uint8_t reserved48[8];
    int32_t reserved56;        /* always -1 */
    float width;               /* offset 60: as detail->width; 0 without detail */
} ZorvaTextOp;

/* _TInlineImageOp (112 bytes): kind 7. */
typedef struct ZorvaInlineImageOp {
    uint8_t reserved0[8];
    uint8_t* data;            /* offset 8: the bytes between ID and EI, or null */
    int32_t dataSize;         /* offset 16 */
    int32_t bitsPerComponent; /* offset 20: 1 for an image mask */
    int32_t reserved24;
    int32_t colorSpace;       /* offset 28: 2 grey, 0 RGB, 1 CMYK, 8 indexed; 0 otherwise */
    uint8_t reserved32[40];
    int32_t height;           /* offset 72 */
    int32_t imageMask;        /* offset 76: -1 or 0 */
    int32_t reserved80;       /* always -1 */
    int32_t reserved84;
    int32_t interpolate;      /* offset 88: -1 or 0 */
    int32_t numComponents;    /* offset 92: 1, 3, 4, or 0 */
    int32_t reserved96;
    int32_t reserved100;      /* always -1 */
    int32_t width;            /* offset 104 */
    int32_t reserved108;
} ZorvaInlineImageOp;

/* _TMarkedContentOp (64 bytes): kinds 2 and 19. */
typedef struct ZorvaMarkedContentOp {
    int32_t mcid;      /* offset 0: -1 when none */
    int32_t reserved4; /* always -1 */
    int32_t tagType;   /* offset 8: 3 with an MCID, else 0 for OC, else 2 */
    uint8_t reserved12[36];
    char* tag;         /* offset 48: without slash, zero-terminated; or null */
    int32_t tagLength; /* offset 56 */
    int32_t reserved60;
} ZorvaMarkedContentOp;

/* _TFoundText (112 bytes): a hit of psrFindText; pass it back as the start
   of the next search. */
typedef struct ZorvaFoundText {
    int32_t structSize;   /* offset 0: 112 */
    int32_t runIndex;     /* offset 4: the run the hit starts in */
    double matrix[6];     /* offset 8: 1 0 0 1 x y, the run's origin */
    double reserved56;
    int32_t length;       /* offset 64: length of the searched text, UTF-16 units */
    int32_t reserved68;
    const uint16_t* text; /* offset 72: the text as the page shows it; library-owned, zero-terminated */
    int32_t offset;       /* offset 80: of the first unit inside the run's text */
    float x, y;           /* offset 84: the run's origin; psrGetSelBBox2 puts the hit's start here */
    uint8_t reserved92[20];
} ZorvaFoundText;

/* Context, parsing and records */

/* A new parser context; null on failure. Delete with psrDeleteParserContext. */
ZORVA_API void* psrCreateParserContext(void);
/* Deletes the context *ctx names (if it names one) and sets *ctx to null. */
ZORVA_API void psrDeleteParserContext(void** ctx);
/* Parses page pageNum of pdf into ctx and points out at its operator
   records. option not null: as ZORVA_PSR_NO_PATH_BOXES. flags:
   ZORVA_PSR_*. reserved and reserved2 are not read. -1, or 0 (null out,
   bad handle, aborted context, no such page, unreadable content) with a
   reason in the document's error channel when pdf names a document;
   unless out is null, out is set to count 0 and null first. */
ZORVA_API int32_t psrParsePage(void* pdf, void* ctx, void* reserved, void* option, int32_t pageNum,
                               int32_t flags, void* reserved2, ZorvaContent* out);
/* Clears the selection, the pending edit and the abort state; the parsed
   page stays. */
ZORVA_API void psrReset(void* ctx);
/* The size of kind's record as this header gives it; 0 outside 2..43. */
ZORVA_API int32_t psrGetOpStructSize(int32_t kind);

/* Packed graphics-state word: blend mode bits 0-7, line cap 8-9, line join
   12-13, rendering intent 16-19, text draw mode 20-27. No record of
   psrParsePage carries one. The setters clear their field (cap and join:
   4 bits) and OR in value unmasked; a null word is ignored. */
ZORVA_API int32_t psrGetBlendMode(uint32_t word);
ZORVA_API int32_t psrGetLineCapStyle(uint32_t word);
ZORVA_API int32_t psrGetLineJoinStyle(uint32_t word);
ZORVA_API int32_t psrGetRenderingIntent(uint32_t word);
ZORVA_API int32_t psrGetTextDrawMode(uint32_t word);
/* selector not 0: bit 28 as 0 or 1; selector 0: bit 29 as 0 or 2. */
ZORVA_API int32_t psrIsInvisible(uint32_t word, int32_t selector);
ZORVA_API void psrSetBlendMode(uint32_t* word, int32_t value);
ZORVA_API void psrSetLineCapStyle(uint32_t* word, int32_t value);
ZORVA_API void psrSetLineJoinStyle(uint32_t* word, int32_t value);
ZORVA_API void psrSetRenderingIntent(uint32_t* word, int32_t value);
ZORVA_API void psrSetTextDrawMode(uint32_t* word, int32_t value);

/* Operator editing */

/* Deletes the operators behind record index of the last parse (an index
   past the records names an operator of the program). -1, or 0 (nothing
   parsed, no such index). The page changes only with psrWriteToPage. */
ZORVA_API int32_t psrDeleteOperator(void* ctx, int32_t index);
/* As psrDeleteOperator; fails unless object is null. */
ZORVA_API int32_t psrDeleteOperatorInObject(void* ctx, void* object, int32_t index);
/* Puts the operators behind index, grown to whole BT ... ET objects, between
   "q a b c d e f cm" and "Q". -1, or 0. */
ZORVA_API int32_t psrTransformOp(void* ctx, int32_t index, double a, double b, double c, double d, double e,
                                 double f);
/* Stores the pending edit as the content of its page, and pending edits of
   the forms it draws in those forms. -1, or 0 (bad
   handle, no pending edit, or its page no longer exists: the edit stays
   pending) with a reason in the document's error channel when pdf names a
   document. */
ZORVA_API int32_t psrWriteToPage(void* pdf, void* ctx);
/* Adds an alternative font name (null: empty; W: the low byte of each
   unit). The new number of names, or 0. reserved is not read. */
ZORVA_API int32_t psrSetAltFontA(void* reserved, void* ctx, const char* name);
ZORVA_API int32_t psrSetAltFontW(void* reserved, void* ctx, const uint16_t* name);
/* Chooses alternative font n (1 to the number of names). -1, or 0. */
ZORVA_API int32_t psrChangeAltFont(void* reserved, void* ctx, int32_t n);
/* Every psrParsePage on ctx fails until psrReset. */
ZORVA_API void psrAbort(void* ctx);
/* Empties the selection. */
ZORVA_API void psrClearSelection(void* ctx);

/* Text search and selection */

/* Finds text (length UTF-16 units) in the parsed page, ignoring ASCII
   case; flags 1: whole words only. start null searches from the top, else
   behind the hit start describes. A hit fills result and becomes the
   selection: -1; else 0 with result untouched. reserved, reserved2 are not
   read. */
ZORVA_API int32_t psrFindText(void* reserved, void* ctx, void* reserved2, int32_t flags,
                              const ZorvaFoundText* start, const uint16_t* text, uint32_t length,
                              ZorvaFoundText* result);
/* The text and length of a hit record. -1, or 0 (null argument, or a
   record without text). */
ZORVA_API int32_t psrGetSelText(void* reserved, const ZorvaFoundText* record, const uint16_t** text,
                                int32_t* length);
/* The box of the part of a hit inside its first run: from the baseline up
   by the font size. -1, or 0. */
ZORVA_API int32_t psrGetSelBBox(void* reserved, void* ctx, const ZorvaFoundText* record, ZorvaBBox* box);
/* The selection of the context last parsed or searched (not deleted since)
   as four corners along the text: top start, top end, baseline end,
   baseline start; the start is also written to record->x, y. -1, or 0. */
ZORVA_API int32_t psrGetSelBBox2(void* reserved, ZorvaFoundText* record, ZorvaFltPoint* corners);

/* Text extraction */

/* Flags of psrExtractText; no other bit is read. */
#define ZORVA_PSRTEXT_LEFT_TO_RIGHT 1  /* runs sorted left to right (ignored with ROWS) */
#define ZORVA_PSRTEXT_ROWS          2  /* runs in rows, the top row first, each left to right */
#define ZORVA_PSRTEXT_LOGICAL       16 /* lines in logical order, right-to-left lines turned */
/* The parsed page's text, or of the runs whose origin lies in area (not
   normalised). flags: ZORVA_PSRTEXT_* (0 keeps the content order). -1 with a
   library-owned zero-terminated text (valid until the next psrExtractText
   on ctx), or 0 with *text null. */
ZORVA_API int32_t psrExtractText(void* reserved, void* ctx, int32_t flags, const ZorvaBBox* area,
                                 const uint16_t** text, int32_t* length);

/* Cuts the show operators (Tj, TJ, ', ") whose text starts inside area
   (page space, bounds included; null: all text of the page) out of the
   parsed page's content, with their operands; the pending edit of the page
   is worked on when there is one. Everything else stays byte for byte. -1
   also when nothing lay inside; 0 with a reason in the document's error
   channel without a parsed page or when its page is gone. The page changes
   only with psrWriteToPage. */
ZORVA_API int32_t psrDeleteText(void* pdf, void* ctx, const ZorvaBBox* area);
/* Replaces the text psrFindText selected (record: its hit, or null for the
   selection alone) by length UTF-16 units of text (length 0: the selection
   is deleted). Each changed piece is encoded in the font of the run it
   lands in (the page's own font resources, a font of the document, else
   one byte per unit), and only the show strings of the changed runs are
   rewritten. 0, nothing changed, with a reason in the document's error
   channel when nothing is selected, a unit cannot be shown in its run's
   font (a unit above 255 while an alternative font is chosen) or the
   string of a changed run is no longer in the content. With the
   environment variable ZORVA_PSR_DEBUG set, a replacement across runs
   traces its steps to standard error in lines beginning "[psr] ". */
ZORVA_API int32_t psrReplaceSelText(void* pdf, void* ctx, void* reserved, const ZorvaFoundText* record,
                                    const uint16_t* text, int32_t length);

#endif
