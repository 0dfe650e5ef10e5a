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
// written. On failure nothing is left at the path (see Utf8FileWriter) and
// reason, when given, says why, naming the path.
bool RptWriteFileUtf8Path(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

// Writes one file in pieces, buffered. Only a regular file is ever written:
// a path naming a directory, device or FIFO is refused before anything is
// written to it. A file that is not finished (a failed open or write, or a
// writer destroyed or discarded before Finish) is removed, so an output is
// either complete or absent.
class Utf8FileWriter {
public:
    Utf8FileWriter() = default;
    Utf8FileWriter(const Utf8FileWriter&) = delete;
    Utf8FileWriter& operator=(const Utf8FileWriter&) = delete;
    ~Utf8FileWriter();

    // Creates or truncates the file; false with Reason() set on failure.
    bool Open(const std::string& path);
    // Appends bytes; false (and the file removed) once any write failed.
    bool Write(std::string_view bytes);
    // Writes what is buffered and closes; false (file removed) on failure.
    bool Finish();
    // Closes and removes an unfinished file.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    // The first failure, naming the path: "cannot create <path>: <why>".
    const std::string& Reason() const { return reason_; }
    // The same failure without the path: the system's reason, or "not a
    // regular file".
    const std::string& Why() const { return why_; }

private:
    bool Fail(const char* what, const std::string& why);
    bool Flush();

    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    std::string reason_;
    std::string why_;
};

}  // namespace zorva
