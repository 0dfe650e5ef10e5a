// Colour management: grey conversion, profile replacement, rendering
// intents and the recorded colour-management settings.

#include <cstddef>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "content/color_conversion.h"
#include "document/error_codes.h"
#include "document/embedded_files.h"
#include "save/conformance.h"
#include "save/output_intents.h"
#include "zorva/pdf.h"

using namespace zorva;

// Lets a host turn a document's colours to grey, swap ICC profiles, add rendering intents and pass
// on colour-management settings. The file forms read the profile into memory and then join the
// same helper as the buffer forms, so both are judged alike. Refusals are recorded on the document
// through Refuse under the name of the export. The failure answer differs by call: replacing a
// profile gives 0, while adding an intent gives -1 because 0 is a valid index there.
static_assert(sizeof(void*) != 8 || sizeof(ZorvaColorManagement) == 88, "record layout");
static_assert(sizeof(void*) != 8 || offsetof(ZorvaColorManagement, iccProfile) == 56, "record layout");
static_assert(sizeof(void*) != 8 || offsetof(ZorvaColorManagement, iccProfileSize) == 64, "record layout");

namespace {

// The length of the profile read into bytes; 0 when the file cannot be read,
// is empty or is too large for a length the engine takes, reported as op's.
int32_t ReadProfileFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, std::string& bytes) {
    // Callers turn a null path into an empty string, so this one test refuses both.
    if (path.empty()) {
        Refuse(doc, kErrNullString, kErrClassArgument, op, "The file name must not be empty!");
        return 0;
    }
    std::string reason;
    if (!ReadWholeFileStr(path, bytes, reason)) {
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, reason + "!");
        return 0;
    }
    // A size that does not fit int32_t falls back to 0 and so shares the refusal of an empty file:
    // 3221225472 bytes exceed 2147483647 and give 0.
    const int32_t length = TryCast<int32_t>(bytes.size()).value_or(0);
    if (length == 0) Refuse(doc, kErrInvalidValue, kErrClassArgument, op, path + " is empty or too large!");
    return length;
}

const uint8_t* Bytes(const std::string& data) { return reinterpret_cast<const uint8_t*>(data.data()); }

int32_t ReplaceProfile(TRuzuvAduDoc& doc, std::string_view op, int32_t colorSpace, const uint8_t* bytes,
                       int32_t length) {
    // Answers 1 on success, unlike the -1 that many other exports use for true.
    if (doc.Part<Conformance>().ReplaceICCProfile(CheckedCast<uint32_t>(colorSpace), bytes, length)) return 1;
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
           "The handle names no ICC-based colour space, or the data is no whole ICC profile with as many "
           "components as the space!");
    return 0;
}

template <class C>
int32_t ReplaceProfileFile(void* pdf, int32_t colorSpace, const C* path) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The profile lives only as long as this lambda; the pointer taken from Bytes must not be
        // used after it returns.
        std::string bytes;
        const int32_t length = ReadProfileFile(doc, "ReplaceICCProfile", path ? Utf8Text(path) : "", bytes);
        // ReadProfileFile has already recorded the reason, so nothing more is reported here.
        if (length == 0) return 0;
        return ReplaceProfile(doc, "ReplaceICCProfile", colorSpace, Bytes(bytes), length);
    });
}

int32_t AddRenderingIntent(TRuzuvAduDoc& doc, std::string_view op, const uint8_t* bytes, int32_t length) {
    // The length is signed and is cast to size_t below, where -1 would become a huge size, so zero
    // and negative lengths must stop here. The file form has already ruled them out; the test
    // serves the buffer form.
    if (!bytes || length <= 0) {
        Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The profile must not be empty!");
        return -1;
    }
    // The component count comes from the profile's own header, so the host does not have to supply
    // it.
    const int32_t components = IccHeaderComponents(bytes, static_cast<size_t>(length));
    return AddOutputIntentH(doc, bytes, length, components, "Rendering");
}

