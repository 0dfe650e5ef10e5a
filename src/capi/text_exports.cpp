// Text output exports: font selection, writing, measuring and text settings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "document/dash_pattern.h"
#include "foundation/codepage.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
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
        const int32_t result = doc.Part<DocFonts>().LoadFont(name, StyleBits(style), size, embed != 0);
        doc.Part<TextOutput>().settings.underlineOn = (style & 4) != 0;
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
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<DocFonts>().ChangeFontByHandle(fontHandle) != 0);
    });
}

ZORVA_API int32_t pdfChangeFontEx(void* pdf, int32_t fontHandle, int32_t style, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        DocFonts& fonts = doc.Part<DocFonts>();
        if (!fonts.ChangeFontByHandle(fontHandle)) return 0;
        if (size > 0) fonts.fontSize = size;
        fonts.settings.fontStyleOverride = StyleBits(style);
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontSize(void* pdf, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (size > 0) doc.Part<DocFonts>().fontSize = size;
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontStyle(void* pdf, int32_t style) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocFonts>().settings.fontStyleOverride = style;
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontStyleEx(void* pdf, int32_t style) { return pdfChangeFontStyle(pdf, style); }

ZORVA_API double pdfGetFontSize(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.Part<DocFonts>().fontSize; });
}

ZORVA_API int32_t pdfGetActiveFont(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const FontEntry* entry = doc.Part<DocFonts>().ActiveFontEntry();
        return entry ? entry->handle : 0;
    });
}

// Writing text.

ZORVA_API int32_t pdfWriteTextA(void* pdf, const char* text, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<TextOutput>().WriteTextA(x, y, BytesFromHost(text)));
    });
}

ZORVA_API int32_t pdfWriteTextW(void* pdf, const uint16_t* text, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<TextOutput>().WriteTextW(x, y, U16FromHost(text)));
    });
}

ZORVA_API int32_t pdfWriteTextExA(void* pdf, const char* text, int32_t length, double x, double y) {
    if (!text) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<TextOutput>().WriteTextA(x, y, CountedBytes(text, length)));
    });
}

ZORVA_API int32_t pdfWriteTextExW(void* pdf, const uint16_t* text, int32_t length, double x, double y) {
    if (!text) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<TextOutput>().WriteTextW(x, y, CountedUnits(text, length)));
    });
}

ZORVA_API int32_t pdfWriteAngleTextA(void* pdf, const char* text, double angle, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<TextOutput>().WriteAngleTextA(x, y, angle, BytesFromHost(text)));
    });
}

ZORVA_API int32_t pdfWriteAngleTextW(void* pdf, const uint16_t* text, double angle, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<TextOutput>().WriteAngleTextW(x, y, angle, U16FromHost(text)));
    });
}

ZORVA_API int32_t pdfWriteTextMatrixA(void* pdf, const double* matrix, const char* text) try {
    if (!matrix) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(
            doc.Part<TextOutput>().WriteTextMatrix(m[0], m[1], m[2], m[3], m[4], m[5], BytesFromHost(text)));
    });
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfWriteTextMatrixW(void* pdf, const double* matrix, const uint16_t* text) try {
    if (!matrix) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(
            doc.Part<TextOutput>().WriteTextMatrixW(m[0], m[1], m[2], m[3], m[4], m[5], U16FromHost(text)));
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
        return ApiBool(doc.Part<TextOutput>().WriteTextMatrix(m[0], m[1], m[2], m[3], m[4], m[5],
                                                              CountedBytes(text, length)));
    });
}

ZORVA_API int32_t pdfWriteTextMatrixExW(void* pdf, const double* matrix, const uint16_t* text,
                                        int32_t length) {
    if (!matrix) return 0;
    if (length == 0) return pdfWriteTextMatrixW(pdf, matrix, text);
    if (!text) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const double* m = matrix;
        return ApiBool(doc.Part<TextOutput>().WriteTextMatrixW(m[0], m[1], m[2], m[3], m[4], m[5],
                                                               CountedUnits(text, length)));
    });
}

ZORVA_API int32_t pdfDrawTextArcA(void* pdf, const char* text, int32_t align, double x, double y,
                                  double radius, double startAngle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<TextOutput>().DrawTextArcW(x, y, radius, startAngle,
                                                            U16FromCp1252(BytesFromHost(text)), align));
    });
}

ZORVA_API int32_t pdfDrawTextArcW(void* pdf, const uint16_t* text, int32_t align, double x, double y,
                                  double radius, double startAngle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(
            doc.Part<TextOutput>().DrawTextArcW(x, y, radius, startAngle, U16FromHost(text), align));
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
        TextOutput& out = doc.Part<TextOutput>();
        out.EnsureDefaultTextRect();
        return ApiBool(out.WriteFlowTextW(align, wide) > 0);
    });
} catch (...) {
    return 0;
}

