// Filling form fields from FDF data, read from a file or from memory. Every
// refusal tells why: on the document's channel, or, without a usable
// document handle, on the calling thread's channel (pdfGetErrorMessage(NULL)).

#include <cstdint>
#include <string>
#include <string_view>

#include "capi/annot_text.h"
#include "capi/export_frame.h"
#include "capi/handleless_errors.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "import/fdf_import.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

constexpr std::string_view kLoadOp = "LoadFDFData";
constexpr std::string_view kLoadExOp = "LoadFDFDataEx";
constexpr std::string_view kNoDocument = "Invalid document handle!";

int32_t Import(TRuzuvAduDoc& doc, std::string_view op, const std::string& bytes) {
    std::string reason;
    if (ImportFDFData(doc, bytes, reason)) return -1;
    Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, reason);
    return 0;
}

// A/W: the path opens by its real name (W as UTF-8), as every other file
// the library reads.
template <class C>
int32_t LoadFile(void* pdf, const C* path) {
    if (!ResolveHandleAs<TRuzuvAduDoc>(pdf)) {
        ReportWithoutDocument(kLoadOp, kNoDocument);
        return 0;
    }
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!path) return NullString(doc, kLoadOp);
            const std::string name = Utf8Text(path);
            std::string bytes;
            FileReadStatus status = FileReadStatus::kOk;
            int osError = 0;
            if (!ReadWholeFile(name, bytes, status, osError))
                return FileReadFailure(doc, kLoadOp, name, status, osError, 0);
            return Import(doc, kLoadOp, bytes);
        },
        "pdfLoadFDFData");
}

}  // namespace

ZORVA_API int32_t pdfLoadFDFDataA(void* pdf, const char* path) { return LoadFile(pdf, path); }

ZORVA_API int32_t pdfLoadFDFDataW(void* pdf, const uint16_t* path) { return LoadFile(pdf, path); }

ZORVA_API int32_t pdfLoadFDFDataEx(void* pdf, const void* buffer, uint32_t length) {
    return Guarded(0, [&]() -> int32_t {
        // An empty buffer is refused before the handle is looked at.
        TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(pdf);
        if (!buffer || length == 0) {
            constexpr std::string_view why = "The buffer is null or empty!";
            if (doc)
                Refuse(*doc, kErrNullString, kErrClassArgument, kLoadExOp, why);
            else
                ReportWithoutDocument(kLoadExOp, why);
            return 0;
        }
        if (!doc) {
            ReportWithoutDocument(kLoadExOp, kNoDocument);
            return 0;
        }
        return WithDoc(
            pdf, 0,
            [&](TRuzuvAduDoc& d) {
                return Import(d, kLoadExOp, std::string(static_cast<const char*>(buffer), length));
            },
            "pdfLoadFDFDataEx");
    });
}
