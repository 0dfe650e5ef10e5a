#pragma once

// Image files made by independent tools (PIL, ImageMagick, cjpeg) through
// the generators tests/images/make_*_fixtures.py (this list names those of
// make_image_fixtures.py). They run once per test program,
// on first use, into a directory removed when the program ends. Each BMP
// NAME.bmp comes with NAME.rgb, PIL's decode of it: 8-bit RGB, rows top-down.
//
// BMPs, all 13 x 7: bmp1, bmp4, bmp8 (palettes), bmp8_rle (ImageMagick),
// bmp4_rle, bmp8_rle_odd (hand-coded runs), bmp16_555 (no masks), bmp16_565
// (bit-field masks), bmp24 (96 x 150 dpi), bmp32 (fourth byte varies),
// bmp24_topdown (negative height).
// JPEGs, 13 x 7, 8-bit: jpeg_baseline, jpeg_progressive, jpeg_grey (1
// component), jpeg_cmyk_adobe (4 components, Adobe segment, no JFIF),
// jpeg_rgb_adobe (3 components with an Adobe segment), jpeg_jfif_unit2
// (densities 118 and 0 per cm), jpeg_jfif_unit1 (300 and 0 per inch),
// jpeg_jfif_unit0 (300 and 200, no unit).
// Others: png_phys72.png (pHYs 2835 x 2835 per metre), png_plain.png (no
// pHYs), tiff3.tif (three pages, little-endian), gif2frames.gif.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

class ImageFixtures {
public:
    // Every BMP fixture is this picture size.
    static constexpr int kWidth = 13;
    static constexpr int kHeight = 7;

    // The path of one fixture ("bmp4_rle.bmp", "jpeg_cmyk_adobe.jpg"...);
    // a test failure, and a path that does not exist, when the script failed.
    static std::string Path(const std::string& name) { return Instance().dir_ + "/" + name; }
    static bool Ready() { return Instance().ready_; }

private:
    ImageFixtures() {
        char pattern[] = "/tmp/zorva_image_fixtures_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "cannot make a directory for the image fixtures";
            return;
        }
        dir_ = pattern;
        // Every generator of the folder (make_*_fixtures.py) writes into
        // the one directory, in name order.
        std::vector<std::string> scripts;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(ZORVA_SOURCE_DIR) + "/tests/images")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("make_", 0) == 0 && name.size() > 15 &&
                name.compare(name.size() - 12, 12, "_fixtures.py") == 0)
                scripts.push_back(entry.path().string());
        }
        std::sort(scripts.begin(), scripts.end());
        ready_ = !scripts.empty();
        for (const std::string& script : scripts) {
            const ToolResult made = RunTool({"/usr/bin/python3", script, dir_});
            if (made.status != 0) {
                ready_ = false;
                ADD_FAILURE() << script << " failed: " << made.output;
            }
        }
    }

    ~ImageFixtures() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    static ImageFixtures& Instance() {
        static ImageFixtures fixtures;
        return fixtures;
    }

    std::string dir_;
    bool ready_ = false;
};

}  // namespace testsupport
