/* Zorva PDF engine: actions and the events that run them (pdf*).
 *
 * Results: creators return the new action handle (from 1) and 0 on failure;
 * the other exports return -1 for success (or yes) and 0 for failure (or
 * no), and the kind getters -1 where there is no such binding or code.
 *
 * An action is made by a pdfCreate*Action export (go to a page, another
 * file or an embedded file, open a web address, run a script, submit,
 * reset or import form data, show or hide fields, ...) and bound to an
 * event of an object (page, field, annotation, outline entry, the open
 * action) with pdfAddActionToObj. pdfGetObjActions and the pdfGet*Action
 * queries read actions back.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_ACTIONS_H
#define ZORVA_ACTIONS_H

#include "common.h"
#include "document.h"
#include "navigation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Actions ------------------------------------------------------------ */

/* Actions are created once and numbered from 1; they reach the file only
   when bound to an owner (open action, annotation, outline item, document
   event, form field or page) with pdfAddActionToObj. */

/* Action kinds as the getters report them (pdfGetActionType and
   friends); -1 for GoToE, SetOCGState, Movie and 3D-view actions. */
#define ZORVA_ACTION_GOTO        0
#define ZORVA_ACTION_GOTOR       1
#define ZORVA_ACTION_HIDE        2
#define ZORVA_ACTION_IMPORT_DATA 3
#define ZORVA_ACTION_JAVASCRIPT  4
#define ZORVA_ACTION_LAUNCH      5
#define ZORVA_ACTION_NAMED       7
#define ZORVA_ACTION_RESET_FORM  9
#define ZORVA_ACTION_SUBMIT_FORM 12
#define ZORVA_ACTION_URI         15

/* Events of pdfAddActionToObj: which entry of the owner the action
   becomes. Annotations and form fields: 3 to 8, 15, 16; form fields also 9
   to 14; pages 1, 2 (15 and 16 act as 1 and 2); the document 17 to 21. The
   event of an open action or outline item is ignored. */
#define ZORVA_EVENT_PAGE_OPEN       1
#define ZORVA_EVENT_PAGE_CLOSE      2
#define ZORVA_EVENT_MOUSE_UP        3 /* the owner's /A */
#define ZORVA_EVENT_MOUSE_ENTER     4
#define ZORVA_EVENT_MOUSE_EXIT      5
#define ZORVA_EVENT_MOUSE_DOWN      6
#define ZORVA_EVENT_FOCUS           7
#define ZORVA_EVENT_BLUR            8
#define ZORVA_EVENT_KEYSTROKE       9
#define ZORVA_EVENT_FORMAT          10
#define ZORVA_EVENT_CALCULATE       11
#define ZORVA_EVENT_VALIDATE        12
#define ZORVA_EVENT_PAGE_VISIBLE    13
#define ZORVA_EVENT_PAGE_INVISIBLE  14
#define ZORVA_EVENT_ON_PAGE_OPEN    15
#define ZORVA_EVENT_ON_PAGE_CLOSE   16
#define ZORVA_EVENT_DOC_WILL_CLOSE  17
#define ZORVA_EVENT_DOC_WILL_SAVE   18
#define ZORVA_EVENT_DOC_DID_SAVE    19
#define ZORVA_EVENT_DOC_WILL_PRINT  20
#define ZORVA_EVENT_DOC_DID_PRINT   21

/* Named actions of pdfCreateNamedAction (any other code: next page). */
#define ZORVA_NAMED_NEXT_PAGE  0
#define ZORVA_NAMED_PREV_PAGE  1
#define ZORVA_NAMED_FIRST_PAGE 2
#define ZORVA_NAMED_LAST_PAGE  3
/* ... and as pdfGetNamedAction reports them (a name it does not know: 2). */
#define ZORVA_NAMED_CODE_FIRST_PAGE 0
#define ZORVA_NAMED_CODE_LAST_PAGE  1
#define ZORVA_NAMED_CODE_NEXT_PAGE  2
#define ZORVA_NAMED_CODE_PREV_PAGE  3

/* Getter records. Each getter zeroes the record, writes its size into
   structSize and fills the fields; the reserved fields hold the constants
   their comments give. Texts are library-owned, valid until the next getter
   of the same action kind. */
typedef struct ZorvaGoToAction {
    int32_t structSize;   /* 0: 64 */
    int32_t page;         /* 4: target page (from 1) */
    const float* pos;     /* 8: GoTo: the first three destination values; GoToR: null */
    int32_t destType;     /* 16: ZORVA_DEST_* as stored */
    int32_t reserved20;
    int64_t reserved24[3];
    int64_t reserved48;   /* 48: -1 */
    int64_t reserved56;
} ZorvaGoToAction;
typedef ZorvaGoToAction ZorvaGoToRAction;

