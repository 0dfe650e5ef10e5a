// Font exports over the font table: count, descriptions, width overrides,
// encoding differences and descriptor flags.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "zorva/pdf.h"

using namespace zorva;

// Gives the host a view of the document's fonts and lets it override parts of them. Each export
// runs inside WithDoc, checks its arguments there and passes the work to DocFonts or TextOutput.
// pdfSetCharWidth works on the active font, so one must be active first, while the info and
// encoding calls name their font by handle. The asserts pin the record's size and offsets, since a
// host compiled against another layout would read the wrong fields.
static_assert(sizeof(ZorvaFontInfoEx) == 432);
static_assert(offsetof(ZorvaFontInfoEx, baseFont) == 16);
static_assert(offsetof(ZorvaFontInfoEx, flags) == 140);
static_assert(offsetof(ZorvaFontInfoEx, familyName) == 176);
static_assert(offsetof(ZorvaFontInfoEx, filePath) == 192);
static_assert(offsetof(ZorvaFontInfoEx, nine) == 208);
static_assert(offsetof(ZorvaFontInfoEx, baseFont2) == 216);
static_assert(offsetof(ZorvaFontInfoEx, fontKind) == 232);
static_assert(offsetof(ZorvaFontInfoEx, postScriptName) == 240);
static_assert(offsetof(ZorvaFontInfoEx, vertical) == 412);

namespace {

// A missing active font depends on earlier calls, so it is reported under the state class; a bad
// handle counts as an argument error.
bool RefuseNoFont(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidValue, kErrClassState, op, "No active font!");
}

bool RefuseFontHandle(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidHandle, kErrClassArgument, op, "Invalid font handle!");
}

}  // namespace

ZORVA_API int32_t pdfGetFontCount(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<DocFonts>().tables.fonts.size());
    });
}

ZORVA_API int32_t pdfSetCharWidth(void* pdf, int32_t charCode, int32_t width) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Codes 0 to 65535 pass, so two-byte codes are allowed, and 65536 is refused before the
        // active font is looked up.
        if (charCode < 0 || charCode > 0xFFFF) return ApiBool1(RefuseInvalid(doc, "SetCharWidth"));
        if (!doc.Part<DocFonts>().ActiveFontEntry()) return ApiBool1(RefuseNoFont(doc, "SetCharWidth"));
        return ApiBool1(doc.Part<TextOutput>().SetCharWidthOverride(charCode, width));
    });
}

// Returns -1 on success. The strings in the record point into the document's fontInfoStrings, so
// the host must copy them before another call refills that storage.
ZORVA_API int32_t pdfGetFontInfoEx(void* pdf, int32_t fontHandle, ZorvaFontInfoEx* info) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The record is left untouched when its size field is wrong.
        if (!info || info->structSize != static_cast<int32_t>(sizeof(ZorvaFontInfoEx)))
            return static_cast<int32_t>(RefuseInvalid(doc, "GetFontInfoEx"));
        // Clearing also wipes structSize, so it is put back at once. After a bad handle the host
        // therefore holds a zeroed record with a valid size.
        std::memset(static_cast<void*>(info), 0, sizeof(ZorvaFontInfoEx));
        info->structSize = static_cast<int32_t>(sizeof(ZorvaFontInfoEx));
        DocFonts& fonts = doc.Part<DocFonts>();
        auto& s = fonts.fontInfoStrings;  // family, PostScript name, base font, path
        uint32_t vertical = 0, flags = 0;
        bool trueType = false;
        // The sign is tested before the cast, because -1 would otherwise become handle 4294967295.
        if (fontHandle <= 0 || !fonts.GetFontInfoExH(static_cast<uint32_t>(fontHandle), s[0], s[1], s[2],
                                                     s[3], vertical, flags, trueType))
            return static_cast<int32_t>(RefuseFontHandle(doc, "GetFontInfoEx"));
        info->baseFont = info->baseFont2 = s[2].c_str();
        info->flags = flags;
        info->familyName = s[0].c_str();
        // A font without a file path yields null here, while the other strings may be empty but
        // never null.
        info->filePath = s[3].empty() ? nullptr : s[3].c_str();
        info->nine = 9;
        info->fontKind = trueType ? 1 : 3;
        info->postScriptName = s[1].c_str();
        info->vertical = vertical;
        return -1;
    });
}

ZORVA_API int32_t pdfSetFontEncodingDiffA(void* pdf, int32_t fontHandle, int32_t charCode,
                                          const char* glyphName) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        DocFonts& fonts = doc.Part<DocFonts>();
        // An encoding difference replaces a single-byte code, hence the limit of 255 against 65535
        // for widths.
        if (charCode < 0 || charCode > 255) return ApiBool(RefuseInvalid(doc, "SetFontEncodingDiff"));
        if (!fonts.GetFontEntryByHandle(fontHandle))
            return ApiBool(RefuseFontHandle(doc, "SetFontEncodingDiff"));
        return ApiBool(fonts.SetFontDifference(fontHandle, charCode, BytesFromHost(glyphName)));
    });
}

ZORVA_API int32_t pdfSetFontFlags(void* pdf, int32_t fixedPitch, int32_t serif, int32_t symbolic,
                                  int32_t script, int32_t italic, int32_t allCaps, int32_t smallCaps,
                                  int32_t forceBold) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Any nonzero argument counts as set. All eight flags go over in one call and none can be
        // skipped, so 0 passes false and does not mean "leave as it is".
        doc.Part<DocFonts>().SetFontFlagsOverride(fixedPitch != 0, serif != 0, symbolic != 0, script != 0,
                                                  italic != 0, allCaps != 0, smallCaps != 0, forceBold != 0);
        return 1;
    });
}
