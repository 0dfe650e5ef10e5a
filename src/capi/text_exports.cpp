// Text output exports: font selection, writing, measuring and text settings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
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
    // The cast to unsigned matters because a weight of 2048 or more sets the top bit, and as a
    // signed number such a word would be negative and compare as less than any bold limit.
    const auto word = static_cast<uint32_t>(styleWord);
    // 0x257FFFFF is the largest word whose weight field is 599, so a word above it holds 600 or
    // more. A weight of 700 gives 0x2BC00000 and is bold; a weight of 400 gives 0x19000000 and
    // stays regular even with bit 1 set, because a weight of 4 or more has a bit in 22..31 and
    // switches the old bold bit off.
    const bool bold = word > 0x257FFFFFu || ((word & 0xFFC00000u) == 0 && (word & 2u));
    // Bold and italic change places on the way: an input of 1 (italic) gives 2, an input of 2
    // (bold) gives 1, and 3 gives 3. The result is therefore 0 to 3, and an underline bit in the
    // input does not get through.
    return (bold ? 1 : 0) | ((word & 1u) ? 2 : 0);
}

// A size of 0 is kept: it selects the font without a visible size.
template <class C>
int32_t SetFont(void* pdf, std::string_view op, const C* name, int32_t style, int32_t embed, double size) {
    // The lambda returns the 0 of a refusal and the number from LoadFont through one int32_t, so
    // the host gets the loader's own result, not a plain yes or no.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Both checks come before LoadFont, so a refused size or a document that is not open
        // leaves the active font and the underline switch as they were.
        if (!CheckTextAtLeast(doc, op, size, 0, false) || !CheckOpenDocument(doc, op)) return 0;
        // The font loader takes one kind of name, so the 8-bit and the UTF-16 export both go
        // through NarrowText, and one template serves the two.
        const int32_t result =
            doc.Part<DocFonts>().LoadFont(NarrowText(name), StyleBits(style), size, embed != 0);
        // Underlining is read from the raw style word because StyleBits drops that bit. It is
        // assigned, not added: a style without the value 4 turns off an underline that
        // pdfSetTextUnderline had turned on.
        doc.Part<TextOutput>().settings.underlineOn = (style & 4) != 0;
        return result;
    });
}

// Text output keeps 8-bit text as given and UTF-16 text whole; the
// overloads below give its A and W operations one name each.
std::string OutputText(const char* text) { return BytesFromHost(text); }
// The string type returned here selects the overloads of Write, WriteAngle, WriteMatrix and Width
// further down, so the writer templates need no test for the character type.
std::u16string OutputText(const uint16_t* text) { return U16FromHost(text); }