ZORVA_API int32_t pdfWriteFTextExW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                   double width, double height) try {
    const std::u16string wide = U16FromHost(text);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        TextOutput& out = doc.Part<TextOutput>();
        out.SetTextRect(x, y, width, height);
        return ApiBool(out.WriteFlowTextW(align, wide) > 0);
    });
} catch (...) {
    return 0;
}

// Measuring.

ZORVA_API double pdfGetTextWidthA(void* pdf, const char* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<TextOutput>().GetTextWidthStr(BytesFromHost(text));
    });
}

ZORVA_API double pdfGetTextWidthW(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<TextOutput>().GetTextWidthStrW(U16FromHost(text));
    });
}

ZORVA_API double pdfGetTextWidthExA(void* pdf, const char* text, int32_t length) {
    if (!text || length <= 0) return 0.0;
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<TextOutput>().GetTextWidthStr(CountedBytes(text, length));
    });
}

ZORVA_API double pdfGetTextWidthExW(void* pdf, const uint16_t* text, int32_t length) {
    if (!text || length <= 0) return 0.0;
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<TextOutput>().GetTextWidthStrW(CountedUnits(text, length));
    });
}

// Flow-text rectangle and last position.

ZORVA_API double pdfGetLastTextPosX(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().lastTextX; });
}

ZORVA_API double pdfGetLastTextPosXAbs(void* pdf) { return pdfGetLastTextPosX(pdf); }

ZORVA_API double pdfGetLastTextPosY(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().lastTextY; });
}

ZORVA_API double pdfGetLastTextPosYAbs(void* pdf) { return pdfGetLastTextPosY(pdf); }

ZORVA_API int32_t pdfGetLastTextOffset(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<TextOutput>().lastTextOffset);
    });
}

// Underline settings.

ZORVA_API int32_t pdfSetTextUnderline(void* pdf, int32_t value) {
    return SetText1(pdf,
                    [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.underlineOn = value != 0; });
}

ZORVA_API int32_t pdfSetTextUnderlineWidth(void* pdf, double width) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.underlineWidth = width; });
}

ZORVA_API int32_t pdfSetTextUnderlineDistance(void* pdf, double distance) {
    return SetText1(pdf,
                    [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.underlineDistance = distance; });
}

ZORVA_API int32_t pdfSetTextUnderlineColor(void* pdf, double r, double g, double b) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.colorMode = 0;
        style.rgb = {r, g, b};
    });
}

ZORVA_API int32_t pdfSetTextUnderlineColorCMYK(void* pdf, double c, double m, double y, double k) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.colorMode = 1;
        style.cmyk = {c, m, y, k};
    });
}

static int32_t SetUnderlineSep(void* pdf, const std::string& name, double tint) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.colorMode = 2;
        style.sepName = name;
        style.sepTint = tint;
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
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.customDash = std::move(values);
        style.customDashPhase = phase;
        style.dashOn = 0;
        style.dashOff = 0;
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
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.dashOn = dash;
        style.dashOff = gap;
        style.customDash.clear();
    });
}

// Text shader, modes and stored settings.

ZORVA_API int32_t pdfSetTextShaderA(void* pdf, const char* shaderName) try {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocFonts>().settings.textShaderName = BytesFromHost(shaderName);
    });
} catch (...) {
    return {};
}

ZORVA_API int32_t pdfSetTextShaderW(void* pdf, const uint16_t* shaderName) try {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocFonts>().settings.textShaderName = WideToNarrow(U16FromHost(shaderName));
    });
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
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.extractWordGap = gap; });
}

ZORVA_API int32_t pdfSetTextExtractionScaling(void* pdf, int32_t mode, double xFactor, double yFactor) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        TextSettings& text = doc.Part<TextOutput>().settings;
        text.extractScaleMode = mode;
        if (xFactor > 0) text.extractScaleX = xFactor;
        if (yFactor > 0) text.extractScaleY = yFactor;
    });
}

ZORVA_API int32_t pdfSetSpaceWidthFactor(void* pdf, double factor) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().settings.spaceWidthFactor = factor;
        return -1;
    });
}

ZORVA_API int32_t pdfSetTabLen(void* pdf, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().settings.tabLength = length;
        return -1;
    });
}

ZORVA_API int32_t pdfGetTabLen(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return static_cast<int32_t>(doc.Part<TextOutput>().settings.tabLength);
    });
}

ZORVA_API int32_t pdfSetItalicAngle(void* pdf, double angle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().settings.italicAngle = angle;
        return -1;
    });
}

ZORVA_API double pdfGetItalicAngle(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().settings.italicAngle; });
}

ZORVA_API int32_t pdfSetAnsiMode(void* pdf, int32_t value) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.misc.ansiMode = value != 0; });
}

ZORVA_API int32_t pdfUseKerning(void* pdf, int32_t value) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().kerningOn = value != 0; });
}
