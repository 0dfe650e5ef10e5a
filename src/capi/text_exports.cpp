// Text output exports: font selection, writing, measuring and text settings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "document/dash_pattern.h"
#include "foundation/codepage.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Style bits of the font loader from a host style word: bold from a weight
// of 600 or more in bits 20..31, or from bit 1 when bits 22..31 are clear;
// italic from bit 0.
int32_t StyleBits(int32_t styleWord) {
    const auto word = static_cast<uint32_t>(styleWord);
    const bool bold = word > 0x257FFFFFu || ((word & 0xFFC00000u) == 0 && (word & 2u));
    return (bold ? 1 : 0) | ((word & 1u) ? 2 : 0);
}

int32_t SetFont(void* pdf, const std::string& name, int32_t style, int32_t embed, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const int32_t result = doc.LoadFont(name, StyleBits(style), size, embed != 0);
        doc.text.underlineOn = (style & 4) != 0;
        return result;
    });
}

std::string CountedBytes(const char* text, int32_t length) {
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::u16string CountedUnits(const uint16_t* text, int32_t length) {
    std::u16string out;
    if (length > 0) out.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
    return out;
}

std::u16string U16FromCp1252(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int len = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX / 2));
    std::u16string out(static_cast<size_t>(len), u'\0');
    const int got = ZorvaMultiByteToWideChar(0, 0, bytes.data(), len, out.data(), len);
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

template <class Setter>
int32_t SetText1(void* pdf, Setter&& setter) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        setter(doc);
        return 1;
    });
}

}  // namespace

// Font selection and size.

ZORVA_API int32_t pdfSetFontA(void* pdf, const char* fontName, int32_t style, int32_t embed,
                              double size) try {
    return SetFont(pdf, BytesFromHost(fontName), style, embed, size);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetFontW(void* pdf, const uint16_t* fontName, int32_t style, int32_t embed,
                              double size) try {
    return SetFont(pdf, WideToNarrow(U16FromHost(fontName)), style, embed, size);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetFontExA(void* pdf, const char* fontName, int32_t style, int32_t embed,
                                int32_t reserved, double size) try {
    (void)reserved;
    return SetFont(pdf, BytesFromHost(fontName), style, embed, size);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetFontExW(void* pdf, const uint16_t* fontName, int32_t style, int32_t embed,
                                int32_t reserved, double size) try {
    (void)reserved;
    return SetFont(pdf, WideToNarrow(U16FromHost(fontName)), style, embed, size);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfChangeFont(void* pdf, int32_t fontHandle) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.ChangeFontByHandle(fontHandle) != 0); });
}

ZORVA_API int32_t pdfChangeFontEx(void* pdf, int32_t fontHandle, int32_t style, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.ChangeFontByHandle(fontHandle)) return 0;
        if (size > 0) doc.content.fontSize = size;
        doc.fonts.fontStyleOverride = StyleBits(style);
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontSize(void* pdf, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (size > 0) doc.content.fontSize = size;
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontStyle(void* pdf, int32_t style) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.fonts.fontStyleOverride = style;
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontStyleEx(void* pdf, int32_t style) { return pdfChangeFontStyle(pdf, style); }

ZORVA_API double pdfGetFontSize(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.content.fontSize; });
}

ZORVA_API int32_t pdfGetActiveFont(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const FontEntry* entry = doc.ActiveFontEntry();
        return entry ? entry->handle : 0;
    });
}

// Writing text.

ZORVA_API int32_t pdfWriteTextA(void* pdf, const char* text, double x, double y) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.WriteTextA(x, y, BytesFromHost(text))); });
}

ZORVA_API int32_t pdfWriteTextW(void* pdf, const uint16_t* text, double x, double y) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.WriteTextW(x, y, U16FromHost(text))); });
}

ZORVA_API int32_t pdfWriteTextExA(void* pdf, const char* text, int32_t length, double x, double y) {
    if (!text) return 0;
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.WriteTextA(x, y, CountedBytes(text, length))); });
}

ZORVA_API int32_t pdfWriteTextExW(void* pdf, const uint16_t* text, int32_t length, double x, double y) {
    if (!text) return 0;
    return WithDoc(
        pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.WriteTextW(x, y, CountedUnits(text, length))); });
}

ZORVA_API int32_t pdfWriteAngleTextA(void* pdf, const char* text, double angle, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.WriteAngleTextA(x, y, angle, BytesFromHost(text)));
    });
}

ZORVA_API int32_t pdfWriteAngleTextW(void* pdf, const uint16_t* text, double angle, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.WriteAngleTextW(x, y, angle, U16FromHost(text)));
    });
}

