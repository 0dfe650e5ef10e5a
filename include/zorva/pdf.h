/* Zorva PDF engine: document exports (pdf*).
 *
 * Results of the pdf* family: -1 (or 1 where a comment says so) for success
 * and 0 for failure, created handles and counts with 0 (or -1 where a
 * comment says so) on failure, pointers null and floating-point results 0.0
 * on failure; each domain header states its own, and the three barcode
 * insertion exports below return 0 for success and -1 for failure.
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
 * Headers: the pdf* exports are grouped by domain, one header each, and
 * this header includes them all (zorva.h adds the other families). A host
 * may include only the headers it uses; each compiles on its own.
 *   document.h     lifecycle, page list, output, error channel, settings,
 *                  information
 *   pages.h        page formats, boxes, orientation, content streams
 *   graphics.h     drawing, colour spaces, shadings, patterns, templates,
 *                  extended graphics states
 *   images.h       images, rendering pages into rasterizers and image files
 *   vector.h       SVG drawings, EMF and WMF metafiles
 *   text.h         text output, fonts, CMaps, flowing and formatted text
 *   decorations.h  watermarks, headers and footers
 *   navigation.h   outlines, destinations, links, page labels, structure
 *                  tree, viewports and measures, layers
 *   attachments.h  attachments, portfolios, threads, document parts
 *   annotations.h  annotations, media annotations, appearances
 *   actions.h      actions and their events
 *   forms.h        form fields, display formats, form data, document scripts
 *   extract.h      text extraction, content walk, text replacement,
 *                  content queries and document maintenance
 *   import.h       import files, page and whole-file import, file analysis
 *   conformance.h  versions, conformance targets, metadata, colour management
 *   security.h     encryption, passwords, signature fields, signing
 *   Barcodes       (declared below, in this header) linear, postal,
 *                  stacked and two-dimensional barcodes drawn into the
 *                  current page or canvas, and the text of barcode form
 *                  fields
 */
#ifndef ZORVA_PDF_H
#define ZORVA_PDF_H

#include "common.h"
#include "document.h"
#include "pages.h"
#include "graphics.h"
#include "images.h"
#include "vector.h"
#include "text.h"
#include "decorations.h"
#include "navigation.h"
#include "attachments.h"
#include "annotations.h"
#include "actions.h"
#include "forms.h"
#include "extract.h"
#include "import.h"
#include "conformance.h"
#include "security.h"

