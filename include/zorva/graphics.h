/* Zorva PDF engine: vector drawing, colour spaces, shadings, patterns, templates (pdf*).
 *
 * Results: -1 for success and 0 for failure; creators return the new handle,
 * on failure -1 for colour spaces and shadings, 0 for patterns and
 * templates, and for graphics states -1 (bad handle or record) or 0 (other
 * failures), as each comment says.
 *
 * Everything drawn goes to the current surface: the open page, or the
 * innermost open template. Paths are built with pdfMoveTo, pdfLineTo and
 * pdfBezier_* (or whole shapes: pdfRectangle, pdfEllipse, pdfDrawCircle)
 * and painted by their fill mode; line style with pdfSetLineWidth and
 * pdfSetLineDashPattern, colours with pdfSetFillColor and
 * pdfSetStrokeColor (and the colour-space exports), the coordinate system
 * with pdfSaveGraphicState, pdfTranslateCoords and pdfSetMatrix. Colour
 * spaces, shadings, patterns, templates (pdfBeginTemplate, pdfPlaceTemplate)
 * and extended graphics states (pdfCreateExtGState) are document resources
 * named by handles.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_GRAPHICS_H
#define ZORVA_GRAPHICS_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif
