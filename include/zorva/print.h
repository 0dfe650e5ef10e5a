/* Zorva PDF engine: printing through CUPS (within pdf*).
 *
 * Results: jobs return -1 when CUPS queued them and 0 with a message
 * otherwise; the setup stores return 1 or 0, pdfRequestPrinterStatus 0 (-1
 * for a bad handle) and pdfNewInternalPrinterObject always 0; queries return
 * library-owned text, empty when CUPS knows nothing and null for a bad
 * handle.
 *
 * Printer queries, the printer setup stores and printing of a document, or
 * of one page of it, on the CUPS default destination. Printing works on a
 * snapshot: the document is written in its present state (an open page is
 * closed first) into a temporary PDF file in the library's temporary
 * directory, handed to CUPS and deleted; the document stays open. Jobs take
 * the print settings of pdfSetPrintSettings (document.h): copies, duplex,
 * "print-scaling" = "none" under the same flag that writes /PrintScaling
 * /None, and the page ranges (whole documents only), then the setup values
 * stored for the destination the job goes to.
 *
 * Text: printer names, trays and titles are UTF-8 as CUPS keeps them. The A
 * forms pass and return those bytes as they are (not Windows-1252); the W
 * forms take and return UTF-16, converted to and from UTF-8. Lists hold one
 * name per line, separated by a line feed, with none after the last.
 *
 * Every export takes a document handle. Returned texts are library-owned;
 * valid until the next call that returns text of the same form (A or W) on
 * the same document. CUPS is reached through its usual settings
 * (CUPS_SERVER, the user's lpoptions); a query with no scheduler answers
 * an empty text at once for a refused connection.
 */
#ifndef ZORVA_PRINT_H
#define ZORVA_PRINT_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The CUPS default destination, "" when there is none; null for a bad handle. */
ZORVA_API const char* pdfGetDefaultPrinterNameA(void* pdf);
ZORVA_API const uint16_t* pdfGetDefaultPrinterNameW(void* pdf);
ZORVA_API const char* pdfGetDefaultPrinterName(void* pdf);
/* The names of all CUPS destinations in the order CUPS lists them, "" when
   there are none; null for a bad handle. */
ZORVA_API const char* pdfGetPrinterNamesA(void* pdf);
ZORVA_API const uint16_t* pdfGetPrinterNamesW(void* pdf);
ZORVA_API const char* pdfGetPrinterNames(void* pdf);
/* The same list as pdfGetPrinterNames, asked again. */
ZORVA_API const char* pdfGetLatestPrinterNamesA(void* pdf);
ZORVA_API const uint16_t* pdfGetLatestPrinterNamesW(void* pdf);
ZORVA_API const char* pdfGetLatestPrinterNames(void* pdf);
/* The display texts of the printer's input trays (its PPD's InputSlot, else
   its IPP media-source values), "" when it has none or is unknown; null for
   a bad handle. */
ZORVA_API const char* pdfGetPrinterBinsA(void* pdf, const char* printer);
ZORVA_API const uint16_t* pdfGetPrinterBinsW(void* pdf, const uint16_t* printer);
ZORVA_API const char* pdfGetPrinterBins(void* pdf, const char* printer);
/* The display texts of the printer's paper sizes (PPD PageSize, else IPP
   media), as pdfGetPrinterBins. */
ZORVA_API const char* pdfGetPrinterMediaTypesA(void* pdf, const char* printer);
ZORVA_API const uint16_t* pdfGetPrinterMediaTypesW(void* pdf, const uint16_t* printer);
ZORVA_API const char* pdfGetPrinterMediaTypes(void* pdf, const char* printer);
/* The device-mode text last stored by pdfSetPrinterDevModeFromString (one
   for the process, whatever the printer), "" before any; null for a bad
   handle. printer is ignored. */
ZORVA_API const char* pdfGetPrinterDevModeToStringA(void* pdf, const char* printer);
ZORVA_API const uint16_t* pdfGetPrinterDevModeToStringW(void* pdf, const uint16_t* printer);
ZORVA_API const char* pdfGetPrinterDevModeToString(void* pdf, const char* printer);
/* The name followed by " (Zorva)", "" for an empty name; null for a bad
   handle. Nothing is created in CUPS. */
