#pragma once

// Inputs of the benchmarks that time a workload beside a peer program: a
// temporary folder filled once by a python3 script, whole-file reads, and
// quiet child processes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace benchtiming {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv (looked up on PATH) with stdout and stderr on /dev/null; true
// when it exits 0.
inline bool RunQuiet(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first lines of a script that makes a w x h photo-like picture `im`
// (gradients, grain and two flat shapes) in the folder `out`; the
// benchmarks append what they draw and write from it.
inline std::string PhotoScript(int w, int h) {
    return R"PY(
import os
import subprocess
import sys

from PIL import Image, ImageChops, ImageDraw

out = sys.argv[1]
)PY" + std::string("w, h = ") +
           std::to_string(w) + ", " + std::to_string(h) + R"PY(
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_180)
grain = Image.effect_noise((w, h), 12)
im = Image.merge("RGB", [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, blue)])
d = ImageDraw.Draw(im)
d.ellipse((800, 600, 2400, 1900), fill=(200, 40, 60))
d.rectangle((2600, 300, 3700, 2700), fill=(20, 180, 90))
)PY";
}

// A temporary folder that a python3 script fills with the inputs (the
// script gets the folder as its argument); removed with the object.
class ScriptInputs {
public:
    ScriptInputs(const char* prefix, const char* script) {
        std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir_ = pattern;
        const std::string path = dir_ + "/make_inputs.py";
        std::ofstream(path) << script;
        made_ = RunQuiet({"/usr/bin/python3", path, dir_});
    }
    ~ScriptInputs() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    ScriptInputs(const ScriptInputs&) = delete;
    ScriptInputs& operator=(const ScriptInputs&) = delete;

    bool Made() const { return made_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    bool made_ = false;
};

// The photo of PhotoScript(width, height), then `more`, which saves it as
// "photo.ppm" in `out` and may write other inputs from it; rgb holds the
// photo's samples read back, empty when the script failed.
class PhotoInputs : public ScriptInputs {
public:
    PhotoInputs(const char* prefix, int width, int height, const char* more)
        : ScriptInputs(prefix, (PhotoScript(width, height) + more).c_str()) {
        if (!Made()) return;
        // PIL writes "P6\nW H\n255\n" and the samples.
        const std::string ppm = ReadWhole(Path("photo.ppm"));
        const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        if (ppm.compare(0, header.size(), header) == 0 &&
            ppm.size() == header.size() + size_t(width) * size_t(height) * 3)
            rgb_ = ppm.substr(header.size());
    }

    bool Ready() const { return !rgb_.empty(); }
    const std::string& Rgb() const { return rgb_; }

private:
    std::string rgb_;
};

}  // namespace benchtiming
