/* Zorva PDF engine: the rasterizer object (ras*).
 *
 * Results: creators return a handle or null; the other exports return -1 for
 * success and 0 for failure, page and size queries 0 on failure, rasPaint 3
 * when it painted, and the mouse exports ZORVA_RAS_OBJECT_HIT,
 * ZORVA_RAS_DONE or ZORVA_RAS_BAD_CACHE (0 when the call failed inside).
 *
 * A rasterizer binds one bitmap, the host's memory or a buffer of its own,
 * to a document and renders the document's current page into it whenever
 * the bitmap is attached or resized. pdfRenderPage and pdfRenderPageEx
 * (images.h) render any page of the document into it.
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
 * JBIG2, fax and sampled data, with /Decode, stencil masks, /Mask and soft
 * masks),
 * form XObjects, transparency groups and soft masks, function-based,
 * axial, radial and mesh shadings, shading and tiling patterns (coloured and uncoloured), placed
 * templates and annotation appearances, and the fonts, shadings and
 * patterns of a document's imported pages, at 3 x 3 samples per pixel.
 *
 * Known differences from the reference readers in what is drawn:
 * - Edges are smoothed by 3 x 3 samples per pixel (ten coverage levels,
 *   sampled at sub-pixel centres); readers grade edges more finely.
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
 * - A shading's /Background is not painted; a function-based shading (type
 *   1) is drawn from 64 x 64 samples of its function.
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

/* ---- The page cache ----
 *
 * A page cache models a scrolling, zoomable, rotatable view over one
 * document: pages laid out one under the other (or one at a time) inside a
 * control of a given pixel size, rendered pages kept under a memory cap, a
 * painter thread that renders pages in the background, and tiles rendered
 * into a buffer of the host's. It keeps the document's handle and finds the
 * document at every use: once the document is deleted, every export that
 * needs it returns its failure value. Pages are numbered from 1.
 *
 * Threads: exports run on the caller's thread. Tiles of one document may
 * be rendered on several host threads at once. The paint callback runs on
 * the painter thread with no lock held. Deleting a page cache stops and
 * joins its painter thread first (from inside the paint callback it returns
 * at once and the thread ends by itself); deleting a document waits for a
 * page the painter is rendering from it. */

/* TRasTile: the tile record of rasRenderTile and rasGetCurrTile (88 bytes,
   host byte order). rasGetPageInfo fills the same bytes differently (see
   there). */
typedef struct ZorvaRasTile {
    int32_t structSize; /* offset 0: not read; rasGetPageInfo writes 88 */
    float destX;        /* offset 4: left edge in the tile buffer, pixels */
    float destY;        /* offset 8: top edge in the tile buffer, pixels */
    float sizeX;        /* offset 12: not read */
    float sizeY;        /* offset 16: not read */
    uint32_t flags;     /* offset 20: ZORVA_TILE_* */
    uint32_t column;    /* offset 24: grid column */
    uint32_t row;       /* offset 28: grid row, 0 at the top */
    int32_t pageWidth;  /* offset 32: out: page width in points, rounded */
    float scale;        /* offset 36: pixels per point; > 0 scale mode, else grid mode */
    float originX;      /* offset 40: scale mode: left edge of the tile on the page, points */
    float originY;      /* offset 44: scale mode: bottom edge of the tile on the page, points */
    int32_t tileHeight; /* offset 48: pixels (0: to the buffer's bottom); out: height used */
    int32_t tileWidth;  /* offset 52: pixels (0: to the buffer's right edge); out: width used */
    uint8_t reserved56[32];
} ZorvaRasTile;

/* Flags of ZorvaRasTile.flags that are read. */
#define ZORVA_TILE_NO_IMPORT_TEXT_ANNOTS 0x04000000u /* leave out text annotations of imported pages */
#define ZORVA_TILE_THIN_LINES 0x08000000u            /* every stroke one pixel wide */
#define ZORVA_TILE_NO_OWN_APPEARANCES 0x40000000u    /* leave out the document's own annotations */

/* TRasInfo: the tile buffer as rasGetRasInfo describes it (48 bytes). */
typedef struct ZorvaRasInfo {
    int32_t structSize; /* offset 0: 48 */
    uint8_t reserved4[12];
    uint8_t* buffer; /* offset 16: the tile buffer */
    int32_t height;  /* offset 24 */
    uint8_t reserved28[12];
    int32_t stride; /* offset 40 */
    int32_t width;  /* offset 44 */
} ZorvaRasInfo;

