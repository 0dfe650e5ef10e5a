/* Zorva PDF engine: XFA forms (pdf*).
 *
 * Results: pdfCreateXFAStream* answers the new packet's index or -1, the
 * other packet exports -1 or 0, field setters 1 or 0, field getters an empty
 * text for no such field, the mode setters the previous mode (-3 when
 * refused, -1 for a bad handle), and pdfRenderXFAForm the page count, a
 * negative code (ZORVA_XFA_ERR_..., -1 for a bad handle) or 0 for another
 * failure.
 *
 * A document keeps named XFA packets (the form's "template", its
 * "datasets", ...) in the order the host adds them. A save writes each as a
 * stream, unchanged and unfiltered, and lists them as name and reference
 * pairs in the /XFA entry of the interactive form, which a document whose
 * only form is XFA gets as well. The packets belong to the document object:
 * pdfCreateNewPDF and pdfFreePDF keep them for the next output file, and
 * opening or importing a file does not fill them. No PDF/A part admits
 * them: under a PDF/A target a save with packets withholds the claim
 * (violation 12 of pdfCheckConformance).
 *
 * A packet is found by name in any ASCII case, after the first ":" of the
 * stored name ("xfa:datasets" answers to "datasets"); the first match wins.
 * The field exports work on the XML of two packets, each parsed once and
 * kept until a packet is added, replaced or deleted: field values are the
 * leaves under "data" of the datasets packet (the first leaf of a name
 * wins), field properties sit on the template's "field" element of that
 * name attribute. A change writes the whole packet back in compact form: no
 * XML declaration, comments or whitespace between elements. A name that
 * matches nothing is an answer (an empty text, -1 or 0), not a failure.
 *
 * Text: packets hold UTF-8. A forms take and return Windows-1252 (a
 * character it cannot hold comes back as "?"); W forms take and return
 * UTF-16; suffix-less forms behave as the A forms. Packet bytes pass
 * unchanged. The conventions of every export are at the top of zorva/pdf.h.
 */
#ifndef ZORVA_XFA_H
#define ZORVA_XFA_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Packets ----------------------------------------------------------- */

/* Filled by pdfGetXFAStream. name and data point into a copy the document
   keeps until the next pdfGetXFAStream on it (or the document's deletion);
   name is null for an empty name, data null for a packet without bytes. */
typedef struct ZorvaXfaStream {
    int32_t structSize; /* set to 32 by pdfGetXFAStream */
    const char* name;   /* UTF-8, zero-terminated */
    const char* data;
    uint32_t dataLength;
} ZorvaXfaStream;

/* Appends a packet of the first `size` bytes of `buffer` (none for a null
   buffer or size 0); names need not be unique and may be empty. Answers the
   new packet's index, -1 for a bad handle or a failure (with a message). The
   A name is stored as UTF-8 of its Windows-1252 text; the W name as UTF-8,
   a lone surrogate by its own value. */
ZORVA_API int32_t pdfCreateXFAStreamA(void* pdf, const char* name, const void* buffer, uint32_t size);
ZORVA_API int32_t pdfCreateXFAStreamW(void* pdf, const uint16_t* name, const void* buffer, uint32_t size);
/* Removes every packet. */
ZORVA_API void pdfDeleteXFAForm(void* pdf);
/* -1 when `stream` was filled with packet `index`; 0 for an index outside
   the list, a null record or a bad handle (the record is then untouched). */
ZORVA_API int32_t pdfGetXFAStream(void* pdf, int32_t index, ZorvaXfaStream* stream);
/* Replaces the bytes of packet `index` (its name stays): -1, or 0 for an
   index outside the list. */
ZORVA_API int32_t pdfSetXFAStream(void* pdf, int32_t index, const void* buffer, uint32_t size);
/* The number of packets; 0 for a bad handle. */
ZORVA_API int32_t pdfGetXFAStreamCount(void* pdf);

/* ---- Fields ------------------------------------------------------------ */

/* The number of field leaves of the datasets packet (repeats counted). */
ZORVA_API int32_t pdfGetXFAFormFieldCount(void* pdf);
/* The name at `index`; empty for an index outside the list. */
ZORVA_API const char* pdfGetXFAFormFieldNameA(void* pdf, int32_t index);
ZORVA_API const uint16_t* pdfGetXFAFormFieldNameW(void* pdf, int32_t index);
ZORVA_API const char* pdfGetXFAFormFieldName(void* pdf, int32_t index);
/* Every name, each but the last followed by one line feed. */
ZORVA_API const char* pdfGetXFAFormFieldNamesA(void* pdf);
ZORVA_API const uint16_t* pdfGetXFAFormFieldNamesW(void* pdf);
ZORVA_API const char* pdfGetXFAFormFieldNames(void* pdf);
/* The value as the leaf holds it (entities resolved, blanks kept). */
ZORVA_API const char* pdfGetXFAFormFieldValueA(void* pdf, const char* name);
ZORVA_API const uint16_t* pdfGetXFAFormFieldValueW(void* pdf, const uint16_t* name);
ZORVA_API const char* pdfGetXFAFormFieldValue(void* pdf, const char* name);
/* Sets the value: 1, or 0 with a message (no datasets packet, a packet that
   is not XML, no leaf of that name). An AcroForm text or choice field of the
   same name gets the value too. */
ZORVA_API int32_t pdfSetXFAFormFieldValueA(void* pdf, const char* name, const char* value);
ZORVA_API int32_t pdfSetXFAFormFieldValueW(void* pdf, const uint16_t* name, const uint16_t* value);
ZORVA_API int32_t pdfSetXFAFormFieldValue(void* pdf, const char* name, const char* value);
/* The field's access attribute, "open" when it has none; empty for no
   such field. The setter stores any text: 1, or 0 with a message. */
ZORVA_API const char* pdfGetXFAFormFieldAccessA(void* pdf, const char* name);
ZORVA_API const uint16_t* pdfGetXFAFormFieldAccessW(void* pdf, const uint16_t* name);
ZORVA_API const char* pdfGetXFAFormFieldAccess(void* pdf, const char* name);
ZORVA_API int32_t pdfSetXFAFormFieldAccessA(void* pdf, const char* name, const char* value);
ZORVA_API int32_t pdfSetXFAFormFieldAccessW(void* pdf, const uint16_t* name, const uint16_t* value);
ZORVA_API int32_t pdfSetXFAFormFieldAccess(void* pdf, const char* name, const char* value);
/* The presence of the border's first edge, "visible" when it has none;
   empty without field, border or edge. The setter makes border and edge as
   needed. */
ZORVA_API const char* pdfGetXFAFormFieldBorderPresenceA(void* pdf, const char* name);
ZORVA_API const uint16_t* pdfGetXFAFormFieldBorderPresenceW(void* pdf, const uint16_t* name);
ZORVA_API const char* pdfGetXFAFormFieldBorderPresence(void* pdf, const char* name);
ZORVA_API int32_t pdfSetXFAFormFieldBorderPresenceA(void* pdf, const char* name, const char* value);
ZORVA_API int32_t pdfSetXFAFormFieldBorderPresenceW(void* pdf, const uint16_t* name, const uint16_t* value);
ZORVA_API int32_t pdfSetXFAFormFieldBorderPresence(void* pdf, const char* name, const char* value);
/* The edge's colour as red + 256 green + 65536 blue; -1 when missing or not
   a valid "r,g,b" triple, for a bad handle and for a failure. The setter
   writes "r,g,b" of bits 0..23 on the edge's color element, made as
   needed. */
ZORVA_API int32_t pdfGetXFAFormFieldBorderColorA(void* pdf, const char* name);
ZORVA_API int32_t pdfGetXFAFormFieldBorderColorW(void* pdf, const uint16_t* name);
ZORVA_API int32_t pdfGetXFAFormFieldBorderColor(void* pdf, const char* name);
ZORVA_API int32_t pdfSetXFAFormFieldBorderColorA(void* pdf, const char* name, int32_t color);
ZORVA_API int32_t pdfSetXFAFormFieldBorderColorW(void* pdf, const uint16_t* name, int32_t color);
ZORVA_API int32_t pdfSetXFAFormFieldBorderColor(void* pdf, const char* name, int32_t color);
/* The number the edge's thickness starts with, its unit not converted
   ("0.5mm" gives 0.5); 0 when missing. The setter writes the width with six
   significant digits and "pt" ("1.5pt"); a width that is negative, not
   finite or beyond 1e8 is refused. */
ZORVA_API double pdfGetXFAFormFieldBorderWidthA(void* pdf, const char* name);
ZORVA_API double pdfGetXFAFormFieldBorderWidthW(void* pdf, const uint16_t* name);
ZORVA_API double pdfGetXFAFormFieldBorderWidth(void* pdf, const char* name);
ZORVA_API int32_t pdfSetXFAFormFieldBorderWidthA(void* pdf, const char* name, double width);
ZORVA_API int32_t pdfSetXFAFormFieldBorderWidthW(void* pdf, const uint16_t* name, double width);
ZORVA_API int32_t pdfSetXFAFormFieldBorderWidth(void* pdf, const char* name, double width);

/* ---- Static forms to pages -------------------------------------------- */

