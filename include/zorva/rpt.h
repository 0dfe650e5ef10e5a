/* Zorva PDF engine: banded reports (rpt*).
 *
 * Results: -1 (all bits set) means success and 0 failure, except that
 * rptCreateEngine* and rptOpenReport* return a handle or null and
 * rptGetPageCount a count or -1 for a handle that is not a live report (0
 * being a valid count); no exception leaves an export.
 *
 * A host creates a report engine, opens report definitions with it (report
 * definition XML, ".zrpt", or a compiled report file, ".zrpc", whose bytes
 * begin with "ZRPC"), sets parameters on the opened reports and closes them.
 * docs/REPORTS.md describes the report definition format: its elements and
 * attributes, bands, expressions, {{ }} tags, data sources and export
 * targets, with a complete example.
 * Opening reads and checks the whole definition: names, sizes, references,
 * the syntax of every expression and of every {{ }} tag in texts.
 * rptRender lays a report out over its data ("csv", "json" and "xml"
 * sources: a file path or "text:" followed by the data; "mem" datasets that
 * code inside the library registers; or a provider the host registers; an
 * "odbc" source always fails with 4002, as there is no database binding),
 * and rptExport* writes the result as a PDF, HTML, SVG or plain-text pages,
 * a PNG or BMP picture of the first page, a CSV, JSON or XML table, an
 * XLSX or XLS workbook, or, for a target of 100 or above, through an
 * exporter the host registers; preview shows the pages in the viewer window
 * and print sends them to a printer. Hosts extend the engine with data
 * providers, functions for report expressions and exporters, directly or
 * through plugin libraries (see "Plugins" below).
 *
 * Handles: engines and reports are opaque tokens of the library's handle
 * table, never addresses, and a token is never handed out again once its
 * object is gone: a stale or foreign handle gives the failure value. A
 * report remembers its engine's handle; once that engine is deleted the
 * report can still be closed (and counted), but every other call on it
 * fails with error 9001 in the thread's boot error.
 *
 * Text: the A forms and the suffix-less forms take zero-terminated UTF-8
 * (paths, names, values); the W forms take zero-terminated UTF-16 as
 * uint16_t units in host byte order (never wchar_t). A null text counts as
 * empty unless the comment says otherwise. Paths go to the system as the
 * UTF-8 bytes.
 *
 * Errors: every engine keeps its last error, which rptGetLastError copies
 * into a ZorvaRptErrorInfo; each thread keeps a boot error for what happens
 * before an engine exists or without a live one (rptGetLastError with a
 * null engine reads it). Errors stored by the exports have the category
 * "api" and as context the export's name without its A/W suffix
 * ("rptOpenReport"), followed by ": " and the item that failed when a
 * report definition is at fault ("rptOpenReport: Body[3]"). Codes: 2001 to
 * 2007 and 2101 to 2104 reading and checking a definition, 3xxx
 * expressions, 4xxx data, 5xxx subreports, 6002 and 6003 printing and
 * preview, 7001 plugins and custom exporters, 9001 an invalid engine
 * handle, 9002 an unknown export target, 9999 anything else.
 *
 * Callbacks run on the thread that made the export call. Records are laid
 * out for 64-bit little-endian hosts; offsets are given. */
#ifndef ZORVA_RPT_H
#define ZORVA_RPT_H

#include "zorva/common.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus)
#define ZORVA_RPT_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZORVA_RPT_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
/* C99 has no static assertion: an array of negative size stands in. */
#define ZORVA_RPT_CONCAT2(a, b) a##b
#define ZORVA_RPT_CONCAT(a, b) ZORVA_RPT_CONCAT2(a, b)
#define ZORVA_RPT_STATIC_ASSERT(cond, msg) \
    typedef char ZORVA_RPT_CONCAT(ZorvaRptLayoutCheck, __LINE__)[(cond) ? 1 : -1]
#endif

/* ---- Records ----------------------------------------------------------- */

/* One error as rptGetLastError hands it out: 596 bytes, no gaps. Each text
   is zero-terminated, cut bytewise to its field (a cut may fall inside a
   UTF-8 sequence). Code 0 and empty texts mean no error. */