// The first length units of the text; nothing for a length below 1.
std::string CountedText(const char* text, int32_t length) {
    // The string is built from a count, so zeros inside the text are kept and no terminator is
    // needed. The host must supply at least length readable bytes; a null pointer is acceptable
    // here just when length is below 1.
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// The length counts 16-bit units, not bytes or characters: a character outside the basic plane
// takes two, and a count that ends between them cuts the pair.
std::u16string CountedText(const uint16_t* text, int32_t length) {
    std::u16string out;
    // The cast goes between two 16-bit unsigned types and converts nothing; a length below 1 skips
    // the line, so the pointer is then not read.
    if (length > 0) out.assign(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
    return out;
}

// The overload for std::string leads to the A operation and the one for std::u16string to the W
// operation. A false result means that nothing may be reported as written, and Written turns it
// into the host's answer.
bool Write(TextOutput& out, double x, double y, const std::string& text) {
    return out.WriteTextA(x, y, text);
}
bool Write(TextOutput& out, double x, double y, const std::u16string& text) {
    return out.WriteTextW(x, y, text);
}

// The angle stands after the position here, while the exports take it before the position; all
// three are doubles, so the compiler would not notice a swap.
bool WriteAngle(TextOutput& out, double x, double y, double angle, const std::string& text) {
    return out.WriteAngleTextA(x, y, angle, text);
}
bool WriteAngle(TextOutput& out, double x, double y, double angle, const std::u16string& text) {
    return out.WriteAngleTextW(x, y, angle, text);
}

// The pointer must lead to six doubles, which are passed on in their stored order. The caller has
// to test it for null, since it is read here without a check.
bool WriteMatrix(TextOutput& out, const double* m, const std::string& text) {
    return out.WriteTextMatrix(m[0], m[1], m[2], m[3], m[4], m[5], text);
}
bool WriteMatrix(TextOutput& out, const double* m, const std::u16string& text) {
    return out.WriteTextMatrixW(m[0], m[1], m[2], m[3], m[4], m[5], text);
}

// Measuring uses the same two string types as writing, so a text is measured in the form in which
// WriteText would send it out.
double Width(TextOutput& out, const std::string& text) { return out.GetTextWidthStr(text); }
double Width(TextOutput& out, const std::u16string& text) { return out.GetTextWidthStrW(text); }

std::u16string U16FromCp1252(const std::string& bytes) {
    // An empty input returns early, so the conversion below is not called with a length of 0.
    if (bytes.empty()) return {};
    // The conversion counts in int, so the size is capped at INT32_MAX / 2 = 1073741823 bytes
    // before the cast; a longer text is cut there instead of turning into a negative length.
    const int len = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX / 2));
    // One unit per byte is room enough, because a single-byte code page gives at most one UTF-16
    // unit for each byte.
    std::u16string out(static_cast<size_t>(len), u'\0');
    // The length is passed explicitly, so the terminating zero is not converted and does not show
    // up in the result.
    const int got = ZorvaMultiByteToWideChar(0, 0, bytes.data(), len, out.data(), len);
    // The string shrinks to the units really produced. A result of 0 or less leaves it empty, and
    // the caller then sees an empty text rather than a run of zeros.
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return out;
}

// Text along an arc is drawn from UTF-16: 8-bit text is read as Windows-1252.
std::u16string ArcText(const char* text) { return U16FromCp1252(BytesFromHost(text)); }
// Both overloads end in UTF-16, which is why DrawTextArc can call DrawTextArcW for either kind of
// host text.
std::u16string ArcText(const uint16_t* text) { return U16FromHost(text); }

// The checks every writer makes: numbers first, so a refused number
// leaves the page as it was, then page, font and text.
template <class S, class... D>
bool CanWrite(TRuzuvAduDoc& doc, std::string_view op, const S& text, D... numbers) {
    // The && stops at the first refusal, so a bad number is the one reported even when the text is
    // empty too. The text check learns just whether the text is empty; its content is not passed.
    return CheckTextNumbers(doc, op, numbers...) && CheckTextOutput(doc, op, text.empty());
}

// A failed write is reported under the name of the operation before the flag becomes the host's
// return value, so the writers that end here share one way of failing.
int32_t Written(TRuzuvAduDoc& doc, std::string_view op, bool ok) {
    if (!ok) TextNotWritten(doc, op);
    return ApiBool(ok);
}

// The WriteText, WriteTextEx, WriteAngleText and WriteTextMatrix templates share one course: build
// the string, let CanWrite refuse, write, and finish in Written.
template <class C>
int32_t WriteText(void* pdf, const C* text, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The text is converted before the checks because CanWrite needs to know whether it is
        // empty.
        const auto t = OutputText(text);
        // The string type is deduced from t, and x and y go in as separate numbers, so each of
        // them is tested.
        if (!CanWrite(doc, "WriteText", t, x, y)) return 0;
        return Written(doc, "WriteText", Write(doc.Part<TextOutput>(), x, y, t));
    });
}

// A null text fails before the handle is looked at, so it has no one to tell.
template <class C>
int32_t WriteTextEx(void* pdf, const C* text, int32_t length, double x, double y) {
    if (!text) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A length of 0 or below gives an empty text here and is left to CanWrite; it does not
        // mean "up to the zero" as a length of 0 does in WriteTextMatrix.
        const auto t = CountedText(text, length);
        if (!CanWrite(doc, "WriteTextEx", t, x, y)) return 0;
        return Written(doc, "WriteTextEx", Write(doc.Part<TextOutput>(), x, y, t));
    });
}