/* Render modes of pdfSetXFARenderMode. */
#define ZORVA_XFA_RENDER_CONTENT 0 /* the form drawn as page content */
#define ZORVA_XFA_RENDER_FIELDS  1 /* and AcroForm fields over the drawn fields */
/* Expand modes of pdfSetXFAExpandMode. */
#define ZORVA_XFA_EXPAND_OFF  0
#define ZORVA_XFA_EXPAND_GROW 1 /* fields and draws grow to their content */

/* Failure codes of pdfRenderXFAForm and pdfXFAFormPageCount. */
#define ZORVA_XFA_ERR_NO_TEMPLATE      (-2)
#define ZORVA_XFA_ERR_TEMPLATE         (-3) /* not XML, no "template" root, or beyond what layout takes */
#define ZORVA_XFA_ERR_NO_ROOT_SUBFORM  (-4)
#define ZORVA_XFA_ERR_APPEND_PAGE      (-5)
#define ZORVA_XFA_ERR_NO_FLOWING_CHILD (-6)
#define ZORVA_XFA_ERR_NO_PAGE_AREA     (-7)

/* Renders the form of the "template" packet, filled from the "datasets"
   packet, into pages appended to the document: one page for a form without
   a page set that repeats, else as many as its flowing content needs over
   its page areas. Render mode ZORVA_XFA_RENDER_FIELDS adds AcroForm fields
   over the drawn fields.
   Answers the number of pages appended, or a negative code whose text
   ("XFA render: ...") becomes the XFA last error and is reported through
   the error channel with code 1 and flags 0:
     -2 (ZORVA_XFA_ERR_NO_TEMPLATE) no template packet, -3
     (ZORVA_XFA_ERR_TEMPLATE) a template that is not XML, whose root element
     is not "template" (the text says so), or nested or repeated beyond what
     layout takes, -4 (ZORVA_XFA_ERR_NO_ROOT_SUBFORM)
     no root subform, -5 (ZORVA_XFA_ERR_APPEND_PAGE) a page could not be
     appended (the pages before it stay), -6
     (ZORVA_XFA_ERR_NO_FLOWING_CHILD) a form spanning pages with no flowing
     (tb, lr-tb, rl-tb) child of the root subform, -7
     (ZORVA_XFA_ERR_NO_PAGE_AREA) a page set without page areas.
   0 for a run that failed otherwise (out of memory, a calculate script's
   FormCalc error, say), with its reason as the last error; -1 for a bad
   handle. With scripts on (pdfSetXFAScriptEnabled), initialize scripts run
   against the data before layout and calculate and validate scripts give
   the fields' values and verdicts: FormCalc, and JavaScript each bounded
   to 250 ms, 256 KiB of stack and 64 MiB of heap. All scripts of one run
   (each call of this or of pdfXFAFormPageCount) share 2000 ms in both
   languages; once it is spent, the script running stops and the rest are
   not run: a calculate falls back to the data and the literal, a validate
   gives no verdict, an initialize changes nothing. The pages still come,
   and the error channel (code 1, flags 0, not the last error) says
   "XFA render: scripts exceeded the form's 2000ms execution budget (<n>
   aborted, not evaluated)", and once "XFA render: script exceeded the
   250ms execution budget (aborted, not evaluated)" when a JavaScript
   script ran out of its own time. */
ZORVA_API int32_t pdfRenderXFAForm(void* pdf);
/* The number of pages pdfRenderXFAForm would append, or its codes; nothing
   is appended. */
ZORVA_API int32_t pdfXFAFormPageCount(void* pdf);
/* Each answers the previous value; -1 for a bad handle; -3 with nothing
   changed (and "Invalid value!") for a mode above 1. Render mode
   ZORVA_XFA_RENDER_CONTENT draws the form as page content,
   ZORVA_XFA_RENDER_FIELDS also adds fields. Expand mode
   ZORVA_XFA_EXPAND_GROW grows fields and draws to their content and does
   not cut their texts; ZORVA_XFA_EXPAND_OFF, the default, does neither. Render
   mode ZORVA_XFA_RENDER_CONTENT is the default. */
ZORVA_API int32_t pdfSetXFARenderMode(void* pdf, uint32_t mode);
ZORVA_API int32_t pdfSetXFAExpandMode(void* pdf, uint32_t mode);
/* Whether scripts run (default on): the previous switch, 1 or 0. */
ZORVA_API int32_t pdfSetXFAScriptEnabled(void* pdf, int32_t enabled);
/* The text of the last failed run: its full length (bytes for A, UTF-16
   units for W); copied into buffer when it is given and size > 0, cut to
   size - 1 units and always terminated. -1 for a bad handle. */
ZORVA_API int32_t pdfGetXFALastErrorA(void* pdf, char* buffer, int32_t size);
ZORVA_API int32_t pdfGetXFALastErrorW(void* pdf, uint16_t* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