typedef struct ZorvaRptErrorInfo {
    int32_t code;      /* offset 0 */
    char category[16]; /* offset 4: "api" */
    char context[64];  /* offset 20: the operation, ": " and the item */
    char message[256]; /* offset 84 */
    char hint[256];    /* offset 340: advice for the host */
} ZorvaRptErrorInfo;

/* Kinds of ZorvaRptCValue and of provider fields. */
#define ZORVA_RPT_NULL 0
#define ZORVA_RPT_BOOL 1
#define ZORVA_RPT_INT 2
#define ZORVA_RPT_FLOAT 3
#define ZORVA_RPT_DATE 4 /* d holds days since 1899-12-30, the time as its fraction */
#define ZORVA_RPT_STRING 5

/* A value crossing to and from host code: 32 bytes. kind is one of the
   kinds above (any other value is null); b, i and d are filled whatever the
   kind; s is zero-terminated UTF-8 for strings, else null. */
typedef struct ZorvaRptCValue {
    int32_t kind;  /* offset 0 */
    int32_t b;     /* offset 4: 0 false, anything else true */
    int64_t i;     /* offset 8 */
    double d;      /* offset 16 */
    const char* s; /* offset 24 */
} ZorvaRptCValue;

/* A run parameter handed to a provider's open: 40 bytes. */
typedef struct ZorvaRptCParam {
    const char* name;     /* offset 0: zero-terminated UTF-8 */
    ZorvaRptCValue value; /* offset 8 */
} ZorvaRptCParam;

/* One field a provider's schema call describes: 68 bytes. name must end
   with its zero inside the 64 bytes; kind 0 to 4 as above, any other value
   is taken as a string field. */
typedef struct ZorvaRptField {
    char name[64]; /* offset 0 */
    int32_t kind;  /* offset 64 */
} ZorvaRptField;

/* A host data provider: nine function pointers, 72 bytes. open, schema,
   fetch and getval must be set. Texts are zero-terminated UTF-8 and stay
   valid only during the call. */
typedef struct ZorvaRptProviderVTable {
    /* Opens a cursor over source and query: stores it in *cursor and
       returns 0 or more; a negative result (or no cursor) fails. params is
       null when count is 0. */
    int32_t (*open)(void* user, const char* source, const char* query, const ZorvaRptCParam* params,
                    int32_t count, void** cursor);
    /* Describes the fields into the zero-filled array of capacity (256)
       records; returns the field count, negative on failure. */
    int32_t (*schema)(void* cursor, ZorvaRptField* fields, int32_t capacity);
    /* Moves to the next row: positive a row, 0 the end, negative a failure. */
    int32_t (*fetch)(void* cursor);
    /* Fills the zeroed value of a column of the current row; negative on
       failure. A string stays the host's and must be valid until the call
       returns. */
    int32_t (*getval)(void* cursor, int32_t column, ZorvaRptCValue* value);
    /* Goes back before the first row; negative on failure. Null for a
       forward-only cursor. */
    int32_t (*rewind)(void* cursor);
    void* reserved[3]; /* never called */
    /* Releases the cursor, once; may be null. */
    void (*close)(void* cursor);
} ZorvaRptProviderVTable;

/* A host function callable from report expressions: count arguments (args
   null when count is 0) and one zeroed result record to fill; returns 0 for
   success. A string result stays the host's and must still be valid when
   the callback returns. */
typedef int32_t (*ZorvaRptFunction)(void* user, const ZorvaRptCValue* args, int32_t count,
                                    ZorvaRptCValue* result);

/* A host exporter for export targets 100 and above: writes the report's
   last run to path (UTF-8); returns 0 for success. */
typedef int32_t (*ZorvaRptExporter)(void* user, void* report, const char* path);

