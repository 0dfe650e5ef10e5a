// A private directory for fuzz targets whose exports take file paths: made
// once per process in memory (/dev/shm, else /tmp), emptied and removed when
// the process exits normally. Saves flush their files to disk, which on a
// disk costs more than the work itself. Saves run on the calling thread so
// that one fuzzer uses one core.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzzsupport {

class ScratchDir {
public:
    ScratchDir() {
        ::setenv("ZORVA_SAVE_THREADS", "1", 1);
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/zorva-fuzz-XXXXXX";
            if (::mkdtemp(pattern.data())) {
                dir_ = pattern;
                break;
            }
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !dir_.empty(); }
    std::string Path(const char* name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

inline ScratchDir& Scratch() {
    static ScratchDir dir;
    return dir;
}

inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzsupport
