#include "foundation/utf8_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zorva {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::FILE* OpenRegularFileForRead(const std::string& path, FileReadStatus& status) {
    status = FileReadStatus::kCannotOpen;
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        status = FileReadStatus::kNotRegular;
        return nullptr;
    }
    // A regular file never blocks, but reads should not report EAGAIN
    // should the file live on a system that honours the flag.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    status = FileReadStatus::kOk;
    return file;
}

FileReadStatus ReadRegularFile(const std::string& path, std::string& out, uint64_t maxBytes) {
    FileReadStatus status = FileReadStatus::kOk;
    errno = 0;
    FilePtr file(OpenRegularFileForRead(path, status));
    if (!file) return status;
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) == 0 && static_cast<uint64_t>(info.st_size) > maxBytes)
        return FileReadStatus::kTooLarge;
    // The size from fstat sizes the first read, so a large file is neither
    // copied through a small buffer nor moved at every doubling of the
    // result. Reading goes on to the end: the file may grow or shrink while
    // it is read. The limit holds either way.
    std::string data;
    if (info.st_size > 0) {
        data.resize(static_cast<size_t>(info.st_size));
        data.resize(std::fread(data.data(), 1, data.size(), file.get()));
    }
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (got > maxBytes || data.size() > maxBytes - got) return FileReadStatus::kTooLarge;
        data.append(chunk, got);
    }
    if (std::ferror(file.get())) {
        const int error = errno;
        file.reset();
        errno = error;
        return FileReadStatus::kReadFailed;
    }
    out = std::move(data);
    return FileReadStatus::kOk;
}

std::string FileReadReason(FileReadStatus status, const std::string& path, uint64_t maxBytes, int error) {
    const std::string why = error != 0 ? std::string(": ") + std::strerror(error) : std::string();
    switch (status) {
        case FileReadStatus::kOk:
            return {};
        case FileReadStatus::kCannotOpen:
            return "cannot open " + path + why;
        case FileReadStatus::kNotRegular:
            return path + " is not a regular file";
        case FileReadStatus::kTooLarge:
            return path + " is larger than " + std::to_string(maxBytes) + " bytes";
        case FileReadStatus::kReadFailed:
            return "cannot read " + path + why;
    }
    return {};
}

std::FILE* RptFOpenUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RptFileExistsUtf8(const std::string& path) {
    FileReadStatus status = FileReadStatus::kOk;
    return FilePtr(OpenRegularFileForRead(path, status)) != nullptr;
}

bool RptReadFileUtf8Path(const std::string& path, std::string& out) {
    out.clear();
    return ReadRegularFile(path, out) == FileReadStatus::kOk;
}

bool RptWriteFileUtf8Path(const std::string& path, std::string_view bytes) {
    FilePtr file(RptFOpenUtf8(path, "wb"));
    if (!file) return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace zorva