/* ---- Plugins -----------------------------------------------------------

   A plugin is a shared library that exports
       const ZorvaRptPluginInfo* RptGetPluginInfo(void);
   rptLoadPluginA loads it, checks the record and calls its init with a
   table of entry points, through which the plugin registers functions,
   providers and exporters as the rptRegister* exports do. The library
   stays loaded until its engine is deleted, which first calls every
   plugin's shutdown (in load order), then frees what the engine keeps for
   host functions, then closes the libraries. Loading a library twice runs
   its init twice and its shutdown twice. */

/* The entry points of ZorvaRptPluginHost: each returns 0 for success and -1
   for a dead engine, a null name, table or callback, an empty function name
   or an exporter id below 100. */
typedef int32_t (*ZorvaRptRegisterFunctionFn)(void* engine, const char* name, int32_t minArgs,
                                              int32_t maxArgs, ZorvaRptFunction callback, void* user);
typedef int32_t (*ZorvaRptRegisterProviderFn)(void* engine, const char* name,
                                              const ZorvaRptProviderVTable* table, void* user);
typedef int32_t (*ZorvaRptRegisterExporterFn)(void* engine, int32_t id, ZorvaRptExporter callback,
                                              void* user);

/* What init receives: 36 bytes, packed to 4-byte alignment. It lives only
   during the init call; a plugin copies what it keeps. */
#pragma pack(push, 4)
typedef struct ZorvaRptPluginHost {
    uint32_t size;                               /* offset 0: 36 */
    void* engine;                                /* offset 4: the engine handle */
    ZorvaRptRegisterFunctionFn registerFunction; /* offset 12 */
    ZorvaRptRegisterProviderFn registerProvider; /* offset 20 */
    ZorvaRptRegisterExporterFn registerExporter; /* offset 28 */
} ZorvaRptPluginHost;
#pragma pack(pop)

/* Returns 0 for success; any other value refuses the plugin. */
typedef int32_t (*ZorvaRptPluginInit)(const ZorvaRptPluginHost* host);
typedef void (*ZorvaRptPluginShutdown)(void);

/* The record RptGetPluginInfo returns: at least 40 bytes. It stays the
   plugin's; the engine reads it once while loading. */
typedef struct ZorvaRptPluginInfo {
    uint32_t size;                   /* offset 0: at least 40 */
    uint32_t abiVersion;             /* offset 4: at most ZORVA_RPT_PLUGIN_ABI */
    const void* reserved[2];         /* offset 8: not read */
    ZorvaRptPluginInit init;         /* offset 24: must be set */
    ZorvaRptPluginShutdown shutdown; /* offset 32: may be null */
} ZorvaRptPluginInfo;

/* The type of the one symbol a plugin exports. */
typedef const ZorvaRptPluginInfo* (*ZorvaRptGetPluginInfoFn)(void);

#define ZORVA_RPT_PLUGIN_ABI 1
#define ZORVA_RPT_PLUGIN_ENTRY "RptGetPluginInfo"

ZORVA_RPT_STATIC_ASSERT(sizeof(ZorvaRptErrorInfo) == 596, "ZorvaRptErrorInfo is 596 bytes");
ZORVA_RPT_STATIC_ASSERT(offsetof(ZorvaRptErrorInfo, category) == 4 &&
                            offsetof(ZorvaRptErrorInfo, context) == 20,
                        "ZorvaRptErrorInfo keeps its offsets");
ZORVA_RPT_STATIC_ASSERT(offsetof(ZorvaRptErrorInfo, message) == 84 &&
                            offsetof(ZorvaRptErrorInfo, hint) == 340,
                        "ZorvaRptErrorInfo keeps its offsets");
ZORVA_RPT_STATIC_ASSERT(sizeof(ZorvaRptCValue) == 32 && offsetof(ZorvaRptCValue, s) == 24,
                        "ZorvaRptCValue is 32 bytes");
ZORVA_RPT_STATIC_ASSERT(sizeof(ZorvaRptCParam) == 40 && offsetof(ZorvaRptCParam, value) == 8,
                        "ZorvaRptCParam is 40 bytes");
ZORVA_RPT_STATIC_ASSERT(sizeof(ZorvaRptField) == 68 && offsetof(ZorvaRptField, kind) == 64,
                        "ZorvaRptField is 68 bytes");
