/* Zorva PDF engine: the rasterizer object (ras*).
 *
 * A rasterizer binds one bitmap, the host's memory or a buffer of its own,
 * to a document and renders the document's current page into it whenever
 * the bitmap is attached or resized. pdfRenderPage and pdfRenderPageEx
 * (pdf.h) render any page of the document into it.
 *
 * Handles: a rasterizer handle comes from rasCreateRasterizer* and lives
 * until rasDeleteRasterizer. The rasterizer keeps the document's handle,
 * not the document: once the document is deleted it renders nothing (the
 * bitmap turns white). Exports given a handle that is no rasterizer (null,
 * a document, a deleted rasterizer) return their failure value and change
 * nothing. No ras* export writes to a document's error channel, except
 * that a refused rasCreateRasterizer* says why on its document's channel.
 *
 * Pixel formats (ZORVA_RAS_*): the bytes of one pixel in memory order. A
 * positive stride stores rows from the top, a negative one bottom-up (image
 * row y at |stride| x (height - 1 - y) bytes from the buffer). Only the
 * first width x bytes-per-pixel bytes of each row are written.
 *
 * What the renderer draws so far: paths (fills by the nonzero and even-odd
 * rules, strokes with dashes, caps, joins and miter limits), clipping,
 * grey, RGB, CMYK, Separation, DeviceN, Indexed and Lab colours, constant
 * alpha and blend modes, text, images and inline images (JPEG, JPEG 2000,
 * fax and sampled data, with /Decode, stencil masks, /Mask and soft masks),
 * form XObjects, transparency groups and soft masks, axial, radial and mesh
 * shadings, shading and tiling patterns (coloured and uncoloured), placed
 * templates and annotation appearances, and the fonts, shadings and
 * patterns of a document's imported pages, at 3 x 3 samples per pixel.
 * Not drawn yet: JBIG2 images, which draw as nothing.
 *
 * Known differences from the reference readers in what is drawn:
 * - Edges are smoothed by 3 x 3 samples per pixel (ten coverage levels,
 *   sampled at sub-pixel centres); readers grade edges more finely.
 * - A stroke's pen is a circle whose width follows the square root of the
 *   matrix's area scale; under unequal scaling readers draw an ellipse.
 * - Line width 0 draws a third of an output pixel wide, not one pixel.
 * - CMYK, Separation and DeviceN colours convert by (1-c)(1-k) with no
 *   colour management; ICCBased and calibrated fill colours are painted as
 *   device colours by their number of components (images in an ICC space
 *   are converted through their profile).
 * - Transparency groups blend in RGB whatever their group colour space;
 *   groups and soft masks nested more than four deep are drawn inline and
 *   keep the soft mask around them. A soft mask's /Matte is not undone, and
 *   a stencil mask filled with a pattern draws nothing.
 * - Overprint, the rendering intent (ri) and flatness (i) are ignored.
 * - Text clipping modes 4-7 add nothing to the clip; the text is painted
 *   as in modes 0-3.
 * - Function-based shadings (type 1) draw nothing, in sh and in shading
 *   patterns, and a shading's /Background is not painted.
 * - A tiling pattern's cell is drawn once at the page's resolution and
 *   repeated without filtering; content of a cell beyond one step (cells
 *   that overlap their neighbours) is cut off, and a pattern whose cells
 *   nest more than four deep paints nothing.
 * - Forms nested more than 24 deep are skipped; a q beyond 100,000 saved
 *   states is counted, not saved; a dash pattern that would cut a subpath
 *   into more than 500,000 dashes is stroked solid.
 */
#ifndef ZORVA_RAS_H
#define ZORVA_RAS_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* TRasPixFormat: pixel layouts of host bitmaps. */
#define ZORVA_RAS_RGB 2  /* 3 bytes: red, green, blue */
#define ZORVA_RAS_BGR 3  /* 3 bytes: blue, green, red */
#define ZORVA_RAS_RGBA 4 /* 4 bytes: red, green, blue, 255 */
#define ZORVA_RAS_BGRA 5 /* 4 bytes: blue, green, red, 255 */
#define ZORVA_RAS_ARGB 6 /* 4 bytes: 255, red, green, blue */
#define ZORVA_RAS_ABGR 7 /* 4 bytes: 255, blue, green, red */