typedef struct ZorvaHideAction {
    int32_t structSize;   /* 0: 32 */
    int32_t reserved4;
    const void* fields;   /* 8: null */
    int32_t fieldCount;   /* 16: 1 */
    int32_t hide;         /* 20: -1 hides, 0 shows */
    int32_t reserved24;   /* 24: -1 */
    int32_t reserved28;
} ZorvaHideAction;

/* The file of a Launch action (pdfGetFileSpec) and, nested, of an
   ImportData action. */
typedef struct ZorvaFileSpec {
    int32_t structSize;        /* 0: 152 */
    int32_t reserved4;
    uint8_t reserved8[40];
    const void* embeddedFile;  /* 48: descriptor of the attached file of that name (letter case ignored), or null */
    const char* fileName;      /* 56: the action's file name, null when empty */
    uint8_t reserved64[56];
    const void* relatedFiles;  /* 120: descriptor of that file's related files, or null */
    uint8_t reserved128[24];
} ZorvaFileSpec;

typedef struct ZorvaImportDataAction {
    int32_t structSize;        /* 0: 168 */
    int32_t reserved4;
    ZorvaFileSpec fileSpec;    /* 8: structSize 152 and fileName only */
    int64_t reserved160;
} ZorvaImportDataAction;

typedef struct ZorvaJavaScriptAction {
    int32_t structSize;        /* 0: 40 */
    int32_t reserved4;
    const char* script;        /* 8: the script as stored (also when empty) */
    int64_t reserved16;        /* 16: 0 */
    int32_t length;            /* 24: bytes */
    int32_t reserved28;        /* 28: -1 */
    int64_t reserved32;
} ZorvaJavaScriptAction;

typedef struct ZorvaLaunchAction {
    int32_t structSize;        /* 0: 64 */
    int32_t reserved4;
    int64_t reserved8[2];
    const void* file;          /* 24: descriptor for pdfGetFileSpec, which reports the file name */
    int32_t newWindow;         /* 32: 1 or 0 */
    int32_t reserved36;        /* 36: -1 */
    int64_t reserved40[3];
} ZorvaLaunchAction;

typedef struct ZorvaMovieAction {
    int32_t structSize;        /* 0: 88 */
    int32_t reserved4;         /* 4: -1 */
    int64_t reserved8[3];
    int32_t reserved32;        /* 32: -1 */
    int32_t reserved36;
    const char* operation;     /* 40: "Play", "Stop", "Pause", "Resume", or null for another operation */
    float reserved48;          /* 48: 1.0 */
    int32_t reserved52;
    int64_t reserved56;
    const char* title;         /* 64: title of the movie annotation, null when empty */
    int64_t reserved72;
    float reserved80;          /* 80: 1.0 */
    int32_t reserved84;
} ZorvaMovieAction;

typedef struct ZorvaNamedAction {
    int32_t structSize;        /* 0: 32 */
    int32_t reserved4;
    const char* name;          /* 8: the action name, null when empty */
    int64_t reserved16;        /* 16: -1 */
    int32_t reserved24;
    int32_t code;              /* 28: ZORVA_NAMED_CODE_* */
} ZorvaNamedAction;

typedef struct ZorvaResetAction {
    int32_t structSize;        /* 0: 32 */
    int32_t reserved4;
    const void* const* fields; /* 8: form-field descriptors in list order, null when none */
    int32_t fieldCount;        /* 16 */
    int32_t include;           /* 20: -1 the listed fields are reset, 0 all others */
    int32_t reserved24;        /* 24: -1 */
    int32_t reserved28;
} ZorvaResetAction;

typedef struct ZorvaSubmitAction {
    int32_t structSize;        /* 0: 48 */
    int32_t reserved4[6];
    uint32_t flags;            /* 28: submit flags */
    const char* url;           /* 32: null when empty */
    int32_t reserved40;        /* 40: -1 */
    int32_t reserved44;
} ZorvaSubmitAction;

typedef struct ZorvaURIAction {
    int32_t structSize;        /* 0: 40 */
    int32_t reserved4;
    int64_t reserved8[2];
    const char* uri;           /* 24: null when empty */
    int32_t reserved32;        /* 32: -1 */
    int32_t reserved36;
} ZorvaURIAction;

/* One binding of an owner. pdfGetObjActions fills the first binding
   (without structSize), pdfGetObjEvent the node that next names. */
typedef struct ZorvaObjEvent {
    int32_t structSize;        /* 0: 24 (pdfGetObjEvent only) */
    int32_t action;            /* 4: action handle; 0 without binding */
    int32_t actionType;        /* 8: ZORVA_ACTION_*, -1 for a kind without a code */
    int32_t event;             /* 12 */
    const void* next;          /* 16: the next binding's node handle, or null */
} ZorvaObjEvent;