ZORVA_RPT_STATIC_ASSERT(sizeof(void*) != 8 || (sizeof(ZorvaRptProviderVTable) == 72 &&
                                               offsetof(ZorvaRptProviderVTable, rewind) == 32 &&
                                               offsetof(ZorvaRptProviderVTable, close) == 64),
                        "ZorvaRptProviderVTable is nine pointers");
ZORVA_RPT_STATIC_ASSERT(sizeof(void*) != 8 ||
                            (sizeof(ZorvaRptPluginHost) == 36 && offsetof(ZorvaRptPluginHost, engine) == 4 &&
                             offsetof(ZorvaRptPluginHost, registerFunction) == 12),
                        "ZorvaRptPluginHost is 36 bytes, packed");
ZORVA_RPT_STATIC_ASSERT(sizeof(void*) != 8 || (offsetof(ZorvaRptPluginHost, registerProvider) == 20 &&
                                               offsetof(ZorvaRptPluginHost, registerExporter) == 28),
                        "ZorvaRptPluginHost keeps its offsets");
ZORVA_RPT_STATIC_ASSERT(sizeof(void*) != 8 || (sizeof(ZorvaRptPluginInfo) == 40 &&
                                               offsetof(ZorvaRptPluginInfo, abiVersion) == 4 &&
                                               offsetof(ZorvaRptPluginInfo, init) == 24 &&
                                               offsetof(ZorvaRptPluginInfo, shutdown) == 32),
                        "ZorvaRptPluginInfo is 40 bytes");

/* Export targets of rptExport*; 100 and above name host exporters. */
#define ZORVA_RPT_EXPORT_PDF 0
#define ZORVA_RPT_EXPORT_HTML 1
#define ZORVA_RPT_EXPORT_CSV 2
#define ZORVA_RPT_EXPORT_JSON 3
#define ZORVA_RPT_EXPORT_XML 4
#define ZORVA_RPT_EXPORT_TEXT 5
#define ZORVA_RPT_EXPORT_SVG 6
#define ZORVA_RPT_EXPORT_XLSX 7
#define ZORVA_RPT_EXPORT_PNG 8 /* the first page at 96 dpi */
#define ZORVA_RPT_EXPORT_BMP 9 /* the first page at 96 dpi */
#define ZORVA_RPT_EXPORT_XLS 10
#define ZORVA_RPT_EXPORT_CUSTOM 100

/* ---- Engines ----------------------------------------------------------- */

/* A new engine and a cleared boot error; null only when it cannot be made.
   Both arguments are accepted and not used. Delete it with rptDeleteEngine. */
ZORVA_API void* rptCreateEngineA(void* pdf, const char* options);
ZORVA_API void* rptCreateEngineW(void* pdf, const uint16_t* options);
ZORVA_API void* rptCreateEngine(void* pdf, const char* options);
/* -1 when the engine was deleted; 0 for a handle that is not a live engine.
   Close its reports first: they can do nothing more once it is gone. */
ZORVA_API int32_t rptDeleteEngine(void* engine);
/* Copies the engine's last error into *info (reading does not clear it), or
   with a null engine the thread's boot error; -1. A handle that is not a
   live engine gives error 9001 (context "rptGetLastError") in *info and -1.
   0 only for a null info. */
ZORVA_API int32_t rptGetLastError(void* engine, ZorvaRptErrorInfo* info);
/* Writes the version of the report engine, 0.1.0, through the non-null
   pointers; -1. */
ZORVA_API int32_t rptGetVersion(int32_t* major, int32_t* minor, int32_t* patch);

/* ---- Reports ----------------------------------------------------------- */

/* Reads, checks and opens the report file at path: a new report handle, or
   null. A path that names no readable regular file stores error 2001
   ("Report file not found: " and the path); a definition at fault stores
   its error on the engine: XML that does not parse 2001 with the line and
   the reason, a page side outside 3 to 14400 points (about 1.06 to 5080
   mm) or a margin that is not a finite number 2101, a data source that is
   its own master through others 2103. A handle that is not a live engine
   stores error 9001 in the thread's boot error. The W form gives null for
   a null path. */
