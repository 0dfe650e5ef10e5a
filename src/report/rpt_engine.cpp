#include "report/rpt_engine.h"

#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_measure.h"
#include "report/rpt_pdf_output.h"
#include "report/rpt_session.h"

namespace zorva {

namespace {

// What the outputs that do not exist yet answer.
constexpr const char* kNotAvailable = " is not available in this version";

// Targets of the file formats, image, preview and print outputs to come.
constexpr int32_t kLastBuiltInTarget = 10;
constexpr int32_t kFirstCustomTarget = 100;

}  // namespace

const char* const kRptJobErrorHint = "See the error code range in the ZorvaReport reference.";

TRptEngine::TRptEngine() { providers.RegisterProvider(IPtr<IRptDataProvider>(new TRptCsvProvider())); }

TRptEngine::~TRptEngine() = default;

TRptRenderJob::TRptRenderJob(const void* engineHandle, std::unique_ptr<TRptCompiledReport> report)
    : engineHandle_(engineHandle), report_(std::move(report)) {}

TRptRenderJob::~TRptRenderJob() = default;

TRptEngine* TRptRenderJob::Engine() const { return ResolveHandleAs<TRptEngine>(engineHandle_); }

void TRptRenderJob::SetParam(const std::string& name, const TRptValue& value) {
    RptSetParam(params_, name, value);
}

void TRptRenderJob::Render() {
    TRptEngine* engine = Engine();
    if (!engine) throw ERptDataError(9001, "Invalid engine handle");
    TRptPdfMeasurer measurer;
    std::unique_ptr<TRptLirDoc> fresh;
    {
        TRptSession session(report_.get(), &engine->providers, nullptr, &measurer);
        if (!baseDir_.empty()) session.SetBaseDir(baseDir_);
        for (const TRptParam& p : params_) session.SetParam(p.name, p.value);
        fresh = session.Run();
    }
    document_ = std::move(fresh);
}

void TRptRenderJob::Export(int32_t target, const std::string& path) {
    if (!document_) Render();
    if (target == 0) {
        std::string message;
        if (!RptExportPdfFile(*document_, path, message)) throw ERptDataError(9999, "PDF export: " + message);
        return;
    }
    if (target > 0 && target <= kLastBuiltInTarget)
        throw ERptDataError(9999, "Export target " + IntToStr(target) + kNotAvailable);
    // No custom exporter can be registered in this version.
    (void)kFirstCustomTarget;
    throw ERptDataError(9002, "Unknown export target " + IntToStr(target));
}

void TRptRenderJob::Preview(const std::string&) {
    if (!document_) Render();
    throw ERptDataError(9999, std::string("Report preview") + kNotAvailable);
}

void TRptRenderJob::Print(const std::string&, const std::string&) {
    if (!document_) Render();
    throw ERptDataError(9999, std::string("Report printing") + kNotAvailable);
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
    if (const auto* expr = dynamic_cast<const ERptExprError*>(&e)) {
        code = expr->code;
    } else if (const auto* data = dynamic_cast<const ERptDataError*>(&e)) {
        code = data->code;
    } else if (const auto* format = dynamic_cast<const ERptFormatError*>(&e)) {
        code = format->code;
        if (!format->context.empty()) where += ": " + format->context;
    }
    engine->errors.SetError(RptError(code, "api", where, e.what(), kRptJobErrorHint));
}

}  // namespace zorva
