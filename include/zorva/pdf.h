/* Zorva PDF engine: document exports (pdf*).
 *
 * Conventions shared by every export of every family:
 *
 * - Handles are opaque pointers (void*). Each export looks the handle up in
 *   the engine's handle table and checks the class of the object it names.
 *   A null, unknown or wrong-class handle gives the failure value, and no
 *   error message is recorded. A handle value is never handed out again
 *   once its object is gone, so a stale handle always fails.
 * - Results: 0 means failure. Boolean-like exports return -1 for success
 *   unless their comment says 1. Pointer results are null on failure,
 *   floating-point results 0.0. No exception ever leaves an export.
 * - Every failure on a valid document handle leaves "<Operation>: <reason>"
 *   in the document's error channel (pdfGetErrorMessage, the error log and
 *   callback), the operation being the export's name without "pdf" and
 *   without its A/W suffix; file errors carry the system's reason. A lookup
 *   that finds nothing is an answer, not a failure, and says nothing.
 * - Numbers: a coordinate, size, width, radius, angle or factor that is not
 *   finite or lies beyond +-1e8 is refused with ZORVA_ERR_INVALID_VALUE
 *   ("<Operation>: Invalid value!"), and nothing is stored or written; so is
 *   a value outside the range the comment gives (page sides 3 to 14400, a
 *   negative radius, a zero scale or a singular matrix).
 * - Text: exports ending in A take zero-terminated 8-bit text, read as
 *   Windows-1252 (code page 1252), and A getters hand text back in that code
 *   page; exports ending in W take and return zero-terminated Unicode text
 *   (UTF-16 as uint16_t units in host byte order). A suffix-less name behaves
 *   as the A form. File paths are the one exception: an A path goes to the
 *   system as its bytes. Where an operation keeps 8-bit text (names, keys),
 *   its comment says what the W form does with units above 0xFF. A null
 *   text pointer counts as empty text unless the comment says null fails.
 * - Numbered values that exports take (modes, styles, keys, codes, flags)
 *   have named constants (ZORVA_...) beside the exports that take them.
 * - Parameter order follows the engine's export tables: integer and pointer
 *   parameters first, in their listed order; where floating-point values
 *   form a separate group they follow, in their listed order. A, W and
 *   suffix-less forms of one export have identical parameter lists.
 * - Returned strings and buffers are owned by the library; never free them.
 *   They stay valid until the next call that fills the same buffer, or
 *   until the owning document is deleted.
 * - Callbacks run on the thread that made the export call.
 *
 * Headers: the pdf* exports are grouped by domain, one header each, and
 * this header includes them all (zorva.h adds the other families). A host
 * may include only the headers it uses; each compiles on its own.
 *   document.h     lifecycle, page list, output, error channel, settings,
 *                  information
 *   pages.h        page formats, boxes, orientation, content streams
 *   graphics.h     drawing, colour spaces, shadings, patterns, templates,
 *                  extended graphics states
 *   images.h       images, rendering pages into rasterizers and image files
 *   vector.h       SVG drawings, EMF and WMF metafiles
 *   text.h         text output, fonts, CMaps, flowing and formatted text
 *   decorations.h  watermarks, headers and footers
 *   navigation.h   outlines, destinations, links, page labels, structure
 *                  tree, viewports and measures, layers
 *   attachments.h  attachments, portfolios, threads, document parts
 *   annotations.h  annotations, media annotations, appearances
 *   actions.h      actions and their events
 *   forms.h        form fields, display formats, form data, document scripts
 *   extract.h      text extraction, content walk, text replacement,
 *                  content queries and document maintenance
 *   import.h       import files, page and whole-file import, file analysis
 *   conformance.h  versions, conformance targets, metadata, colour management
 *   security.h     encryption, passwords, signature fields, signing
 */
#ifndef ZORVA_PDF_H
#define ZORVA_PDF_H

#include "common.h"
#include "document.h"
#include "pages.h"
#include "graphics.h"
#include "images.h"
#include "vector.h"
#include "text.h"
#include "decorations.h"
#include "navigation.h"
#include "attachments.h"
#include "annotations.h"
#include "actions.h"
#include "forms.h"
#include "extract.h"
#include "import.h"
#include "conformance.h"
#include "security.h"

#endif
