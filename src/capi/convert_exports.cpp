// One-call conversions: a PDF file aimed at a conformance target, and an
// EMF file as a page.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

#include "capi/convert_steps.h"
#include "capi/export_frame.h"
#include "capi/output_intent_file.h"
#include "document/error_codes.h"
#include "document/page.h"
#include "document/page_extras.h"
#include "fonts/tt_font.h"
#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"
#include "foundation/utf8_files.h"
#include "images/page_pixels.h"
#include "import/import_state.h"
#include "render/assembly/render_hooks.h"
#include "save/close_file.h"
#include "save/conformance.h"
#include "save/conversion_targets.h"
#include "save/flatten_transparency.h"
#include "save/rgb_to_cmyk.h"
#include "vector/emf/emf_converter.h"
#include "vector/emf/metafile_draw.h"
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

std::string RenderedPagePixels(TRuzuvAduDoc& doc, int32_t index, int32_t w, int32_t h) {
    EnsureRenderer();
    try {
        return RenderWholePageRGB(doc, index, w, h, false);
    } catch (const std::exception&) {
        // A page the renderer cannot draw (out of memory for its picture)
        // stays as it is; the revalidation then reports its transparency.
        return {};
    }
}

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

// The strings of one conversion as the engine opens them: file paths in
// UTF-8, the input also in UTF-16 for a W call (opened by that name), the
// password as 8-bit bytes.
struct ConvertRequest {
    std::string input;
    std::u16string inputW;  // empty for an 8-bit call
    std::string output;
    std::string intentProfile;
    std::string cmykProfile;
    std::string password;
    int32_t code = -1;
    uint32_t flags = 0;
    void* userData = nullptr;
    Conformance::ViolationProc onViolation = nullptr;
    Conformance::IntentProc onOutputIntent = nullptr;
};

constexpr const char* kConvertOp = "ConvertFile";

// A claim of any kind: a stored PDF/A or e-invoice target, a PDF/X or
// PDF/VT version text, or the PDF/UA mark.
bool ClaimsConformance(TRuzuvAduDoc& doc) {
    return doc.content.conformanceTarget >= 0 || !doc.content.pdfxVersion.empty() ||
           !doc.Part<PageExtras>().tables.dparts.vtVersion.empty() || doc.Part<Conformance>().tables.pdfua;
}

// The profile that becomes the output intent: a CMYK target prefers the
// CMYK profile, any other the output-intent profile; either falls back to
// the other path.
const std::string& IntentProfileFor(const ConvertRequest& r) {
    const bool cmyk = IsCmykConversionCode(r.code);
    const std::string& first = cmyk ? r.cmykProfile : r.intentProfile;
    return first.empty() ? (cmyk ? r.intentProfile : r.cmykProfile) : first;
}

// Closes the import file however the conversion ends, so a failure leaves
// no source open behind the host's back.
class ImportFileCloser {
public:
    explicit ImportFileCloser(TRuzuvAduDoc& doc) : doc_(doc) {}
    ~ImportFileCloser() {
        try {
            ImportStateOf(doc_).CloseImportInternal();
        } catch (...) {
            // Closing frees memory only; nothing left to tell the host.
        }
    }
    ImportFileCloser(const ImportFileCloser&) = delete;
    ImportFileCloser& operator=(const ImportFileCloser&) = delete;

private:
    TRuzuvAduDoc& doc_;
};