/* Flags of ZorvaRasterImg.flags that are read. */
#define ZORVA_RASIMG_NO_WHITE_BG 0x800u   /* untouched pixels come out black */
#define ZORVA_RASIMG_HAIRLINES 0x8000000u /* every stroke one pixel wide */

/* _TRasterImgABI: the record of pdfRenderPage and pdfRenderPageEx (240
   bytes, host byte order). Outputs are written only on success; reserved
   bytes are never touched. */
typedef struct ZorvaRasterImg {
    int32_t structSize; /* offset 0: must be 240 */
    uint32_t flags;     /* offset 4: ZORVA_RASIMG_* */
    uint32_t scaleMode; /* offset 8: 0, 1, 2: one uniform scale (the smaller) when a rasterizer is given */
    int32_t reserved12;
    int32_t clipLeft;       /* offset 16: first column copied into the bitmap */
    int32_t clipTop;        /* offset 20: first row copied (0 at the top) */
    int32_t clipRight;      /* offset 24: column after the last; <= clipLeft: whole picture */
    int32_t clipBottom;     /* offset 28: row after the last; <= clipTop: whole picture */
    double matrix[6];       /* offset 32: extra transformation, used unless identity or degenerate */
    double resultMatrix[6]; /* offset 80: out: sx, 0, 0, -sy, 0, page height x sy */
    uint8_t reserved128[64];
    int32_t textBytes;    /* offset 192: out: string bytes shown by Tj, ', " and TJ */
    int32_t xObjectCount; /* offset 196: out: Do operators and inline images */
    int32_t reserved200;
    int32_t pathPaintCount; /* offset 204: out: path-painting operators (not n) */
    uint8_t reserved208[24];
    int32_t textBytesTotal; /* offset 232: out: as textBytes */
    int32_t reserved236;
} ZorvaRasterImg;

/* A rasterizer on the host's buffer (width and height 1..65535, |stride| at
   least width x bytes per pixel, 4 for formats 4 to 7 and 3 otherwise),
   rendered once. The buffer stays the host's and must hold |stride| x
   height bytes. dc is not read. Null on failure. */
ZORVA_API void* rasCreateRasterizer(void* pdf, uint64_t dc, uint8_t* buffer, int32_t width, int32_t height,
                                    int32_t stride, int32_t format);
/* A rasterizer with a white bitmap of its own (top-down, packed), rendered
   once and shown at (0, 0) in dc when dc is not 0. Null on failure. */
ZORVA_API void* rasCreateRasterizerEx(void* pdf, uint64_t dc, int32_t width, int32_t height, int32_t format);
/* Destroys the rasterizer *handle names (if it names one) and sets *handle
   to null. */
ZORVA_API void rasDeleteRasterizer(void** handle);
/* Puts the host's buffer in place of the bitmap (checked as at creation;
   the format stays) and renders. -1, or 0 with the old bitmap kept. dc is
   not read. */
ZORVA_API int32_t rasAttachImageBuffer(void* ras, uint64_t dc, uint8_t* buffer, int32_t width, int32_t height,
                                       int32_t stride);
/* New size (1..65535 each), stride width x bytes per pixel (top-down), then
   renders. An own bitmap is made anew; a host buffer must hold the new
   size within the bytes it was attached with. -1, or 0. dc is not read. */
ZORVA_API int32_t rasResizeBitmap(void* ras, uint64_t dc, int32_t width, int32_t height);
/* The next render leaves the bitmap white and draws nothing. */
ZORVA_API void rasAbort(void* ras);
/* Shows the bitmap at (x, y) in dc when dc is not 0. */
ZORVA_API void rasRedraw(void* ras, uint64_t dc, int32_t x, int32_t y);
/* Minimum line width in pixels for later renders. */
ZORVA_API void rasSetMinLineWidth2(void* ras, float width);
/* Later renders draw the page's top-left part at dpi dots per inch; 0 fits
   the whole page to the bitmap. */
ZORVA_API void rasSetScreenRes(void* ras, uint32_t dpi);

#ifdef __cplusplus
}
#endif

#endif