ZORVA_API const char* pdfNewCustomPrinterA(void* pdf, const char* name);
ZORVA_API const uint16_t* pdfNewCustomPrinterW(void* pdf, const uint16_t* name);
ZORVA_API const char* pdfNewCustomPrinter(void* pdf, const char* name);

/* Stores a device-mode text for the process: 1 when it is a non-empty,
   even-length run of hexadecimal digits, else 0 with a message and the
   stored text unchanged. Only stored and handed back; jobs do not read it. */
ZORVA_API int32_t pdfSetPrinterDevModeFromString(void* pdf, const char* devMode);

/* Setup codes of pdfSetupPrinter; the values each takes:
   orientation 1 portrait, 2 landscape; paper 1 Letter, 3 Ledger, 5 Legal,
   6 Statement, 7 Executive, 8 A3, 9 A4, 11 A5, 13 B5 (JIS), 20 envelope
   #10, 27 DL, 28 C5; copies 1 or more; source 1 top, 2 bottom, 3 middle,
   4 manual, 5 envelope, 7 auto, 14 main; quality -1 draft, -2 or -3
   normal, -4 high, 1 or more dots per inch; colour 1 monochrome, 2 colour;
   duplex 1 one-sided, 2 long edge, 3 short edge; collate 0 uncollated, any
   other value collated. */
#define ZORVA_PRN_ORIENTATION 1
#define ZORVA_PRN_PAPER 2
#define ZORVA_PRN_COPIES 3
#define ZORVA_PRN_SOURCE 4
#define ZORVA_PRN_QUALITY 5
#define ZORVA_PRN_COLOR 6
#define ZORVA_PRN_DUPLEX 7
#define ZORVA_PRN_COLLATE 8
/* Stores value for setting on printer, for the process: every later job on
   that destination sends its option (a setup value replaces the job's own
   option of the same name); jobs on other destinations do not. Values a
   code does not know are stored and send nothing. 1 when stored, 0 with a
   message for an empty printer name. */
ZORVA_API int32_t pdfSetupPrinterA(void* pdf, const char* printer, int32_t setting, int32_t value);
ZORVA_API int32_t pdfSetupPrinterW(void* pdf, const uint16_t* printer, int32_t setting, int32_t value);
ZORVA_API int32_t pdfSetupPrinter(void* pdf, const char* printer, int32_t setting, int32_t value);
/* Always 0: no printer objects exist. */
ZORVA_API int32_t pdfNewInternalPrinterObject(void* pdf, int32_t value);
/* 0 for a document, -1 for a bad handle: no status is asked. */
ZORVA_API int32_t pdfRequestPrinterStatus(void* pdf, int32_t value);

/* Prints page (from 1) of the document as a one-page PDF on the CUPS default
   destination, titled title ("RuzuvADU Print Job" when empty); page ranges
   are not sent. -1 when CUPS queued the job, 0 with a message otherwise
   (page out of range, no default printer, CUPS refused the job). */
ZORVA_API int32_t pdfPrintPageA(void* pdf, int32_t page, const char* title);
ZORVA_API int32_t pdfPrintPageW(void* pdf, int32_t page, const uint16_t* title);
/* Prints the whole document on the CUPS default destination, as
   pdfPrintPage; unused is ignored. */
ZORVA_API int32_t pdfPrintPDFFileA(void* pdf, void* unused, const char* title);
ZORVA_API int32_t pdfPrintPDFFileW(void* pdf, void* unused, const uint16_t* title);

/* No print preview is made: always null, whatever the arguments. */
ZORVA_API const char* pdfGetPrintPreviewBitmapToStringA(void* pdf, const char* printer);
ZORVA_API const uint16_t* pdfGetPrintPreviewBitmapToStringW(void* pdf, const uint16_t* printer);
ZORVA_API const char* pdfGetPrintPreviewBitmapToString(void* pdf, const char* printer);

#ifdef __cplusplus
}
#endif

#endif