/* Called after each tile is copied, on the rendering thread, with the
   rows, columns and record given to rasRenderTile; the result is not used. */
typedef int32_t (*ZorvaRasTileProc)(void* user, int32_t rows, int32_t columns, ZorvaRasTile* tile);

/* A page cache over the document (null when pdf names none). margin: pixels
   left and right of the pages; gap: pixels above the first page and after
   each page; backColor: the control's background. The second argument is
   not read. Null on failure. */
ZORVA_API void* rasCreatePageCache(void* pdf, int32_t unused, int32_t margin, int32_t gap, int32_t backColor);
/* The same with margin, gap and background 0, and the given zoom when it is
   above 0 (1 otherwise). Null on failure. */
ZORVA_API void* rasCreatePageCacheV3(void* pdf, int32_t unused, float zoom);
/* Destroys the page cache *cache names (if it names one), after its painter
   thread stopped, and sets *cache to null. */
ZORVA_API void rasDeletePageCache(void** cache);

/* Page-scale mode: 0 fit width, 1 fit height, 2 fit page, 3 fixed zoom;
   any mode but 3 sets the zoom to 0 (used as 1) until rasInitBaseObjects
   computes it. Drops the rendered pages. */
ZORVA_API void rasSetPageScale(void* cache, int32_t mode);
/* The page-scale mode; 0 on failure. */
ZORVA_API int32_t rasGetPageScale(void* cache);
/* Fixed zoom in pixels per point (0 or less: 0 and fit width); drops the
   rendered pages and writes the scroll position to the outputs given. -1,
   or 0. */
ZORVA_API int32_t rasZoom(void* cache, int32_t* scrollX, int32_t* scrollY, float zoom);
/* The zoom as stored (0 when fit modes have not computed it); 0 on failure. */
ZORVA_API float rasGetCurrZoom(void* cache);
/* View rotation in degrees, reduced into 0..359; drops the rendered pages. */
ZORVA_API void rasSetRotate(void* cache, int32_t angle);
/* The view rotation; 0 on failure. */
ZORVA_API int32_t rasGetRotate(void* cache);
/* Stores the layout; 0 shows one page at a time, anything else continuous. */
ZORVA_API void rasSetPageLayout(void* cache, int32_t layout);
/* The last layout given; 0 on failure. */
ZORVA_API int32_t rasGetPageLayout(void* cache);
/* Stores a layout value for the host; nothing reads it. */
ZORVA_API void rasSetDefPageLayout(void* cache, int32_t layout);
/* The stored default layout; 0 on failure. */
ZORVA_API int32_t rasGetDefPageLayout(void* cache);
/* Current page, clamped to 1..page count; scrolls to (0, 0). Needs the
   document. */
ZORVA_API void rasSetCurrPage(void* cache, int32_t page);
/* The current page; 0 on failure. */
ZORVA_API int32_t rasGetCurrPage(void* cache);
/* Stores the vertical (vertical != 0) or horizontal line delta for the
   host. -1, or 0. */
ZORVA_API int32_t rasSetScrollLineDelta(void* cache, int32_t vertical, int32_t delta);
/* The stored line delta; 0 on failure. */
ZORVA_API int32_t rasGetScrollLineDelta(void* cache, int32_t vertical);
/* Control size in pixels. -1, or 0. */
ZORVA_API int32_t rasResize(void* cache, int32_t width, int32_t height);
/* Control size in pixels, rounded half to even. */
ZORVA_API void rasResizeViewport(void* cache, float width, float height);
/* Control size from rect (left, top, right, bottom) unless it is empty in
   either direction or null. dc is not read. */
ZORVA_API void rasSetClientRect(void* cache, uint64_t dc, const int32_t* rect);
/* Stores a base control size for the host. */
ZORVA_API void rasSetBaseControlSize(void* cache, int32_t width, int32_t height);
/* out[0], out[1] = the base control size. -1, or 0 (null out). */
ZORVA_API int32_t rasGetBaseControlSize(void* cache, int32_t* out);
/* Background colour of the control. */
ZORVA_API void rasChangeBackColor(void* cache, uint32_t color);
/* Sets the control size and computes the zoom of the page-scale mode.
   Returns the current page (at least 1), or 0 once the document is gone. */
