// Flowing text, the text rectangle, wrapped text and flow-text height exports.

#include <string>

#include "capi/export_frame.h"
#include "foundation/unicode_text.h"
#include "text/text_output.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfWriteFTextA(void* pdf, int32_t align, const char* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        TextOutput& out = doc.Part<TextOutput>();
        out.EnsureDefaultTextRect();
        return ApiBool(out.WriteFlowText(align, BytesFromHost(text)) > 0);
    });
}

ZORVA_API int32_t pdfWriteFTextExA(void* pdf, int32_t align, const char* text, double x, double y,
                                   double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        TextOutput& out = doc.Part<TextOutput>();
        out.SetTextRect(x, y, width, height);
        return ApiBool(out.WriteFlowText(align, BytesFromHost(text)) > 0);
    });
}

ZORVA_API int32_t pdfSetTextRect(void* pdf, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().SetTextRect(x, y, width, height);
        return -1;
    });
}

ZORVA_API int32_t pdfGetTextRect(void* pdf, double* x, double* y, double* width, double* height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto& r = doc.misc.textRect;
        if (x) *x = r[0];
        if (y) *y = r[1];
        if (width) *width = r[2];
        if (height) *height = r[3];
        return -1;
    });
}

// Wrapped text.

namespace {

const uint16_t* WrappedW(void* pdf, const uint16_t* lineBreak, const uint16_t* text, double width,
                         bool breakWords) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint16_t* {
        int32_t lines = 0;
        TextOutput& output = doc.Part<TextOutput>();
        std::u16string& out = output.flow.wrapped;
        out = output.WrapTextToWidth(U16FromHost(text), width, U16FromHost(lineBreak), breakWords, lines);
        if (out.empty()) return nullptr;
        return reinterpret_cast<const uint16_t*>(out.c_str());
    });
}

const char* WrappedA(void* pdf, const char* lineBreak, const char* text, double width, bool breakWords) {
    thread_local std::string buffer;
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) {
        int32_t lines = 0;
        buffer = WideToNarrow(doc.Part<TextOutput>().WrapTextToWidth(
            u16_from_bytes(BytesFromHost(text)), width, u16_from_bytes(BytesFromHost(lineBreak)), breakWords,
            lines));
        return buffer.c_str();
    });
}

}  // namespace

ZORVA_API const uint16_t* pdfGetWrappedTextW(void* pdf, const uint16_t* lineBreak, const uint16_t* text,
                                             double width) {
    return WrappedW(pdf, lineBreak, text, width, false);
}

ZORVA_API const char* pdfGetWrappedTextA(void* pdf, const char* lineBreak, const char* text, double width) {
    return WrappedA(pdf, lineBreak, text, width, false);
}

ZORVA_API const char* pdfGetWrappedText(void* pdf, const char* lineBreak, const char* text, double width) {
    return WrappedA(pdf, lineBreak, text, width, false);
}

ZORVA_API const uint16_t* pdfGetWrappedTextBreakStringW(void* pdf, const uint16_t* lineBreak,
                                                        const uint16_t* text, double width) {
    return WrappedW(pdf, lineBreak, text, width, true);
}

ZORVA_API const char* pdfGetWrappedTextBreakStringA(void* pdf, const char* lineBreak, const char* text,
                                                    double width) {
    return WrappedA(pdf, lineBreak, text, width, true);
}

ZORVA_API const char* pdfGetWrappedTextBreakString(void* pdf, const char* lineBreak, const char* text,
                                                   double width) {
    return WrappedA(pdf, lineBreak, text, width, true);
}

ZORVA_API int32_t pdfGetWrappedTextLineCountW(void* pdf, const uint16_t* text, double width) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        int32_t lines = 0;
        doc.Part<TextOutput>().WrapTextToWidth(U16FromHost(text), width, u"", false, lines);
        return lines;
    });
}

ZORVA_API int32_t pdfGetWrappedTextLineCountA(void* pdf, const char* text, double width) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        int32_t lines = 0;
        doc.Part<TextOutput>().WrapTextToWidth(u16_from_bytes(BytesFromHost(text)), width, u"", false, lines);
        return lines;
    });
}

ZORVA_API int32_t pdfGetWrappedTextLineCount(void* pdf, const char* text, double width) {
    return pdfGetWrappedTextLineCountA(pdf, text, width);
}

ZORVA_API int32_t pdfSetBreakStringW(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().flow.breakString = U16FromHost(text);
        return 1;
    });
}

ZORVA_API int32_t pdfSetBreakStringA(void* pdf, const char* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().flow.breakString = WinAnsiDecode(BytesFromHost(text));
        return 1;
    });
}

ZORVA_API int32_t pdfSetBreakString(void* pdf, const char* text) { return pdfSetBreakStringA(pdf, text); }

// Flowing-text height.

ZORVA_API double pdfGetFTextHeightA(void* pdf, int32_t /*align*/, const char* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        TextOutput& out = doc.Part<TextOutput>();
        out.EnsureDefaultTextRect();
        int32_t lines = 0;
        return out.GetFlowTextHeightH(doc.misc.textRect[2], BytesFromHost(text), lines);
    });
}

ZORVA_API double pdfGetFTextHeightW(void* pdf, int32_t /*align*/, const uint16_t* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        TextOutput& out = doc.Part<TextOutput>();
        out.EnsureDefaultTextRect();
        int32_t lines = 0;
        return out.GetFlowTextHeightWH(doc.misc.textRect[2], U16FromHost(text), lines);
    });
}

ZORVA_API double pdfGetFTextHeightExA(void* pdf, int32_t /*align*/, const char* text, double width) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        int32_t lines = 0;
        return doc.Part<TextOutput>().GetFlowTextHeightH(width, BytesFromHost(text), lines);
    });
}

ZORVA_API double pdfGetFTextHeightExW(void* pdf, int32_t /*align*/, const uint16_t* text, double width) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        int32_t lines = 0;
        return doc.Part<TextOutput>().GetFlowTextHeightWH(width, U16FromHost(text), lines);
    });
}
