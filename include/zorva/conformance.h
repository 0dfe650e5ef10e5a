/* Zorva PDF engine: conformance targets, PDF versions, metadata and colour management (pdf*).
 *
 * Results: -1 for success and 0 for failure, except pdfCheckConformance (the
 * number of violations, -1 when refused), pdfGetPDFVersion (the version
 * index), pdfConvertFile* (0 when written, a negative code otherwise), and
 * pdfConvertEMFSpool* and pdfReplaceICCProfile* (1 or 0).
 *
 * pdfSetPDFVersion chooses the version or a conformance target (PDF/A,
 * PDF/X, PDF/UA, PDF/VT, e-invoices) that the written file claims, and
 * pdfCheckConformance checks an import file against one; pdfConvertFile
 * converts a whole file to a target. Output intents, ICC profiles,
 * rendering intents and colour management are here too.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_CONFORMANCE_H
#define ZORVA_CONFORMANCE_H

#include "common.h"
#include "document.h"
#include "graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Conformance targets and checks ------------------------------------- */

/* Conformance targets of pdfCheckConformance (`type`). The PDF version each
   sets, and what the XMP packet claims when the document has none yet:

     code                          version  claim
     0  ZORVA_CT_PDFA_1B           1.4      pdfaid part 1, conformance B
     2  ZORVA_CT_PDFA_2B           1.7      part 2, B
     3  ZORVA_CT_PDFA_3B           1.7      part 3, B
     4..17 ZORVA_CT_EINVOICE*      1.7      e-invoice profile on PDF/A-3, B
     18 ZORVA_CT_PDFA_2U           1.7      part 2, U
     19 ZORVA_CT_PDFA_3U           1.7      part 3, U
     20 ZORVA_CT_PDFA_4            2.0      part 4, no conformance letter
     21 ZORVA_CT_PDFA_4E           2.0      part 4, E
     22 ZORVA_CT_PDFA_4F           2.0      part 4, F
     23 ZORVA_CT_PDFX_3_2003       1.4      PDF/X-3:2003 (written by the saver)
     24 ZORVA_CT_PDFX_4            1.6      PDF/X-4
     25 ZORVA_CT_PDFA_1A           1.4      part 1, A
     26 ZORVA_CT_PDFA_2A           1.7      part 2, A
     27 ZORVA_CT_PDFA_3A           1.7      part 3, A
     28 ZORVA_CT_PDFX_1A_2001      1.3      PDF/X-1a:2001
     29 ZORVA_CT_PDFX_1A_2003      1.4      PDF/X-1a:2003
     30 ZORVA_CT_PDFX_3_2002       1.3      PDF/X-3:2002
     31 ZORVA_CT_PDFX_5G           1.6      PDF/X-5g
     32 ZORVA_CT_PDFX_5N           1.6      PDF/X-5n
     33 ZORVA_CT_PDFX_5PG          1.6      PDF/X-5pg
     34 ZORVA_CT_PDFX_6            2.0      PDF/X-6
     35 ZORVA_CT_PDFX_6N           2.0      PDF/X-6n
     36 ZORVA_CT_PDFX_6P           2.0      PDF/X-6p
     37 ZORVA_CT_PDFX_4P           1.6      PDF/X-4p
     38 ZORVA_CT_PDFVT_1           1.6 (1)  PDF/VT-1 (with PDF/X-4 unless a PDF/X target is set)
     39 ZORVA_CT_PDFVT_2           1.6 (1)  PDF/VT-2 (with PDF/X-5pg likewise)
     40 ZORVA_CT_PDFVT_3           1.6 (1)  PDF/VT-3 (with PDF/X-5pg likewise)
     41 ZORVA_CT_PDFUA_1           >= 1.7   pdfuaid part 1

   (1) only when no PDF/X target was set. Code 1, negative codes and codes
   above 41 are refused. The e-invoice profiles come in three generations
   that differ in namespace and attachment name. */
