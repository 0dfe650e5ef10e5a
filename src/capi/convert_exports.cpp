// One-call conversions: a PDF file aimed at a conformance target, and an
// EMF file as a page.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capi/convert_steps.h"
#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/page.h"
#include "foundation/number_text.h"
#include "foundation/utf8_files.h"
#include "save/conversion_targets.h"
#include "save/flatten_transparency.h"
#include "save/rgb_to_cmyk.h"
#include "zorva/pdf.h"

namespace zorva {

namespace {

// Flattened pages are pictures at 150 dpi, at most 5000 pixels a side.
int32_t PixelSide(double points) {
    return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven(points * 150.0 / 72.0), 1, 5000));
}

}  // namespace

bool ReadWholeFileLocal(const std::string& path, std::string& out, std::string* reason) {
    std::string bytes;
    errno = 0;
    const FileReadStatus status = ReadRegularFile(path, bytes);
    if (status != FileReadStatus::kOk) {
        const int error = errno;
        if (reason) *reason = FileReadReason(status, path, kNoFileSizeLimit, error);
        return false;
    }
    if (bytes.empty()) {
        if (reason) *reason = path + " is empty";
        return false;
    }
    out = std::move(bytes);
    return true;
}

void ConvertRGBtoCMYK(TRuzuvAduDoc& doc, const std::string& cmykProfilePath) {
    try {
        std::string profile;
        if (!ReadWholeFileLocal(cmykProfilePath, profile)) return;
        ConvertImportedRGBtoCMYK(doc, profile, 1);
    } catch (...) {
        // The conversion is a repair: without it the revalidation reports
        // the RGB left behind.
    }
}

std::string NoPagePixels(TRuzuvAduDoc&, int32_t, int32_t, int32_t) { return {}; }

int32_t RepairColorAndTransparency(TRuzuvAduDoc& doc, int32_t code, const std::string& cmykProfilePath,
                                   const PagePixelSource& pixels, const CmykConversion& toCmyk) {
    const bool toCmykNeeded = IsCmykConversionCode(code) && !cmykProfilePath.empty();
    if (toCmykNeeded) toCmyk(doc, cmykProfilePath);
    if (!IsFlatteningCode(code)) return 0;
    int32_t flattened = 0;
    for (size_t i = 0; i < doc.content.pages.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        if (!PageHasTransparencyH(doc, index)) continue;
        const TRuzuvAduPage& page = *doc.content.pages[i];
        if (!(page.width > 0) || !(page.height > 0)) continue;
        const int32_t w = PixelSide(page.width);
        const int32_t h = PixelSide(page.height);
        std::string picture = pixels ? pixels(doc, index, w, h) : std::string();
        if (picture.size() / 3 / static_cast<size_t>(w) < static_cast<size_t>(h)) continue;
        if (FlattenPageWithImageH(doc, index, w, h, picture)) ++flattened;
    }
    // The pictures are RGB: converted before them, a CMYK target would
    // fail on every flattened page. Content already in CMYK stays as it is.
    if (flattened > 0 && toCmykNeeded) toCmyk(doc, cmykProfilePath);
    return flattened;
}

}  // namespace zorva

using namespace zorva;

namespace {

// Until whole files can be imported and checked, no conversion runs; the
// document and the files stay as they are.
int32_t ConvertFileNotYet(void* pdf) {
    return WithDoc(pdf, -2, OnBadHandle{-1}, [](TRuzuvAduDoc& doc) {
        Refuse(doc, kErrGeneral, kErrClassState, "ConvertFile", "Converting files is not available yet!");
        return -2;
    });
}

// An EMF starts with its header record (type 1) carrying " EMF" at byte 40.
bool LooksLikeEmf(const std::string& bytes) {
    if (bytes.size() < 44) return false;
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    return u32(0) == 1 && u32(40) == 0x464D4520u;
}

// Metafiles cannot be drawn yet: the file is read so the host learns what
// is wrong with it, and no page is added.
template <class C>
int32_t ConvertEmfSpool(void* pdf, const C* emfFile) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "ConvertEMFSpool";
        const std::string path = Utf8Text(emfFile);
        std::string bytes, reason;
        if (!ReadWholeFileLocal(path, bytes, &reason)) {
            Refuse(doc, kErrCannotOpenFile, kErrClassFile, kOp, reason + "!");
        } else if (!LooksLikeEmf(bytes)) {
            Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp, path + " is not an EMF file!");
        } else {
            Refuse(doc, kErrGeneral, kErrClassState, kOp, "Metafiles cannot be drawn yet!");
        }
        return 0;
    });
}

}  // namespace

ZORVA_API int32_t pdfConvertFileA(void* pdf, const char*, const char*, int32_t, uint32_t, const char*,
                                  const char*, const char*, void*, ZorvaConformanceViolationCallback,
                                  ZorvaConformanceIntentCallback) {
    return ConvertFileNotYet(pdf);
}
ZORVA_API int32_t pdfConvertFile(void* pdf, const char*, const char*, int32_t, uint32_t, const char*,
                                 const char*, const char*, void*, ZorvaConformanceViolationCallback,
                                 ZorvaConformanceIntentCallback) {
    return ConvertFileNotYet(pdf);
}
ZORVA_API int32_t pdfConvertFileW(void* pdf, const uint16_t*, const uint16_t*, int32_t, uint32_t,
                                  const uint16_t*, const uint16_t*, const uint16_t*, void*,
                                  ZorvaConformanceViolationCallback, ZorvaConformanceIntentCallback) {
    return ConvertFileNotYet(pdf);
}
ZORVA_API int32_t pdfConvertEMFSpoolA(void* pdf, const char* emfFile, double, double) {
    return ConvertEmfSpool(pdf, emfFile);
}
ZORVA_API int32_t pdfConvertEMFSpoolW(void* pdf, const uint16_t* emfFile, double, double) {
    return ConvertEmfSpool(pdf, emfFile);
}