ZORVA_API int32_t pdfWriteTextMatrixA(void* pdf, const double* matrix, const char* text) try {
    if (!matrix) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(doc.WriteTextMatrix(m[0], m[1], m[2], m[3], m[4], m[5], BytesFromHost(text)));
    });
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfWriteTextMatrixW(void* pdf, const double* matrix, const uint16_t* text) try {
    if (!matrix) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(doc.WriteTextMatrixW(m[0], m[1], m[2], m[3], m[4], m[5], U16FromHost(text)));
    });
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfWriteTextMatrixExA(void* pdf, const double* matrix, const char* text, int32_t length) {
    if (!matrix) return 0;
    if (length == 0) return pdfWriteTextMatrixA(pdf, matrix, text);
    if (!text) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(doc.WriteTextMatrix(m[0], m[1], m[2], m[3], m[4], m[5], CountedBytes(text, length)));
    });
}

ZORVA_API int32_t pdfWriteTextMatrixExW(void* pdf, const double* matrix, const uint16_t* text,
                                        int32_t length) {
    if (!matrix) return 0;
    if (length == 0) return pdfWriteTextMatrixW(pdf, matrix, text);
    if (!text) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(doc.WriteTextMatrixW(m[0], m[1], m[2], m[3], m[4], m[5], CountedUnits(text, length)));
    });
}

ZORVA_API int32_t pdfDrawTextArcA(void* pdf, const char* text, int32_t align, double x, double y,
                                  double radius, double startAngle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(
            doc.DrawTextArcW(x, y, radius, startAngle, U16FromCp1252(BytesFromHost(text)), align));
    });
}

ZORVA_API int32_t pdfDrawTextArcW(void* pdf, const uint16_t* text, int32_t align, double x, double y,
                                  double radius, double startAngle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.DrawTextArcW(x, y, radius, startAngle, U16FromHost(text), align));
    });
}

ZORVA_API int32_t pdfDrawTextArc(void* pdf, const char* text, int32_t align, double x, double y,
                                 double radius, double startAngle) {
    return pdfDrawTextArcA(pdf, text, align, x, y, radius, startAngle);
}

// UTF-16 flowing text needs glyph fallback and shaping, not available yet:
// these answer their failure value.
ZORVA_API int32_t pdfWriteFTextW(void* pdf, int32_t align, const uint16_t* text) try {
    const std::u16string wide = U16FromHost(text);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.EnsureDefaultTextRect();
        return ApiBool(doc.WriteFlowTextW(align, wide) > 0);
    });
} catch (...) {
    return 0;
}

ZORVA_API int32_t pdfWriteFTextExW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                   double width, double height) try {
    const std::u16string wide = U16FromHost(text);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.SetTextRect(x, y, width, height);
        return ApiBool(doc.WriteFlowTextW(align, wide) > 0);
    });
} catch (...) {
    return 0;
}

// Measuring.

ZORVA_API double pdfGetTextWidthA(void* pdf, const char* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.GetTextWidthStr(BytesFromHost(text)); });
}

ZORVA_API double pdfGetTextWidthW(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.GetTextWidthStrW(U16FromHost(text)); });
}

ZORVA_API double pdfGetTextWidthExA(void* pdf, const char* text, int32_t length) {
    if (!text || length <= 0) return 0.0;
    return WithDoc(pdf, 0.0,
                   [&](TRuzuvAduDoc& doc) { return doc.GetTextWidthStr(CountedBytes(text, length)); });
}

ZORVA_API double pdfGetTextWidthExW(void* pdf, const uint16_t* text, int32_t length) {
    if (!text || length <= 0) return 0.0;
    return WithDoc(pdf, 0.0,
                   [&](TRuzuvAduDoc& doc) { return doc.GetTextWidthStrW(CountedUnits(text, length)); });
}

// Flow-text rectangle and last position.

ZORVA_API double pdfGetLastTextPosX(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.content.lastTextX; });
}

ZORVA_API double pdfGetLastTextPosXAbs(void* pdf) { return pdfGetLastTextPosX(pdf); }

ZORVA_API double pdfGetLastTextPosY(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.content.lastTextY; });
}

ZORVA_API double pdfGetLastTextPosYAbs(void* pdf) { return pdfGetLastTextPosY(pdf); }

ZORVA_API int32_t pdfGetLastTextOffset(void* pdf) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.content.lastTextOffset); });
}

// Underline settings.

ZORVA_API int32_t pdfSetTextUnderline(void* pdf, int32_t value) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.text.underlineOn = value != 0; });
}

ZORVA_API int32_t pdfSetTextUnderlineWidth(void* pdf, double width) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.text.underlineWidth = width; });
}

ZORVA_API int32_t pdfSetTextUnderlineDistance(void* pdf, double distance) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.text.underlineDistance = distance; });
}

ZORVA_API int32_t pdfSetTextUnderlineColor(void* pdf, double r, double g, double b) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.underlineStyle.colorMode = 0;
        doc.underlineStyle.rgb = {r, g, b};
    });
}