/* ---------------------------------------------------------------------------
 * Barcodes
 *
 * A barcode is described in a ZorvaBarcodeParams record (112 bytes):
 * pdfInitBarcode2 fills it with defaults, the host sets the type code and
 * the data, and pdfInsertBarcode draws the symbol at once into the content
 * of the current page or canvas, in the box (x, y, width, height), inside
 * its own graphics state so the document's colours are left alone. Linear
 * symbols are centred, black, and plain bar symbols carry a centred
 * human-readable line in the active font (none without an active font).
 * Two-dimensional symbols are drawn as black modules on a white square, as
 * large as the box allows, placed by hAlign (0 at x, 1 at the right edge,
 * 2 centred) and vAlign (0 at the upper edge y + height, 1 at y, 2
 * centred). Nothing is kept in the document.
 *
 * Results differ from the rest of pdf.h: the three insertion exports return
 * 0 for success and -1 for failure; pdfInitBarcode2 and pdfGetBarcodeDict
 * return -1 for success and 0 for failure.
 *
 * Type codes (ZORVA_BARCODE_..., below; data as raw bytes up to the zero
 * byte; each symbology takes what it can encode and refuses the rest):
 *   1 Code 11; 2, 4, 6, 7 bar-only 2 of 5 (four start/stop forms);
 *   3 Interleaved 2 of 5; 8, 9, 73 Code 39; 50 Code 39 with check character;
 *   13 EAN by length (up to 2 digits EAN-2, up to 5 EAN-5, up to 7 EAN-8,
 *   up to 12 EAN-13, check digits computed); 14 as 13, but the last of 8 or
 *   13 digits is the check digit, drawn as given; 16 Code 128 with "["
 *   marking an FNC1; 18 Codabar; 20, 96 Code 128; 21, 22 Interleaved 2 of 5 of the German
 *   postal codes; 23, 24, 74 stacked Code 128 (5, 4, 8 characters a row, at
 *   most 16 rows); 25 Code 93; 28 Flattermarken; 29, 30 GS1 DataBar;
 *   31 Code 128 with "[AI]" marks, shown with parentheses; 32, 87 a
 *   Telepen-like pattern; 34 UPC-A (11 digits, check computed); 35 UPC-A
 *   (12 digits, the last the check digit, drawn as given); 37 UPC-E
 *   (7 digits: number system and 6, check computed); 38 UPC-E (8 digits,
 *   the last the check digit, drawn as given); 40 POSTNET; 49 FIM (one
 *   letter, A to E); 51 Pharmacode; 52 PZN (up to 7 digits, the PZN's own
 *   check digit among them, drawn as given); 53 two-track Pharmacode;
 *   60 Code 128 in set B only; 63, 66, 67, 68 Australia Post (format 11,
 *   45, 87, 92); 69 ISBN as EAN-13; 70 RM4SCC; 72 EAN-14 as GS1-128 (up
 *   to 13 digits, check computed); 75 SSCC-18 as GS1-128 (up to 17
 *   digits, check computed);
 *   76 Japan Post; 77 Korea Post; 79, 80 GS1 DataBar stacked (short, tall);
 *   81 Code 128 in two rows; 82 PLANET; 85, 121 a four-state pattern of 65
 *   and 66 bars; 86 Plessey; 89 ITF-14; 90 KIX; 93 DAFT; 98, 99, 110 HIBC as
 *   Code 128, Code 39 and stacked Code 128; 129 Code 32; 130 to 139 the
 *   linear part of a composite symbol, taken from Text2 (Data unused);
 *   140 a Channel-like pattern.
 *   Two-dimensional codes: 55, 56, 84, 106, 108 PDF417 (option1: error
 *   correction 0 to 8, clamped; option2: data columns up to 30, 0 or less
 *   to match the box's shape; empty data draws too, at level 1 or more or
 *   in 1 column, though readers take such a symbol for a misread);
 *   58, 104 QR Code (option1: 1 L, 2 M, 3 Q, 4 H, else M; option2: version
 *   1 to 40, 0 or less the smallest that holds the data, above 40 refused);
 *   97, 143, 145 QR Code at level Q; 71, 102 Data Matrix (up to 26 x 26);
 *   92, 112 Aztec Code; 128 an Aztec rune of the data read as a decimal
 *   number from 0 to 255. Placeholders that encode nothing but look like the
 *   symbology, the same data always drawing the same picture: 57
 *   MaxiCode-like, 115 DotCode-like, 141 Code One-like, 144 Ultracode-like.
 *
 * A check digit drawn as given (types 14, 35, 38, and the PZN's own in 52)
 * is not verified: a wrong one is drawn as it is.
 *
 * Failures leave "<Export>: <reason>" on the document's error channel and
 * write nothing: a record that is missing, not 112 bytes or without data;
 * coordinates refused as "Invalid value!"; a box without a positive width
 * and height; no open page or canvas; "unknown barcode type N"; data a
 * code does not take, with the rule ("SSCC-18 takes digits only", "FIM
 * takes one letter from A to E", "an Aztec rune takes a number from 0 to
 * 255", "QR Code versions run from 1 to 40, not N"); "the data cannot be
 * encoded as <symbology>"; "the data does not fit QR Code version N".
 * ------------------------------------------------------------------------ */

