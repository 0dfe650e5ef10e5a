#pragma once

// Whole-file helpers of the report engine. Paths are UTF-8, which the
// platform takes as they are.

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace zorva {

// What became of a read of a named file.
enum class FileReadStatus {
    kOk,
    kCannotOpen,  // missing, not permitted, or a bad name
    kNotRegular,  // a directory, FIFO, socket or device
    kTooLarge,    // more bytes than the caller accepts
    kReadFailed,  // opened, but reading it failed
};

constexpr uint64_t kNoFileSizeLimit = std::numeric_limits<uint64_t>::max();

// Opens an existing file for reading only when it is a regular file; null
// otherwise, with the reason in status. The open cannot wait: a FIFO with
// no writer or a device would block here or give bytes without end, so
// the file is opened non-blocking and its type checked before anything is
// read. The caller closes the result.
std::FILE* OpenRegularFileForRead(const std::string& path, FileReadStatus& status);

// Replaces `out` with the bytes of the regular file at path; `out` stays as
// it was on any failure, and a file with more than maxBytes bytes is
// refused without reading past the limit. errno tells why the file could
// not be opened or read.
FileReadStatus ReadRegularFile(const std::string& path, std::string& out,
                               uint64_t maxBytes = kNoFileSizeLimit);

// The reason for a failed read, naming the path: "<path> is not a regular
// file", "<path> is larger than <maxBytes> bytes", "cannot open <path>",
// "cannot read <path>". A non-zero error (an errno value) follows the last
// two as ": " and the system's text for it.
std::string FileReadReason(FileReadStatus status, const std::string& path,
                           uint64_t maxBytes = kNoFileSizeLimit, int error = 0);

// fopen of a UTF-8 path; null when it cannot be opened. The caller closes it.
std::FILE* RptFOpenUtf8(const std::string& path, const char* mode);

// True when the path names a regular file that can be opened for reading.
bool RptFileExistsUtf8(const std::string& path);

// Replaces `out` with the file's bytes; false when it cannot be opened or
// read, or is not a regular file.
bool RptReadFileUtf8Path(const std::string& path, std::string& out);

// Creates or truncates the file and writes `bytes`; true when all were
// written.
bool RptWriteFileUtf8Path(const std::string& path, std::string_view bytes);

}  // namespace zorva