#define ZORVA_CT_PDFA_1B                  0
#define ZORVA_CT_PDFA_2B                  2
#define ZORVA_CT_PDFA_3B                  3
#define ZORVA_CT_EINVOICE1_BASIC          4
#define ZORVA_CT_EINVOICE1_COMFORT        5
#define ZORVA_CT_EINVOICE1_EXTENDED       6
#define ZORVA_CT_EINVOICE2_MINIMUM        7
#define ZORVA_CT_EINVOICE2_BASIC          8
#define ZORVA_CT_EINVOICE2_BASIC_WL       9
#define ZORVA_CT_EINVOICE2_EN16931        10
#define ZORVA_CT_EINVOICE2_EXTENDED       11
#define ZORVA_CT_EINVOICE3_MINIMUM        12
#define ZORVA_CT_EINVOICE3_BASIC          13
#define ZORVA_CT_EINVOICE3_BASIC_WL       14
#define ZORVA_CT_EINVOICE3_EN16931        15
#define ZORVA_CT_EINVOICE3_EXTENDED       16
#define ZORVA_CT_EINVOICE3_XRECHNUNG      17
#define ZORVA_CT_PDFA_2U                  18
#define ZORVA_CT_PDFA_3U                  19
#define ZORVA_CT_PDFA_4                   20
#define ZORVA_CT_PDFA_4E                  21
#define ZORVA_CT_PDFA_4F                  22
#define ZORVA_CT_PDFX_3_2003              23
#define ZORVA_CT_PDFX_4                   24
#define ZORVA_CT_PDFA_1A                  25
#define ZORVA_CT_PDFA_2A                  26
#define ZORVA_CT_PDFA_3A                  27
#define ZORVA_CT_PDFX_1A_2001             28
#define ZORVA_CT_PDFX_1A_2003             29
#define ZORVA_CT_PDFX_3_2002              30
#define ZORVA_CT_PDFX_5G                  31
#define ZORVA_CT_PDFX_5N                  32
#define ZORVA_CT_PDFX_5PG                 33
#define ZORVA_CT_PDFX_6                   34
#define ZORVA_CT_PDFX_6N                  35
#define ZORVA_CT_PDFX_6P                  36
#define ZORVA_CT_PDFX_4P                  37
#define ZORVA_CT_PDFVT_1                  38
#define ZORVA_CT_PDFVT_2                  39
#define ZORVA_CT_PDFVT_3                  40
#define ZORVA_CT_PDFUA_1                  41
/* Sets conformance target `type` (ZORVA_CT_*) and checks the open import
   file against it: the number of violations (codes 1 to 9 in check order,
   the non-embedded fonts last, page by page; flag 8 allows JavaScript); -1
   for a refused code, an open page (error 3) or a bad handle. Without an
   import file the document's own content is checked instead (under PDF/A-1
   its attachments, violation 6, and transparency (graphics states, groups
   and image soft masks), 7; under PDF/X-1a and PDF/X-3 transparency, 7;
   under PDF/A-2
   attachments that are not PDF/A-1 or PDF/A-2 files, 10; under every PDF/A
   part and PDF/X level PostScript XObjects (pdfNewPostScriptXObject*), 11;
   under every PDF/A part XFA packets (pdfCreateXFAStream*), 12)
   and the callbacks are not called. The import check reads every resource a page draws with:
   nested forms, patterns, Type 3 glyphs, soft-mask groups and annotation
   appearances. A claim that imported or own content breaks is withheld
   at save time with error 354 and the file saved as a standard PDF. */
/* Called by the import check once per font of the import file that is not
   embedded, as (userData, null, the font's /BaseFont name, 0, -1, 0). The
   result is not used. */
typedef int32_t (*ZorvaConformanceViolationCallback)(void* userData, void* reserved, const char* message,
                                                     int32_t value1, int32_t value2, int32_t value3);
/* Called by the import check with the colour model of the import file's
   first output intent (0 gray, 1 RGB, 2 CMYK) and -1. The result is not
   used. */
typedef int32_t (*ZorvaConformanceIntentCallback)(void* userData, int32_t colorModel, int32_t value);
ZORVA_API int32_t pdfCheckConformance(void* pdf, uint32_t type, uint32_t flags, void* userData,
                                      ZorvaConformanceViolationCallback onViolation,
                                      ZorvaConformanceIntentCallback onOutputIntent);
/* Violation `index` of the last check: *code and its message copied into
   message (cut to bufSize - 1 bytes, zero-terminated). -1; 0 with *code 0
   for an index out of range, a bad handle or a null code pointer. */
ZORVA_API int32_t pdfGetConformanceViolationA(void* pdf, int32_t index, int32_t* code, char* message,
                                              int32_t bufSize);