ZORVA_API int32_t pdfSetTextUnderlineColorCMYK(void* pdf, double c, double m, double y, double k) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.underlineStyle.colorMode = 1;
        doc.underlineStyle.cmyk = {c, m, y, k};
    });
}

static int32_t SetUnderlineSep(void* pdf, const std::string& name, double tint) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.underlineStyle.colorMode = 2;
        doc.underlineStyle.sepName = name;
        doc.underlineStyle.sepTint = tint;
    });
}

ZORVA_API int32_t pdfSetTextUnderlineColorSepA(void* pdf, const char* colorant, double tint) try {
    return SetUnderlineSep(pdf, BytesFromHost(colorant), tint);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextUnderlineColorSepW(void* pdf, const uint16_t* colorant, double tint) try {
    return SetUnderlineSep(pdf, WideToNarrow(U16FromHost(colorant)), tint);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextUnderlineColorSep(void* pdf, const char* colorant, double tint) {
    return pdfSetTextUnderlineColorSepA(pdf, colorant, tint);
}

// The dash text becomes numbers here, so nothing but a valid dash array
// ever reaches the content.
static int32_t SetUnderlineCustomDash(void* pdf, const std::string& dash, double phase) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::vector<double> values;
        if (!ParseDashText(dash, values) || !std::isfinite(phase) || phase < 0) {
            doc.RaiseErrorSimple(15, 0x08000000, "SetTextUnderlineCustomDash: Invalid value!");
            return 0;
        }
        doc.underlineStyle.customDash = std::move(values);
        doc.underlineStyle.customDashPhase = phase;
        doc.underlineStyle.dashOn = 0;
        doc.underlineStyle.dashOff = 0;
        return 1;
    });
}

ZORVA_API int32_t pdfSetTextUnderlineCustomDashA(void* pdf, const char* dash, double phase) try {
    return SetUnderlineCustomDash(pdf, BytesFromHost(dash), phase);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextUnderlineCustomDashW(void* pdf, const uint16_t* dash, double phase) try {
    return SetUnderlineCustomDash(pdf, WideToNarrow(U16FromHost(dash)), phase);
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextUnderlineCustomDash(void* pdf, const char* dash, double phase) {
    return pdfSetTextUnderlineCustomDashA(pdf, dash, phase);
}

ZORVA_API int32_t pdfSetTextUnderlineDash(void* pdf, double dash, double gap) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.underlineStyle.dashOn = dash;
        doc.underlineStyle.dashOff = gap;
        doc.underlineStyle.customDash.clear();
    });
}

// Text shader, modes and stored settings.

ZORVA_API int32_t pdfSetTextShaderA(void* pdf, const char* shaderName) try {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.fonts.textShaderName = BytesFromHost(shaderName); });
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextShaderW(void* pdf, const uint16_t* shaderName) try {
    return SetText1(
        pdf, [&](TRuzuvAduDoc& doc) { doc.fonts.textShaderName = WideToNarrow(U16FromHost(shaderName)); });
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextShader(void* pdf, const char* shaderName) {
    return pdfSetTextShaderA(pdf, shaderName);
}

ZORVA_API int32_t pdfSetBidiMode(void* pdf, int32_t mode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.settings.bidiMode = (mode >= 0 && mode <= 2) ? mode : 1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetBidiMode(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.bidiMode); });
}

ZORVA_API int32_t pdfSetFontSelMode(void* pdf, int32_t mode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.settings.fontSelectionMode = (mode >= 0 && mode <= 2) ? mode : 1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFontSelMode(void* pdf) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.fontSelectionMode); });
}

ZORVA_API int32_t pdfSetTextExtractionWordGap(void* pdf, double gap) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.text.extractWordGap = gap; });
}

ZORVA_API int32_t pdfSetTextExtractionScaling(void* pdf, int32_t mode, double xFactor, double yFactor) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.text.extractScaleMode = mode;
        if (xFactor > 0) doc.text.extractScaleX = xFactor;
        if (yFactor > 0) doc.text.extractScaleY = yFactor;
    });
}

ZORVA_API int32_t pdfSetSpaceWidthFactor(void* pdf, double factor) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.text.spaceWidthFactor = factor;
        return -1;
    });
}

ZORVA_API int32_t pdfSetTabLen(void* pdf, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.text.tabLength = length;
        return -1;
    });
}

ZORVA_API int32_t pdfGetTabLen(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.text.tabLength); });
}

ZORVA_API int32_t pdfSetItalicAngle(void* pdf, double angle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.text.italicAngle = angle;
        return -1;
    });
}

ZORVA_API double pdfGetItalicAngle(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.text.italicAngle; });
}

ZORVA_API int32_t pdfSetAnsiMode(void* pdf, int32_t value) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.misc.ansiMode = value != 0; });
}

ZORVA_API int32_t pdfUseKerning(void* pdf, int32_t value) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.kerningOn = value != 0; });
}
