#pragma once

// The message a document's error channel holds last, for tests of the
// exports' refusals.

#include <cstdint>
#include <string>

#include "zorva.h"

namespace testsupport {

// What pdfGetErrorMessage answers, "" for none.
inline std::string LastMessage(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

// The newest entry of the error log, "" while the log is empty (so a test
// that clears the log sees only what came after).
inline std::string LastLoggedMessage(void* pdf) {
    const int32_t count = pdfGetErrLogMessageCount(pdf);
    if (count <= 0) return "";
    ZorvaErrLogRecord record{};
    if (pdfGetErrLogMessage(pdf, count - 1, &record) != -1) return "?";
    return record.message ? record.message : "";
}

}  // namespace testsupport