ZORVA_API void* rptOpenReportA(void* engine, const char* path);
ZORVA_API void* rptOpenReportW(void* engine, const uint16_t* path);
ZORVA_API void* rptOpenReport(void* engine, const char* path);
/* As rptOpenReportA over a copy of length bytes at data (read as a compiled
   report when they begin with "ZRPC", else as report XML); null without
   storing an error for a null data or a length of 0 or less. Subreport
   paths of such a report are taken as they are written. */
ZORVA_API void* rptOpenReportMem(void* engine, const void* data, int32_t length);
/* -1 when the report was closed; 0 for a handle that is not a live report. */
ZORVA_API int32_t rptCloseReport(void* report);
/* Sets a run parameter, kept across runs; a name set again in another ASCII
   letter case replaces the value and keeps its first spelling. -1; 0 for a
   handle that is not a live report or a null name (an empty name is
   accepted). A null value is the empty text. The W form converts only the
   value; the name is UTF-8 in all forms. */
ZORVA_API int32_t rptSetParamStrA(void* report, const char* name, const char* value);
ZORVA_API int32_t rptSetParamStrW(void* report, const char* name, const uint16_t* value);
ZORVA_API int32_t rptSetParamStr(void* report, const char* name, const char* value);
/* As rptSetParamStrA with a float value. */
ZORVA_API int32_t rptSetParamNum(void* report, const char* name, double value);
/* As rptSetParamStrA with an integer value. */
ZORVA_API int32_t rptSetParamInt(void* report, const char* name, int64_t value);

/* ---- Extensions -------------------------------------------------------- */

/* Registers a host data provider under name, replacing one of the same
   name in any ASCII letter case (a built-in one too: "csv"); the table is
   copied, user goes to open. -1; 0 without storing an error for a handle
   that is not a live engine or a null name or table. Errors of the
   provider: 4002 when open fails or sets no cursor ("Callback provider
   \"name\" open failed (n)"), when schema fails, or when fetch fails
   ("Callback provider fetch failed (n)"); 4004 when getval fails; 4007 for
   a rewind of a forward-only cursor or a failed rewind. A schema count
   above 256 is taken as 256; a field name that fills all 64 bytes is read
   as its first 63. close runs once per opened cursor, also when its schema
   call failed. */
ZORVA_API int32_t rptRegisterProviderA(void* engine, const char* name, const ZorvaRptProviderVTable* table,
                                       void* user);
ZORVA_API int32_t rptRegisterProvider(void* engine, const char* name, const ZorvaRptProviderVTable* table,
                                      void* user);
/* Registers a function for report expressions taking minArgs to maxArgs
   arguments (a negative maxArgs: no maximum), replacing one of the same
   name in any ASCII letter case; a built-in function of the same name is
   still the one expressions call. -1; 0 without storing an error for a
   handle that is not a live engine, a null or empty name or a null
   callback. A callback that returns non-zero n fails the run with 3006
   ("Plugin function failed with code n"); a result it leaves untouched is
   null. */
ZORVA_API int32_t rptRegisterFunctionA(void* engine, const char* name, int32_t minArgs, int32_t maxArgs,
                                       ZorvaRptFunction callback, void* user);
ZORVA_API int32_t rptRegisterFunction(void* engine, const char* name, int32_t minArgs, int32_t maxArgs,
                                      ZorvaRptFunction callback, void* user);
/* Registers an exporter for export target id, replacing the callback of
   that id. -1; 0 without storing an error for a handle that is not a live
   engine, a null callback or an id below 100 (ZORVA_RPT_EXPORT_CUSTOM). An
   exporter returning
   non-zero n fails the export with 7001 ("Plugin exporter failed with code
   n"). */