/* Type codes of ZorvaBarcodeParams.barcodeType and pdfInsertBarcodeStr*
   (what each draws and takes is listed above). Codes that draw the same
   symbology count on from _2. */
#define ZORVA_BARCODE_CODE11              1
#define ZORVA_BARCODE_2OF5_A              2   /* bar-only 2 of 5, first start/stop form */
#define ZORVA_BARCODE_ITF                 3   /* Interleaved 2 of 5 */
#define ZORVA_BARCODE_2OF5_B              4
#define ZORVA_BARCODE_2OF5_C              6
#define ZORVA_BARCODE_2OF5_D              7
#define ZORVA_BARCODE_CODE39              8
#define ZORVA_BARCODE_CODE39_2            9
#define ZORVA_BARCODE_EAN                 13  /* EAN-2, -5, -8 or -13 by length, check computed */
#define ZORVA_BARCODE_EAN_CHECK_GIVEN     14
#define ZORVA_BARCODE_CODE128_FNC1        16  /* "[" marks an FNC1 */
#define ZORVA_BARCODE_CODABAR             18
#define ZORVA_BARCODE_CODE128             20
#define ZORVA_BARCODE_ITF_POSTAL_13       21  /* German postal code of 13 digits and check */
#define ZORVA_BARCODE_ITF_POSTAL_11       22  /* German postal code of 11 digits and check */
#define ZORVA_BARCODE_STACKED128_5        23  /* stacked Code 128, 5 characters a row */
#define ZORVA_BARCODE_STACKED128_4        24
#define ZORVA_BARCODE_CODE93              25
#define ZORVA_BARCODE_FLATTERMARKEN       28
#define ZORVA_BARCODE_DATABAR             29
#define ZORVA_BARCODE_DATABAR_2           30
#define ZORVA_BARCODE_GS1_128             31  /* "[AI]" marks, shown with parentheses */
#define ZORVA_BARCODE_TELEPEN_PATTERN     32
#define ZORVA_BARCODE_UPCA                34
#define ZORVA_BARCODE_UPCA_CHECK_GIVEN    35
#define ZORVA_BARCODE_UPCE                37
#define ZORVA_BARCODE_UPCE_CHECK_GIVEN    38
#define ZORVA_BARCODE_POSTNET             40
#define ZORVA_BARCODE_FIM                 49
#define ZORVA_BARCODE_CODE39_CHECK        50
#define ZORVA_BARCODE_PHARMACODE          51
#define ZORVA_BARCODE_PZN                 52
#define ZORVA_BARCODE_PHARMACODE_2TRACK   53
#define ZORVA_BARCODE_PDF417              55
#define ZORVA_BARCODE_PDF417_2            56
#define ZORVA_BARCODE_MAXICODE_LIKE       57  /* placeholder */
#define ZORVA_BARCODE_QR                  58
#define ZORVA_BARCODE_CODE128_B           60  /* set B only */
#define ZORVA_BARCODE_AUSPOST_11          63
#define ZORVA_BARCODE_AUSPOST_45          66
#define ZORVA_BARCODE_AUSPOST_87          67
#define ZORVA_BARCODE_AUSPOST_92          68
#define ZORVA_BARCODE_ISBN                69
#define ZORVA_BARCODE_RM4SCC              70
#define ZORVA_BARCODE_DATAMATRIX          71
#define ZORVA_BARCODE_EAN14               72
#define ZORVA_BARCODE_CODE39_3            73
#define ZORVA_BARCODE_STACKED128_8        74
#define ZORVA_BARCODE_SSCC18              75
#define ZORVA_BARCODE_JAPAN_POST          76
#define ZORVA_BARCODE_KOREA_POST          77
#define ZORVA_BARCODE_DATABAR_STACKED     79
#define ZORVA_BARCODE_DATABAR_STACKED_TALL 80
#define ZORVA_BARCODE_CODE128_2ROWS       81
#define ZORVA_BARCODE_PLANET              82
#define ZORVA_BARCODE_PDF417_3            84
#define ZORVA_BARCODE_FOUR_STATE_65       85
#define ZORVA_BARCODE_PLESSEY             86
#define ZORVA_BARCODE_TELEPEN_PATTERN_2   87
#define ZORVA_BARCODE_ITF14               89
#define ZORVA_BARCODE_KIX                 90
#define ZORVA_BARCODE_AZTEC               92
#define ZORVA_BARCODE_DAFT                93
#define ZORVA_BARCODE_CODE128_2           96
#define ZORVA_BARCODE_QR_LEVEL_Q          97  /* options ignored */
#define ZORVA_BARCODE_HIBC_128            98
#define ZORVA_BARCODE_HIBC_39             99
#define ZORVA_BARCODE_DATAMATRIX_2        102
#define ZORVA_BARCODE_QR_2                104
#define ZORVA_BARCODE_PDF417_4            106
#define ZORVA_BARCODE_PDF417_5            108
#define ZORVA_BARCODE_HIBC_STACKED128     110
#define ZORVA_BARCODE_AZTEC_2             112
#define ZORVA_BARCODE_DOTCODE_LIKE        115 /* placeholder */
#define ZORVA_BARCODE_FOUR_STATE_66       121
#define ZORVA_BARCODE_AZTEC_RUNE          128
#define ZORVA_BARCODE_CODE32              129
/* The linear part of a composite symbol, taken from text2. */
#define ZORVA_BARCODE_COMPOSITE_EAN       130
#define ZORVA_BARCODE_COMPOSITE_128       131
#define ZORVA_BARCODE_COMPOSITE_DATABAR   132
#define ZORVA_BARCODE_COMPOSITE_DATABAR_2 133
#define ZORVA_BARCODE_COMPOSITE_GS1_128   134
#define ZORVA_BARCODE_COMPOSITE_UPCA      135
#define ZORVA_BARCODE_COMPOSITE_UPCE      136
#define ZORVA_BARCODE_COMPOSITE_DATABAR_STACKED      137
#define ZORVA_BARCODE_COMPOSITE_DATABAR_STACKED_TALL 138
#define ZORVA_BARCODE_COMPOSITE_128_2ROWS 139
#define ZORVA_BARCODE_CHANNEL_PATTERN     140
#define ZORVA_BARCODE_CODE_ONE_LIKE       141 /* placeholder */
#define ZORVA_BARCODE_QR_LEVEL_Q_2        143
#define ZORVA_BARCODE_ULTRACODE_LIKE      144 /* placeholder */
#define ZORVA_BARCODE_QR_LEVEL_Q_3        145

