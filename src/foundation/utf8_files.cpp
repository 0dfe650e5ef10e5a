#include "foundation/utf8_files.h"

#include <memory>

namespace zorva {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::FILE* RptFOpenUtf8(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RptFileExistsUtf8(const std::string& path) { return FilePtr(RptFOpenUtf8(path, "rb")) != nullptr; }

bool RptReadFileUtf8Path(const std::string& path, std::string& out) {
    out.clear();
    FilePtr file(RptFOpenUtf8(path, "rb"));
    if (!file) return false;
    // Read to the end rather than trusting a size from seeking: directories
    // and special files report sizes that have nothing to do with their data.
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) out.append(chunk, got);
    return !std::ferror(file.get());
}

bool RptWriteFileUtf8Path(const std::string& path, std::string_view bytes) {
    FilePtr file(RptFOpenUtf8(path, "wb"));
    if (!file) return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace zorva
