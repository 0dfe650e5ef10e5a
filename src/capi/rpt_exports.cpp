// Reports (rpt*): each export resolves its handle, converts its texts to
// UTF-8 and hands the work to the engine or the render job. Errors go to
// the engine's last error, or to the thread's boot error where no live
// engine is known.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/unicode_text.h"
#include "foundation/utf8_files.h"
#include "foundation/wide_text.h"
#include "foundation/zorva_memory.h"
#include "report/rpt_compiler.h"
#include "report/rpt_engine.h"
#include "report/rpt_error.h"
#include "report/rpt_plugins.h"
#include "report/rpt_value.h"
#include "zorva/rpt.h"

using namespace zorva;

// Lets a host drive the report engine through opaque handles and keeps what the engine throws
// behind the C boundary. The usual path is to create an engine, open a report on it from a file or
// from memory, set parameters, render, then export, preview or print, and to close the report
// before deleting the engine. The narrow, wide and unsuffixed forms of an export end in the same
// helper. Most helpers go through OnJob or OnEngine, which resolve the handle, run the body and
// store a thrown error in the engine.
static_assert(sizeof(ZorvaRptErrorInfo) == sizeof(TRptErrorInfoC));
// rptGetLastError casts a pointer to one of these records into a pointer to the other, so both
// must agree byte for byte in where the texts lie. A field added to only one of them stops the
// build here.
static_assert(offsetof(ZorvaRptErrorInfo, context) == offsetof(TRptErrorInfoC, context));
static_assert(offsetof(ZorvaRptErrorInfo, message) == offsetof(TRptErrorInfoC, message));
static_assert(offsetof(ZorvaRptErrorInfo, hint) == offsetof(TRptErrorInfoC, hint));