// The host's order is angle, x, y, and the checks take the numbers in that order too.
template <class C>
int32_t WriteAngleText(void* pdf, const C* text, double angle, double x, double y) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto t = OutputText(text);
        if (!CanWrite(doc, "WriteAngleText", t, angle, x, y)) return 0;
        // This is where the order changes to x, y, angle to fit WriteAngle.
        return Written(doc, "WriteAngleText", WriteAngle(doc.Part<TextOutput>(), x, y, angle, t));
    });
}

// A length of 0 takes the text up to its zero.
template <class C>
int32_t WriteTextMatrix(void* pdf, std::string_view op, const double* matrix, const C* text, int32_t length) {
    // A null text is let through just with a length of 0, where OutputText handles it. With any
    // other length, CountedText might read from the pointer, so null is turned away here, before
    // the document is reached.
    if (!matrix || (length != 0 && !text)) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A length of 5 takes five units even if one of them is zero, 0 reads up to the
        // terminator, and -1 gives an empty text, which CanWrite then judges.
        const auto t = length == 0 ? OutputText(text) : CountedText(text, length);
        const double* m = matrix;
        // The six numbers are spelled out because CanWrite tests the values it is given; passing
        // the pointer would not check what it points to.
        if (!CanWrite(doc, op, t, m[0], m[1], m[2], m[3], m[4], m[5])) return 0;
        return Written(doc, op, WriteMatrix(doc.Part<TextOutput>(), matrix, t));
    });
}

// The radius must be above 0: the angle advances by width / radius.
template <class C>
int32_t DrawTextArc(void* pdf, const C* text, int32_t align, double x, double y, double radius,
                    double startAngle) {
    // The text is UTF-16 for both exports at this point, so unlike the other writers this one
    // needs no A and W overloads for the drawing itself.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::u16string t = ArcText(text);
        // The last argument makes the lower limit strict: a radius of 0 is refused here, while
        // SetFont passes false and accepts a size of 0. A radius of 0 would otherwise end up as
        // the divisor of the angle step; a 10 wide glyph at radius 100 advances by 10 / 100 = 0.1.
        if (!CanWrite(doc, "DrawTextArc", t, x, y, startAngle) ||
            !CheckTextAtLeast(doc, "DrawTextArc", radius, 0, true))
            return 0;
        // The alignment goes on as the host gave it; no range is applied to it here.
        const bool ok = doc.Part<TextOutput>().DrawTextArcW(x, y, radius, startAngle, t, align);
        // The failure is reported here and not through Written because this export maps its result
        // with ApiBool1, where Written uses ApiBool.
        if (!ok) TextNotWritten(doc, "DrawTextArc");
        return ApiBool1(ok);
    });
}

// Text is measured in the active font; an empty text is 0 wide.
template <class C>
double TextWidth(void* pdf, const C* text) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        // Measuring changes nothing on the page, so it asks for an active font and not for the
        // page checks of CanWrite.
        if (!CheckActiveFont(doc, "GetTextWidth")) return 0.0;
        return Width(doc.Part<TextOutput>(), OutputText(text));
    });
}

template <class C>
double TextWidthEx(void* pdf, const C* text, int32_t length) {
    // This returns before the handle is used, so a null text or a length below 1 measures 0
    // without asking for an active font.
    if (!text || length <= 0) return 0.0;
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        if (!CheckActiveFont(doc, "GetTextWidthEx")) return 0.0;
        // After the test above the length is at least 1, so CountedText reads that many units and
        // does not stop at a zero among them.
        return Width(doc.Part<TextOutput>(), CountedText(text, length));
    });
}

// This is for settings that need no check, such as switches and names; a number goes through
// SetTextNumbers instead.
template <class Setter>
int32_t SetText1(void* pdf, Setter&& setter) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        setter(doc);
        return 1;
    });
}