ZORVA_API int32_t rasInitBaseObjects(void* cache, int32_t width, int32_t height, int32_t unused);
/* Stores the tile callback, then rasInitBaseObjects with the rounded size. */
ZORVA_API int32_t rasInitBaseObjectsV3(void* cache, ZorvaRasTileProc tileProc, void* tileUser, int32_t unused,
                                       float width, float height);
/* The widest and tallest page over first..last (last 0: the last page);
   a scroll range then spans the widest. */
ZORVA_API void rasCalcMaxima(void* cache, int32_t first, int32_t last);
/* *value = option slot index (0..7). -1, or 0. */
ZORVA_API int32_t rasGetOption(void* cache, uint32_t index, int32_t* value);
/* Option slot index (0..7) = value; nothing in the engine reads them. -1, or 0. */
ZORVA_API int32_t rasSetOption(void* cache, uint32_t index, int32_t value);
/* Clears the busy flag. -1, or 0. */
ZORVA_API int32_t rasInitialize(void* cache);
/* -1 while busy, else 0. */
ZORVA_API int32_t rasIsBusy(void* cache);

/* Scrolls by 40 pixels (type 0 back, 1 forward) or a control size (2, 3);
   vertically 6 goes to the top and 7 to the bottom. Starts from *x or *y
   when given and writes the clamped result there. 1, or 0. */
ZORVA_API int32_t rasScroll(void* cache, int32_t vertical, int32_t type, int32_t* x, int32_t* y);
/* page <= 0: the scroll position; else the top of that page in the
   content (vertical) or 0. */
ZORVA_API int32_t rasGetScrollPos(void* cache, int32_t vertical, int32_t page);
/* Content size, line step (40) and page step of one direction. -1, or 0
   when an output is null. */
ZORVA_API int32_t rasGetScrollRange(void* cache, int32_t vertical, int32_t* max, int32_t* line,
                                    int32_t* pageSize);
/* The page and page point under a control point, as the view shows it
   (zoom, rotation, scroll, centring). -1, or 0 with all outputs 0. */
ZORVA_API int32_t rasClientToPage(void* cache, int32_t x, int32_t y, int32_t* page, double* px, double* py);
/* A pixel offset from the current page's top-left corner as a page point.
   Returns the current page, or 0. */
ZORVA_API int32_t rasPixToPDF(void* cache, int32_t x, int32_t y, double* px, double* py);
/* Top-left corner of a page in the control (continuous, unrotated, pages
   at the margin). -1, or 0. */
ZORVA_API int32_t rasGetPagePos(void* cache, int32_t page, int32_t* x, int32_t* y);
/* Position and pixel size of the current page in the control and its
   matrix {z, 0, 0, z, x, y}; outputs may be null. Returns the current page,
   or 0. */
ZORVA_API int32_t rasGetPageMatrix(void* cache, uint64_t dc, int32_t unused, int32_t* x, int32_t* y, int32_t* w,
                                   int32_t* h, double* m);
/* The page under content row y + scrollY (continuous, unrotated), or 0. */
ZORVA_API int32_t rasGetPageAt(void* cache, int32_t unused1, int32_t y, int32_t unused2, int32_t scrollY);

/* Turns painting in a background thread on (on != 0) or off. -1 when on
   (or turned off), 0 when the thread could not start. */
ZORVA_API int32_t rasSetAsyncPaint(void* cache, int32_t on);
/* Keeps the painter thread from changing the rendered pages until the
   matching rasUnLock on the same thread. */
ZORVA_API void rasLock(void* cache);
/* Releases one rasLock; without one it does nothing. */
ZORVA_API void rasUnLock(void* cache);

/* Attaches the host's tile buffer (format 2..7, |stride| at least a row of
   pixels) and fills it white; a null buffer detaches. The buffer stays the
   host's. -1, or 0. */
ZORVA_API int32_t rasInitMainTile(void* cache, uint8_t* buffer, int32_t width, int32_t height, int32_t stride,
                                  int32_t format);
/* Keeps tile renders from writing into the tile buffer until the matching
   rasUnLockTileBuffer on the same thread. */
