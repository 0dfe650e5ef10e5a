/*
 * Answers host calls that need little page content: text lengths and conversions, version numbers,
 * temp-directory queries and a few document settings. Code that uses a document runs inside
 * WithDoc and other work that can throw inside Guarded, so an exception becomes the export's
 * failure value and does not cross the C boundary. The temp paths are returned as pointers into
 * thread-local strings, which the same thread's next call rewrites. Success is -1 in some exports
 * and 1 in others.
 */
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/page_text_cache.h"
#include "document/doc_identity.h"
#include "fonts/std14_fonts.h"
#include "foundation/codepage.h"
#include "foundation/glyph_settings.h"
#include "foundation/temp_dir.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Bytes of the host's record that pdfInitStack clears, so the host must supply at least this many.
// Each offset written there must end inside it; the last write covers bytes 264 to 267.
constexpr size_t kParseStateSize = 336;

// stat follows symbolic links, so a link to a directory counts as one. A path that cannot be
// examined, for whatever reason, reads as no directory.
bool IsDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The built-in width tables against widths every standard font program has.
bool StandardWidthsHold() {
    struct Probe {
        const char* font;
        uint8_t code;
        int32_t width;
    };
    // Widths are in thousandths of the font size: 667 for 'A' makes 8.004 points at 12 points.
    static constexpr Probe kProbes[] = {
        {"Helvetica", 'A', 667}, {"Helvetica", 'i', 222}, {"Courier", 'W', 600}, {"Times-Roman", 'W', 944}};
    for (const Probe& p : kProbes)
        if (Std14CharWidth(Std14FontOf(p.font), p.code) != p.width) return false;
    return true;
}

// Copies the bytes because the host's record has no promised alignment for a double. The caller
// keeps offset + 8 within the record.
void PutDouble(uint8_t* record, size_t offset, double value) {
    std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace

ZORVA_API int32_t pdfStrLenA(const char* text) {
    // Null gives 0, and so does a length above the int32_t range, because CheckedCast throws and
    // Guarded answers 0.
    return Guarded(0, [&] { return text ? CheckedCast<int32_t>(std::strlen(text)) : 0; });
}

ZORVA_API int32_t pdfStrLenW(const uint16_t* text) {
    return Guarded(0, [&] {
        if (!text) return 0;
        // Counts 16-bit units, not characters, so a surrogate pair adds 2. The text must end in a
        // zero unit.
        size_t n = 0;
        while (text[n] != 0) ++n;
        return CheckedCast<int32_t>(n);
    });
}

ZORVA_API const uint16_t* pdfConvToUnicode(void* pdf, const char* text, int32_t codePage) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint16_t* {
        constexpr std::string_view op = "ConvToUnicode";
        if (!text) return NullString(doc, op, static_cast<const uint16_t*>(nullptr));
        // Empty text converts to nothing, which is no failure.
        if (*text == '\0') return nullptr;
        const char16_t* converted = ConvToUnicodeBuf(doc, text, codePage);
        if (!converted) return BadValue(doc, op, static_cast<const uint16_t*>(nullptr));
        return reinterpret_cast<const uint16_t*>(converted);
    });
}

ZORVA_API int32_t pdfFreeUniBuf(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        doc.results.conversion.clear();
        return -1;
    });
}

ZORVA_API int32_t pdfAnsiStringResultLength(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.results.ansi.size()); });
}

ZORVA_API const uint32_t* pdfUTF16ToUTF32(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, static_cast<const uint32_t*>(nullptr), [&](TRuzuvAduDoc& doc) {
        if (!text) return NullString(doc, "UTF16ToUTF32", static_cast<const uint32_t*>(nullptr));
        // AllocUTF32 insists on a count, which is dropped here; pdfUTF16ToUTF32Ex hands it to the
        // host.
        uint32_t count = 0;
        return doc.Part<DocIdentity>().AllocUTF32(reinterpret_cast<const char16_t*>(text), count);
    });
}

ZORVA_API const uint32_t* pdfUTF16ToUTF32Ex(void* pdf, const uint16_t* text, uint32_t* length) {
    return WithDoc(pdf, static_cast<const uint32_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint32_t* {
        if (!text || !length) return NullString(doc, "UTF16ToUTF32Ex", static_cast<const uint32_t*>(nullptr));
        // length is read as UTF-16 units and later overwritten with the UTF-32 count. A zero
        // length is no error and reports nothing.
        if (*length == 0) return nullptr;
        // AllocUTF32 gets a pointer without a length, so the copy supplies the terminating zero
        // that the host's text may lack.
        std::u16string copy(reinterpret_cast<const char16_t*>(text), *length);
        uint32_t count = 0;
        const uint32_t* result = doc.Part<DocIdentity>().AllocUTF32(copy.c_str(), count);
        *length = count;
        return result;
    });
}