// A setter of numbers that reach the content or the measurements: every
// number finite and within the bound, or nothing is stored.
template <class Setter, class... D>
int32_t SetTextNumbers(void* pdf, std::string_view op, int32_t success, Setter&& setter, D... numbers) {
    // The success value is a parameter because the exports answer differently: the underline
    // setters return 1, while the space width and the italic angle return -1.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The check sees just the numbers listed after the setter, not those the setter has
        // captured. A new export has to name each number twice, or the value is stored unchecked.
        if (!CheckTextNumbers(doc, op, numbers...)) return 0;
        setter(doc);
        return success;
    });
}

template <class C>
int32_t SetUnderlineSep(void* pdf, const C* colorant, double tint) {
    // The lambda captures by reference, which holds because SetTextNumbers runs it before it
    // returns and does not keep it.
    return SetTextNumbers(
        pdf, "SetTextUnderlineColorSep", 1,
        [&](TRuzuvAduDoc& doc) {
            UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
            // The mode tells which colour fields count: 0 for rgb, 1 for cmyk, 2 for the colorant
            // name and tint. The fields of the other modes keep their old values, so mode and
            // values have to be set together.
            style.colorMode = 2;
            style.sepName = NarrowText(colorant);
            style.sepTint = tint;
        },
        tint);
}

// The dash text becomes numbers here, so nothing but a valid dash array
// ever reaches the content.
template <class C>
int32_t SetUnderlineCustomDash(void* pdf, const C* dash, double phase) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Parsing fills a local list, so a text that fails halfway leaves the current dash
        // untouched.
        std::vector<double> values;
        // Two things must hold: the text parses as a whole, and each number in it passes
        // IsPdfCoordinate. The || skips the second test when parsing fails.
        if (!ParseDashText(NarrowText(dash), values) ||
            !std::all_of(values.begin(), values.end(), IsPdfCoordinate)) {
            RefuseInvalid(doc, "SetTextUnderlineCustomDash");
            return 0;
        }
        // A phase of 0 is accepted and a negative one refused. The check stands before the first
        // assignment, so array and phase change together or not at all.
        if (!CheckTextAtLeast(doc, "SetTextUnderlineCustomDash", phase, 0, false)) return 0;
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.customDash = std::move(values);
        style.customDashPhase = phase;
        // A custom dash and a simple dash exclude each other. Zeroing the simple pair here is the
        // counterpart of pdfSetTextUnderlineDash clearing customDash, so the last call wins.
        style.dashOn = 0;
        style.dashOff = 0;
        return 1;
    });
}

// Makes the font of a handle active; a handle the table does not hold is refused.
bool ChangeFont(TRuzuvAduDoc& doc, std::string_view op, int32_t fontHandle) {
    // The document is tested before the font table, so with no open document the host hears about
    // that and not about its handle.
    if (!CheckOpenDocument(doc, op)) return false;
    if (doc.Part<DocFonts>().ChangeFontByHandle(fontHandle)) return true;
    return RefuseHandle(doc, op);
}

template <class C>
int32_t SetTextShader(void* pdf, const C* shaderName) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) {
        // Just the name is stored. It is not looked up here, so a result of 1 does not mean that a
        // shader of that name exists.
        doc.Part<DocFonts>().settings.textShaderName = NarrowText(shaderName);
    });
}

}  // namespace

// Font selection and size.

ZORVA_API int32_t pdfSetFontA(void* pdf, const char* fontName, int32_t style, int32_t embed, double size) {
    // The A and W exports report under one operation name, since the host's mistake is the same in
    // both.
    return SetFont(pdf, "SetFont", fontName, style, embed, size);
}

ZORVA_API int32_t pdfSetFontW(void* pdf, const uint16_t* fontName, int32_t style, int32_t embed,
                              double size) {
    return SetFont(pdf, "SetFont", fontName, style, embed, size);
}

// The unnamed int32_t has no effect on the font; it keeps its place in the signature so that size
// is found in the right argument.
ZORVA_API int32_t pdfSetFontExA(void* pdf, const char* fontName, int32_t style, int32_t embed, int32_t,
                                double size) {
    return SetFont(pdf, "SetFontEx", fontName, style, embed, size);
}

