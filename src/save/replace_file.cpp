#include "save/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace zorva {

namespace {

// Passes writes on and stops at the first one the file could not store,
// with the file's reason.
class CheckedOutput final : public IPdfStream {
public:
    CheckedOutput(IPtr<IPdfStream> inner, std::string shownPath)
        : inner_(std::move(inner)), shown_(std::move(shownPath)) {}
    size_t Read(void* dst, size_t n) override { return inner_->Read(dst, n); }
    size_t Write(const void* src, size_t n) override {
        const size_t written = inner_->Write(src, n);
        if (written != n) {
            inner_->Close();  // throws the stored reason
            throw StreamError("cannot write " + shown_);
        }
        return written;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    int64_t Tell() override { return inner_->Tell(); }
    int64_t Size() override { return inner_->Size(); }
    void Close() override { inner_->Close(); }

private:
    IPtr<IPdfStream> inner_;
    std::string shown_;
};

}  // namespace

std::string ReplacementTarget(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given = fs::u8path(path);
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(given, ec);
    if (!fs::exists(link)) return path;
    fs::path target = given;
    if (fs::is_symlink(link)) {
        target = fs::canonical(given, ec);
        if (ec) throw ReplaceRefused(path + " is a link that cannot be followed: " + ec.message() + "!");
    }
    if (!fs::is_regular_file(fs::status(target, ec))) throw ReplaceRefused(path + " is not a regular file!");
    return target.string();
}

FileReplacement::FileReplacement(const std::string& shownPath)
    : shown_(shownPath), target_(ReplacementTarget(shownPath)) {
    struct stat st {};
    // A replaced file keeps its permissions.
    const int perms = stat(target_.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    const std::filesystem::path folder = std::filesystem::u8path(target_).parent_path();
    // The process id and a counter keep replacements by other processes
    // and threads apart; a name still taken is passed over.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0;; ++attempt) {
        const std::string name =
            ".zorva-save-" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
        const std::string temp = (folder / name).string();
        try {
            stream_ = IPtr<IPdfStream>(
                new CheckedOutput(NewExclusiveFileStream(temp, shownPath, perms), shownPath));
            temp_ = temp;
            return;
        } catch (const StreamError& e) {
            if (e.Error() != EEXIST || attempt >= 100) throw;
        }
    }
}

FileReplacement::~FileReplacement() {
    stream_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
}

void FileReplacement::Commit() {
    stream_->Close();  // syncs the bytes
    errno = 0;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw StreamError("cannot replace " + shown_, errno);
    temp_.clear();
    // The new name is durable only once the folder is synced; the file is
    // already in place, so a folder that cannot be synced is no failure.
    const std::string folder = std::filesystem::u8path(target_).parent_path().string();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void ReplaceFileWith(const std::string& path, std::string_view bytes) {
    FileReplacement file(path);
    file.Stream()->Write(bytes.data(), bytes.size());
    file.Commit();
}

}  // namespace zorva
