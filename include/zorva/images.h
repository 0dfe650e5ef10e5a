/* Zorva PDF engine: images and rendering pages to images (pdf*).
 *
 * Results: image creators return the image handle (from 1) and 0 on failure;
 * the other exports return -1 for success and 0 for failure, sizes and
 * counts 0 on failure.
 *
 * pdfInsertImage and pdfInsertImageEx place an image file on the current
 * surface (pdfInsertImageFromBuffer for bytes in memory, pdfInsertRawImage
 * for raw samples); the returned handle places it again with
 * pdfPlaceImage. Images of the open page are read back with pdfGetImageObj
 * and replaced with pdfReplaceImage. pdfRenderPage draws a page into a
 * rasterizer (ras.h) and pdfRenderPageToImage writes pages as image files.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_IMAGES_H
#define ZORVA_IMAGES_H

#include "common.h"
#include "document.h"
#include "graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Images ------------------------------------------------------------- */

/* Images enter the document's image table from files and buffers in BMP,
   JPEG, PNG, GIF, TIFF (CCITT fax compression included) and JPEG 2000, or
   from raw samples, and are drawn into a rectangle of the open page,
   template or pattern canvas. A JPEG file is kept byte for byte; every
   other format is decoded, and its samples of 8 bits are stored with the
   document's compression filter (pdfSetCompressionFilter) of the moment the
   image is made: ZORVA_FILTER_JPEG by default, which is lossy, so a host
   that wants a PNG kept lossless sets ZORVA_FILTER_FLATE first (samples
   of other depths are stored with Flate).
   Each image gets a handle (1, 2, ...; never reused in a document) and
   is written once however often it is placed. Inserting the same unchanged
   file again places the existing image without reading the file. Sizes:
   width and height both 0 or less draw one point per pixel; one of them 0
   or less keeps the image's aspect. A file that cannot be loaded reports
   "Cannot load image file: <path>" (code 0, ZORVA_ERRFLAG_FILE),
   followed by ": <reason>" for a JPEG the marker check refuses. W paths:
   "narrowed" keeps the low byte of each UTF-16 unit; "UTF-8" opens the
   file by its Unicode name. */

/* Image filter codes of ZorvaImageRecord: how the image's bytes are held. */
#define ZORVA_IMAGE_SAMPLES  0  /* decoded samples, rows from the top, packed */
#define ZORVA_IMAGE_JPEG     4  /* a complete JPEG file */
#define ZORVA_IMAGE_JBIG2    6
#define ZORVA_IMAGE_JPX      7

/* Faces of a push button that an image can serve. */
#define ZORVA_BUTTON_FACE_NORMAL    0
#define ZORVA_BUTTON_FACE_DOWN      1
#define ZORVA_BUTTON_FACE_ROLLOVER  2

/* Flag of pdfGetImageObjEx: leave the byte pointer null and the count 0. */
#define ZORVA_IMAGEOBJ_NO_BUFFER  0x80

/* Host image record (264 bytes): written whole by pdfGetImageObj and
   pdfGetImageObjEx, read by pdfAddImage (fields marked "in"). */
typedef struct ZorvaImageRecord {
    const uint8_t* buffer;      /* offset 0: the image's bytes (library-owned) / in: samples */
    uint32_t bufSize;           /* offset 8: byte count / in */
    int32_t filter;             /* offset 12: ZORVA_IMAGE_* */
    int32_t filterOrig;         /* offset 16: the same code again */
    int32_t reserved20[4];      /* offset 20 */
    int32_t bitsPerPixel;       /* offset 36: bits per component x components / in */
    int32_t colorSpace;         /* offset 40: ZORVA_CS_DEVICE_RGB, _CMYK or _GRAY */
    int32_t components;         /* offset 44 / in */
    int32_t invertBits;         /* offset 48: written 0; in: invert 1-bit image-writer frames */
    int32_t reserved52[3];      /* offset 52 */
    const uint8_t* palette;     /* offset 64: written null; in: 3 bytes per entry (image writer) */
    int32_t paletteCount;       /* offset 72 */
    int32_t width;              /* offset 76: pixels / in */
    int32_t height;             /* offset 80: pixels / in */
    int32_t bytesPerRow;        /* offset 84: 0 from pdfGetImageObjEx */
    int32_t reserved88;         /* offset 88 */
    int32_t interpolate;        /* offset 92: -1 on, 0 off */
    int32_t reserved96[12];     /* offset 96 */
    void* ocDescriptor;         /* offset 144: layer descriptor (pdfGetOCHandle) or null */
    int32_t reserved152[6];     /* offset 152 */
    float dpiX;                 /* offset 176: 72 when the image gives none */
    float dpiY;                 /* offset 180 */
    int32_t reserved184[20];    /* offset 184 */
} ZorvaImageRecord;