ZORVA_API void rasLockTileBuffer(void* cache);
/* Releases one rasLockTileBuffer; without one it does nothing. */
ZORVA_API void rasUnLockTileBuffer(void* cache);
/* Renders a tile of page (scale mode, or cell column, row of a grid of
   rows x columns) into the tile buffer and calls the tile callback. Writes
   pageWidth, tileWidth and tileHeight back. The two integers after page
   are not read. -1, or 0. */
ZORVA_API int32_t rasRenderTile(void* cache, int32_t page, int32_t unused1, int32_t unused2, int32_t rows,
                                int32_t columns, ZorvaRasTile* tile);
/* Fills all 88 bytes of tile with the page's size at the view's zoom: 88
   at 0, height and width in pixels as floats at 20 and 24, rounded as
   int32 at 44 and 48 (again at 68 and 80), zoom in percent at 84, zeros
   elsewhere. -1, or 0. */
ZORVA_API int32_t rasGetPageInfo(void* cache, int32_t page, ZorvaRasTile* tile);
/* Copies the last rendered tile record. -1, or 0 when none since the
   buffer was attached or the last rasAbortTile. */
ZORVA_API int32_t rasGetCurrTile(void* cache, ZorvaRasTile* out);
/* Describes the tile buffer. -1, or 0 without one. */
ZORVA_API int32_t rasGetRasInfo(void* cache, ZorvaRasInfo* out);
/* The next rasRenderTile fails once; forgets the last tile. */
ZORVA_API void rasAbortTile(void* cache);
/* The next rasRenderTile fails once. */
ZORVA_API void rasAbortInvisible(void* cache);
/* Minimum line width in pixels for tiles (below 0: 0); drops the rendered
   pages. -1, or 0. */
ZORVA_API int32_t rasSetMinLineWidth(void* cache, float width);

/* Pixel size of a page (pdfGetPageObject) at zoom (0 or less: 1), or fitted
   to width (mode 0), height (mode 1) or both (mode 2) when those are not 0.
   Both outputs are required and zeroed first. */
ZORVA_API void rasCalcPagePixelSize(void* page, int32_t mode, int32_t width, int32_t height, int32_t unused,
                                    int32_t* outW, float zoom, int32_t* outH);

/* ---- Painting and window hooks ----
 *
 * Painting draws the view on the host's device context through the
 * platform's drawing hooks. This build has no window system: the hooks do
 * nothing, so rasPaint without a device context fails, while scrolling, the
 * current page and the rendered pages are kept up to date as if painted. */

/* The paint callback: the rectangle {0, 0, width, height} of the control
   needs a repaint. Called on the painter thread after each page it renders
   (no lock held) and by rasUpdate on the caller's thread. */
typedef void (*ZorvaRasPaintProc)(void* user, const int32_t* rect);

/* Paints the background, then every visible page with its shadow and border,
   on dc (0: on the window of rasSetWindowHandle). The scroll position starts
   from *scrollX and *scrollY when given, else from the stored one, is
   clamped to the content and written back to both the cache and the
   outputs given. In continuous layout the current page becomes the last
   painted page whose top lies in the upper third of the control. With
   background painting on, a page not rendered yet is queued and drawn as a
   scaled bitmap of another zoom (unrotated views) or white, and the pages
   next to the visible ones are queued too. 3 when painted; 0 without a
   document or a device context. */
ZORVA_API int32_t rasPaint(void* cache, uint64_t dc, int32_t* scrollX, int32_t* scrollY);
/* Makes page current (when above 0), calls the paint callback, and shows
   the current page in the window of rasSetWindowHandle when the window has
   a size. */
ZORVA_API void rasUpdate(void* cache, int32_t page);
/* The paint callback and its user value; a null proc switches it off. */
ZORVA_API void rasSetOnPaintCallback(void* cache, void* userData, ZorvaRasPaintProc proc);
/* The window painted into when rasPaint gets no device context. */
ZORVA_API void rasSetWindowHandle(void* cache, uint64_t window);
/* Priority of the calling thread by index 0..6: -2, -15, -1, 0, 1, 2, 15 as
   the platform numbers them; other indexes do nothing. The second argument
   is not read. */
ZORVA_API void rasSetThreadPriority(void* cache, int32_t unused, uint32_t index);
/* Puts the last text of rasGetSelectedText on the clipboard of window (0:
   the window of rasSetWindowHandle). -1, or 0 without text or when the
   platform refused. */
