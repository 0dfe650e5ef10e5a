/*
 * Opens face 0 of an in-memory font so tests can compare results with FreeType's. A failed load
 * leaves a null face, so check the bool conversion before using the other accessors.
 */
#pragma once

// FreeType opened over a font program held in memory.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TABLES_H

#include <string>

namespace testsupport {

class FtFace {
public:
    explicit FtFace(const std::string& program) : bytes_(program) {
        if (FT_Init_FreeType(&lib_) != 0) return;
        if (FT_New_Memory_Face(lib_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                               static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0)
            face_ = nullptr;
    }
    ~FtFace() {
        // The face goes first, because FT_Done_FreeType also destroys the library's remaining
        // faces.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // A copy would release the same handles twice.
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
    FT_Face operator->() const { return face_; }
    FT_Face get() const { return face_; }
    explicit operator bool() const { return face_ != nullptr; }
    // Unscaled advance of a glyph, -1 when FreeType cannot load it.
    long Advance(FT_UInt glyph) const {
        FT_Fixed advance = 0;
        // FT_LOAD_NO_SCALE yields whole font units, not 16.16, so no shift follows.
        if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return -1;
        return static_cast<long>(advance);
    }

private:
    // FreeType reads this buffer in place, so it must stay unchanged while face_ is open.
    std::string bytes_;
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace testsupport