/* Raw image record of pdfInsertRawImageEx (64 bytes); other bytes not read. */
typedef struct ZorvaRawImageRecord {
    int32_t structSize;         /* offset 0: must be 64 */
    int32_t reserved4;
    const uint8_t* buffer;      /* offset 8: samples, rows from the top, packed */
    int32_t reserved16;
    int32_t bitsPerComponent;   /* offset 20: 8 or 16 */
    int32_t components;         /* offset 24: 1 grey, 3 RGB, 4 CMYK */
    int32_t reserved28[6];
    int32_t width;              /* offset 52: pixels */
    int32_t height;             /* offset 56: pixels */
    int32_t reserved60;
} ZorvaRawImageRecord;

/* Inserts raw samples (rows from the top, packed; bitsPerPixel / components
   must be 8 or 16 bits; components 0 means 3) and draws them. The image
   handle, or 0. */
ZORVA_API int32_t pdfInsertRawImage(void* pdf, const uint8_t* buffer, int32_t bitsPerPixel, int32_t components,
                                    int32_t imgWidth, int32_t imgHeight, double x, double y, double width,
                                    double height);
/* The same from a raw image record (structSize 64). The image handle, or 0. */
ZORVA_API int32_t pdfInsertRawImageEx(void* pdf, const ZorvaRawImageRecord* image, double x, double y,
                                      double width, double height);
/* Inserts the image file (first frame) and draws it. The image handle, or 0
   (null path too). The W form takes the path narrowed. */
ZORVA_API int32_t pdfInsertImage(void* pdf, const char* path, double x, double y, double width, double height);
ZORVA_API int32_t pdfInsertImageEx(void* pdf, const char* path, double x, double y, double width,
                                   double height);
ZORVA_API int32_t pdfInsertImageExA(void* pdf, const char* path, double x, double y, double width,
                                    double height);
ZORVA_API int32_t pdfInsertImageExW(void* pdf, const uint16_t* path, double x, double y, double width,
                                    double height);
/* Inserts an encoded image held in memory (not cached) and draws it. The
   image handle, or 0 for null bytes, size 0 or data that is no image. */
ZORVA_API int32_t pdfInsertImageFromBuffer(void* pdf, const uint8_t* buffer, uint32_t bufSize, double x,
                                           double y, double width, double height);
/* Inserts a BMP file held in memory; its length is the file-size field at
   offset 2, which must be right: it must cover the headers and the pixel
   offset plus the bytes the rows need (the header's image size for
   run-length data), exceeded by at most 16 bytes of padding, and stay below
   256 MiB + 64 KiB; only the bytes the header accounts for are read. The
   image handle, or 0 when the bytes do not start with "BM" or the size
   field is 0 or disagrees with the header. */
ZORVA_API int32_t pdfInsertBMPFromBuffer(void* pdf, const uint8_t* buffer, double x, double y, double width,
                                         double height);
/* Platform bitmaps cannot be converted on this platform: always 0. */
ZORVA_API int32_t pdfInsertBMPFromHandle(void* pdf, void* bitmap, double x, double y, double width,
                                         double height);