ZORVA_API int32_t rasCopyToClipBoard(void* cache, uint64_t window);
/* Shows the platform's standard cursor with that code. */
ZORVA_API void rasChangeCursor(void* cache, int32_t code);

/* ---- Selection, mouse and hit testing ----
 *
 * A drag of the mouse over the view becomes a selection rectangle in
 * control pixels once the pointer moved more than 2 pixels from where the
 * button went down. Selections convert to page points through the view as
 * painted: its zoom, rotation and page positions. */

/* TRasObjInfo: the object under a point (80 bytes). */
typedef struct ZorvaRasObjInfo {
    int32_t structSize; /* offset 0: 80, written by the engine */
    uint8_t reserved4[16];
    int32_t left;   /* offset 20: the object's rectangle in control pixels */
    int32_t top;    /* offset 24 */
    int32_t right;  /* offset 28 */
    int32_t bottom; /* offset 32 */
    uint8_t reserved36[28];
    int32_t objType; /* offset 64: 1 for an annotation */
    int32_t page;    /* offset 68: page number */
    uint32_t handle; /* offset 72: the annotation's handle */
    uint8_t reserved76[4];
} ZorvaRasObjInfo;

/* TRasSelPath: the selection rectangle (80 bytes). */
typedef struct ZorvaRasSelPath {
    int32_t structSize; /* offset 0: 80, written by the engine */
    int32_t left;       /* offset 4: control pixels */
    int32_t top;        /* offset 8 */
    int32_t right;      /* offset 12 */
    int32_t bottom;     /* offset 16 */
    uint8_t reserved20[60];
} ZorvaRasSelPath;

/* Mouse results: ZORVA_RAS_OBJECT_HIT an annotation lies under the point,
   ZORVA_RAS_DONE none, ZORVA_RAS_BAD_CACHE the handle is no page cache; 0
   when the call failed inside. A given ZorvaRasObjInfo is zeroed and sized
   whatever is found; the object fields are written on a hit only. */
#define ZORVA_RAS_OBJECT_HIT 2
#define ZORVA_RAS_DONE 3
#define ZORVA_RAS_BAD_CACHE 17

/* Button down at (x, y): a new drag starts, the selection and the selected
   text are dropped. ZORVA_RAS_DONE. */
ZORVA_API int32_t rasMouseDown(void* cache, int32_t x, int32_t y);
/* rasMouseDown, then the annotation under the point of the current page
   into info (may be null). */