ZORVA_API int32_t pdfSetFontExW(void* pdf, const uint16_t* fontName, int32_t style, int32_t embed, int32_t,
                                double size) {
    return SetFont(pdf, "SetFontEx", fontName, style, embed, size);
}

ZORVA_API int32_t pdfChangeFont(void* pdf, int32_t fontHandle) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(ChangeFont(doc, "ChangeFont", fontHandle)); });
}

// A size of 0 or less keeps the current size, as it always has; a size no
// file can hold is refused before the font changes.
ZORVA_API int32_t pdfChangeFontEx(void* pdf, int32_t fontHandle, int32_t style, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The size is tested first, so a refused number leaves the old font active; once
        // ChangeFont has succeeded nothing below can fail.
        if (!CheckTextNumbers(doc, "ChangeFontEx", size) || !ChangeFont(doc, "ChangeFontEx", fontHandle))
            return 0;
        DocFonts& fonts = doc.Part<DocFonts>();
        // With a current size of 10, a size of 12 sets 12, while 0 or -3 leaves 10.
        if (size > 0) fonts.fontSize = size;
        fonts.settings.fontStyleOverride = StyleBits(style);
        return -1;
    });
}

ZORVA_API int32_t pdfChangeFontSize(void* pdf, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!CheckTextNumbers(doc, "ChangeFontSize", size)) return 0;
        // A size of 0 or less changes nothing but still counts as success, so -1 does not prove
        // that the size is now the one passed.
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
        // A 0 means that there is no active font entry, which the host can test before it writes
        // or measures.
        return entry ? entry->handle : 0;
    });
}

// Writing text.

ZORVA_API int32_t pdfWriteTextA(void* pdf, const char* text, double x, double y) {
    return WriteText(pdf, text, x, y);
}

ZORVA_API int32_t pdfWriteTextW(void* pdf, const uint16_t* text, double x, double y) {
    return WriteText(pdf, text, x, y);
}

ZORVA_API int32_t pdfWriteTextExA(void* pdf, const char* text, int32_t length, double x, double y) {
    return WriteTextEx(pdf, text, length, x, y);
}

// The length is in 16-bit units here and in bytes in the A export, so one text can need different
// lengths for the two.
ZORVA_API int32_t pdfWriteTextExW(void* pdf, const uint16_t* text, int32_t length, double x, double y) {
    return WriteTextEx(pdf, text, length, x, y);
}

ZORVA_API int32_t pdfWriteAngleTextA(void* pdf, const char* text, double angle, double x, double y) {
    return WriteAngleText(pdf, text, angle, x, y);
}

ZORVA_API int32_t pdfWriteAngleTextW(void* pdf, const uint16_t* text, double angle, double x, double y) {
    return WriteAngleText(pdf, text, angle, x, y);
}

// The fixed length of 0 makes the template read up to the terminator; the Ex exports reach the
// same code with the host's length and their own name for reports.
ZORVA_API int32_t pdfWriteTextMatrixA(void* pdf, const double* matrix, const char* text) {
    return WriteTextMatrix(pdf, "WriteTextMatrix", matrix, text, 0);
}

ZORVA_API int32_t pdfWriteTextMatrixW(void* pdf, const double* matrix, const uint16_t* text) {
    return WriteTextMatrix(pdf, "WriteTextMatrix", matrix, text, 0);
}

ZORVA_API int32_t pdfWriteTextMatrixExA(void* pdf, const double* matrix, const char* text, int32_t length) {
    return WriteTextMatrix(pdf, "WriteTextMatrixEx", matrix, text, length);
}

ZORVA_API int32_t pdfWriteTextMatrixExW(void* pdf, const double* matrix, const uint16_t* text,
                                        int32_t length) {
    return WriteTextMatrix(pdf, "WriteTextMatrixEx", matrix, text, length);
}

ZORVA_API int32_t pdfDrawTextArcA(void* pdf, const char* text, int32_t align, double x, double y,
                                  double radius, double startAngle) {
    return DrawTextArc(pdf, text, align, x, y, radius, startAngle);
}

ZORVA_API int32_t pdfDrawTextArcW(void* pdf, const uint16_t* text, int32_t align, double x, double y,
                                  double radius, double startAngle) {
    return DrawTextArc(pdf, text, align, x, y, radius, startAngle);
}

