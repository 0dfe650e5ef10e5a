/*
 * Holds what report handles stand for: an engine with its shared services, and jobs that run one
 * compiled report against them. Render lends the report and the engine's providers and functions
 * to a short-lived session and stores the resulting document. Export, Preview and Print work from
 * that stored document and render only when there is none, so one layout can feed several outputs.
 * Failures travel as exceptions carrying a code, which RptStoreJobError turns into the engine's
 * last error.
 */
#include "report/rpt_engine.h"

#include <cstdlib>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_html_export.h"
#include "report/rpt_json_provider.h"
#include "report/rpt_measure.h"
#include "report/rpt_mem_provider.h"
#include "report/rpt_odbc_provider.h"
#include "report/rpt_outputs.h"
#include "report/rpt_pdf_output.h"
#include "report/rpt_plugins.h"
#include "report/rpt_preview.h"
#include "report/rpt_session.h"
#include "report/rpt_svg_export.h"
#include "report/rpt_table_export.h"
#include "report/rpt_text_export.h"
#include "report/rpt_xls_export.h"
#include "report/rpt_xlsx_export.h"
#include "report/rpt_xml_provider.h"

namespace zorva {

namespace {

// Image format codes of the page renderer, and the image targets' resolution.
constexpr int32_t kImagePng = 2;
constexpr int32_t kImageBmp = 4;
constexpr int32_t kImageTargetDpi = 96;

}  // namespace

const char* const kRptJobErrorHint = "See the error code range in the ZorvaReport reference.";

TRptEngine::TRptEngine() {
    providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptMemProvider()));
    providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptCsvProvider()));
    providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptJsonProvider()));
    providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptXmlProvider()));
    providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptOdbcProvider()));
}

TRptEngine::~TRptEngine() {
    // Shutdown functions live in the plugin libraries, so these calls must come before the first
    // library is closed. Closing waits for a loop of its own so that no plugin's code is unmapped
    // while another is still shutting down. A null shutdown is skipped.
    for (const TPluginRec& plugin : plugins)
        if (plugin.shutdown) plugin.shutdown();
    for (void* block : adopted) std::free(block);
    adopted.clear();
    for (const TPluginRec& plugin : plugins) RptFreeLibraryRaw(plugin.library);
    plugins.clear();
}

// Ids stay unique because a match is overwritten in place: registering id 20 twice leaves one
// entry with the second callback. Ids 0 to 10 are accepted here, but Export handles those targets
// itself before it looks for a custom exporter.
void TRptEngine::RegisterCustomExporter(int32_t id, ZorvaRptExporter callback, void* user) {
    for (TCustomExport& exporter : exporters) {
        if (exporter.id == id) {
            exporter.callback = callback;
            exporter.user = user;
            return;
        }
    }
    exporters.push_back({id, callback, user});
}

bool TRptEngine::FindCustomExporter(int32_t id, ZorvaRptExporter& callback, void*& user) const {
    for (const TCustomExport& exporter : exporters) {
        if (exporter.id == id) {
            callback = exporter.callback;
            user = exporter.user;
            return true;
        }
    }
    callback = nullptr;
    user = nullptr;
    return false;
}

// The order of adoption is the order in which the destructor later shuts plugins down and closes
// them.
void TRptEngine::AdoptPlugin(void* library, ZorvaRptPluginShutdown shutdown) {
    plugins.push_back({library, shutdown});
}

void TRptEngine::AdoptPointer(void* block) {
    // Ownership passes on entry, even when the list cannot grow: the block is then freed here
    // before the exception goes on, so the caller must not free it in either case.
    try {
        adopted.push_back(block);
    } catch (...) {
        std::free(block);
        throw;
    }
}

TRptRenderJob::TRptRenderJob(const void* engineHandle, std::unique_ptr<TRptCompiledReport> report)
    : engineHandle_(engineHandle), report_(std::move(report)) {}

TRptRenderJob::~TRptRenderJob() = default;

// Resolved afresh on each call, so the pointer should be used at once and not stored; callers must
// check it for null.
TRptEngine* TRptRenderJob::Engine() const { return ResolveHandleAs<TRptEngine>(engineHandle_); }

// Affects the next Render only. A document already laid out keeps the old value, and Export,
// Preview and Print go on using it until Render is called again.
void TRptRenderJob::SetParam(const std::string& name, const TRptValue& value) {
    RptSetParam(params_, name, value);
}

