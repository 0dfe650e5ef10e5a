#include "report/rpt_engine.h"

#include <utility>

#include "foundation/strings.h"

namespace zorva {

namespace {

// What every run and output answers until the layout run exists.
constexpr const char* kNotAvailable = "Running reports is not available in this version";

}  // namespace

const char* const kRptJobErrorHint = "See the error code range in the ZorvaReport reference.";

TRptEngine::~TRptEngine() = default;

TRptRenderJob::TRptRenderJob(const void* engineHandle, std::unique_ptr<TRptCompiledReport> report)
    : engineHandle_(engineHandle), report_(std::move(report)) {}

TRptRenderJob::~TRptRenderJob() = default;

TRptEngine* TRptRenderJob::Engine() const { return ResolveHandleAs<TRptEngine>(engineHandle_); }

void TRptRenderJob::SetParam(const std::string& name, const TRptValue& value) {
    for (TJobParam& p : params_) {
        if (dstr::SameText(p.name, name)) {
            p.value = value;
            return;
        }
    }
    params_.push_back(TJobParam{name, value});
}

void TRptRenderJob::Render() { throw ERptDataError(9999, kNotAvailable); }

void TRptRenderJob::Export(int32_t, const std::string&) {
    if (!document_) Render();
    throw ERptDataError(9999, kNotAvailable);
}

void TRptRenderJob::Preview(const std::string&) {
    if (!document_) Render();
    throw ERptDataError(9999, kNotAvailable);
}

void TRptRenderJob::Print(const std::string&, const std::string&) {
    if (!document_) Render();
    throw ERptDataError(9999, kNotAvailable);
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