ZORVA_API int32_t rptRegisterExporter(void* engine, int32_t id, ZorvaRptExporter callback, void* user);
/* Loads a plugin library (see "Plugins"). -1; 0 without storing an error
   for a handle that is not a live engine or a null or empty path. Every
   failure stores 7001 (context "rptLoadPlugin", empty hint): "Plugin file
   not found: " and the path (also for a path that is no regular file),
   "Plugin DLL could not be loaded: " and the path, "Not a ZorvaReport
   plugin (RptGetPluginInfo export missing)", "Plugin info structure
   invalid", "Plugin ABI n is newer than this runtime (max 1)", "Plugin has
   no init entry point", "Plugin init() failed". A refused library is closed
   again unless its init registered something before failing. The W form
   converts the UTF-16 path to UTF-8. */
ZORVA_API int32_t rptLoadPluginA(void* engine, const char* path);
ZORVA_API int32_t rptLoadPluginW(void* engine, const uint16_t* path);
ZORVA_API int32_t rptLoadPlugin(void* engine, const char* path);

/* ---- Running and output ------------------------------------------------ */

/* Runs the report with its current parameters and keeps the result; a
   failed run (error with context "rptRender") keeps the previous result. */
ZORVA_API int32_t rptRender(void* report);
/* The page count of the last successful run; 0 when the report has not run
   successfully; -1 for a handle that is not a live report. */
ZORVA_API int32_t rptGetPageCount(void* report);
/* Writes the last run (running first when the report never ran) as target
   (ZORVA_RPT_EXPORT_...) to path. 0 without storing an error for an empty
   or null path. ZORVA_RPT_EXPORT_PDF, _HTML, _CSV, _JSON, _XML, _TEXT, _SVG,
   _XLSX and _XLS work (the table targets write one row per printed detail
   record; SVG writes one file per page, path for page 1 and "_p2", "_p3",
   ... before the extension for the others); a file
   that cannot be written fails with 9999 naming the path and leaves
   nothing there; a table too large for XLS or XLSX fails with 9999 "XLS
   export: too large for the format" (or XLSX) before anything is written.
   ZORVA_RPT_EXPORT_PNG and _BMP write page 1 at 96 dpi (page size in
   pixels at that resolution); a failure is 9999 "Image export: " and the
   reason.
   A target with a registered exporter calls it with the report handle and
   the UTF-8 path, and any other target is unknown (9002); all with context
   "rptExport". */
ZORVA_API int32_t rptExportA(void* report, int32_t target, const char* path);
ZORVA_API int32_t rptExportW(void* report, int32_t target, const uint16_t* path);
ZORVA_API int32_t rptExport(void* report, int32_t target, const char* path);
/* Shows the last run (running first when the report never ran) in the
   preview window (vwrShowFileW) under title (null or empty: "ZorvaReport
   Preview") and returns after it was closed. The PDF goes to a new file in
   the temporary directory that is removed again in every case. 0 with
   error 6003 "Preview: Preview window could not be shown" when the window
   was refused (not the main thread, no viewer module, no display), 6003
   without a temporary directory, 9999 when the file could not be made
   (context "rptPreview"). */
ZORVA_API int32_t rptPreviewA(void* report, const char* title);
ZORVA_API int32_t rptPreviewW(void* report, const uint16_t* title);
ZORVA_API int32_t rptPreview(void* report, const char* title);
/* Prints the last run (running first when the report never ran) on the
   named CUPS destination as one PDF job titled with the report's name
   ("ZorvaReport" when it has none); options are accepted and not used.
   -1 when CUPS took the job. 0 without storing an error for an empty or
   null printer name. Otherwise 0 with context "rptPrint" and error 6002
   "Print: cupsPrintFile failed (...)" when CUPS does not take the job, or
   9999 "Print: Could not create a scratch temp file for printing" when
   the temporary directory (RUZUVADU_TEMP_DIR, else TMPDIR, else /tmp)
   takes no file. The temporary PDF is made under a new name there and
   removed once CUPS has it. */
ZORVA_API int32_t rptPrintA(void* report, const char* printer, const char* options);
ZORVA_API int32_t rptPrintW(void* report, const uint16_t* printer, const uint16_t* options);
ZORVA_API int32_t rptPrint(void* report, const char* printer, const char* options);

#ifdef __cplusplus
}
#endif

#endif