/* Creators: the new action handle, or 0 with the reason told. Texts of A
   forms are kept as bytes; of W forms each UTF-16 unit is cut to its low
   byte, except pdfCreateJSActionW, which keeps the script as UTF-16 (FE FF
   and big-endian units). */
ZORVA_API int32_t pdfCreateGoToAction(void* pdf, int32_t destType, int32_t page, double a, double b, double c,
                                      double d);
/* GoTo to named destination namedDest (handle from 1): -1 with error 40 when
   no such destination exists. The saved /D is the destination's name. */
ZORVA_API int32_t pdfCreateGoToActionEx(void* pdf, int32_t namedDest);
/* Page of another PDF file. */
ZORVA_API int32_t pdfCreateGoToRAction(void* pdf, const char* file, int32_t page);
ZORVA_API int32_t pdfCreateGoToRActionA(void* pdf, const char* file, int32_t page);
ZORVA_API int32_t pdfCreateGoToRActionW(void* pdf, const uint16_t* file, int32_t page);
/* Named destination of another PDF file; an empty name targets its first
   page. The U forms take the file name as UTF-16. */
ZORVA_API int32_t pdfCreateGoToRActionExA(void* pdf, const char* file, const char* destName);
ZORVA_API int32_t pdfCreateGoToRActionExW(void* pdf, const char* file, const uint16_t* destName);
ZORVA_API int32_t pdfCreateGoToRActionExUA(void* pdf, const uint16_t* file, const char* destName);
ZORVA_API int32_t pdfCreateGoToRActionExUW(void* pdf, const uint16_t* file, const uint16_t* destName);
/* Into the embedded file embFile (the three reserved arguments are ignored),
   at destName or else page (from 1). */
ZORVA_API int32_t pdfCreateGoToEActionA(void* pdf, int32_t reserved1, const void* reserved2, const void* reserved3,
                                        const char* embFile, const char* destName, int32_t page, int32_t newWindow);
ZORVA_API int32_t pdfCreateGoToEActionW(void* pdf, int32_t reserved1, const void* reserved2, const void* reserved3,
                                        const uint16_t* embFile, const uint16_t* destName, int32_t page,
                                        int32_t newWindow);
/* Hides (hide non-zero) or shows form field field: -1 with error 40 when no
   such field exists. */
ZORVA_API int32_t pdfCreateHideAction(void* pdf, int32_t field, int32_t hide);
ZORVA_API int32_t pdfCreateImpDataActionA(void* pdf, const char* dataFile);
ZORVA_API int32_t pdfCreateImpDataActionW(void* pdf, const uint16_t* dataFile);
ZORVA_API int32_t pdfCreateJSActionA(void* pdf, const char* script);
ZORVA_API int32_t pdfCreateJSActionW(void* pdf, const uint16_t* script);
/* Opens file (the reserved arguments are ignored). */
ZORVA_API int32_t pdfCreateLaunchAction(void* pdf, int32_t reserved1, const char* file, const char* reserved2,
                                        const char* reserved3, int32_t newWindow);
ZORVA_API int32_t pdfCreateLaunchActionExA(void* pdf, const char* file, int32_t newWindow);
ZORVA_API int32_t pdfCreateLaunchActionExW(void* pdf, const uint16_t* file, int32_t newWindow);
/* Operation ZORVA_MOVIE_* on the movie annotation titled title. */
#define ZORVA_MOVIE_PLAY    0
#define ZORVA_MOVIE_STOP    1
#define ZORVA_MOVIE_PAUSE   2
#define ZORVA_MOVIE_RESUME  3
ZORVA_API int32_t pdfCreateMovieAction(void* pdf, const char* title, int32_t operation);
/* code: ZORVA_NAMED_*. */
ZORVA_API int32_t pdfCreateNamedAction(void* pdf, int32_t code);
ZORVA_API int32_t pdfCreateResetAction(void* pdf);
ZORVA_API int32_t pdfCreateSubmitAction(void* pdf, int32_t flags, const char* url);
ZORVA_API int32_t pdfCreateURIAction(void* pdf, const char* uri);
/* Shows 3D view view (a handle of the 3D-view exports) of 3D annotation annot. */
ZORVA_API int32_t pdfCreate3DGotoViewAction(void* pdf, uint32_t annot, uint64_t view);
/* A GoTo to the page and fit of outline item position (from 1); 0 when it
   has no page. */
ZORVA_API int32_t pdfCloneOutlineAction(void* pdf, int32_t position);

/* Replaces the script of JavaScript action action. -1, or 0. */
ZORVA_API int32_t pdfChangeJavaScriptActionA(void* pdf, int32_t action, const char* script);
ZORVA_API int32_t pdfChangeJavaScriptActionW(void* pdf, int32_t action, const uint16_t* script);