namespace {

// Shared body of both UTF-32 to UTF-16 exports. exportName is passed explicitly because WithDoc's
// default would name this helper in error messages instead of the export the host called.
const uint16_t* Utf32ToUtf16(void* pdf, const uint32_t* text, uint32_t* length, std::string_view op,
                             const char* exportName) {
    return WithDoc(
        pdf, static_cast<const uint16_t*>(nullptr),
        [&](TRuzuvAduDoc& doc) {
            // Zeroed first so that a refused or throwing conversion leaves 0. With a bad document
            // handle the body never runs and the host's value stays as it was.
            if (length) *length = 0;
            if (!text) return NullString(doc, op, static_cast<const uint16_t*>(nullptr));
            uint32_t count = 0;
            const uint16_t* result = doc.Part<DocIdentity>().AllocUTF16(text, count);
            if (length) *length = count;
            return result;
        },
        exportName);
}

}  // namespace

ZORVA_API const uint16_t* pdfUTF32ToUTF16(void* pdf, const uint32_t* text) {
    return Utf32ToUtf16(pdf, text, nullptr, "UTF32ToUTF16", "pdfUTF32ToUTF16");
}

ZORVA_API const uint16_t* pdfUTF32ToUTF16Ex(void* pdf, const uint32_t* text, uint32_t* length) {
    return Utf32ToUtf16(pdf, text, length, "UTF32ToUTF16Ex", "pdfUTF32ToUTF16Ex");
}

ZORVA_API const char* pdfGetRuzuvADUVersion(void) { return "2.4.2"; }
// The same version as the string above: 2 * 10000000 + 4 * 100000 + 2 * 1000. Change the two
// together.
ZORVA_API int32_t pdfGetRuzuvADUVersionInt(void) { return 20402000; }
ZORVA_API const char* pdfGetOstrelVersion(void) { return "4.0.53.147"; }

ZORVA_API int32_t pdfSelfTest(void) {
    return Guarded(0, [] { return ApiBool(StandardWidthsHold()); });
}

ZORVA_API const char* pdfGetTempPathA(void) {
    // Thread-local so the characters outlive the call and threads do not overwrite each other's
    // path. pdfGetTempPath forwards here and so shares this string.
    thread_local std::string path;
    return Guarded(static_cast<const char*>(nullptr), [] {
        path = PlatformTempDirU8();
        return path.c_str();
    });
}

ZORVA_API const char* pdfGetTempPath(void) { return pdfGetTempPathA(); }

ZORVA_API const uint16_t* pdfGetTempPathW(void) {
    thread_local std::u16string path;
    return Guarded(static_cast<const uint16_t*>(nullptr), []() -> const uint16_t* {
        const std::string dir = PlatformTempDirU8();
        path.clear();
        // Code page 65001 is UTF-8. The first call only measures and the second must fill exactly
        // that many units. An empty directory skips both, since a count of 0 would read as
        // failure, and gives an empty string instead of null.
        if (!dir.empty()) {
            const auto length = CheckedCast<int>(dir.size());
            const int needed = ZorvaMultiByteToWideChar(65001, 0, dir.data(), length, nullptr, 0);
            if (needed <= 0) return nullptr;
            path.resize(static_cast<size_t>(needed));
            if (ZorvaMultiByteToWideChar(65001, 0, dir.data(), length, path.data(), needed) != needed)
                return nullptr;
        }
        return reinterpret_cast<const uint16_t*>(path.c_str());
    });
}

ZORVA_API int32_t pdfTestTempPath(void) {
    return Guarded(0, [] { return ProbeTempDir(PlatformTempDirU8()) ? 1 : 0; });
}

ZORVA_API int32_t pdfSetUseSwapFile(void* pdf, int32_t flag) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.misc.useSwapFile = flag != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfSetUseSwapFileEx(void* pdf, int32_t flag, uint32_t, const char* dir) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Tested whatever the flag says: even a call that switches the setting off fails on a bad
        // directory and leaves the setting unchanged.
        if (!IsDirectory(BytesFromHost(dir))) {
            doc.RaiseErrorSimple(6, 0x40000000, "SetUseSwapFile: Cannot open file!");
            return 0;
        }
        doc.misc.useSwapFile = flag != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfSetAllocBy(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The value counts units of 1024 bytes: 4 stores 4096, which pdfGetAllocBy then returns.
        // 2097152 would overflow int32_t, so CheckedMul throws before the old step is replaced.
        doc.settings.allocationStep = CheckedMul<int32_t>(value, 1024);
        return -1;
    });
}

ZORVA_API int32_t pdfGetAllocBy(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.settings.allocationStep; });
}

// Also starts the calling thread's run-by-run page-text walk afresh.
ZORVA_API int32_t pdfInitStack(void* pdf, void* record) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!record) return BadValue(doc, "InitStack");
        auto* bytes = static_cast<uint8_t*>(record);
        std::memset(bytes, 0, kParseStateSize);
        // These defaults must follow the memset, which would otherwise wipe them out.
        for (size_t offset : {0, 24, 48, 72}) PutDouble(bytes, offset, 1.0);
        PutDouble(bytes, 136, 100.0);
        const int32_t none = -1;
        std::memcpy(bytes + 264, &none, sizeof none);
        GptPumpInvalidate();
        return -1;
    });
}

ZORVA_API int32_t pdfLoadState(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return value >= 0 ? 1 : BadValue(doc, "LoadState"); });
}

ZORVA_API void pdfFreeImageBuffer(void*) {}

ZORVA_API int32_t pdfSetSoftGlyphRendering(void*, int32_t) {
    // Whatever the arguments: the export only ever switches it off.
    SetSoftGlyphRendering(false);
    return 0;
}
