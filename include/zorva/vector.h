/* Zorva PDF engine: SVG drawings, EMF and WMF metafiles (pdf*).
 *
 * Results: drawing exports return -1 for success and 0 for failure;
 * pdfLoadSVG* returns an SVG handle (from 1), -1 for a bad handle or a
 * drawing it cannot load and 0 for other failures, and the queries of a
 * loaded drawing -1 on failure where the comment says so.
 *
 * pdfInsertSVG and pdfInsertMetafile draw a drawing file (or bytes in
 * memory, their FromBuffer and Ex forms) as vector content on the current
 * surface; pdfLoadSVG keeps an SVG document to ask its size and symbols
 * before drawing it, pdfGetLogMetafileSize gives a metafile's size.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_VECTOR_H
#define ZORVA_VECTOR_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- SVG drawings and metafiles ----------------------------------------- */

/* SVG text is converted into page content drawn inside a rectangle of the
   open page, template or pattern canvas: x, y is its lower left corner (its
   upper left one with top-down coordinates, pdfSetPageCoords), in the
   coordinates of the drawing calls. A width or height of 0 or less takes
   the drawing's own size, keeping its aspect when the other is given. The
   converter draws shapes, paths, markers, colours, opacity, dashes, "use",
   nested "svg", groups with opacity or blend modes, gradients, patterns,
   clip paths, masks, text and base64 images; it leaves out style sheets
   and filters. Text is set in Helvetica, whose font entry every drawing
   adds to the document, and placed by its "text-anchor" (start, middle or
   end of the text's advance in that font).
   Below the document opacity (pdfSetOpacity) a drawing starts with a
   graphics state of that opacity, which stays for what follows, and its
   own alphas are multiplied by it. A drawing stops after 1,000,000
   elements, after 128 MiB of content, or after 2,000,000 numbers drawn
   again (content of a "use" target, marker, clip path, mask or pattern
   tile drawn a second time or more; each element there counts 32): it
   still succeeds and reports "<Operation>: The drawing was cut after
   1000000 elements!", "... after 128 MiB of content!" or "... after
   2000000 numbers drawn again through \"use\", markers, clip paths,
   masks or patterns!" (code 1, ZORVA_ERRFLAG_FILE). An element whose start
   tag is longer than 8 MiB (path data, points or transforms of that size)
   is left out while the rest is drawn, reported as "<Operation>: The
   drawing left out elements whose start tag is longer than 8 MiB!"
   (code 1, ZORVA_ERRFLAG_FILE).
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

#ifdef __cplusplus
}
#endif

#endif