/* ---- Conformance and metadata ------------------------------------------- */

/* Version codes of pdfSetPDFVersion. The low 16 bits pick a PDF version
   (0..8) or a conformance target (10..33, through pdfCheckConformance's
   code in the last column); flag bits OR-ed above them add targets.

     low  constant                    target code (ZORVA_CT_*)
     0..7 ZORVA_PDFV_1_0 .. _1_7       PDF 1.0 .. 1.7, no target
     8    ZORVA_PDFV_2_0               PDF 2.0, no target
     9    (refused)
     10   ZORVA_PDFV_PDFX_1A_2001      28 PDFX_1A_2001
     11   ZORVA_PDFV_PDFX_1A_2003      29 PDFX_1A_2003
     12   ZORVA_PDFV_PDFX_3_2002       30 PDFX_3_2002
     13   ZORVA_PDFV_PDFX_3_2003       23 PDFX_3_2003
     14   ZORVA_PDFV_PDFA_1B           0  PDFA_1B
     15   ZORVA_PDFV_PDFX_4            24 PDFX_4
     16   ZORVA_PDFV_PDFA_1A           25 PDFA_1A
     17   ZORVA_PDFV_PDFA_2A           26 PDFA_2A
     18   ZORVA_PDFV_PDFA_2B           2  PDFA_2B
     19   ZORVA_PDFV_PDFA_2U           18 PDFA_2U
     20   ZORVA_PDFV_PDFA_3A           27 PDFA_3A
     21   ZORVA_PDFV_PDFA_3B           3  PDFA_3B
     22   ZORVA_PDFV_PDFA_3U           19 PDFA_3U
     23   ZORVA_PDFV_PDFX_5G           31 PDFX_5G
     24   ZORVA_PDFV_PDFX_5N           32 PDFX_5N
     25   ZORVA_PDFV_PDFX_5PG          33 PDFX_5PG
     26   ZORVA_PDFV_PDFX_6            34 PDFX_6
     27   ZORVA_PDFV_PDFX_6N           35 PDFX_6N
     28   ZORVA_PDFV_PDFX_6P           36 PDFX_6P
     29   ZORVA_PDFV_PDFUA_1           41 PDFUA_1
     30   ZORVA_PDFV_PDFX_4P           37 PDFX_4P
     31   ZORVA_PDFV_PDFA_4            20 PDFA_4
     32   ZORVA_PDFV_PDFA_4E           21 PDFA_4E
     33   ZORVA_PDFV_PDFA_4F           22 PDFA_4F
     34.. (refused)

   E-invoice flags (the first one set, in this order, wins; with
   ZORVA_PDFV_EINVOICE_GEN2 the last five give the second generation):

     flag                              target       with ZORVA_PDFV_EINVOICE_GEN2
     ZORVA_PDFV_EINVOICE_BASIC1     0x10000     4        4
     ZORVA_PDFV_EINVOICE_COMFORT1   0x20000     5        5
     ZORVA_PDFV_EINVOICE_EXTENDED1  0x40000     6        6
     ZORVA_PDFV_EINVOICE_XRECHNUNG  0x2000000   17       17
     ZORVA_PDFV_EINVOICE_MINIMUM    0x80000     12       7
     ZORVA_PDFV_EINVOICE_BASIC      0x100000    13       8
     ZORVA_PDFV_EINVOICE_BASIC_WL   0x200000    14       9
     ZORVA_PDFV_EINVOICE_EN16931    0x400000    15       10
     ZORVA_PDFV_EINVOICE_EXTENDED   0x800000    16       11

   The e-invoice packet claims PDF/A-3 level U when the low bits are 22, A
   when they are 20, else B. Further flags: ZORVA_PDFV_PDFVT_1 (target 38),
   else ZORVA_PDFV_PDFVT_2 (39), else ZORVA_PDFV_PDFVT_3 (40); and
   independently ZORVA_PDFV_PDFUA_1_FLAG (41). */
