// PostScript XObjects: made from host text and placed on the current
// surface; and the test for right-to-left text.

#include <cstdint>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "content/content_query.h"
#include "document/error_codes.h"
#include "foundation/unicode_text.h"
#include "images/image_table.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// PostScript is 8-bit text: the A form keeps its bytes, UTF-16 goes
// through Windows-1252 ("?" for what it lacks).
std::string PostScriptText(const char* text) { return BytesFromHost(text); }
std::string PostScriptText(const uint16_t* text) { return WinAnsiEncode(U16FromHost(text)); }

// A null text is an empty one. The number is the text's position from 1.
template <class C>
int32_t NewPostScript(void* pdf, const C* text, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t { return doc.Part<ImageTable>().NewPSXObjectH(PostScriptText(text)); },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfNewPostScriptXObjectA(void* pdf, const char* text) {
    return NewPostScript(pdf, text, "pdfNewPostScriptXObjectA");
}

ZORVA_API int32_t pdfNewPostScriptXObjectW(void* pdf, const uint16_t* text) {
    return NewPostScript(pdf, text, "pdfNewPostScriptXObjectW");
}

ZORVA_API int32_t pdfNewPostScriptXObject(void* pdf, const char* text) {
    return NewPostScript(pdf, text, "pdfNewPostScriptXObject");
}

// Only numbers handed out name an XObject: any other would paint a name the
// file lacks.
ZORVA_API int32_t pdfDrawPostScriptXObject(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view kOp = "DrawPostScriptXObject";
        ImageTable& images = doc.Part<ImageTable>();
        if (handle < 1 || static_cast<size_t>(handle) > images.psXObjects.size())
            return ApiBool1(RefuseHandle(doc, kOp));
        if (!doc.CurrentSurface()) return ApiBool1(RefuseNoPage(doc, kOp));
        return ApiBool1(images.DrawPSXObjectH(handle));
    });
}

ZORVA_API int32_t pdfIsBidiText(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc&) { return HasBidiUnit(WideText(text)) ? 1 : -1; });
}
