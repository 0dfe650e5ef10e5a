#include "report/rpt_error.h"

#include <algorithm>
#include <cstring>

namespace zorva {

void ExprErr(int32_t code, int32_t position, const std::string& message) {
    throw ERptExprError(code, position, message);
}

TRptError RptError(int32_t code, const std::string& category, const std::string& context,
                   const std::string& message, const std::string& hint) {
    return TRptError{code, category, context, message, hint};
}

TRptError RptOkError() { return TRptError{}; }

namespace {

// Copies at most size - 1 bytes; the zeroed rest terminates the text. The cut
// may fall inside a UTF-8 sequence: the record is a fixed-size byte field.
void CopyCut(char* field, size_t size, const std::string& text) {
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

void RptErrorToC(const TRptError& error, TRptErrorInfoC* info) {
    std::memset(info, 0, sizeof(*info));
    info->code = error.code;
    CopyCut(info->category, sizeof(info->category), error.category);
    CopyCut(info->context, sizeof(info->context), error.context);
    CopyCut(info->message, sizeof(info->message), error.message);
    CopyCut(info->hint, sizeof(info->hint), error.hint);
}

void TRptErrorSink::SetError(const TRptError& error) {
    TRptError copy = error;  // copy outside the lock; swap in under it
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = std::move(copy);
}

TRptError TRptErrorSink::GetLast() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

void TRptErrorSink::Clear() { SetError(RptOkError()); }

}  // namespace zorva
