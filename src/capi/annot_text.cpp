/*
 * Converts the host's UTF-16 text to PDF text strings, UTF-8 or narrowed paths, reads whole files
 * and cuts paths to their base name. The short ReadWholeFile calls the long one and drops the
 * reason for a failure.
 */
#include "capi/annot_text.h"

#include <cerrno>

#include "foundation/unicode_text.h"

namespace zorva {

std::string WideToPdfText(const uint16_t* text) {
    if (!text) return {};
    std::string out("\xFE\xFF", 2);
    for (const uint16_t* unit = text; *unit != 0; ++unit) {
        // High byte first, as the FE FF mark announces: the unit 20AC becomes the bytes 20 AC.
        out.push_back(static_cast<char>(*unit >> 8));
        out.push_back(static_cast<char>(*unit & 0xFF));
    }
    return out;
}

std::string WideToUtf8(const uint16_t* text) { return utf8_from_u16(U16FromHost(text)); }

std::string NarrowWidePath(const uint16_t* path) { return WideToNarrow(U16FromHost(path)); }

bool ReadWholeFile(const std::string& path, std::string& out) {
    FileReadStatus status = FileReadStatus::kOk;
    int osError = 0;
    return ReadWholeFile(path, out, status, osError);
}

bool ReadWholeFile(const std::string& path, std::string& out, FileReadStatus& status, int& osError) {
    osError = 0;
    if (path.empty()) {
        status = FileReadStatus::kCannotOpen;
        osError = ENOENT;
        return false;
    }
    // Cleared first, so that an errno left by an earlier call is not reported as the cause of this
    // failure.
    errno = 0;
    status = ReadRegularFile(path, out);
    if (status == FileReadStatus::kOk) return true;
    if (status == FileReadStatus::kCannotOpen || status == FileReadStatus::kReadFailed) osError = errno;
    return false;
}

std::string_view PathBaseName(std::string_view path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::u16string_view PathBaseName(std::u16string_view path) {
    const size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace zorva
