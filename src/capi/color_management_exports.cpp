// Colour management: grey conversion, profile replacement, rendering
// intents and the recorded colour-management settings.

#include <cstddef>
#include <string>
#include <vector>

#include "capi/export_frame.h"
#include "document/embedded_files.h"
#include "foundation/unicode_text.h"
#include "save/conformance.h"
#include "save/output_intents.h"
#include "zorva/pdf.h"

using namespace zorva;

static_assert(sizeof(void*) != 8 || sizeof(ZorvaColorManagement) == 88, "record layout");
static_assert(sizeof(void*) != 8 || offsetof(ZorvaColorManagement, iccProfile) == 56, "record layout");
static_assert(sizeof(void*) != 8 || offsetof(ZorvaColorManagement, iccProfileSize) == 64, "record layout");

namespace {

bool ReadProfileFile(const std::string& path, std::string& bytes) {
    return !path.empty() && ReadWholeFileStr(path, bytes) && !bytes.empty() && bytes.size() <= INT32_MAX;
}

int32_t ReplaceProfile(void* pdf, int32_t colorSpace, const uint8_t* bytes, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(
            doc.Part<Conformance>().ReplaceICCProfile(static_cast<uint32_t>(colorSpace), bytes, length));
    });
}

int32_t ReplaceProfileFile(void* pdf, int32_t colorSpace, const std::string& path) {
    std::string bytes;
    if (!ReadProfileFile(path, bytes)) return 0;
    return ReplaceProfile(pdf, colorSpace, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<int32_t>(bytes.size()));
}

// -1 for a bad handle or bad bytes, 0 when something throws: 0 is also the
// first index, as the export has always answered.
int32_t AddRenderingIntent(void* pdf, const uint8_t* bytes, int32_t length) noexcept {
    TRuzuvAduDoc* doc = nullptr;
    try {
        doc = ResolveHandleAs<TRuzuvAduDoc>(pdf);
    } catch (...) {
        return 0;
    }
    if (!doc || !bytes || length <= 0) return -1;
    try {
        const int32_t components = IccHeaderComponents(bytes, static_cast<size_t>(length));
        return AddOutputIntentH(*doc, bytes, length, components, "Rendering");
    } catch (...) {
        return 0;
    }
}

int32_t AddRenderingIntentFile(void* pdf, const std::string& path) {
    if (!ResolveHandleAs<TRuzuvAduDoc>(pdf)) return -1;
    std::string bytes;
    if (!ReadProfileFile(path, bytes)) return -1;
    return AddRenderingIntent(pdf, reinterpret_cast<const uint8_t*>(bytes.data()),
                              static_cast<int32_t>(bytes.size()));
}

}  // namespace

ZORVA_API int32_t pdfConvertColors(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.Part<Conformance>().ConvertColorsH(); });
}

ZORVA_API int32_t pdfReplaceICCProfileEx(void* pdf, int32_t colorSpace, const uint8_t* buffer,
                                         int32_t bufSize) {
    return ReplaceProfile(pdf, colorSpace, buffer, bufSize);
}

ZORVA_API int32_t pdfReplaceICCProfileA(void* pdf, int32_t colorSpace, const char* iccFile) try {
    return ReplaceProfileFile(pdf, colorSpace, BytesFromHost(iccFile));
} catch (...) {
    return 0;
}

ZORVA_API int32_t pdfReplaceICCProfileW(void* pdf, int32_t colorSpace, const uint16_t* iccFile) try {
    return ReplaceProfileFile(pdf, colorSpace, utf8_from_u16(U16FromHost(iccFile)));
} catch (...) {
    return 0;
}

ZORVA_API int32_t pdfAddRenderingIntentEx(void* pdf, const uint8_t* buffer, int32_t bufSize) {
    return AddRenderingIntent(pdf, buffer, bufSize);
}

ZORVA_API int32_t pdfAddRenderingIntentA(void* pdf, const char* iccFile) try {
    return AddRenderingIntentFile(pdf, BytesFromHost(iccFile));
} catch (...) {
    return 0;
}

ZORVA_API int32_t pdfAddRenderingIntentW(void* pdf, const uint16_t* iccFile) try {
    return AddRenderingIntentFile(pdf, utf8_from_u16(U16FromHost(iccFile)));
} catch (...) {
    return 0;
}

ZORVA_API int32_t pdfSetRenderingIntent(void* pdf, uint32_t image, uint32_t intent) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<Conformance>().SetRenderingIntentH(image, static_cast<int32_t>(intent)));
    });
}

ZORVA_API int32_t pdfInitColorManagement(void* pdf, void* profiles, int32_t setting1, int32_t setting2) {
    (void)profiles;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<Conformance>().InitColorManagement(setting1, setting2, {}));
    });
}

ZORVA_API int32_t pdfInitColorManagementEx(void* pdf, const ZorvaColorManagement* record, int32_t setting1,
                                           int32_t setting2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::vector<uint8_t> profile;
        if (record) {
            if (record->structSize != 0 && record->structSize != 88) return 0;
            if (record->structSize == 88 && record->iccProfile && record->iccProfileSize > 0)
                profile.assign(record->iccProfile, record->iccProfile + record->iccProfileSize);
        }
        return ApiBool(doc.Part<Conformance>().InitColorManagement(setting1, setting2, std::move(profile)));
    });
}
