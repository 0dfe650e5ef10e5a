/* Zorva PDF engine: the preview window (vwr*).
 *
 * Results: vwrShowFileW returns -1 once the window was shown and closed, and
 * 0 when it was refused or the file could not be shown.
 *
 * vwrShowFileW shows one PDF file in a modal preview window (toolbar,
 * outline and thumbnail panels, find field, layers menu, zoom, rotation and
 * scroll bars) and returns when the user closes it. The window's toolkit is
 * a module of its own, libzorva-viewer.so, loaded at the first call from the
 * directory of libzorva.so; the library itself needs no window toolkit.
 *
 * The window runs only on the process's initial (main) thread, one at a
 * time per process. A refusal or failure gives 0 and leaves
 * "vwrShowFileW: <reason>" as the calling thread's message without a
 * document (pdfGetErrorMessage(NULL)).
 */
#ifndef ZORVA_VWR_H
#define ZORVA_VWR_H

#include "common.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shows the PDF file (zero-terminated UTF-16 path) in a modal window titled
   title (null or empty: "RuzuvADU Preview  -  " and the file name) and
   returns after it was closed: -1 when the window was shown, 0 when it was
   refused (null path, not a regular file, not the main thread, a viewer
   already open, no viewer module, no display) or the file could not be
   opened as a PDF with pages. */
ZORVA_API int32_t vwrShowFileW(const uint16_t* file, const uint16_t* title);

#ifdef __cplusplus
}
#endif

#endif