/* Error correction levels of QR Code in option1 (types 58 and 104); any
   other value is M. */
#define ZORVA_QR_LEVEL_L 1
#define ZORVA_QR_LEVEL_M 2
#define ZORVA_QR_LEVEL_Q 3
#define ZORVA_QR_LEVEL_H 4

/* Placement of two-dimensional symbols in their box (hAlign, vAlign of the
   insertion exports); any other hAlign is LEFT, any other vAlign BOTTOM. */
#define ZORVA_BARCODE_HALIGN_LEFT   0 /* at x */
#define ZORVA_BARCODE_HALIGN_RIGHT  1 /* at x + width */
#define ZORVA_BARCODE_HALIGN_CENTER 2
#define ZORVA_BARCODE_VALIGN_TOP    0 /* at y + height */
#define ZORVA_BARCODE_VALIGN_BOTTOM 1 /* at y */
#define ZORVA_BARCODE_VALIGN_CENTER 2

/* The barcode record. Field names of the record: StructSize, BarcodeType,
   Reserved1, Data, Reserved2, Reserved3, Option1, Option2, Text2,
   Reserved4, Reserved5, Reserved6. */
typedef struct ZorvaBarcodeParams {
    uint32_t structSize;      /* offset 0: must be 112 */
    int32_t barcodeType;      /* offset 4: ZORVA_BARCODE_...; default 0 */
    int32_t reserved1;        /* offset 8: not read; default -15 */
    uint32_t reserved12;      /* offset 12: 0 */
    const char* data;         /* offset 16: zero-terminated bytes; required */
    uint32_t reserved24;      /* offset 24: not read */
    float reserved2;          /* offset 28: not read; default 4.0 */
    uint8_t reserved32[8];    /* offset 32: not read */
    float reserved3;          /* offset 40: not read; default 0.7 */
    int32_t option1;          /* offset 44: error correction of 2-D codes (ZORVA_QR_LEVEL_...); default -1 */
    int32_t option2;          /* offset 48: columns or version of 2-D codes; default 0 */
    uint8_t reserved52[12];   /* offset 52: not read */
    const char* text2;        /* offset 64: linear part of codes 130 to 139, or null */
    float reserved4;          /* offset 72: not read; default 1.0 */
    int32_t reserved5;        /* offset 76: not read; default -1 */
    uint32_t reserved80;      /* offset 80: not read */
    int32_t reserved6;        /* offset 84: not read; default 50 */
    uint8_t reserved88[24];   /* offset 88: not read */
} ZorvaBarcodeParams;