// -1 for a bad handle or bad bytes, 0 when something throws: 0 is also the
// first index, as the exports have always answered.
template <class C>
int32_t AddRenderingIntentFile(void* pdf, const C* path) {
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) {
        std::string bytes;
        const int32_t length = ReadProfileFile(doc, "AddRenderingIntent", path ? Utf8Text(path) : "", bytes);
        // The 0 of ReadProfileFile means failure but would read as the first intent index here, so
        // it is turned into -1.
        if (length == 0) return -1;
        return AddRenderingIntent(doc, "AddRenderingIntent", Bytes(bytes), length);
    });
}

}  // namespace

ZORVA_API int32_t pdfConvertColors(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // Only a result of 0 is treated as a refusal; any other value goes to the host unchanged.
        const int32_t result = ConvertDocColorsToGray(doc);
        if (result == 0) Refuse(doc, kErrGeneral, kErrClassState, "ConvertColors", "The document has no pages!");
        return result;
    });
}

ZORVA_API int32_t pdfReplaceICCProfileEx(void* pdf, int32_t colorSpace, const uint8_t* buffer,
                                         int32_t bufSize) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ReplaceProfile(doc, "ReplaceICCProfileEx", colorSpace, buffer, bufSize);
    });
}

ZORVA_API int32_t pdfReplaceICCProfileA(void* pdf, int32_t colorSpace, const char* iccFile) {
    return ReplaceProfileFile(pdf, colorSpace, iccFile);
}

ZORVA_API int32_t pdfReplaceICCProfileW(void* pdf, int32_t colorSpace, const uint16_t* iccFile) {
    return ReplaceProfileFile(pdf, colorSpace, iccFile);
}

ZORVA_API int32_t pdfAddRenderingIntentEx(void* pdf, const uint8_t* buffer, int32_t bufSize) {
    return WithDoc(pdf, 0, OnBadHandle{-1},
                   [&](TRuzuvAduDoc& doc) { return AddRenderingIntent(doc, "AddRenderingIntentEx", buffer, bufSize); });
}

ZORVA_API int32_t pdfAddRenderingIntentA(void* pdf, const char* iccFile) {
    return AddRenderingIntentFile(pdf, iccFile);
}

ZORVA_API int32_t pdfAddRenderingIntentW(void* pdf, const uint16_t* iccFile) {
    return AddRenderingIntentFile(pdf, iccFile);
}

ZORVA_API int32_t pdfSetRenderingIntent(void* pdf, uint32_t image, uint32_t intent) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<Conformance>().SetRenderingIntentH(image, static_cast<int32_t>(intent)));
    });
}

ZORVA_API int32_t pdfInitColorManagement(void* pdf, void* profiles, int32_t setting1, int32_t setting2) {
    (void)profiles;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The empty profile is the same input that the Ex form passes on for a null record.
        return ApiBool(doc.Part<Conformance>().InitColorManagement(setting1, setting2, {}));
    });
}

ZORVA_API int32_t pdfInitColorManagementEx(void* pdf, const ZorvaColorManagement* record, int32_t setting1,
                                           int32_t setting2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::vector<uint8_t> profile;
        if (record) {
            // The size is checked before the profile fields are read. A wrong size ends the call
            // before InitColorManagement, so the settings are not passed on either.
            if (record->structSize != 0 && record->structSize != 88) {
                Refuse(doc, kErrInvalidValue, kErrClassArgument, "InitColorManagementEx",
                       "The record's size must be 0 or 88!");
                return 0;
            }
            // Size 0 is accepted but its profile is ignored: only 88 states that the record
            // reaches as far as these fields. The bytes are copied into the vector, so the host's
            // buffer is not needed after the call.
            if (record->structSize == 88 && record->iccProfile && record->iccProfileSize > 0)
                profile.assign(record->iccProfile, record->iccProfile + record->iccProfileSize);
        }
        return ApiBool(doc.Part<Conformance>().InitColorManagement(setting1, setting2, std::move(profile)));
    });
}
