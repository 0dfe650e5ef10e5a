// Flowing text, the text rectangle, wrapped text and flow-text height exports.

#include <string>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "foundation/unicode_text.h"
#include "text/text_output.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Flowing text keeps 8-bit text as given and UTF-16 text whole.
int32_t WriteFlow(TextOutput& out, int32_t align, const char* text) {
    // The 8-bit overload hands over raw bytes while the UTF-16 one calls a separate method. Which
    // pair runs is settled by overload resolution on the character type, so the templates below
    // need no branch.
    return out.WriteFlowText(align, BytesFromHost(text));
}
int32_t WriteFlow(TextOutput& out, int32_t align, const uint16_t* text) {
    return out.WriteFlowTextW(align, U16FromHost(text));
}

// The line count is a required out-parameter of the height methods and is dropped here, because
// callers of FlowHeight want only the height.
double FlowHeight(TextOutput& out, double width, const char* text) {
    int32_t lines = 0;
    return out.GetFlowTextHeightH(width, BytesFromHost(text), lines);
}
double FlowHeight(TextOutput& out, double width, const uint16_t* text) {
    int32_t lines = 0;
    return out.GetFlowTextHeightWH(width, U16FromHost(text), lines);
}

// A null pointer and a string that begins with its terminator count as the same thing. The null
// test must stay first, since the second test dereferences the pointer.
bool IsEmpty(const char* text) { return !text || !*text; }
bool IsEmpty(const uint16_t* text) { return !text || !*text; }

// Surface, font and text, then the rectangle's width; after these only
// the host's page-break procedure can stop the text before its first line.
template <class C>
int32_t Flow(TRuzuvAduDoc& doc, std::string_view op, int32_t align, const C* text) {
    // WriteFText and WriteFTextEx both end here. The rectangle must already be in place, because
    // its flag and width are read below, not passed in.
    TextOutput& out = doc.Part<TextOutput>();
    // The checks run left to right and stop at the first one that fails, so their order decides
    // which refusal the host hears about. When no rectangle is set, 0 is checked in place of
    // whatever number misc.textRect still holds.
    if (!CheckFlowSurface(doc, op) || !CheckActiveFont(doc, op) || !CheckTextGiven(doc, op, IsEmpty(text)) ||
        !CheckFlowWidth(doc, op, out.textRectSet ? doc.misc.textRect[2] : 0))
        return 0;
    // Only a positive result from the writer counts as success and becomes -1. Zero or a negative
    // number goes through TextNotWritten and gives the host 0.
    if (WriteFlow(out, align, text) > 0) return -1;
    TextNotWritten(doc, op);
    return 0;
}

// EnsureDefaultTextRect has to come before Flow, which looks at textRectSet and at the stored
// width. In the other order a host that never set a rectangle would be judged on a width of 0.
template <class C>
int32_t WriteFText(void* pdf, int32_t align, const C* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().EnsureDefaultTextRect();
        return Flow(doc, "WriteFText", align, text);
    });
}

// The rectangle is checked before it replaces the stored one.
template <class C>
int32_t WriteFTextEx(void* pdf, int32_t align, const C* text, double x, double y, double width,
                     double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The width is left out of the number check because CheckFlowWidth judges it on its own.
        if (!CheckTextNumbers(doc, "WriteFTextEx", x, y, height) ||
            !CheckFlowWidth(doc, "WriteFTextEx", width))
            return 0;
        // The new rectangle stays stored after the call, even when Flow then refuses the font or
        // the text, so a later pdfWriteFTextA starts from it.
        doc.Part<TextOutput>().SetTextRect(x, y, width, height);
        return Flow(doc, "WriteFTextEx", align, text);
    });
}

// Measures against the stored rectangle, with the same default as WriteFText, so a height asked
// for first matches the width the text will flow in. Unlike Flow, it does not refuse empty text. A
// refusal answers 0.0.
template <class C>
double FTextHeight(void* pdf, const C* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        TextOutput& out = doc.Part<TextOutput>();
        out.EnsureDefaultTextRect();
        if (!CheckActiveFont(doc, "GetFTextHeight") ||
            !CheckFlowWidth(doc, "GetFTextHeight", out.textRectSet ? doc.misc.textRect[2] : 0))
            return 0.0;
        return FlowHeight(out, doc.misc.textRect[2], text);
    });
}

// Takes the caller's width and neither reads nor changes the stored rectangle, so a host can try
// several widths without disturbing later output.
template <class C>
double FTextHeightEx(void* pdf, const C* text, double width) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        if (!CheckFlowWidth(doc, "GetFTextHeightEx", width) || !CheckActiveFont(doc, "GetFTextHeightEx"))
            return 0.0;
        return FlowHeight(doc.Part<TextOutput>(), width, text);
    });
}

// A width of 0 or less does not wrap.
template <class C>
int32_t WrappedLineCount(void* pdf, const C* text, double width) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!CheckTextNumbers(doc, "GetWrappedTextLineCount", width)) return 0;
        int32_t lines = 0;
        // The wrapped text itself is thrown away; only the count that the method leaves in lines
        // is returned.
        doc.Part<TextOutput>().WrapTextToWidth(WideText(text), width, u"", false, lines);
        return lines;
    });
}

}  // namespace

ZORVA_API int32_t pdfWriteFTextA(void* pdf, int32_t align, const char* text) {
    return WriteFText(pdf, align, text);
}

