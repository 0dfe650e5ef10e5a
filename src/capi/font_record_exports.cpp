// Font exports over public font records: enumeration and replacement.

#include <algorithm>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "text/doc_fonts.h"
#include "zorva/fnt.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The file name of a path without folders and without its extension.
std::string FontFileStem(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// The library's records are the hosts' records byte for byte (see fnt_exports.cpp).
static_assert(sizeof(FntPub) == sizeof(ZorvaFntPub) && alignof(FntPub) == alignof(ZorvaFntPub));

const FntPub* Internal(const ZorvaFntPub* font) { return reinterpret_cast<const FntPub*>(font); }

// The replacement is named by its font name or, with fromFile, by the file
// name of its font file.
template <class C>
int32_t Replace(void* pdf, const ZorvaFntPub* font, const C* name, bool fromFile) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const std::string_view op = fromFile ? "ReplaceFontEx" : "ReplaceFont";
        DocFonts& fonts = doc.Part<DocFonts>();
        // Only the records of the last enumeration name a font.
        const auto& records = fonts.fontPubs;
        const auto live = records.begin() + static_cast<std::ptrdiff_t>(std::min(fonts.livePubs, records.size()));
        const auto it = std::find_if(records.begin(), live, [&](const auto& record) {
            return font && record.get() == Internal(font);
        });
        if (it == live || static_cast<size_t>(it - records.begin()) >= fonts.tables.fonts.size())
            return static_cast<int32_t>(
                Refuse(doc, kErrInvalidHandle, kErrClassArgument, op, "Invalid font record!"));
        const std::string text = fromFile ? Utf8Text(name) : NarrowText(name);
        const std::string replacement = fromFile ? FontFileStem(text) : text;
        if (replacement.empty())
            return static_cast<int32_t>(
                Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                       fromFile ? "The font file has no name!" : "The font name is empty!"));
        return fonts.ReplaceFontH(Internal(font), replacement);
    });
}

// Hands each record to the host's callback as the public record.
struct HostEnum {
    void* userData;
    ZorvaEnumDocFontsCallback callback;
};

int32_t ForwardFont(void* data, const FntPub* font, int32_t kind, const char* baseFont, const char* baseFont2,
                    int32_t embedded, int32_t zero1, int32_t zero2) {
    const HostEnum& host = *static_cast<const HostEnum*>(data);
    return host.callback(host.userData, reinterpret_cast<const ZorvaFntPub*>(font), kind, baseFont, baseFont2,
                         embedded, zero1, zero2);
}

}  // namespace

ZORVA_API int32_t pdfEnumDocFonts(void* pdf, void* userData, ZorvaEnumDocFontsCallback callback) {
    HostEnum host{userData, callback};
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<DocFonts>().EnumDocFontsH(&host, callback ? ForwardFont : nullptr);
    });
}

ZORVA_API int32_t pdfReplaceFontA(void* pdf, const ZorvaFntPub* font, const char* fontName) {
    return Replace(pdf, font, fontName, false);
}

ZORVA_API int32_t pdfReplaceFontW(void* pdf, const ZorvaFntPub* font, const uint16_t* fontName) {
    return Replace(pdf, font, fontName, false);
}

ZORVA_API int32_t pdfReplaceFontExA(void* pdf, const ZorvaFntPub* font, const char* fontFile) {
    return Replace(pdf, font, fontFile, true);
}

ZORVA_API int32_t pdfReplaceFontExW(void* pdf, const ZorvaFntPub* font, const uint16_t* fontFile) {
    return Replace(pdf, font, fontFile, true);
}

ZORVA_API int32_t pdfSaveFontToFile(void* pdf, const char* path) { return pdfSaveFontToFileA(pdf, path); }