// The conversion of a PDF file: import it whole into the emptied document,
// repair what the target forbids, set and check the target, add the output
// intent, revalidate the merged content and write the file. The results
// are those of pdfConvertFile.
int32_t ConvertCoreImpl(void* pdf, TRuzuvAduDoc& doc, const ConvertRequest& r) {
    // Without a name the document would go to memory and nothing to a file.
    if (r.output.empty()) {
        Refuse(doc, kErrNullString, kErrClassArgument, kConvertOp, "The output file name must not be empty!");
        return -1;
    }
    if (!doc.ResetNewDocument(std::string())) {
        Refuse(doc, kErrGeneral, kErrClassState, kConvertOp, "The document could not be reset!");
        return -1;
    }
    // Whole pages with every import bit, through the setters the host uses.
    pdfSetImportFlags(pdf, static_cast<int32_t>(0x9FFFFFFEu));
    pdfSetImportFlags2(pdf, 0x14);

    ImportState& import = ImportStateOf(doc);
    const bool opened = r.inputW.empty() ? import.OpenImportFileWithPwd(r.input, r.password)
                                         : import.OpenImportFileWithPwdW(r.inputW, r.password);
    if (!opened) {
        // The open told why; this names the export and the file by its real name.
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, kConvertOp,
               "The input file cannot be imported: " + r.input + "!");
        return -2;
    }
    ImportFileCloser closer(doc);
    import.ImportWholePDFH();

    RepairColorAndTransparency(doc, r.code, r.cmykProfile, RenderedPagePixels);
    Conformance& conformance = doc.Part<Conformance>();
    conformance.EmbedImportedFontsH();
    conformance.ReencodeImportedLZWH();
    if (doc.content.open && doc.content.currentPage >= 0) doc.EndPage();

    if (r.code >= 0) conformance.CheckConformanceH(r.code);
    conformance.CheckImportConformanceH(r.code, r.flags, r.userData, r.onViolation, r.onOutputIntent);
    // A profile that is refused tells why and leaves no intent.
    if (const std::string& profile = IntentProfileFor(r); !profile.empty())
        AddOutputIntentFromFile(doc, kConvertOp, profile);

    import.CloseImportInternal();
    conformance.RevalidateMergedH(r.code);
    const int32_t result =
        ClaimsConformance(doc) && !conformance.ConformanceClaimAllowedH() ? -kClaimWithheldCode : 0;

    if (!OpenOutputFileReal(doc, r.output)) {
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, kConvertOp,
               "The output file cannot be opened: " + r.output + "!");
        return -1;
    }
    // A failed write has told its reason already; this names the export.
    const SaveOperation op(kConvertOp);
    if (!CloseFile(doc)) {
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, kConvertOp,
               "The output file was not written: " + r.output + "!");
        return -1;
    }
    return result;
}

// One body for the three forms. Paths of a W call are opened by their
// UTF-16 names, as every other W export opens files; its password keeps
// the low byte of each unit, as the W passwords of file analysis do.
template <class C>
int32_t ConvertFile(void* pdf, const C* inFile, const C* outFile, int32_t type, uint32_t flags,
                    const C* outputIntentProfile, const C* cmykProfile, const C* password, void* userData,
                    ZorvaConformanceViolationCallback onViolation,
                    ZorvaConformanceIntentCallback onProgress) {
    return WithDoc(
        pdf, -1,
        [&](TRuzuvAduDoc& doc) {
            ConvertRequest r;
            r.input = Utf8Text(inFile);
            if constexpr (std::is_same_v<C, uint16_t>) r.inputW = U16FromHost(inFile);
            r.output = Utf8Text(outFile);
            r.intentProfile = Utf8Text(outputIntentProfile);
            r.cmykProfile = Utf8Text(cmykProfile);
            r.password = NarrowText(password);
            r.code = type;
            r.flags = flags;
            r.userData = userData;
            r.onViolation = onViolation;
            r.onOutputIntent = onProgress;
            return ConvertCoreImpl(pdf, doc, r);
        },
        "pdfConvertFile");
}

// The size of a spool file's page side: 72 / dpi points per device unit,
// a resolution of 0 or less counting as the screen's 96.
double SpoolPoints(int64_t units, int32_t dpi) {
    return static_cast<double>(units) * 72.0 / (dpi > 0 ? dpi : 96);
}