/* Draws an image of the document again. -1, or 0 (handle 0 names none). */
ZORVA_API int32_t pdfPlaceImage(void* pdf, int32_t image, double x, double y, double width, double height);
/* Gives image (0: the last) an opacity mask of its own size: bits 8 (one
   byte per pixel) or 1 (first pixel in the high bit, a set bit opaque);
   bytesPerRow 0 or less means packed rows. Replaces any mask. -1, or 0. */
ZORVA_API int32_t pdfAddMaskImage(void* pdf, int32_t image, const uint8_t* mask, uint32_t bufSize,
                                  int32_t bytesPerRow, int32_t bits, int32_t width, int32_t height);
/* Loads the image file and makes it face ZORVA_BUTTON_FACE_* of the push
   button field (written as its /MK /I, /IX or /RI icon). caption is not
   read; the W form takes the path narrowed. -1, or 0. */
ZORVA_API int32_t pdfAddButtonImage(void* pdf, uint32_t field, int32_t face, const char* caption,
                                    const char* path);
ZORVA_API int32_t pdfAddButtonImageA(void* pdf, uint32_t field, int32_t face, const char* caption,
                                     const char* path);
ZORVA_API int32_t pdfAddButtonImageW(void* pdf, uint32_t field, int32_t face, const uint16_t* caption,
                                     const uint16_t* path);
/* The same with an encoded image held in memory. -1, or 0. */
ZORVA_API int32_t pdfAddButtonImageEx2(void* pdf, uint32_t field, int32_t face, const char* caption,
                                       const uint8_t* buffer, uint32_t bufSize);
/* Platform bitmaps cannot be converted on this platform: always 0. */
ZORVA_API int32_t pdfAddButtonImageEx(void* pdf);
/* While an image writer is open (pdfCreateImage*): adds the record's image
   as one page (8-bit RGB, RGBA, grey, palette grey, or 1-bit with
   invertBits; bytesPerRow 0 or less: packed rows) and returns -1; an image
   of another layout adds no page but is no failure. Otherwise adds raw
   samples (buffer, bufSize, width, height, bitsPerPixel, components: 8
   bits per component, 1, 3 or 4 components) as an image without drawing
   it; it is written with compression filter ZORVA_FILTER_* filter. flags
   is not read. -1, or 0. */
ZORVA_API int32_t pdfAddImage(void* pdf, int32_t filter, int32_t flags, const ZorvaImageRecord* image);
/* Adds the bitmap of a rasterizer object (ras.h) as one page of the open
   image writer, its colours read in the bitmap's pixel format. -1; 0 with
   "AddRasImage: No image in memory! ..." (code 269) when no writer is
   open, or 0 for a handle that is no rasterizer. */
ZORVA_API int32_t pdfAddRasImage(void* pdf, void* rasterizer);
/* While an image writer is open: writes its pages as one multi-page TIFF
   (Deflate) and closes the writer, also when that fails; 0 without pages.
   Otherwise ends the image staged last by pdfAddButtonImage*, pdfAddImage
   and the like. -1, or 0 when none was staged. */
ZORVA_API int32_t pdfCloseImage(void* pdf);
/* Opens the image writer for a TIFF file at path (the W form narrowed),
   dropping pages left from before. -1, or 0 for a null or empty path. */
ZORVA_API int32_t pdfCreateImageA(void* pdf, const char* path);
ZORVA_API int32_t pdfCreateImageW(void* pdf, const uint16_t* path);
/* A snapshot of image (0: the last) as an image-object handle that lives as
   long as the document; later changes to the image do not reach it. Null
   on failure. */
ZORVA_API void* pdfCreateImageObj(void* pdf, int32_t image);
/* The bytes of the last image of the document (samples or JPEG file) and
   their count in *bufSize. Library-owned; valid until the next call. Null
   with *bufSize 0 when there is none or bufSize is null. */
ZORVA_API const uint8_t* pdfGetImageBuffer(void* pdf, uint32_t* bufSize);
/* Images in a file (TIFF: directories; BMP, GIF, PNG, JPEG: 1), or 0. pdf
   is not needed (a document handle receives the reason for a 0). The W
   form opens the path as UTF-8. */