/* Binds action to the owner of kind ZORVA_ACTION_OWNER_* and handle for
   event (ZORVA_EVENT_*). Returns 0 once the document is found, also when
   the action handle was refused (told as error 135); -1 for a bad document
   handle. A later open action replaces the earlier one. */
ZORVA_API int32_t pdfAddActionToObj(void* pdf, int32_t objKind, int32_t event, int32_t action, int32_t objHandle);
/* Removes the owner's first binding of action: 1, or 0 (error 135). */
ZORVA_API int32_t pdfDeleteActionFromObj(void* pdf, int32_t objKind, int32_t action, int32_t objHandle);
/* Removes the owner's index-th (from 0) binding: 1, or 0 (error 155). */
ZORVA_API int32_t pdfDeleteActionFromObjEx(void* pdf, int32_t objKind, int32_t objHandle, int32_t index);
/* Application events of layers. -1, or 0. */
ZORVA_API int32_t pdfApplyAppEvent(void* pdf, int32_t events);
/* The number of layers changed, or 0. */
ZORVA_API int32_t pdfDeleteAppEvents(void* pdf, int32_t reserved, int32_t events);

/* ZORVA_ACTION_* of action action; -1 for a kind without a code or a bad handle. */
ZORVA_API int32_t pdfGetActionType(void* pdf, int32_t action);
/* ZORVA_ACTION_* of the owner's index-th binding; -1 when there is none. */
ZORVA_API int32_t pdfGetActionTypeEx(void* pdf, int32_t objKind, int32_t objHandle, int32_t index);
/* The open action's handle for objKind 0 and index 0; 0 otherwise. */
ZORVA_API int32_t pdfGetActionHandle(void* pdf, int32_t objKind, int32_t objHandle, int32_t index);
/* Script of JavaScript action action: length in bytes and unicode 0; null
   for an empty script or another kind (outputs untouched then). */
ZORVA_API const char* pdfGetJavaScript(void* pdf, int32_t action, int32_t* length, int32_t* unicode);
ZORVA_API const char* pdfGetJavaScriptAction(void* pdf, int32_t action, int32_t* length, int32_t* unicode);
/* Script of the owner's index-th binding when it is a JavaScript action;
   every output is set (0 first); null when an output is null. */
ZORVA_API const char* pdfGetJavaScriptAction2(void* pdf, int32_t objKind, int32_t objHandle, int32_t index,
                                              int32_t* length, int32_t* unicode, int32_t* event);
/* The open action's script; null when the open action is not JavaScript.
   A script stored as UTF-16 comes back with each unit's low byte (A). */
ZORVA_API const char* pdfGetOpenActionJavaScript(void* pdf);
ZORVA_API const char* pdfGetOpenActionJavaScriptA(void* pdf);
ZORVA_API const uint16_t* pdfGetOpenActionJavaScriptW(void* pdf);

/* Getters of one kind each: -1 when action is an action of that kind, else
   0. A non-null record is zeroed and sized first. */
ZORVA_API int32_t pdfGetGoToAction(void* pdf, int32_t action, ZorvaGoToAction* out);
ZORVA_API int32_t pdfGetGoToRAction(void* pdf, int32_t action, ZorvaGoToRAction* out);
ZORVA_API int32_t pdfGetHideAction(void* pdf, int32_t action, ZorvaHideAction* out);
ZORVA_API int32_t pdfGetImportDataAction(void* pdf, int32_t action, ZorvaImportDataAction* out);
ZORVA_API int32_t pdfGetJavaScriptActionEx(void* pdf, int32_t action, ZorvaJavaScriptAction* out);
ZORVA_API int32_t pdfGetLaunchAction(void* pdf, int32_t action, ZorvaLaunchAction* out);
ZORVA_API int32_t pdfGetMovieAction(void* pdf, int32_t action, ZorvaMovieAction* out);
ZORVA_API int32_t pdfGetNamedAction(void* pdf, int32_t action, ZorvaNamedAction* out);
ZORVA_API int32_t pdfGetResetAction(void* pdf, int32_t action, ZorvaResetAction* out);
ZORVA_API int32_t pdfGetSubmitAction(void* pdf, int32_t action, ZorvaSubmitAction* out);
ZORVA_API int32_t pdfGetURIAction(void* pdf, int32_t action, ZorvaURIAction* out);

/* The number of bindings of the owner; out gets the first, and out->next
   the node of the second, whose next names the third ... Each call makes
   new nodes; they stay valid for the life of the process. 0 for a null out. */
ZORVA_API int32_t pdfGetObjActions(void* pdf, int32_t objKind, int32_t objHandle, ZorvaObjEvent* out);
/* Fills out from node: -1, or 0 (out untouched) for anything not a node. */
ZORVA_API int32_t pdfGetObjEvent(const void* node, ZorvaObjEvent* out);

#ifdef __cplusplus
}
#endif

#endif