/* What pdfGetBarcodeDict hands back (72 bytes). Field names: StructSize,
   DataA, DataW. */
typedef struct ZorvaBarcodeFieldInfo {
    uint32_t structSize;      /* offset 0: set to 72 */
    uint32_t reserved4;
    const char* dataA;        /* offset 8: the field's data text, or null */
    const uint16_t* dataW;    /* offset 16: the same as UTF-16 (read as Windows-1252), or null */
    uint8_t reserved24[48];
} ZorvaBarcodeFieldInfo;

/* Zeroes the first structSize bytes (1 to 112), writes structSize back and
   the defaults that lie within those bytes; -1, or 0 for a null record or a
   size of 0 or above 112 (the record is then untouched). */
ZORVA_API int32_t pdfInitBarcode2(ZorvaBarcodeParams* barcode);
/* Draws the barcode of the record into the box; hAlign and vAlign
   (ZORVA_BARCODE_HALIGN_..., ZORVA_BARCODE_VALIGN_...) place
   two-dimensional symbols and are ignored by linear ones and placeholders.
   The check digit the host gives to types 14, 35, 38 and 52 is drawn as
   given, unverified. 0 or -1. */
ZORVA_API int32_t pdfInsertBarcode(void* pdf, int32_t hAlign, int32_t vAlign, const ZorvaBarcodeParams* barcode,
                                   double x, double y, double width, double height);
/* As pdfInsertBarcode with a record of defaults, the type code
   (ZORVA_BARCODE_...), the data
   (null fails) and reserved5 stored in Reserved5. The W form encodes the
   data as UTF-8 first (a lone surrogate becomes U+FFFD). 0 or -1. */
ZORVA_API int32_t pdfInsertBarcodeStrA(void* pdf, int32_t hAlign, int32_t vAlign, int32_t barcodeType,
                                       const char* data, int32_t reserved5, double x, double y, double width,
                                       double height);
ZORVA_API int32_t pdfInsertBarcodeStrW(void* pdf, int32_t hAlign, int32_t vAlign, int32_t barcodeType,
                                       const uint16_t* data, int32_t reserved5, double x, double y,
                                       double width, double height);
/* The data text of a barcode form field, given its barcode descriptor
   (pdfGetFieldEx): -1 with dataA and dataW set, or both null when the field
   has no text; 0 for a null record or a handle that is not a barcode
   descriptor. The texts belong to the field's document and stay valid
   until its next such call. */
ZORVA_API int32_t pdfGetBarcodeDict(void* barcodeField, ZorvaBarcodeFieldInfo* info);

#endif