void TRptRenderJob::Render() {
    TRptEngine* engine = Engine();
    if (!engine) throw ERptDataError(9001, "Invalid engine handle");
    // Declared before the session, which receives a pointer to it, so that it is destroyed after
    // the session.
    TRptPdfMeasurer measurer;
    std::unique_ptr<TRptLirDoc> fresh;
    {
        // The session gets plain pointers into the engine and the report, so both must stay alive
        // until Run returns. The inner block ends the session before the job's document is
        // replaced.
        TRptSession session(report_.get(), &engine->providers, &engine->functions, &measurer);
        if (!baseDir_.empty()) session.SetBaseDir(baseDir_);
        for (const TRptParam& p : params_) session.SetParam(p.name, p.value);
        fresh = session.Run();
    }
    // Reached only when Run did not throw, which is what leaves the previous document in place
    // after a failure.
    document_ = std::move(fresh);
}

void TRptRenderJob::Export(int32_t target, const std::string& path) {
    if (!document_) Render();
    if (target == 0) {
        std::string message;
        if (!RptExportPdfFile(*document_, path, message)) throw ERptDataError(9999, "PDF export: " + message);
        return;
    }
    switch (target) {
        case 1:
            RptExportHtmlFile(*document_, path);
            return;
        case 2:
            RptExportCsvFile(document_.get(), path);
            return;
        case 3:
            RptExportJsonFile(document_.get(), path);
            return;
        case 4:
            RptExportXmlFile(document_.get(), path);
            return;
        case 5:
            RptExportTxtFile(*document_, path);
            return;
        case 6:
            RptExportSvgFile(*document_, path);
            return;
        case 7:
            RptExportXlsxFile(document_.get(), path);
            return;
        case 10:
            RptExportXlsFile(document_.get(), path);
            return;
        case 8:
        case 9: {
            // Targets 8 and 9 share this call and differ only in the format code: 8 passes
            // kImagePng, 9 passes kImageBmp.
            std::string message;
            if (!RptExportImageFile(*document_, 0, path, kImageTargetDpi, target == 8 ? kImagePng : kImageBmp,
                                    message))
                throw ERptDataError(9999, "Image export: " + message);
            return;
        }
        default:
            break;
    }
    // The engine is looked up only for custom targets, so a job that already has its document can
    // still write the built-in formats after its engine is gone. A missing engine gives 9002 here,
    // the same as an unregistered target.
    TRptEngine* engine = Engine();
    ZorvaRptExporter exporter = nullptr;
    void* user = nullptr;
    if (!engine || !engine->FindCustomExporter(target, exporter, user))
        throw ERptDataError(9002, "Unknown export target " + IntToStr(target));
    // The callback receives the job's handle rather than the document. The path pointer belongs to
    // the caller's string, so a callback that needs it later must copy it. A return value other
    // than 0 counts as failure: 5 raises 7001 with "failed with code 5".
    const int32_t result = exporter(user, Handle(), path.c_str());
    if (result != 0) throw ERptDataError(7001, "Plugin exporter failed with code " + IntToStr(result));
}

void TRptRenderJob::Preview(const std::string& title) {
    if (!document_) Render();
    int32_t code = 0;
    std::string message;
    if (!RptPreviewLir(*document_, title, code, message)) throw ERptDataError(code, "Preview: " + message);
}

// The options are not handed to CUPS: the report interface gives them no form.
void TRptRenderJob::Print(const std::string& printer, const std::string&) {
    if (!document_) Render();
    // A job without a report model prints under an empty name instead of dereferencing null.
    const TRptReport* model = report_ ? report_->report.get() : nullptr;
    int32_t code = 0;
    std::string message;
    if (!RptPrintLir(*document_, printer, model ? model->name : std::string(), code, message))
        throw ERptDataError(code, "Print: " + message);
}

int32_t TRptRenderJob::PageCount() const {
    return document_ ? static_cast<int32_t>(document_->pages.size()) : 0;
}

TRptError& RptBootError() {
    thread_local TRptError boot;
    return boot;
}

void RptStoreJobError(TRptEngine* engine, const std::string& context, const std::exception& e) {
    if (!engine) return;
    int32_t code = 9999;
    std::string where = context;
    // The three classes are siblings under std::runtime_error, so the order of these tests does
    // not matter. Other exceptions, such as std::bad_alloc, keep 9999.
    if (const auto* expr = dynamic_cast<const ERptExprError*>(&e)) {
        code = expr->code;
    } else if (const auto* data = dynamic_cast<const ERptDataError*>(&e)) {
        code = data->code;
    } else if (const auto* format = dynamic_cast<const ERptFormatError*>(&e)) {
        code = format->code;
        // With the context "Load" and a format error about "header", the stored context is "Load:
        // header".
        if (!format->context.empty()) where += ": " + format->context;
    }
    engine->errors.SetError(RptError(code, "api", where, e.what(), kRptJobErrorHint));
}

}  // namespace zorva
