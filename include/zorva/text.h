/* Zorva PDF engine: text output and fonts (pdf*).
 *
 * Results: -1 for success and 0 for failure; pdfSetFont* returns the font
 * handle (1 or more) and -1 when the font is not found, the font loaders a
 * font handle or 0, widths and counts 0 on failure, texts null.
 *
 * pdfSetFont selects a font (standard 14, host TrueType and OpenType
 * fonts, Type 1 and CJK fonts) and its size; pdfWriteText, pdfWriteAngleText
 * and pdfWriteTextMatrix place a line of text, pdfWriteFText flows text
 * into a rectangle (pdfSetTextRect), pdfGetTextWidth measures it. Font
 * programs are found through pdfAddFontSearchPath and loaded with
 * pdfLoadFont; CMaps and CID fonts, text metrics and HTML-like formatted
 * text are here too. The font records of fnt.h answer questions about a
 * font handed out by pdfGetFontEx.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_TEXT_H
#define ZORVA_TEXT_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