// The name without a suffix stands for the 8-bit export and goes through it, so both behave alike.
ZORVA_API int32_t pdfDrawTextArc(void* pdf, const char* text, int32_t align, double x, double y,
                                 double radius, double startAngle) {
    return pdfDrawTextArcA(pdf, text, align, x, y, radius, startAngle);
}

// Measuring.

ZORVA_API double pdfGetTextWidthA(void* pdf, const char* text) { return TextWidth(pdf, text); }

ZORVA_API double pdfGetTextWidthW(void* pdf, const uint16_t* text) { return TextWidth(pdf, text); }

ZORVA_API double pdfGetTextWidthExA(void* pdf, const char* text, int32_t length) {
    return TextWidthEx(pdf, text, length);
}

ZORVA_API double pdfGetTextWidthExW(void* pdf, const uint16_t* text, int32_t length) {
    return TextWidthEx(pdf, text, length);
}

// Flow-text rectangle and last position.

ZORVA_API double pdfGetLastTextPosX(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().lastTextX; });
}

// The value is the one of pdfGetLastTextPosX without any conversion; the same goes for the Y pair
// below.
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
    // Any value but 0 turns underlining on. The switch is the one SetFont assigns from its style
    // word, so a later font selection can change it again.
    return SetText1(pdf,
                    [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.underlineOn = value != 0; });
}

ZORVA_API int32_t pdfSetTextUnderlineWidth(void* pdf, double width) {
    return SetTextNumbers(
        pdf, "SetTextUnderlineWidth", 1,
        [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.underlineWidth = width; }, width);
}

ZORVA_API int32_t pdfSetTextUnderlineDistance(void* pdf, double distance) {
    return SetTextNumbers(
        pdf, "SetTextUnderlineDistance", 1,
        [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.underlineDistance = distance; }, distance);
}

ZORVA_API int32_t pdfSetTextUnderlineColor(void* pdf, double r, double g, double b) {
    return SetTextNumbers(
        pdf, "SetTextUnderlineColor", 1,
        [&](TRuzuvAduDoc& doc) {
            UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
            // Setting the mode makes the rgb values the ones in force and puts aside a CMYK or
            // separation colour set before.
            style.colorMode = 0;
            style.rgb = {r, g, b};
        },
        r, g, b);
}

ZORVA_API int32_t pdfSetTextUnderlineColorCMYK(void* pdf, double c, double m, double y, double k) {
    return SetTextNumbers(
        pdf, "SetTextUnderlineColorCMYK", 1,
        [&](TRuzuvAduDoc& doc) {
            UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
            style.colorMode = 1;
            // The four components are replaced together, after all of them have passed the check.
            style.cmyk = {c, m, y, k};
        },
        c, m, y, k);
}

ZORVA_API int32_t pdfSetTextUnderlineColorSepA(void* pdf, const char* colorant, double tint) {
    return SetUnderlineSep(pdf, colorant, tint);
}

ZORVA_API int32_t pdfSetTextUnderlineColorSepW(void* pdf, const uint16_t* colorant, double tint) {
    return SetUnderlineSep(pdf, colorant, tint);
}

ZORVA_API int32_t pdfSetTextUnderlineColorSep(void* pdf, const char* colorant, double tint) {
    return pdfSetTextUnderlineColorSepA(pdf, colorant, tint);
}

ZORVA_API int32_t pdfSetTextUnderlineCustomDashA(void* pdf, const char* dash, double phase) {
    return SetUnderlineCustomDash(pdf, dash, phase);
}

ZORVA_API int32_t pdfSetTextUnderlineCustomDashW(void* pdf, const uint16_t* dash, double phase) {
    return SetUnderlineCustomDash(pdf, dash, phase);
}

ZORVA_API int32_t pdfSetTextUnderlineCustomDash(void* pdf, const char* dash, double phase) {
    return pdfSetTextUnderlineCustomDashA(pdf, dash, phase);
}