namespace {

// Success is -1, so a host should compare with 0 rather than with 1. In rptGetPageCount the same
// -1 means failure.
constexpr int32_t kOk = -1;
constexpr int32_t kFailed = 0;

constexpr const char* kBadEngine = "The engine handle is not valid.";

// The bytes are taken as they are, with no change of encoding. Null becomes empty, which lets the
// empty checks in Export and Print catch a null argument too.
std::string Utf8FromHost(const char* text) { return text ? std::string(text) : std::string(); }

// W2Narrow: the units up to the terminating zero as UTF-8; null is empty.
std::string Utf8FromWide(const uint16_t* text) { return utf8_from_u16(U16FromHost(text)); }

// The boot error belongs to the calling thread, so the host has to ask for it with
// rptGetLastError(null) on the thread whose call failed.
void SetBootError(int32_t code, const std::string& context, const std::string& message,
                  const std::string& hint) {
    RptBootError() = RptError(code, "api", context, message, hint);
}

// The engine of a job, or null with error 9001 in the thread's boot error:
// the job outlived it.
TRptEngine* EngineOf(const TRptRenderJob& job, const char* context) {
    TRptEngine* engine = job.Engine();
    if (!engine)
        SetBootError(9001, context, "The report's engine has been deleted.",
                     "Close the reports of an engine before deleting it.");
    return engine;
}

// Stores what was thrown as the engine's last error: standard exceptions
// only; anything else fails the call without a word.
void StoreCurrent(TRptEngine* engine, const char* context) noexcept {
    // Rethrows the exception being handled in order to learn its type. This works only when called
    // from inside a catch block; with no exception in flight, the bare throw terminates the
    // process.
    try {
        throw;
    } catch (const std::exception& e) {
        // Storing the error can itself throw, for instance when memory runs out. The function is
        // noexcept, so letting that escape would end the process.
        try {
            RptStoreJobError(engine, context, e);
        } catch (...) {
        }
    } catch (...) {
    }
}

// Runs body on a live report whose engine still exists; 0 when the handle
// is not a live report, the engine is gone, or body throws.
template <class Body>
int32_t OnJob(void* handle, const char* context, Body&& body) noexcept {
    // Declared outside the try so that the catch block can reach it. It is still null there if
    // resolving the handle was what threw.
    TRptEngine* engine = nullptr;
    try {
        TRptRenderJob* job = ResolveHandleAs<TRptRenderJob>(handle);
        if (!job) return kFailed;
        engine = EngineOf(*job, context);
        if (!engine) return kFailed;
        // A body that returns false fails the call without an error being stored here; a body that
        // wants a message on the engine has to throw.
        return body(*job) ? kOk : kFailed;
    } catch (...) {
        StoreCurrent(engine, context);
        return kFailed;
    }
}

// Unlike in OnJob, the body's result goes to the host unchanged, so it must return kOk or kFailed.
// A plain true would arrive as 1 instead of -1.
template <class Body>
int32_t OnEngine(void* handle, const char* context, Body&& body) noexcept {
    TRptEngine* engine = nullptr;
    try {
        engine = ResolveHandleAs<TRptEngine>(handle);
        if (!engine) return kFailed;
        return body(*engine);
    } catch (...) {
        StoreCurrent(engine, context);
        return kFailed;
    }
}

void* CreateEngine() noexcept {
    try {
        auto engine = std::make_unique<TRptEngine>();
        // Clears what an earlier failure left on this thread, so that rptGetLastError(null) does
        // not report it after a successful start. If the constructor throws, the old error stays.
        RptBootError() = RptOkError();
        void* handle = const_cast<void*>(GHandleTable()->Register(engine.get()));
        // Ownership is given up only once the table holds the engine. If Register throws, the
        // unique_ptr still deletes it; afterwards DeleteHandle is what destroys it.
        engine.release();
        return handle;
    } catch (...) {
        return nullptr;
    }
}

// The content decides and not the file extension: a file named .zrpt that begins with these four
// bytes is loaded as a compiled report. Input shorter than four bytes is treated as XML.
bool StartsWithMagic(const std::string& bytes) {
    return bytes.size() >= 4 && bytes.compare(0, 4, "ZRPC") == 0;
}

// ASCII is valid UTF-8 as it stands; only other text needs the repairing copy.
bool IsAscii(const std::string& bytes) {
    // The cast matters where char is signed: the byte 0xC3 would be -61, pass as less than 0x80,
    // and the text would skip the repair. Empty input counts as ASCII.
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void* OpenReportCore(void* engineHandle, const std::string& bytes, const std::string& baseDir) noexcept {
    TRptEngine* engine = nullptr;
    try {
        engine = ResolveHandleAs<TRptEngine>(engineHandle);
        if (!engine) {
            // With no live engine there is nowhere else to keep the error, so it goes to the
            // thread.
            SetBootError(9001, "rptOpenReport", kBadEngine,
                         "Pass a live handle returned by rptCreateEngine.");
            return nullptr;
        }
        std::unique_ptr<TRptCompiledReport> compiled;
        // The magic is tested first because a compiled report is binary: the repairing copy meant
        // for text could change its bytes.
        if (StartsWithMagic(bytes))
            compiled = RptCompileFromBlob(bytes);
        else if (IsAscii(bytes))
            compiled = RptCompileFromXml(bytes);
        else
            compiled = RptCompileFromXml(RptUtf8Sanitize(bytes));
        // The job is given the engine's handle and not its address, and EngineOf later asks the
        // job for the engine and may get null.
        auto job = std::make_unique<TRptRenderJob>(engine->Handle(), std::move(compiled));
        // Set before the job is registered, so no other thread can find a job that still lacks its
        // directory.
        if (!baseDir.empty()) job->SetBaseDir(baseDir);
        void* handle = const_cast<void*>(GHandleTable()->Register(job.get()));
        job.release();
        return handle;
    } catch (...) {
        StoreCurrent(engine, "rptOpenReport");
        return nullptr;
    }
}

void* OpenReportPath(void* engineHandle, const std::string& path) noexcept {
    try {
        std::string bytes;
        if (!RptReadFileUtf8Path(path, bytes)) {
            // A missing file is recorded only when the handle names a live engine; otherwise the
            // call just returns null.
            if (TRptEngine* engine = ResolveHandleAs<TRptEngine>(engineHandle))
                engine->errors.SetError(RptError(2001, "api", "rptOpenReport",
                                                 "Report file not found: " + path,
                                                 "Check the path; both .zrpt and .zrpc are accepted."));
            return nullptr;
        }
        const size_t slash = path.find_last_of("/\\");
        return OpenReportCore(engineHandle, bytes,
                              slash == std::string::npos ? "" : path.substr(0, slash + 1));
    } catch (...) {
        return nullptr;
    }
}

int32_t SetParam(void* report, const char* name, const TRptValue& value, const char* context) noexcept {
    // A null name fails before the handle is looked at, and no error is stored for it.
    if (!name) return kFailed;
    return OnJob(report, context, [&](TRptRenderJob& job) {
        job.SetParam(name, value);
        return true;
    });
}

// Has its own try because RVStr runs before SetParam is entered and so outside the protection of
// OnJob.
int32_t SetParamStr(void* report, const char* name, const std::string& value) noexcept {
    try {
        return SetParam(report, name, RVStr(value), "rptSetParamStr");
    } catch (...) {
        return kFailed;
    }
}

int32_t RegisterProvider(void* engine, const char* name, const ZorvaRptProviderVTable* table,
                         void* user) noexcept {
    return OnEngine(engine, "rptRegisterProvider", [&](TRptEngine& e) {
        // A null name or table returns 0 without storing an error, so the engine's last error may
        // still describe an earlier call.
        if (!name || !table) return kFailed;
        RptEngineRegisterCProvider(e, name, *table, user);
        return kOk;
    });
}

int32_t RegisterFunction(void* engine, const char* name, int32_t minArgs, int32_t maxArgs,
                         ZorvaRptFunction callback, void* user) noexcept {
    return OnEngine(engine, "rptRegisterFunction", [&](TRptEngine& e) {
        if (!name) return kFailed;
        // The argument counts and the callback are passed on as given; if the engine declines
        // them, its false becomes 0.
        return RptEngineRegisterCFunction(&e, name, minArgs, maxArgs, callback, user) ? kOk : kFailed;
    });
}

// Every failure of the load is stored as 7001 with the loader's message.
int32_t LoadPlugin(void* engine, const std::string& path) noexcept {
    // Written out instead of using OnEngine, whose catch block would store the failure through
    // RptStoreJobError and not under this fixed code.
    TRptEngine* e = nullptr;
    try {
        e = ResolveHandleAs<TRptEngine>(engine);
        if (!e || path.empty()) return kFailed;
        RptLoadPlugin(*e, path);
        return kOk;
    } catch (const std::exception& failure) {
        try {
            // The engine is null here if resolving the handle was what threw, and then the failure
            // is not stored.
            if (e) e->errors.SetError(RptError(7001, "api", "rptLoadPlugin", failure.what(), ""));
        } catch (...) {
        }
        return kFailed;
    } catch (...) {
        return kFailed;
    }
}

// The job reports trouble by throwing, so reaching the end of the body counts as success. Export,
// Preview and Print work the same way.
int32_t Render(void* report) noexcept {
    return OnJob(report, "rptRender", [](TRptRenderJob& job) {
        job.Render();
        return true;
    });
}

int32_t Export(void* report, int32_t target, const std::string& path) noexcept {
    // An empty path, which is also what a null one has become, is refused before the job is
    // resolved and leaves no error behind.
    if (path.empty()) return kFailed;
    return OnJob(report, "rptExport", [&](TRptRenderJob& job) {
        job.Export(target, path);
        return true;
    });
}

// An empty title is accepted, unlike an empty path in Export or an empty printer in Print.
int32_t Preview(void* report, const std::string& title) noexcept {
    return OnJob(report, "rptPreview", [&](TRptRenderJob& job) {
        job.Preview(title);
        return true;
    });
}

int32_t Print(void* report, const std::string& printer, const std::string& options) noexcept {
    // Only the printer is required; empty options go on to the job.
    if (printer.empty()) return kFailed;
    return OnJob(report, "rptPrint", [&](TRptRenderJob& job) {
        job.Print(printer, options);
        return true;
    });
}

// Unregisters, then destroys: a call racing with the deletion no longer
// finds the object, and of two deletions of one handle only one wins.
template <class T>
int32_t DeleteHandle(void* handle) noexcept {
    // A static in a template exists once for each T, so deleting an engine does not wait for the
    // deletion of a report.
    static std::mutex deleting;
    try {
        T* object = nullptr;
        {
            // Looking up and unregistering must happen under one lock. Otherwise two threads could
            // both find the object before either removed it, and both would delete it.
            std::lock_guard<std::mutex> lock(deleting);
            object = ResolveHandleAs<T>(handle);
            if (!object) return kFailed;
            GHandleTable()->Unregister(handle);
        }
        // Runs after the lock is released, so a slow destructor does not hold up other deletions.
        delete object;
        return kOk;
    } catch (...) {
        return kFailed;
    }
}

}  // namespace

// The arguments are ignored in all three forms, which therefore behave alike.
ZORVA_API void* rptCreateEngineA(void*, const char*) { return CreateEngine(); }
ZORVA_API void* rptCreateEngineW(void*, const uint16_t*) { return CreateEngine(); }
ZORVA_API void* rptCreateEngine(void*, const char*) { return CreateEngine(); }

// Close the engine's reports first: a report that outlives its engine fails in OnJob with error
// 9001.
ZORVA_API int32_t rptDeleteEngine(void* engine) { return DeleteHandle<TRptEngine>(engine); }

// Null asks for the thread's boot error, a live handle for that engine's last error, and any other
// handle yields error 9001 in the record. The return value is 0 only when info is null.
ZORVA_API int32_t rptGetLastError(void* engine, ZorvaRptErrorInfo* info) {
    if (!info) return kFailed;
    try {
        TRptError error;
        if (!engine) {
            error = RptBootError();
        } else if (TRptEngine* e = ResolveHandleAs<TRptEngine>(engine)) {
            error = e->errors.GetLast();
        } else {
            error = RptError(9001, "api", "rptGetLastError", kBadEngine,
                             "Pass a live engine handle, or nil for the thread's boot error.");
        }
        RptErrorToC(error, reinterpret_cast<TRptErrorInfoC*>(info));
        return kOk;
    } catch (...) {
        // Fetching or converting the error threw. The record is zeroed so that no stale text
        // pointer remains, and the call still succeeds so that the host reads code 9999.
        std::memset(info, 0, sizeof(*info));
        info->code = 9999;
        return kOk;
    }
}

ZORVA_API int32_t rptGetVersion(int32_t* major, int32_t* minor, int32_t* patch) {
    // Each pointer may be null when the host does not want that part.
    if (major) *major = 0;
    if (minor) *minor = 1;
    if (patch) *patch = 0;
    return kOk;
}

// A null path becomes an empty one and goes on to the file read, while the wide form returns null
// at once.
ZORVA_API void* rptOpenReportA(void* engine, const char* path) {
    return OpenReportPath(engine, Utf8FromHost(path));
}

ZORVA_API void* rptOpenReportW(void* engine, const uint16_t* path) {
    if (!path) return nullptr;
    try {
        return OpenReportPath(engine, Utf8FromWide(path));
    } catch (...) {
        return nullptr;
    }
}

ZORVA_API void* rptOpenReport(void* engine, const char* path) { return rptOpenReportA(engine, path); }

ZORVA_API void* rptOpenReportMem(void* engine, const void* data, int32_t length) {
    // The sign is checked before the cast to size_t, where -1 would turn into an enormous length.
    if (!data || length <= 0) return nullptr;
    try {
        // The bytes are copied, so the host may release its buffer after the call, and they need
        // no terminating zero. Data from memory has no base directory.
        return OpenReportCore(engine,
                              std::string(static_cast<const char*>(data), static_cast<size_t>(length)), "");
    } catch (...) {
        return nullptr;
    }
}

// A second close of the same handle finds nothing registered and returns 0.
ZORVA_API int32_t rptCloseReport(void* report) { return DeleteHandle<TRptRenderJob>(report); }

ZORVA_API int32_t rptSetParamStrA(void* report, const char* name, const char* value) {
    // The text is converted before SetParamStr is entered, so a failed allocation has to be caught
    // here. The other exports that convert a text inside a try do so for the same reason.
    try {
        return SetParamStr(report, name, Utf8FromHost(value));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptSetParamStrW(void* report, const char* name, const uint16_t* value) {
    try {
        return SetParamStr(report, name, Utf8FromWide(value));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptSetParamStr(void* report, const char* name, const char* value) {
    return rptSetParamStrA(report, name, value);
}

ZORVA_API int32_t rptSetParamNum(void* report, const char* name, double value) {
    try {
        return SetParam(report, name, RVFloat(value), "rptSetParamNum");
    } catch (...) {
        return kFailed;
    }
}

// Whole numbers travel as int64_t because a double is not exact above 2^53: 9007199254740993
// passed to rptSetParamNum would arrive as 9007199254740992.
ZORVA_API int32_t rptSetParamInt(void* report, const char* name, int64_t value) {
    try {
        return SetParam(report, name, RVInt(value), "rptSetParamInt");
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptRegisterProviderA(void* engine, const char* name, const ZorvaRptProviderVTable* table,
                                       void* user) {
    return RegisterProvider(engine, name, table, user);
}

ZORVA_API int32_t rptRegisterProvider(void* engine, const char* name, const ZorvaRptProviderVTable* table,
                                      void* user) {
    return RegisterProvider(engine, name, table, user);
}

ZORVA_API int32_t rptRegisterFunctionA(void* engine, const char* name, int32_t minArgs, int32_t maxArgs,
                                       ZorvaRptFunction callback, void* user) {
    return RegisterFunction(engine, name, minArgs, maxArgs, callback, user);
}

ZORVA_API int32_t rptRegisterFunction(void* engine, const char* name, int32_t minArgs, int32_t maxArgs,
                                      ZorvaRptFunction callback, void* user) {
    return RegisterFunction(engine, name, minArgs, maxArgs, callback, user);
}

ZORVA_API int32_t rptRegisterExporter(void* engine, int32_t id, ZorvaRptExporter callback, void* user) {
    return OnEngine(engine, "rptRegisterExporter", [&](TRptEngine& e) {
        // Custom exporters start at ZORVA_RPT_EXPORT_CUSTOM itself; a lower id or a null callback
        // returns 0 without storing an error.
        if (!callback || id < ZORVA_RPT_EXPORT_CUSTOM) return kFailed;
        e.RegisterCustomExporter(id, callback, user);
        return kOk;
    });
}

ZORVA_API int32_t rptLoadPluginA(void* engine, const char* path) {
    if (!path) return kFailed;
    try {
        // The path turns into a std::string at this call, which may throw before LoadPlugin's own
        // try begins.
        return LoadPlugin(engine, path);
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptLoadPluginW(void* engine, const uint16_t* path) {
    if (!path) return kFailed;
    try {
        return LoadPlugin(engine, Utf8FromWide(path));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptLoadPlugin(void* engine, const char* path) { return rptLoadPluginA(engine, path); }

ZORVA_API int32_t rptRender(void* report) { return Render(report); }

ZORVA_API int32_t rptGetPageCount(void* report) {
    try {
        const TRptRenderJob* job = ResolveHandleAs<TRptRenderJob>(report);
        // Failure is -1 so that 0 remains a possible page count. The lookup bypasses OnJob, so it
        // does not ask for the engine and stores no error.
        return job ? job->PageCount() : -1;
    } catch (...) {
        return -1;
    }
}

ZORVA_API int32_t rptExportA(void* report, int32_t target, const char* path) {
    try {
        return Export(report, target, Utf8FromHost(path));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptExportW(void* report, int32_t target, const uint16_t* path) {
    if (!path) return kFailed;
    try {
        return Export(report, target, Utf8FromWide(path));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptExport(void* report, int32_t target, const char* path) {
    return rptExportA(report, target, path);
}

ZORVA_API int32_t rptPreviewA(void* report, const char* title) {
    try {
        return Preview(report, Utf8FromHost(title));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptPreviewW(void* report, const uint16_t* title) {
    try {
        // There is no null check because a null title converts to an empty one, which Preview
        // accepts.
        return Preview(report, Utf8FromWide(title));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptPreview(void* report, const char* title) { return rptPreviewA(report, title); }

ZORVA_API int32_t rptPrintA(void* report, const char* printer, const char* options) {
    try {
        return Print(report, Utf8FromHost(printer), Utf8FromHost(options));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptPrintW(void* report, const uint16_t* printer, const uint16_t* options) {
    // Only a null printer is refused; null options become an empty text.
    if (!printer) return kFailed;
    try {
        return Print(report, Utf8FromWide(printer), Utf8FromWide(options));
    } catch (...) {
        return kFailed;
    }
}

ZORVA_API int32_t rptPrint(void* report, const char* printer, const char* options) {
    return rptPrintA(report, printer, options);
}
