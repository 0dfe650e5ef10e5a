#include "foundation/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zorva {

namespace {

constexpr const char* kProbeName = "zorva_tmp_probe.tmp";

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Writes one byte, closes and removes the file this process just created.
bool WriteAndRemove(int fd, const std::string& path) {
    const char zero = 0;
    const bool written = ::write(fd, &zero, 1) == 1;
    const bool closed = ::close(fd) == 0;
    ::unlink(path.c_str());
    return written && closed;
}

}  // namespace

std::string PlatformTempDirU8() {
    std::string dir = EnvValue("RUZUVADU_TEMP_DIR");
    if (dir.empty()) dir = EnvValue("TMPDIR");
    if (dir.empty()) return "/tmp/";
    if (dir.back() != '/' && dir.back() != '\\') dir.push_back('/');
    return dir;
}

// A shared folder may hold anything under the probe's name, a link planted
// by another user included: the fixed name is only taken when it is new,
// otherwise a fresh unique name beside it tells the same.
bool ProbeTempDir(const std::string& dir) {
    if (dir.empty()) return false;
    const std::string path = dir + kProbeName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return WriteAndRemove(fd, path);
    if (errno != EEXIST && errno != ELOOP) return false;

    std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int unique = ::mkstemp(name.data());
    if (unique < 0) return false;
    return WriteAndRemove(unique, std::string(name.data()));
}

}  // namespace zorva