ZORVA_API int32_t pdfWriteFTextW(void* pdf, int32_t align, const uint16_t* text) {
    return WriteFText(pdf, align, text);
}

ZORVA_API int32_t pdfWriteFTextExA(void* pdf, int32_t align, const char* text, double x, double y,
                                   double width, double height) {
    return WriteFTextEx(pdf, align, text, x, y, width, height);
}

ZORVA_API int32_t pdfWriteFTextExW(void* pdf, int32_t align, const uint16_t* text, double x, double y,
                                   double width, double height) {
    return WriteFTextEx(pdf, align, text, x, y, width, height);
}

// A width of 0 or less is kept: it lets flowing text take the default
// rectangle again.
ZORVA_API int32_t pdfSetTextRect(void* pdf, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!CheckTextNumbers(doc, "SetTextRect", x, y, width, height)) return 0;
        doc.Part<TextOutput>().SetTextRect(x, y, width, height);
        return -1;
    });
}

// The stored array runs x, y, width, height, which is why Flow reads its width at index 2. Each
// pointer may be null, so a host can ask for just one number. The answer is -1 whether or not a
// rectangle has been set.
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

// The two exports share one body, so the flag also picks the operation name that a refusal
// carries.
const char* WrapOp(bool breakWords) { return breakWords ? "GetWrappedTextBreakString" : "GetWrappedText"; }

// The result lives in the document's flow.wrapped, and the host receives a pointer into it. The
// next wide wrap call on the same document replaces that string, so the host must copy the text
// before calling again.
const uint16_t* WrappedW(void* pdf, const uint16_t* lineBreak, const uint16_t* text, double width,
                         bool breakWords) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint16_t* {
        if (!CheckTextNumbers(doc, WrapOp(breakWords), width)) return nullptr;
        int32_t lines = 0;
        TextOutput& output = doc.Part<TextOutput>();
        std::u16string& out = output.flow.wrapped;
        out = output.WrapTextToWidth(U16FromHost(text), width, U16FromHost(lineBreak), breakWords, lines);
        // An empty result becomes null here, whereas WrappedA returns a pointer to an empty
        // string. Hosts of the two variants therefore test for "nothing" differently.
        if (out.empty()) return nullptr;
        return reinterpret_cast<const uint16_t*>(out.c_str());
    });
}

// Wrapping is done on UTF-16 text and the result is encoded back to WinAnsi. The buffer belongs to
// the thread and not to the document: a second 8-bit wrap call on the same thread, even for
// another document, overwrites the earlier result.
const char* WrappedA(void* pdf, const char* lineBreak, const char* text, double width, bool breakWords) {
    thread_local std::string buffer;
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        if (!CheckTextNumbers(doc, WrapOp(breakWords), width)) return nullptr;
        int32_t lines = 0;
        buffer = WinAnsiEncode(doc.Part<TextOutput>().WrapTextToWidth(
            WideText(text), width, WideText(lineBreak), breakWords, lines));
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

// The name without a suffix is the 8-bit variant, and so it is for the other unsuffixed exports
// here.
ZORVA_API const char* pdfGetWrappedText(void* pdf, const char* lineBreak, const char* text, double width) {
    return pdfGetWrappedTextA(pdf, lineBreak, text, width);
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
    return pdfGetWrappedTextBreakStringA(pdf, lineBreak, text, width);
}

ZORVA_API int32_t pdfGetWrappedTextLineCountW(void* pdf, const uint16_t* text, double width) {
    return WrappedLineCount(pdf, text, width);
}

ZORVA_API int32_t pdfGetWrappedTextLineCountA(void* pdf, const char* text, double width) {
    return WrappedLineCount(pdf, text, width);
}

ZORVA_API int32_t pdfGetWrappedTextLineCount(void* pdf, const char* text, double width) {
    return pdfGetWrappedTextLineCountA(pdf, text, width);
}

// Stores the string in the document's flow state. The wrap exports above take their own lineBreak
// argument and do not consult it. Success is 1 here, not the -1 of the rectangle exports.
ZORVA_API int32_t pdfSetBreakStringW(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<TextOutput>().flow.breakString = U16FromHost(text);
        return 1;
    });
}

ZORVA_API int32_t pdfSetBreakStringA(void* pdf, const char* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Decoding first means that both variants store UTF-16, so whatever reads breakString has
        // one form to handle.
        doc.Part<TextOutput>().flow.breakString = WinAnsiDecode(BytesFromHost(text));
        return 1;
    });
}

ZORVA_API int32_t pdfSetBreakString(void* pdf, const char* text) { return pdfSetBreakStringA(pdf, text); }

// Flowing-text height.

ZORVA_API double pdfGetFTextHeightA(void* pdf, int32_t /*align*/, const char* text) {
    // The alignment is accepted for the signature's sake and ignored, as the height methods have
    // no parameter for it.
    return FTextHeight(pdf, text);
}

ZORVA_API double pdfGetFTextHeightW(void* pdf, int32_t /*align*/, const uint16_t* text) {
    return FTextHeight(pdf, text);
}

ZORVA_API double pdfGetFTextHeightExA(void* pdf, int32_t /*align*/, const char* text, double width) {
    return FTextHeightEx(pdf, text, width);
}

ZORVA_API double pdfGetFTextHeightExW(void* pdf, int32_t /*align*/, const uint16_t* text, double width) {
    return FTextHeightEx(pdf, text, width);
}
