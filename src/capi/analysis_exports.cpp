// File analysis exports: analyse PDF files that are not imported and read
// their figures back.

#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "reader/file_analysis.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// A file that was read only after repairing it: a warning, not a failure.
constexpr int32_t kErrRepaired = 0;

// Serves both the 8-bit and the UTF-16 export; C is deduced from the path and the password, so
// both must have the same character type. The answer is the analysis handle, with 0 meaning
// failure.
template <class C>
int32_t AnalyseFile(void* pdf, const C* path, const C* password) {
    return WithDoc(pdf, int32_t{0}, [&](TRuzuvAduDoc& doc) {
        // Tested before the conversion below, so a null path is reported as a null argument and
        // not as a file that cannot be opened.
        if (!path) {
            Refuse(doc, kErrNullString, kErrClassArgument, "AnalyseFile", "The file name must not be null!");
            return int32_t{0};
        }
        std::string reason;
        std::vector<std::string> repairs;
        // One call fills three results: the handle, the reason that is read only when the handle
        // is 0, and one text for each repair.
        const int32_t handle =
            doc.Part<FileAnalysisTable>().AnalyseFileH(Utf8Text(path), NarrowText(password), reason, &repairs);
        if (handle == 0) Refuse(doc, kErrCannotOpenFile, kErrClassFile, "AnalyseFile", reason + "!");
        // Damage that was repaired is not a failure, but the host hears of it.
        for (const std::string& repair : repairs)
            Refuse(doc, kErrRepaired, kErrClassFile, "AnalyseFile", "Warning: " + repair + ".");
        // Repairs do not change the answer: a file that needed two of them gives two warnings and
        // still returns its handle.
        return handle;
    });
}

}  // namespace

ZORVA_API int32_t pdfAnalyseFileA(void* pdf, const char* path, const char* password) {
    return AnalyseFile(pdf, path, password);
}

ZORVA_API int32_t pdfAnalyseFile(void* pdf, const char* path, const char* password) {
    return pdfAnalyseFileA(pdf, path, password);
}

ZORVA_API int32_t pdfAnalyseFileW(void* pdf, const uint16_t* path, const uint16_t* password) {
    return AnalyseFile(pdf, path, password);
}

ZORVA_API const char* pdfGetAnalysisInfoA(void* pdf, int32_t analysisId, int32_t item) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) {
        // The text is kept in the document because the returned pointer must outlive this call.
        // pdfDAGetObjectToString writes to the same string, so the host should copy the text
        // before calling either again.
        doc.results.ansi = doc.Part<FileAnalysisTable>().GetAnalysisItem(analysisId, item);
        return doc.results.ansi.c_str();
    });
}

ZORVA_API const char* pdfGetAnalysisInfo(void* pdf, int32_t analysisId, int32_t item) {
    return pdfGetAnalysisInfoA(pdf, analysisId, item);
}

ZORVA_API const uint16_t* pdfGetAnalysisInfoW(void* pdf, int32_t analysisId, int32_t item) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) {
        const std::string text = doc.Part<FileAnalysisTable>().GetAnalysisItem(analysisId, item);
        // Each char becomes one 16-bit unit with no decoding step. The wide slot is separate, so
        // this leaves a pointer from the A form alone.
        doc.results.wide.assign(text.begin(), text.end());
        return reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
    });
}

ZORVA_API int32_t pdfDeleteAnalysis(void* pdf, uint32_t analysisId) {
    return WithDoc(pdf, int32_t{0}, [&](TRuzuvAduDoc& doc) {
        // An id above 2147483647 does not fit the table's signed type and is refused like an
        // unknown one; the message still prints the number the host passed.
        const auto id = TryCast<int32_t>(analysisId);
        if (!id || !doc.Part<FileAnalysisTable>().DeleteAnalysisH(*id))
            return ApiBool1(Refuse(doc, kErrInvalidValue, kErrClassArgument, "DeleteAnalysis",
                                   "There is no analysis " + std::to_string(analysisId) + "!"));
        return 1;
    });
}

ZORVA_API const char* pdfDAGetObjectToString(void* pdf, int32_t, int32_t objNum) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        if (!GetObjectAsString(doc, objNum, doc.results.ansi)) {
            // Runs only after the lookup has failed, to choose the message: a wrong object number,
            // or no import file to look in.
            if (OpenImportSource(doc))
                Refuse(doc, kErrInvalidValue, kErrClassArgument, "DAGetObjectToString",
                       "There is no object " + std::to_string(objNum) + "!");
            else
                Refuse(doc, kErrGeneral, kErrClassState, "DAGetObjectToString", "No import file is open!");
            return nullptr;
        }
        return doc.results.ansi.c_str();
    });
}

ZORVA_API int32_t pdfDAHidePage(void* pdf) {
    return WithDoc(pdf, int32_t{0}, [](TRuzuvAduDoc&) { return int32_t{1}; });
}

ZORVA_API int32_t pdfDANormalizePage(void* pdf) { return pdfDAHidePage(pdf); }

ZORVA_API int32_t pdfDARemoveUsageRights(void* pdf) { return pdfDAHidePage(pdf); }

ZORVA_API int32_t pdfDAShiftedHeader(void* pdf) { return pdfDAHidePage(pdf); }
