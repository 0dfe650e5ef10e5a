/* Zorva PDF engine: font record queries (fnt*).
 *
 * Results: fntGetFont, fntGetFontInfo and fntGlyfOutline return -1 for
 * success and 0 for failure; widths, counts and glyph ids are 0 on failure,
 * except fntTranslateRawCode, which answers the bytes it consumed (1 on
 * failure, 0 for an empty text); fntBuildFamilyNameAndStyle always returns
 * 0.
 *
 * Hosts receive the fonts of a document (pdfEnumDocFonts) as pointers to a
 * ZorvaFntPub record. The exports below answer questions about such a
 * record; they only read it and never take ownership. A record is valid
 * when the pointer is not null and its magic holds "FNTP"; every export
 * checks that. Records stay owned by the library: a document's records
 * live until its next pdfEnumDocFonts or its deletion.
 *
 * The conventions of pdf.h apply: 0 means failure, -1 success where a
 * comment says so; floating-point parameters follow the others.
 */
#ifndef ZORVA_FNT_H
#define ZORVA_FNT_H

#include "common.h"
#include "text.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The value of ZorvaFntPub.magic: the bytes "FNTP". */
#define ZORVA_FNTPUB_MAGIC 0x50544E46u

/* Style bits of ZorvaFntPub.style. They differ from the ZORVA_FS_... bits
   that the font exports take (there 1 is italic). */
#define ZORVA_FNTPUB_BOLD   1
#define ZORVA_FNTPUB_ITALIC 2

/* Public font record (1,336 bytes, host byte order). Widths are in
   unitsPerEm units; style holds ZORVA_FNTPUB_BOLD and ZORVA_FNTPUB_ITALIC. */
typedef struct ZorvaFntPub {
    uint32_t magic;           /* offset 0: ZORVA_FNTPUB_MAGIC */
    char fontName[128];       /* offset 4: NUL-terminated, at most 127 bytes */
    char family[128];         /* offset 132: program family, else fontName */
    uint8_t isTrueType;       /* offset 260 */
    uint8_t hasTTProgram;     /* offset 261 */
    uint8_t reserved0[2];     /* offset 262: 0 */
    int32_t unitsPerEm;       /* offset 264 */
    int32_t ascent;           /* offset 268 */
    int32_t descent;          /* offset 272 */
    int32_t capHeight;        /* offset 276 */
    uint32_t style;           /* offset 280: ZORVA_FNTPUB_... */
    /* offset 284: advance of each 8-bit code: standard metrics, Type 1
       /Widths, program advances through Windows-1252; 500 per byte for CID
       fonts */
    uint16_t widths[256];
    uint16_t toUnicode[256];  /* offset 796: 0 = the code itself */
    uint8_t isCID;            /* offset 1308 */
    uint8_t ucs2;             /* offset 1309: 2-byte codes are UTF-16 units */
    uint8_t reserved1[2];     /* offset 1310: 0 */
    const void* cmap;         /* offset 1312: library-owned CMap and code widths of a CID record, or null */
    const void* cid2uni;      /* offset 1320: library-owned CID-to-Unicode map, or null */
    double fontSize;          /* offset 1328: points; 0 when never given */
} ZorvaFntPub;

/* Font types of ZorvaFntFontRecord.fontType. */
#define ZORVA_FNT_TRUETYPE      1
#define ZORVA_FNT_CID_TRUETYPE  2
#define ZORVA_FNT_OTHER         3
/* Font record filled by fntGetFont (128 bytes; metrics in 1/1000 em). Name
   pointers point into the ZorvaFntPub and live as long as it does. */
typedef struct ZorvaFntFontRecord {
    float ascent;           /* offset 0 */
    uint8_t reserved0[4];
    const char* fontName;   /* offset 8 */
    float capHeight;        /* offset 16 */
    float descent;          /* offset 20 */
    uint8_t reserved1[16];
    const char* family;     /* offset 40 */
    uint8_t reserved2[8];
    const char* fontName2;  /* offset 56: same as fontName */
    int32_t fontType;       /* offset 64: ZORVA_FNT_* */
    float italicAngle;      /* offset 68: -12 with ZORVA_FNTPUB_ITALIC, else 0 */
    int32_t value;          /* offset 72: 255 */
    float spaceWidth;       /* offset 76: widths[32] in font units */
    uint8_t reserved3[48];
} ZorvaFntFontRecord;