#define ZORVA_PDFV_1_0                    0
#define ZORVA_PDFV_1_1                    1
#define ZORVA_PDFV_1_2                    2
#define ZORVA_PDFV_1_3                    3
#define ZORVA_PDFV_1_4                    4
#define ZORVA_PDFV_1_5                    5
#define ZORVA_PDFV_1_6                    6
#define ZORVA_PDFV_1_7                    7
#define ZORVA_PDFV_2_0                    8
#define ZORVA_PDFV_PDFX_1A_2001           10
#define ZORVA_PDFV_PDFX_1A_2003           11
#define ZORVA_PDFV_PDFX_3_2002            12
#define ZORVA_PDFV_PDFX_3_2003            13
#define ZORVA_PDFV_PDFA_1B                14
#define ZORVA_PDFV_PDFX_4                 15
#define ZORVA_PDFV_PDFA_1A                16
#define ZORVA_PDFV_PDFA_2A                17
#define ZORVA_PDFV_PDFA_2B                18
#define ZORVA_PDFV_PDFA_2U                19
#define ZORVA_PDFV_PDFA_3A                20
#define ZORVA_PDFV_PDFA_3B                21
#define ZORVA_PDFV_PDFA_3U                22
#define ZORVA_PDFV_PDFX_5G                23
#define ZORVA_PDFV_PDFX_5N                24
#define ZORVA_PDFV_PDFX_5PG               25
#define ZORVA_PDFV_PDFX_6                 26
#define ZORVA_PDFV_PDFX_6N                27
#define ZORVA_PDFV_PDFX_6P                28
#define ZORVA_PDFV_PDFUA_1                29
#define ZORVA_PDFV_PDFX_4P                30
#define ZORVA_PDFV_PDFA_4                 31
#define ZORVA_PDFV_PDFA_4E                32
#define ZORVA_PDFV_PDFA_4F                33
#define ZORVA_PDFV_EINVOICE_BASIC1        0x10000
#define ZORVA_PDFV_EINVOICE_COMFORT1      0x20000
#define ZORVA_PDFV_EINVOICE_EXTENDED1     0x40000
#define ZORVA_PDFV_EINVOICE_MINIMUM       0x80000
#define ZORVA_PDFV_EINVOICE_BASIC         0x100000
#define ZORVA_PDFV_EINVOICE_BASIC_WL      0x200000
#define ZORVA_PDFV_EINVOICE_EN16931       0x400000
#define ZORVA_PDFV_EINVOICE_EXTENDED      0x800000
#define ZORVA_PDFV_EINVOICE_GEN2          0x1000000
#define ZORVA_PDFV_EINVOICE_XRECHNUNG     0x2000000
#define ZORVA_PDFV_PDFVT_2                0x4000000
#define ZORVA_PDFV_PDFVT_3                0x8000000
#define ZORVA_PDFV_PDFVT_1                0x10000000
#define ZORVA_PDFV_PDFUA_1_FLAG           0x20000000
/* Sets the PDF version or conformance targets by a ZORVA_PDFV_* code. -1, or
   0 for 9, 34 and above, a refused target or a bad handle. */
ZORVA_API int32_t pdfSetPDFVersion(void* pdf, int32_t version);
/* PDF version index ZORVA_PDFV_1_0 .. ZORVA_PDFV_2_0; 5 when none was chosen. */
ZORVA_API int32_t pdfGetPDFVersion(void* pdf);

/* Colour-management record of pdfInitColorManagementEx (88 bytes); only
   the size and the profile fields are read. */
typedef struct ZorvaColorManagement {
    int32_t structSize;         /* 88, or 0 for no record */
    int32_t reserved0;
    uint8_t reserved1[48];
    const uint8_t* iccProfile;  /* offset 56; null for none */
    uint32_t iccProfileSize;    /* offset 64 */
    uint32_t reserved2;
    uint8_t reserved3[16];
} ZorvaColorManagement;

/* Converts the PDF file inFile (opened with password) into outFile aimed
   at conformance target `type` (a negative value: none), with the check
   flags and callbacks of pdfCheckConformance (onProgress gets the calls of
   its output-intent callback), the output intent from outputIntentProfile
   and, for the CMYK targets, RGB rewritten to CMYK through cmykProfile.
   Results: 0 written; -354 written with the claim withheld; -1 for a bad
   handle, an empty output name or a failed write; -2 when the input cannot
   be opened (no file is written then). The input's pages are imported
   whole, non-embedded simple fonts embedded and LZW data re-encoded;
   transparent pages are not flattened yet. The reason of a failure is in
   the error channel. The document is emptied first and closed after
   writing; the handle stays usable. The W form opens its paths by their
   UTF-16 names and keeps the low byte of each password unit. */