ZORVA_API int32_t pdfGetImageCount(void* pdf, const char* path);
ZORVA_API int32_t pdfGetImageCountA(void* pdf, const char* path);
ZORVA_API int32_t pdfGetImageCountW(void* pdf, const uint16_t* path);
ZORVA_API int32_t pdfGetImageCountEx(void* pdf, const uint8_t* buffer, uint32_t bufSize);
/* Pixel width or height of image, or 0 (handle 0 names none). */
ZORVA_API int32_t pdfGetImageWidth(void* pdf, int32_t image);
ZORVA_API int32_t pdfGetImageHeight(void* pdf, int32_t image);
/* Fills the whole record for image (0: the last): buffer points at a copy
   of the bytes (library-owned; valid until the next pdfGetImageObj or
   pdfFreeImageObj of that image; an empty string, never null, when the
   image has none). flags is not read. -1, or 0 with the record untouched. */
ZORVA_API int32_t pdfGetImageObj(void* pdf, int32_t image, int32_t flags, ZorvaImageRecord* out);
/* Fills the whole record from an image object of pdfCreateImageObj: buffer
   points into the object (null when it has no bytes or flags holds
   ZORVA_IMAGEOBJ_NO_BUFFER); bytesPerRow and ocDescriptor stay 0. pdf is
   not needed. -1, or 0. */
ZORVA_API int32_t pdfGetImageObjEx(void* pdf, void* imageObj, int32_t flags, ZorvaImageRecord* out);
/* The image handle of an image object; with imageObj null the handle of
   the document's last image. -1 when there is none. */
ZORVA_API int32_t pdfGetImageHandle(void* pdf, void* imageObj);
/* Gives image (0: the last) the pixels of an encoded image in memory or a
   file; its handle, placements, mask ranges and settings stay, its own
   alpha replaces any mask. reserved is not read; the W form takes the path
   narrowed. -1, or 0 with the image unchanged. */
ZORVA_API int32_t pdfReplaceImageEx(void* pdf, void* reserved, const uint8_t* buffer, uint32_t bufSize,
                                    int32_t image);
ZORVA_API int32_t pdfReplaceImageA(void* pdf, void* reserved, const char* path, int32_t image);
ZORVA_API int32_t pdfReplaceImageW(void* pdf, void* reserved, const uint16_t* path, int32_t image);
/* Size and layout of an image file (first frame, or frame index of the 2
   forms) or buffer without changing the document: bitsPerPixel, and
   decoded 1 for samples or 0 for a JPEG kept as is. Every pointer is
   required; the outputs are written only on success. The W forms take the
   path narrowed; reserved is not read. -1, or 0. */