// A dash array holds no negative lengths.
ZORVA_API int32_t pdfSetTextUnderlineDash(void* pdf, double dash, double gap) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Dash and gap are both tested before anything is stored, so a good dash with a negative
        // gap leaves the old pattern complete. A 0 is accepted for either.
        if (!CheckTextAtLeast(doc, "SetTextUnderlineDash", dash, 0, false) ||
            !CheckTextAtLeast(doc, "SetTextUnderlineDash", gap, 0, false))
            return 0;
        UnderlineStyle& style = doc.Part<TextOutput>().underlineStyle;
        style.dashOn = dash;
        style.dashOff = gap;
        // An old custom array would otherwise remain beside the new pair; after a call with 3 and
        // 2, the style holds dashOn 3, dashOff 2 and no custom array.
        style.customDash.clear();
        return 1;
    });
}

// Text shader, modes and stored settings.

ZORVA_API int32_t pdfSetTextShaderA(void* pdf, const char* shaderName) {
    return SetTextShader(pdf, shaderName);
}

ZORVA_API int32_t pdfSetTextShaderW(void* pdf, const uint16_t* shaderName) {
    return SetTextShader(pdf, shaderName);
}

ZORVA_API int32_t pdfSetTextShader(void* pdf, const char* shaderName) {
    return pdfSetTextShaderA(pdf, shaderName);
}

ZORVA_API int32_t pdfSetBidiMode(void* pdf, int32_t mode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A mode outside 0 to 2 is not refused but becomes 1: 2 stays 2, while 5 and -1 both give
        // 1. The call returns -1 either way, so pdfGetBidiMode is the way to learn which mode is
        // in force.
        doc.settings.bidiMode = (mode >= 0 && mode <= 2) ? mode : 1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetBidiMode(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.bidiMode); });
}

ZORVA_API int32_t pdfSetFontSelMode(void* pdf, int32_t mode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The same rule as for the bidi mode: 0, 1 and 2 are kept and anything else becomes 1.
        doc.settings.fontSelectionMode = (mode >= 0 && mode <= 2) ? mode : 1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFontSelMode(void* pdf) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.fontSelectionMode); });
}

ZORVA_API int32_t pdfSetTextExtractionWordGap(void* pdf, double gap) {
    return SetTextNumbers(
        pdf, "SetTextExtractionWordGap", 1,
        [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.extractWordGap = gap; }, gap);
}

ZORVA_API int32_t pdfSetTextExtractionScaling(void* pdf, int32_t mode, double xFactor, double yFactor) {
    // Both factors are checked even though one of 0 or less will not be stored, so a single number
    // that is not finite refuses the whole call, mode included.
    return SetTextNumbers(
        pdf, "SetTextExtractionScaling", 1,
        [&](TRuzuvAduDoc& doc) {
            TextSettings& text = doc.Part<TextOutput>().settings;
            text.extractScaleMode = mode;
            // Each axis is decided on its own: factors of 2 and 0 set the x factor to 2 and keep
            // the y factor as it was.
            if (xFactor > 0) text.extractScaleX = xFactor;
            if (yFactor > 0) text.extractScaleY = yFactor;
        },
        xFactor, yFactor);
}

ZORVA_API int32_t pdfSetSpaceWidthFactor(void* pdf, double factor) {
    return SetTextNumbers(
        pdf, "SetSpaceWidthFactor", -1,
        [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.spaceWidthFactor = factor; }, factor);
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
    return SetTextNumbers(
        pdf, "SetItalicAngle", -1,
        [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().settings.italicAngle = angle; }, angle);
}

ZORVA_API double pdfGetItalicAngle(void* pdf) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().settings.italicAngle; });
}

ZORVA_API int32_t pdfSetAnsiMode(void* pdf, int32_t value) {
    // The flag belongs to the document itself, not to the text output part that holds most
    // settings of this group.
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.misc.ansiMode = value != 0; });
}

ZORVA_API int32_t pdfUseKerning(void* pdf, int32_t value) {
    return SetText1(pdf, [&](TRuzuvAduDoc& doc) { doc.Part<TextOutput>().kerningOn = value != 0; });
}