// One page showing the EMF with the margins around it. Everything that can
// be refused is refused before the page is appended, and a drawing that
// fails takes its page (and the new page size) away again, so a failure
// adds nothing.
template <class C>
int32_t ConvertEmfSpool(void* pdf, const C* emfFile, double marginX, double marginY) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "ConvertEMFSpool";
        if (!IsPdfCoordinate(marginX) || !IsPdfCoordinate(marginY)) return ApiBool1(RefuseInvalid(doc, kOp));
        const std::string path = Utf8Text(emfFile);
        std::string bytes;
        errno = 0;
        const FileReadStatus status = ReadRegularFile(path, bytes, kMaxFontFileBytes);
        const int osError = errno;
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (status != FileReadStatus::kOk)
            return ApiBool1(Refuse(doc, kErrCannotOpenFile, kErrClassFile, kOp,
                                   FileReadReason(status, path, kMaxFontFileBytes, osError) + "!"));
        if (bytes.empty())
            return ApiBool1(Refuse(doc, kErrCannotOpenFile, kErrClassFile, kOp, path + " is empty!"));
        if (!EMFGetBounds(bytes, left, top, right, bottom))
            return ApiBool1(
                Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp, path + " is not an EMF file!"));
        if (!(right > left && bottom > top))
            return ApiBool1(
                Refuse(doc, kErrGeneral, kErrClassFile, kOp, "The bounds of " + path + " are empty!"));
        if (!doc.content.open) return ApiBool1(RefuseNoDocument(doc, kOp));

        const auto& dpi = doc.settings.metafileResolution;
        const double width = SpoolPoints(int64_t{right} - left, dpi[0]);
        const double height = SpoolPoints(int64_t{bottom} - top, dpi[1]);
        // The new page is the one drawn on; an open page of the host's is
        // finished as the next append would find it.
        if (doc.content.currentPage >= 0) doc.EndPage();
        const double oldWidth = doc.output.pendingPageWidth;
        const double oldHeight = doc.output.pendingPageHeight;
        doc.SetPendingWidth(2 * marginX + width);
        doc.SetPendingHeight(2 * marginY + height);
        const uint32_t page = doc.AppendPage();
        if (page == 0) return ApiBool1(RefuseNoDocument(doc, kOp));

        const auto takeBack = [&] {
            doc.EndPage();
            doc.DeletePageH(static_cast<int32_t>(page));
            doc.output.pendingPageWidth = oldWidth;
            doc.output.pendingPageHeight = oldHeight;
        };
        MetafileDrawStatus drawn = MetafileDrawStatus::kDrawn;
        bool ok = false;
        try {
            ok = DrawMetafileBytes(doc, bytes, marginX, marginY, width, height, &drawn);
        } catch (...) {
            // Out of memory on the way: the export's frame tells the host.
            takeBack();
            throw;
        }
        if (ok) {
            doc.EndPage();
            return 1;
        }
        takeBack();
        // A converter that threw has been reported as a malformed metafile.
        if (drawn != MetafileDrawStatus::kThrew)
            Refuse(doc, kErrGeneral, kErrClassFile, kOp, "The EMF in " + path + " cannot be drawn!");
        return 0;
    });
}

}  // namespace

ZORVA_API int32_t pdfConvertFileA(void* pdf, const char* inFile, const char* outFile, int32_t type,
                                  uint32_t flags, const char* outputIntentProfile, const char* cmykProfile,
                                  const char* password, void* userData,
                                  ZorvaConformanceViolationCallback onViolation,
                                  ZorvaConformanceIntentCallback onProgress) {
    return ConvertFile(pdf, inFile, outFile, type, flags, outputIntentProfile, cmykProfile, password,
                       userData, onViolation, onProgress);
}
ZORVA_API int32_t pdfConvertFile(void* pdf, const char* inFile, const char* outFile, int32_t type,
                                 uint32_t flags, const char* outputIntentProfile, const char* cmykProfile,
                                 const char* password, void* userData,
                                 ZorvaConformanceViolationCallback onViolation,
                                 ZorvaConformanceIntentCallback onProgress) {
    return pdfConvertFileA(pdf, inFile, outFile, type, flags, outputIntentProfile, cmykProfile, password,
                           userData, onViolation, onProgress);
}
ZORVA_API int32_t pdfConvertFileW(void* pdf, const uint16_t* inFile, const uint16_t* outFile, int32_t type,
                                  uint32_t flags, const uint16_t* outputIntentProfile,
                                  const uint16_t* cmykProfile, const uint16_t* password, void* userData,
                                  ZorvaConformanceViolationCallback onViolation,
                                  ZorvaConformanceIntentCallback onProgress) {
    return ConvertFile(pdf, inFile, outFile, type, flags, outputIntentProfile, cmykProfile, password,
                       userData, onViolation, onProgress);
}
ZORVA_API int32_t pdfConvertEMFSpoolA(void* pdf, const char* emfFile, double marginX, double marginY) {
    return ConvertEmfSpool(pdf, emfFile, marginX, marginY);
}
ZORVA_API int32_t pdfConvertEMFSpoolW(void* pdf, const uint16_t* emfFile, double marginX, double marginY) {
    return ConvertEmfSpool(pdf, emfFile, marginX, marginY);
}
