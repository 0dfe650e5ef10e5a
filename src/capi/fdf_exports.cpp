// Form-data exports: the values of the document's fields written to a file
// as FDF or XFDF.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/out_path.h"
#include "capi/refusal.h"
#include "forms/fdf_export.h"
#include "foundation/utf8_files.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Why a write failed: the errno of the failing step, or that the path
// names something other than a regular file.
struct WriteOutcome {
    int error = 0;
    bool notRegular = false;
};

// Creates or truncates the regular file at path and writes bytes. The open
// cannot wait: a FIFO without a reader fails at once, and one with a
// reader is refused before anything is truncated or written, as is a
// device.
WriteOutcome WriteRegularFile(const std::string& path, const std::string& bytes) {
    WriteOutcome outcome;
    errno = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        outcome.error = errno != 0 ? errno : EIO;
        return outcome;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        outcome.error = errno != 0 ? errno : EIO;
        ::close(fd);
        return outcome;
    }
    if (!S_ISREG(info.st_mode)) {
        outcome.notRegular = true;
        ::close(fd);
        return outcome;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        outcome.error = errno != 0 ? errno : EIO;
        ::close(fd);
        return outcome;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        outcome.error = errno != 0 ? errno : EIO;
        ::close(fd);
        return outcome;
    }
    errno = 0;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!written) outcome.error = errno != 0 ? errno : EIO;
    // The flush at closing counts too: a full disk must not look like a written file.
    if (std::fclose(file) != 0 && outcome.error == 0) outcome.error = errno != 0 ? errno : EIO;
    return outcome;
}

// A paths go to the system as their bytes, W paths by their UTF-8 name.
template <class C>
int32_t SaveFDFData(void* pdf, const C* path, int32_t format, const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            constexpr std::string_view op = "SaveFDFData";
            const std::string file = OutPath(path).Used();
            if (file.empty()) return NullString(doc, op);
            std::string text;
            if (!SaveFDFDataH(doc, format == ZORVA_FORM_DATA_XFDF, text))
                return WrongState(doc, op, "The document has no field to export!");
            const WriteOutcome outcome = WriteRegularFile(file, text);
            if (outcome.notRegular) return FileReadFailure(doc, op, file, FileReadStatus::kNotRegular, 0);
            if (outcome.error != 0) return FileFailure(doc, op, file, outcome.error);
            return -1;
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfSaveFDFDataA(void* pdf, const char* path, int32_t format) {
    return SaveFDFData(pdf, path, format);
}

ZORVA_API int32_t pdfSaveFDFDataW(void* pdf, const uint16_t* path, int32_t format) {
    return SaveFDFData(pdf, path, format);
}