ZORVA_API int32_t rasMouseDown2(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* rasMouseDown2 on the given page. */
ZORVA_API int32_t rasMouseDown3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* Writes the scroll position to the outputs given and moves the pointer;
   with buttons != 0 during a drag the drag follows it. The second argument
   is not read. 0. */
ZORVA_API int32_t rasMouseMove(void* cache, int32_t unused, int32_t buttons, int32_t* scrollX, int32_t* scrollY,
                               int32_t x, int32_t y);
/* rasMouseMove with bit 0 of buttons, then the hit test of the current page
   into info. 0. */
ZORVA_API int32_t rasMouseMove2(void* cache, int32_t unused, int32_t buttons, int32_t* scrollX,
                                int32_t* scrollY, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* The pointer and, with bit 0 of buttons, the drag; then the hit test of
   the given page into info. 0. */
ZORVA_API int32_t rasMouseMove3(void* cache, int32_t buttons, int32_t page, int32_t x, int32_t y,
                                ZorvaRasObjInfo* info);
/* Ends a drag at (x, y): it is a selection when the pointer moved more than
   2 pixels from the start in either direction. Without a drag nothing
   changes. ZORVA_RAS_DONE. */
ZORVA_API int32_t rasMouseUp(void* cache, int32_t x, int32_t y);
/* rasMouseUp, then the hit test of the current page into info. */
ZORVA_API int32_t rasMouseUp2(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* rasMouseUp2 on the given page. */
ZORVA_API int32_t rasMouseUp3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* Selects the annotation under the point of the current page. info is
   required (ZORVA_RAS_BAD_CACHE without it). */
ZORVA_API int32_t rasMouseDblClick(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* rasMouseDblClick on the given page. */
ZORVA_API int32_t rasMouseDblClickV3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* Pointer to (0, 0), button up. */
ZORVA_API void rasResetMousePos(void* cache);
/* With down != 0: key 65 with 4 set in shiftState selects the whole current
   page, key 27 drops the selection, the drag and the selected text. Always
   ZORVA_RAS_BAD_CACHE. */
ZORVA_API int32_t rasKeyStroke(void* cache, int32_t down, int32_t key, int32_t shiftState);

/* Drops the selection and the selected text. */
ZORVA_API void rasClearSelection(void* cache);
/* -1 while there is a selection, else 0. */
ZORVA_API int32_t rasHaveSelection(void* cache);
/* -1 while there is a selection and selected text, else 0. */
ZORVA_API int32_t rasHaveSelectedText(void* cache);
/* A selection mode kept for the host (1 annotation, 2 form field as
   rasSelectAnnotOrField sets it). */
ZORVA_API void rasSetSelectionMode(void* cache, int32_t mode);
/* The selection mode; 0 on failure. */
ZORVA_API int32_t rasGetSelectionMode(void* cache);
/* Stores mode as the selection mode and selects the whole current page. */
ZORVA_API void rasSelectAll(void* cache, int32_t mode);
/* rect = the selection, left, top, right, bottom in control pixels. The
   current page, or 0 without a selection or rect. */
ZORVA_API int32_t rasGetSelRect(void* cache, int32_t* rect);
/* rect = the selection in points of the current page: left, bottom, right,
   top. The current page, or 0. */
ZORVA_API int32_t rasGetSelRectPDF(void* cache, float* rect);
/* Fills path with the selection; page must be 0 or the current page. -1,
   or 0 without a selection. */
ZORVA_API int32_t rasGetSelectionPath(void* cache, int32_t page, ZorvaRasSelPath* path);
/* Selects the rectangle of an annotation (isField != 0: a form field) on
   the current page and writes the scroll position, the zoom in use and the
   page-scale mode to the outputs given. 1, or 0 when the handle names no
   annotation. The fourth argument is not read. */
ZORVA_API int32_t rasSelectAnnotOrField(void* cache, uint32_t handle, int32_t isField, int32_t unused,
                                        float* scrollX, float* scrollY, float* zoom, int32_t* pageScale);
/* With on != 0, selects the annotation under the point of the current page
   and fills info (when given). 6 on a hit, 0 none, 3 when on is 0, 2 when
   the handle is no page cache. The fifth argument is not read. */
ZORVA_API int32_t rasSelectObject(void* cache, int32_t on, int32_t x, int32_t y, int32_t unused,
                                  ZorvaRasObjInfo* info);
/* rasSelectObject on the given page. */
ZORVA_API int32_t rasSelectObjectV3(void* cache, int32_t page, int32_t on, int32_t x, int32_t y,
                                    ZorvaRasObjInfo* info);
/* The annotation under the point of the current page into info (required):
   1, or 0 when there is none. */
ZORVA_API int32_t rasGetObjTypeAt(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* rasGetObjTypeAt on the given page. */
ZORVA_API int32_t rasGetObjTypeAtV3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info);
/* The text shown on the current page whose runs start inside the
   selection or up to one point outside it, concatenated; *length = its
   length in UTF-16 units. Null when there is none (or no length). The text
   stays valid until the selected text changes. */
ZORVA_API const uint16_t* rasGetSelectedText(void* cache, uint32_t* length);
/* A text-markup annotation over the selection on the current page: kind 12
   Squiggly, 14 StrikeOut, 16 Underline, any other Highlight; author is
   narrowed to 8 bits per unit (null: none). -1, or 0. */
ZORVA_API int32_t rasHighlightText(void* cache, int32_t kind, uint32_t colour, const uint16_t* author);

/* ---- Document operations through the page cache ---- */

/* TRasControl: the look of annotations made from a selection (80 bytes);
   only the three named fields are read. */
typedef struct ZorvaRasControl {
    uint8_t reserved0[8];
    float lineWidth; /* offset 8 */
    uint8_t reserved12[8];
    uint32_t fillColor; /* offset 20 */
    uint8_t reserved24[16];
    uint32_t strokeColor; /* offset 40 */
    uint8_t reserved44[36];
} ZorvaRasControl;

/* One colour-profile slot: an 8-bit path and a UTF-16 path (the UTF-16 path
   wins when it is given and not empty). */
typedef struct ZorvaRasProfilePath {
    const char* pathA;
    const uint16_t* pathW;
} ZorvaRasProfilePath;

/* The colour profiles of rasInitColorManagement (88 bytes on 64-bit hosts). */
typedef struct ZorvaRasColorProfiles {
    uint8_t reserved0[8];
    ZorvaRasProfilePath slots[5];
} ZorvaRasColorProfiles;

/* Appends a page to the document (under the document lock) and drops the
   rendered pages. -1, or 0. */
ZORVA_API int32_t rasAppend(void* cache);
/* Deletes a page (1-based) of the document and drops the rendered pages.
   -1, or 0 for a page that is not there. */
ZORVA_API int32_t rasDeletePage(void* cache, int32_t page);
/* Exchanges two pages and drops the rendered pages. -1, or 0. */
ZORVA_API int32_t rasExchangePages(void* cache, int32_t page1, int32_t page2);
/* Moves page source to position target and drops the rendered pages. -1,
   or 0. */
ZORVA_API int32_t rasMovePage(void* cache, int32_t source, int32_t target);
/* Moves the view to the page of a bookmark (at most the last page), its top
   edge less the gap at the top of the view. The outputs that are given
   receive the horizontal scroll position 0, the vertical one, the zoom in
   use and the page-scale mode. 9, or 0 when the bookmark names no page. */
ZORVA_API int32_t rasExecBookmark(void* cache, int32_t bookmark, int32_t* scrollX, int32_t* scrollY, float* zoom,
                                  int32_t* pageScale);
/* As rasExecBookmark for the page of a go-to action; both arguments are
   addresses of the handles. 9, or 0. */
ZORVA_API int32_t rasExecAction(void* const* cache, const uint32_t* action);
/* Keeps the look of annotations made from a selection (record may be null)
   and sets a base control size of 0 to the control size. -1, or 0. */
ZORVA_API int32_t rasCreateControl(void* cache, const ZorvaRasControl* record);
/* A Square annotation over the selection on the current page, in the look
   of rasCreateControl, with a generated appearance. Texts may be null; each
   unit keeps its low 8 bits. The annotation's handle, -1 without a control,
   a selection or a selection of some width and height, or 0 after an
   unexpected failure. */
ZORVA_API int32_t rasCreateAnnotFromControl(void* cache, const uint16_t* author, const uint16_t* contents);
/* Shows (visible != 0) or hides an optional-content group in every later
   render of this page cache and drops the rendered pages. The last
   argument is not read. -1, or 0. */
ZORVA_API int32_t rasSetOCGState(void* cache, uint32_t ocg, int32_t visible, int32_t unused);
/* Puts the view back to page 1 at scroll position 0 without a selection;
   the document and the rendered pages stay. */
ZORVA_API void rasCloseFile(void* cache);
/* Renders a page (1-based) before it is shown, or queues it while the
   painter thread runs. -1, or 0 with the error flag set. */
ZORVA_API int32_t rasPrefetchPage(void* cache, int32_t page);
/* 0 when a prefetch failed since the last call (the flag is cleared), -1
   when none did. */
ZORVA_API int32_t rasProcessErrors(void* cache);
/* Sets the document's CMap folder; it is read when a CMap is next needed.
   1, or 0 for a null path. The W form keeps the low 8 bits of each unit. */
ZORVA_API int32_t rasSetCMapDirA(void* cache, const char* path);
ZORVA_API int32_t rasSetCMapDirW(void* cache, const uint16_t* path);
/* Checks the colour-profile files (profiles may be null; an empty path
   passes) and records that colour management was asked for with flags;
   rendering does not change. -1, or 0 at the first file that is no
   readable profile. */
ZORVA_API int32_t rasInitColorManagement(void* cache, const ZorvaRasColorProfiles* profiles, int32_t flags);
/* Width and height in points of a page (pdfGetPageObject) as shown turned
   by rotate plus 90 for flag 0x100, 180 for 0x200 and 270 for 0x400. Both
   outputs are required and zeroed first. -1, or 0. */
ZORVA_API int32_t rasGetWidthHeight(void* page, uint32_t flags, float* w, float* h, int32_t rotate);

#ifdef __cplusplus
}
#endif

#endif