ZORVA_API int32_t pdfReadImageFormat(void* pdf, const char* path, int32_t* width, int32_t* height,
                                     int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormatA(void* pdf, const char* path, int32_t* width, int32_t* height,
                                      int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormatW(void* pdf, const uint16_t* path, int32_t* width, int32_t* height,
                                      int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormat2(void* pdf, const char* path, int32_t index, int32_t* width,
                                      int32_t* height, int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormat2A(void* pdf, const char* path, int32_t index, int32_t* width,
                                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormat2W(void* pdf, const uint16_t* path, int32_t index, int32_t* width,
                                       int32_t* height, int32_t* bitsPerPixel, int32_t* decoded);
ZORVA_API int32_t pdfReadImageFormatFromBuffer(void* pdf, const uint8_t* buffer, uint32_t bufSize,
                                               int32_t reserved, int32_t* width, int32_t* height,
                                               int32_t* bitsPerPixel, int32_t* decoded);
/* Platform bitmaps cannot be read on this platform: always 0. */
ZORVA_API int32_t pdfReadImageFormatEx(void* pdf);
/* Resolution stored in a BMP, PNG or JPEG file or buffer, in dots per inch
   (rounded). Both outputs are set to 0 first and filled on success; both
   are required. pdf is not needed; index is not read; the W form opens the
   path as UTF-8. -1, or 0. */
ZORVA_API int32_t pdfReadImageResolution(void* pdf, const char* path, int32_t index, int32_t* dpiX,
                                         int32_t* dpiY);
ZORVA_API int32_t pdfReadImageResolutionA(void* pdf, const char* path, int32_t index, int32_t* dpiX,
                                          int32_t* dpiY);
ZORVA_API int32_t pdfReadImageResolutionW(void* pdf, const uint16_t* path, int32_t index, int32_t* dpiX,
                                          int32_t* dpiY);
ZORVA_API int32_t pdfReadImageResolutionEx(void* pdf, const uint8_t* buffer, uint32_t bufSize, int32_t index,
                                           int32_t* dpiX, int32_t* dpiY);
/* File formats of pdfRenderPageToImage* (6 writes a TIFF as 0 does, any
   other value a BMP). */
#define ZORVA_RENDER_TIFF 0
#define ZORVA_RENDER_JPEG 1
#define ZORVA_RENDER_PNG  2
#define ZORVA_RENDER_BMP  4
/* Compression codes of the TIFF files of pdfRenderPageToImage* and
   pdfRenderPDFFile*. */
#define ZORVA_RENDER_TIFF_DEFLATE      0
#define ZORVA_RENDER_TIFF_UNCOMPRESSED 9
/* Renders page pageNum (from 1) to an image file: format
   ZORVA_RENDER_TIFF (Deflate unless compression is
   ZORVA_RENDER_TIFF_UNCOMPRESSED), ZORVA_RENDER_JPEG (quality 85),
   ZORVA_RENDER_PNG or ZORVA_RENDER_BMP; 24-bit RGB. The format alone
   decides what is written, never the path's extension: format 0 writes a
   TIFF also to "page.png". Pixel size: pixelWidth and pixelHeight when
   both are above 0, one of them with the page's aspect, else resolution
   dpi (0: 150); each side 1..20000. The W form opens the path by its UTF-8
   name. Refused while a page is open ("RenderPageToImage: Open page
   detected! Close it with pdfEndPage"). flags and pixelFormat are not
   read. -1, or 0. What the renderer does not draw yet is listed in ras.h. */
ZORVA_API int32_t pdfRenderPageToImageA(void* pdf, int32_t pageNum, const char* path, uint32_t resolution,
                                        int32_t pixelWidth, int32_t pixelHeight, int32_t flags,
                                        int32_t pixelFormat, int32_t compression, int32_t format);
ZORVA_API int32_t pdfRenderPageToImageW(void* pdf, int32_t pageNum, const uint16_t* path, uint32_t resolution,
                                        int32_t pixelWidth, int32_t pixelHeight, int32_t flags,
                                        int32_t pixelFormat, int32_t compression, int32_t format);
/* Operators one page render may execute, counted across the page and all it
   draws (forms, patterns, soft masks, Type 3 glyphs); default 20000000, far
   above any real page. A page that needs more is drawn up to there, and the
   render tells "<Operation>: Warning: page N: drawing stopped after ..."
   (code 0, file class) on the error channel. A form, pattern, soft mask or
   Type 3 font drawn inside itself is skipped with a warning of the same
   kind. The renders of pdfRenderPage, pdfRenderPageEx, pdfRenderPageToImage
   and pdfRenderPDFFile tell them; the page cache of a viewer keeps the
   budget silently. operators <= 0 restores the default. -1, or 0. */
ZORVA_API int32_t pdfSetRenderBudget(void* pdf, int32_t operators);
/* The budget in force; 0 for a handle that is not a document. */
ZORVA_API int32_t pdfGetRenderBudget(void* pdf);
struct ZorvaRasterImg; /* ras.h */
/* Renders a page of the document (page: a value of pdfGetPageObject; else
   the current page, else the last) into the bitmap of rasterizer (ras.h),
   or at 150 dpi when rasterizer is null or no rasterizer, and writes the
   scale used and counts of the page content into *image (a ZorvaRasterImg
   whose structSize is 240; untouched on failure). -1, or 0. */
ZORVA_API int32_t pdfRenderPage(void* pdf, void* page, void* rasterizer, struct ZorvaRasterImg* image);
/* As pdfRenderPage, then shows the picture in dc at (*x, *y) plus the
   render offset (pdfSetRenderDCOffset) when dc is not 0; x and y must not
   be null. -1, or 0. */
ZORVA_API int32_t pdfRenderPageEx(void* pdf, uint64_t dc, int32_t* x, int32_t* y, void* page, void* rasterizer,
                                  struct ZorvaRasterImg* image);
/* Pixel formats of pdfRenderAnnotOrField; pdfRenderPDFFile* reads only
   ZORVA_PIXFMT_GREY (any other code gives colour). Codes 2 to 7 are the
   rasterizer layouts ZORVA_RAS_RGB to ZORVA_RAS_ABGR of ras.h. */
#define ZORVA_PIXFMT_BILEVEL    0  /* 1 bit, set for dark, rows start on a byte */
#define ZORVA_PIXFMT_GREY       1  /* 1 byte */
#define ZORVA_PIXFMT_RGB        2  /* 3 bytes: red, green, blue */
#define ZORVA_PIXFMT_BGR        3  /* 3 bytes: blue, green, red */
#define ZORVA_PIXFMT_RGBA       4  /* 4 bytes: red, green, blue, 255 */
#define ZORVA_PIXFMT_BGRA       5  /* 4 bytes: blue, green, red, 255 */
#define ZORVA_PIXFMT_ARGB       6  /* 4 bytes: 255, red, green, blue */
#define ZORVA_PIXFMT_ABGR       7  /* 4 bytes: 255, blue, green, red */
#define ZORVA_PIXFMT_GREY_ALPHA 8  /* 2 bytes: grey, 255 */
#define ZORVA_PIXFMT_CMYK       9  /* 4 bytes: cyan, magenta, yellow, black */
#define ZORVA_PIXFMT_CMYKA      10 /* 5 bytes: cyan, magenta, yellow, black, 255 */
/* Renders every page of the open import file at dpi (0: 150): a path ending
   in .tif or .tiff gets one multi-page TIFF (Deflate when compression is
   ZORVA_RENDER_TIFF_DEFLATE or 6), any other path one BMP per page, the
   first at path, page n (from 2) at the path's base name + "_n" + its
   extension; pixFmt ZORVA_PIXFMT_GREY writes 8-bit grey BMPs, any other
   value 24-bit colour. The W form opens the path by its UTF-8 name. -1,
   or 0 (no import file, no page rendered, the first file not written). */
ZORVA_API int32_t pdfRenderPDFFileA(void* pdf, const char* outFile, uint32_t dpi, int32_t reserved, int32_t pixFmt,
                                    int32_t compression);
ZORVA_API int32_t pdfRenderPDFFileW(void* pdf, const uint16_t* outFile, uint32_t dpi, int32_t reserved,
                                    int32_t pixFmt, int32_t compression);
/* As pdfRenderPDFFile*, at width x height pixels per page when both are at
   least 1 (each 1..20000), else at dpi. */
ZORVA_API int32_t pdfRenderPDFFileExA(void* pdf, const char* outFile, uint32_t dpi, int32_t width, int32_t height,
                                      int32_t reserved, int32_t pixFmt, int32_t compression);
ZORVA_API int32_t pdfRenderPDFFileExW(void* pdf, const uint16_t* outFile, uint32_t dpi, int32_t width,
                                      int32_t height, int32_t reserved, int32_t pixFmt, int32_t compression);
/* TAnnotBitmapRec: the record of pdfRenderAnnotOrField (40 bytes, host
   byte order). Written only on success; bytes 4 to 7 are never touched. */
typedef struct ZorvaAnnotBitmap {
    int32_t structSize;    /* offset 0: out: 40 */
    int32_t reserved4;
    const uint8_t* buffer; /* offset 8: out: first pixel byte; library-owned, per thread */
    int32_t bufSize;       /* offset 16: out: bytes in buffer */
    int32_t zero20;        /* offset 20: out: 0 */
    int32_t zero24;        /* offset 24: out: 0 */
    int32_t height;        /* offset 28: out: pixels */
    int32_t scanLineSize;  /* offset 32: out: bytes per row */
    int32_t width;         /* offset 36: out: pixels */
} ZorvaAnnotBitmap;
/* Renders the page area under annotation handle (isAnnot not 0) or form
   field handle at 150 dpi: the page content without annotation appearances,
   rows from the top without gaps. An unknown handle, or one without a
   usable rectangle or page, gives the whole current page (else the first).
   pixFmt (ZORVA_PIXFMT_*), read unsigned: 0 one bit per pixel, set for
   dark (grey below 128), most significant bit first, rows starting on a
   byte; 1 grey; 2 and any code not listed R G B; 3 B G R; 4 R G B 255; 5
   B G R 255; 6 255 R G B; 7 255 B G R; 8 grey 255; 9 C M Y K; 10 C M Y K
   255. The buffer is
   library-owned and kept per thread: valid until the next successful call
   on the same thread or the thread's end. The reserved values are not
   read. -1, or 0 (no page, record null, not rendered). */
ZORVA_API int32_t pdfRenderAnnotOrField(void* pdf, uint32_t handle, int32_t isAnnot, int32_t reserved1,
                                        int32_t reserved2, int32_t reserved3, int32_t pixFmt, int32_t reserved4,
                                        ZorvaAnnotBitmap* record);
/* Writes /Interpolate true for image (0: the last) when value is not 0, and
   drops it otherwise. -1, or 0. */
ZORVA_API int32_t pdfSetUseImageInterpolation(void* pdf, int32_t image, int32_t value);
/* The same for an image object only; the document is not changed. -1, or 0. */
ZORVA_API int32_t pdfSetUseImageInterpolationEx(void* imageObj, int32_t value);
/* Text recognition by the engine of pdfSetOCREnginePathA (default:
   tesseract on PATH), language null or empty: "eng". pdfOCRImageA returns
   the text (library-owned; valid until the next pdfOCRImageA), null on
   failure or when no text was found. pdfOCRImageToPDFA writes a searchable
   PDF at outPDF (-1, or 0). Each call waits for the engine, at most about
   two minutes. */
ZORVA_API const char* pdfOCRImageA(void* pdf, const char* imagePath, const char* language);
ZORVA_API int32_t pdfOCRImageToPDFA(void* pdf, const char* imagePath, const char* outPDF,
                                    const char* language);
/* Writes the selected image (pdfSelectImage), or the image at 0-based
   index of the list forms, to path: a JPEG kept as is byte for byte, grey
   or RGB samples as an 8-bit or 24-bit BMP; other layouts are refused.
   flags and reserved are not read; the W forms open the path by its UTF-8
   name. 1, or 0. */
ZORVA_API int32_t pdfSaveImageToFile(void* pdf, const char* path);
ZORVA_API int32_t pdfSaveImageToFileA(void* pdf, const char* path);
ZORVA_API int32_t pdfSaveImageToFileW(void* pdf, const uint16_t* path);
ZORVA_API int32_t pdfSaveImageListItemDataToFile(void* pdf, void* reserved, int32_t index, int32_t flags,
                                                 const char* path);
ZORVA_API int32_t pdfSaveImageListItemDataToFileA(void* pdf, void* reserved, int32_t index, int32_t flags,
                                                  const char* path);
ZORVA_API int32_t pdfSaveImageListItemDataToFileW(void* pdf, void* reserved, int32_t index, int32_t flags,
                                                  const uint16_t* path);
/* The bytes of the selected image (pdfSelectImage); their count comes from
   pdfGetImageObj. Library-owned; valid until the next call that fills the
   8-bit result buffer. Null when none is selected or it has no bytes. */
ZORVA_API const uint8_t* pdfSaveImageToString(void* pdf);
/* Turns the selected image upside down; with reset not 0 restores the rows
   it had before its first reversal. Decoded 8-bit or 1-bit images only. 1, or 0. */
ZORVA_API int32_t pdfReverseImage(void* pdf, int32_t reset);

#ifdef __cplusplus
}
#endif

#endif