/* Copies fontName (at most 127 bytes and a NUL) into familyName (128 bytes,
   may be null) and writes the style word in the form the font exports take
   into style (may be null): ZORVA_FS_ITALIC when the record is italic,
   plus 0x500, plus ZORVA_FS_WEIGHT(700) when it is bold, else
   ZORVA_FS_WEIGHT(400). Always 0. */
ZORVA_API int32_t fntBuildFamilyNameAndStyle(const ZorvaFntPub* font, char* familyName, int32_t* style);
/* Fills the font record: -1, or 0 for an invalid record or unitsPerEm <= 0
   (nothing written). */
ZORVA_API int32_t fntGetFont(const ZorvaFntPub* font, ZorvaFntFontRecord* record);
/* Fills the 432-byte font-information record of text.h (names, 9, font
   type): -1, or 0 for an invalid record, a null info or a size field other
   than 432 (nothing written). Names point into the ZorvaFntPub. */
ZORVA_API int32_t fntGetFontInfo(const ZorvaFntPub* font, ZorvaFontInfoEx* info);
/* Width of the space (code 32) at fontSize; 0 for an invalid record. */
ZORVA_API double fntGetSpaceWidth(const ZorvaFntPub* font, double fontSize);
/* Width of text in text space at the record's fontSize (1 when 0), with
   character and word spacing, scaled by hScale percent when above 0; 0 for
   an invalid record or null text. CID records read 2-byte codes with the
   widths the font is written with (word spacing does not apply). */
ZORVA_API double fntGetTextWidth(const ZorvaFntPub* font, const uint8_t* text, uint32_t length,
                                 float charSpacing, float wordSpacing, float hScale);
/* Decodes the first code of text (1 byte, or 2 for CID fonts): its advance
   (as fntGetTextWidth measures it) into width, its Unicode value into unicode (may be null), 1 into
   characters, -1 into decoded when the Unicode value is known. Returns the
   bytes consumed; 1 when width, characters or decoded is null (nothing
   written) or the record is invalid; 0 for an empty text. */
ZORVA_API int32_t fntTranslateRawCode(const ZorvaFntPub* font, const uint8_t* text, uint32_t length,
                                      double* width, uint16_t* unicode, int32_t* characters,
                                      int32_t* decoded, float charSpacing, float wordSpacing, float hScale);
/* Copies the UTF-16 units of a content-parsing text record (item array
   pointer at offset 232, item count at offset 240; 24-byte items with a
   unit pointer at 8 and a count at 16) into dest, NUL-terminated, at most
   capacity - 1 units: the number written; 0 for null arguments. */
ZORVA_API int32_t fntTranslateString(const void* textRecord, uint16_t* dest, int32_t capacity);
/* Translates codes to Unicode into dest (not terminated), at most capacity
   values: length for simple fonts, length / 2 for CID fonts; 0 for an
   invalid record, null text or dest, or capacity 0. */
ZORVA_API int32_t fntTranslateString2(const ZorvaFntPub* font, const uint8_t* text, int32_t length,
                                      uint16_t* dest, int32_t capacity);
/* Outline of glyph `glyph` of a TrueType program as closed polygons: up to
   maxPoints points into xs/ys (each may be null), contour ends (may be
   null), counts, unitsPerEm, advance and box. -1, or 0 when a required
   output is null or the glyph cannot be read. */
ZORVA_API int32_t fntGlyfOutline(const void* program, uint32_t length, int32_t glyph, int32_t maxPoints,
                                 int32_t maxContours, float* xs, float* ys, int32_t* contourEnds,
                                 int32_t* pointCount, int32_t* contourCount, int32_t* unitsPerEm,
                                 int32_t* advance, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                                 int32_t* yMax);
/* Glyph id of a character code in a TrueType program's best character map;
   0 for null bytes, length 0, a code above 0xFFFF or an unmapped code. */
ZORVA_API int32_t fntCmapGID(const void* program, uint32_t length, uint32_t code);

#ifdef __cplusplus
}
#endif

#endif
