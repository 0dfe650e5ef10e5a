#pragma once

// Input of the exports that draw a file or a buffer (SVG, metafiles): each
// refusal tells the document's error channel "<op>: <reason>".

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "capi/refusal.h"
#include "document/error_codes.h"
#include "fonts/tt_font.h"
#include "foundation/utf8_files.h"

namespace zorva {

// The whole file; false after telling the host why. Drawings are bounded as
// font files are: nothing drawn is larger.
inline bool ReadDrawingFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, std::string& bytes) {
    if (path.empty()) return RefuseEmpty(doc, op);
    errno = 0;
    const FileReadStatus status = ReadRegularFile(path, bytes, kMaxFontFileBytes);
    const int osError = errno;
    if (status != FileReadStatus::kOk) {
        if (status == FileReadStatus::kTooLarge)
            return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op,
                          FileReadReason(status, path, kMaxFontFileBytes) + "!");
        return FileReadFailure(doc, op, path, status, osError, false);
    }
    if (bytes.empty())
        return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, "The file \"" + path + "\" is empty!");
    return true;
}

// Bytes of a buffer export: null is error 50, a length of 0 error 15.
inline bool DrawingBufferReady(TRuzuvAduDoc& doc, std::string_view op, const uint8_t* buffer, uint32_t length) {
    if (!buffer) return RefuseEmpty(doc, op);
    if (length == 0) return Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The buffer is empty!");
    return true;
}

}  // namespace zorva
