/*
 * Builds one message string per thread; the pointer handed out holds until that thread reports
 * again or ends.
 */
#include "capi/handleless_errors.h"

namespace zorva {

namespace {

thread_local std::string lastMessage;

}  // namespace

void ReportWithoutDocument(std::string_view op, std::string_view reason) {
    lastMessage.assign(op);
    lastMessage += ": ";
    lastMessage += reason;
}

const char* LastMessageWithoutDocument() { return lastMessage.empty() ? nullptr : lastMessage.c_str(); }

}  // namespace zorva
