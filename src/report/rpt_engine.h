#pragma once

// The objects behind the report handles. An engine holds what a host sets
// up once for many reports: its data providers, host functions, custom
// exporters, loaded plugins and its last error. A render job is one
// opened report: its compiled form, its parameters and the laid-out
// document of its last run. A job names its engine by handle, not by
// pointer, so a job that outlives its engine finds it gone instead of
// touching freed memory.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "foundation/zorva_memory.h"
#include "report/rpt_compiler.h"
#include "report/rpt_error.h"
#include "report/rpt_lir.h"
#include "report/rpt_provider.h"
#include "report/rpt_user_funcs.h"
#include "report/rpt_value.h"
#include "zorva/rpt.h"

namespace zorva {

class TRptEngine : public ZObject {
public:
    struct TCustomExport {
        int32_t id = 0;
        ZorvaRptExporter callback = nullptr;
        void* user = nullptr;
    };
    struct TPluginRec {
        void* library = nullptr;  // from dlopen
        ZorvaRptPluginShutdown shutdown = nullptr;
    };

    // Registers the built-in providers "mem", "csv", "json", "xml" and "odbc".
    TRptEngine();
    // Calls every plugin's shutdown in load order, frees the adopted
    // blocks, closes the plugin libraries in load order, then destroys the
    // exporters, the functions, the providers and the error sink.
    ~TRptEngine() override;

    // Replaces the callback and user pointer of the exporter with this id
    // (it keeps its place), else appends one.
    void RegisterCustomExporter(int32_t id, ZorvaRptExporter callback, void* user);
    // False with both outputs null when no exporter has this id.
    bool FindCustomExporter(int32_t id, ZorvaRptExporter& callback, void*& user) const;
    void AdoptPlugin(void* library, ZorvaRptPluginShutdown shutdown);
    // Takes a block from malloc, freed when the engine is destroyed.
    void AdoptPointer(void* block);

    TRptErrorSink errors;
    TRptProviderRegistry providers;
    TRptUserFuncs functions;
    // Neither list is locked: registration and runs on one engine happen
    // on one thread at a time.
    std::vector<TCustomExport> exporters;
    std::vector<void*> adopted;
    std::vector<TPluginRec> plugins;
};

class TRptRenderJob : public ZObject {
public:
    TRptRenderJob(const void* engineHandle, std::unique_ptr<TRptCompiledReport> report);
    ~TRptRenderJob() override;

    // The job's engine while it is registered; null once it is deleted.
    TRptEngine* Engine() const;
    const void* EngineHandle() const { return engineHandle_; }

    // Replaces the value of a parameter whose name matches in any ASCII
    // letter case (keeping its first spelling), else appends one.
    void SetParam(const std::string& name, const TRptValue& value);
    const std::vector<TRptParam>& Params() const { return params_; }

    // Runs the layout and keeps its document; a failed run keeps the
    // document of the last successful one.
    void Render();
    // Each renders first when the job never ran, then writes its output.
    // Export targets 0 to 10 write PDF, HTML, CSV, JSON, XML, text, SVG,
    // XLSX, PNG, BMP and XLS files (9999 when writing fails); another target
    // with a custom exporter calls it (7001 when it fails, 9002 for a target
    // without one). Preview opens the viewer window and Print sends the
    // pages to a printer; each fails with the code its output gives.
    void Export(int32_t target, const std::string& path);
    void Preview(const std::string& title);
    void Print(const std::string& printer, const std::string& options);

    // Pages of the last successful run; 0 before the first.
    int32_t PageCount() const;

    const TRptCompiledReport& Report() const { return *report_; }
    const std::string& BaseDir() const { return baseDir_; }
    // The directory of the report file, ending with its separator.
    void SetBaseDir(const std::string& dir) { baseDir_ = dir; }

private:
    const void* engineHandle_;
    std::unique_ptr<TRptCompiledReport> report_;
    std::vector<TRptParam> params_;
    std::unique_ptr<TRptLirDoc> document_;
    std::string baseDir_;
};

// The error store of the calling thread before (or without) a live engine;
// starts empty and ends with the thread.
TRptError& RptBootError();

// The hint every error stored from an exception carries.
extern const char* const kRptJobErrorHint;

// Turns an exception into the engine's last error (category "api"): the
// code an ERptExprError, ERptDataError or ERptFormatError carries, else
// 9999; the context is `context`, followed by ": " and a format error's own
// context when it has one. Nothing happens for a null engine.
void RptStoreJobError(TRptEngine* engine, const std::string& context, const std::exception& e);

}  // namespace zorva
