#pragma once

// Refusals of the exports that answer with a value other than false: each
// tells the document's error channel "<op>: <reason>" and hands back the
// export's failure value, so a check reads `if (bad) return
// BadHandle(doc, op);`.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "document/error_codes.h"
#include "foundation/pdf_limits.h"
#include "foundation/utf8_files.h"

namespace zorva {


template <class R = int32_t>
R BadHandle(TRuzuvAduDoc& doc, std::string_view op, R failure = R{}) {
    RefuseHandle(doc, op);
    return failure;
}

template <class R = int32_t>
R BadValue(TRuzuvAduDoc& doc, std::string_view op, R failure = R{}) {
    RefuseInvalid(doc, op);
    return failure;
}

template <class R = int32_t>
R NullString(TRuzuvAduDoc& doc, std::string_view op, R failure = R{}) {
    RefuseEmpty(doc, op);
    return failure;
}

template <class R = int32_t>
R NoPage(TRuzuvAduDoc& doc, std::string_view op, R failure = R{}) {
    RefuseNoPage(doc, op);
    return failure;
}

// A wrong call order that is not about the open page.
template <class R = int32_t>
R WrongState(TRuzuvAduDoc& doc, std::string_view op, std::string_view reason, R failure = R{}) {
    Refuse(doc, kErrGeneral, kErrClassState, op, reason);
    return failure;
}

// A file that cannot be opened, read or written: code 6 of the file class,
// naming the file and the system's reason for osError (errno).
template <class R = int32_t>
R FileFailure(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, int osError,
              R failure = R{}) {
    std::string reason = "Cannot open file \"" + path + "\"";
    if (osError != 0) reason += ": " + std::error_code(osError, std::generic_category()).message();
    reason += "!";
    Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, reason);
    return failure;
}

// A file read through ReadRegularFile that failed with status; osError is
// errno right after the call.
template <class R = int32_t>
R FileReadFailure(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, FileReadStatus status,
                  int osError, R failure = R{}) {
    if (status == FileReadStatus::kCannotOpen) return FileFailure(doc, op, path, osError, failure);
    Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, FileReadReason(status, path) + "!");
    return failure;
}

}  // namespace zorva
