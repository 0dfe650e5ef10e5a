// FreeType is opened on the first glyph the renderer draws, not when the
// engine is loaded: a host that only merges, fills or signs never draws a
// glyph, and mapping FreeType with the PNG and Brotli libraries it brings
// costs every one of them about half a megabyte of resident memory. The
// calls the glyph rasterizer makes are defined here under their own names
// and forward to the library once it is open; the export map keeps these
// names inside the engine.

#include "render/freetype_calls.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "foundation/library_on_first_use.h"

namespace {

constinit zorva::LibraryOnFirstUse freeType(ZORVA_FREETYPE_SONAME, "libfreetype.so");

}  // namespace

namespace zorva {

bool FreeTypeAvailable() { return freeType.Handle() != nullptr; }

}  // namespace zorva

#define ZORVA_FREETYPE_CALL(ret, name, params, args, failure) \
    ZORVA_FORWARD_CALL(freeType, ret, name, params, args, failure)
#define ZORVA_FREETYPE_VOID_CALL(name, params, args) ZORVA_FORWARD_VOID_CALL(freeType, name, params, args)

// Every failing FT_Error call says the library could not be opened.
#define ZORVA_FT_MISSING FT_Err_Cannot_Open_Resource

ZORVA_FREETYPE_CALL(FT_Error, FT_Init_FreeType, (FT_Library * alibrary), (alibrary), ZORVA_FT_MISSING)
ZORVA_FREETYPE_CALL(FT_Error, FT_New_Memory_Face,
                    (FT_Library library, const FT_Byte* file_base, FT_Long file_size, FT_Long face_index,
                     FT_Face* aface),
                    (library, file_base, file_size, face_index, aface), ZORVA_FT_MISSING)
ZORVA_FREETYPE_CALL(FT_Error, FT_Done_Face, (FT_Face face), (face), ZORVA_FT_MISSING)
ZORVA_FREETYPE_CALL(FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt pixel_width, FT_UInt pixel_height),
                    (face, pixel_width, pixel_height), ZORVA_FT_MISSING)
ZORVA_FREETYPE_VOID_CALL(FT_Set_Transform, (FT_Face face, FT_Matrix* matrix, FT_Vector* delta),
                         (face, matrix, delta))
ZORVA_FREETYPE_CALL(FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags),
                    (face, glyph_index, load_flags), ZORVA_FT_MISSING)
ZORVA_FREETYPE_CALL(FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong charcode), (face, charcode), 0)
ZORVA_FREETYPE_CALL(FT_Error, FT_Select_Charmap, (FT_Face face, FT_Encoding encoding), (face, encoding),
                    ZORVA_FT_MISSING)
ZORVA_FREETYPE_CALL(FT_Error, FT_Set_Charmap, (FT_Face face, FT_CharMap charmap), (face, charmap),
                    ZORVA_FT_MISSING)
ZORVA_FREETYPE_CALL(FT_UInt, FT_Get_Name_Index, (FT_Face face, const FT_String* glyph_name), (face, glyph_name),
                    0)
ZORVA_FREETYPE_CALL(FT_Error, FT_Outline_Decompose,
                    (FT_Outline * outline, const FT_Outline_Funcs* func_interface, void* user),
                    (outline, func_interface, user), ZORVA_FT_MISSING)