ZORVA_API int32_t pdfConvertFileA(void* pdf, const char* inFile, const char* outFile, int32_t type, uint32_t flags,
                                  const char* outputIntentProfile, const char* cmykProfile, const char* password,
                                  void* userData, ZorvaConformanceViolationCallback onViolation,
                                  ZorvaConformanceIntentCallback onProgress);
ZORVA_API int32_t pdfConvertFile(void* pdf, const char* inFile, const char* outFile, int32_t type, uint32_t flags,
                                 const char* outputIntentProfile, const char* cmykProfile, const char* password,
                                 void* userData, ZorvaConformanceViolationCallback onViolation,
                                 ZorvaConformanceIntentCallback onProgress);
ZORVA_API int32_t pdfConvertFileW(void* pdf, const uint16_t* inFile, const uint16_t* outFile, int32_t type,
                                  uint32_t flags, const uint16_t* outputIntentProfile, const uint16_t* cmykProfile,
                                  const uint16_t* password, void* userData,
                                  ZorvaConformanceViolationCallback onViolation,
                                  ZorvaConformanceIntentCallback onProgress);
/* Adds a page showing the EMF file emfFile with the margins (points) around
   it: the header's bounds at 72 / dpi points per device unit
   (pdfSetEMFFrameDPI, default 96), drawn at marginX, marginY on a page of
   twice the margins plus that size, which becomes the size of new pages.
   A page still open is closed first. 1, or 0 on failure: then no page is
   added and the reason is in the error channel (a file that cannot be read
   error 6; no EMF error 15; empty bounds or a drawing that fails code 1;
   margins not finite or beyond +-1e8 error 15). W paths open the file of
   their UTF-8 name. */
ZORVA_API int32_t pdfConvertEMFSpoolA(void* pdf, const char* emfFile, double marginX, double marginY);
ZORVA_API int32_t pdfConvertEMFSpoolW(void* pdf, const uint16_t* emfFile, double marginX, double marginY);

/* Turns the device RGB and CMYK colour operators (rg, RG, k, K) of every
   page into grey (g, G); form XObjects, images and other colour spaces stay.
   The number of operators changed plus the page count; 0 for a document
   without pages. */
ZORVA_API int32_t pdfConvertColors(void* pdf);
/* Replaces the profile of ICC-based colour space `colorSpace` by a whole
   profile with the same number of components: 1, or 0 on failure. The W
   form takes a UTF-16 path. */
ZORVA_API int32_t pdfReplaceICCProfileEx(void* pdf, int32_t colorSpace, const uint8_t* buffer, int32_t bufSize);
ZORVA_API int32_t pdfReplaceICCProfileA(void* pdf, int32_t colorSpace, const char* iccFile);
ZORVA_API int32_t pdfReplaceICCProfileW(void* pdf, int32_t colorSpace, const uint16_t* iccFile);
/* Adds an output intent "Rendering" from a profile (components from its
   header): its index; -1 for a bad handle, null bytes, a size of 0 or an
   unreadable file; 0 on an internal failure. */
ZORVA_API int32_t pdfAddRenderingIntentEx(void* pdf, const uint8_t* buffer, int32_t bufSize);
ZORVA_API int32_t pdfAddRenderingIntentA(void* pdf, const char* iccFile);
ZORVA_API int32_t pdfAddRenderingIntentW(void* pdf, const uint16_t* iccFile);
/* Records rendering intent ZORVA_INTENT_* and writes "/<name> ri" to the
   current surface; other values are only recorded. A non-zero image gets
   the intent as its /Intent (an intent above 3 clears it). -1, or 0 for a
   bad handle. */
ZORVA_API int32_t pdfSetRenderingIntent(void* pdf, uint32_t image, uint32_t intent);
/* Records the colour-management settings (`profiles` is not read). -1, or
   0 for a bad handle. */
ZORVA_API int32_t pdfInitColorManagement(void* pdf, void* profiles, int32_t setting1, int32_t setting2);
/* As pdfInitColorManagement, with the profile of `record` (null: none).
   0 for a record whose size is neither 0 nor 88. */
ZORVA_API int32_t pdfInitColorManagementEx(void* pdf, const ZorvaColorManagement* record, int32_t setting1,
                                           int32_t setting2);

#ifdef __cplusplus
}
#endif

#endif
