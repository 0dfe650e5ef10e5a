#pragma once

// Conformance claims of the document being built (PDF/A, PDF/X, PDF/VT,
// PDF/UA and the e-invoice profiles), the violations the last check
// recorded, and the colour-management settings the host recorded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// Conformance target codes with a meaning of their own.
inline constexpr int32_t kTargetPdfUA1 = 41;
inline constexpr int32_t kTargetHighest = 41;
// Error of a withheld claim.
inline constexpr int32_t kClaimWithheldCode = 354;
inline constexpr int32_t kClaimWithheldFlags = 0x02000000;
inline constexpr const char* kClaimWithheldMessage =
    "Conformance claim withheld: the document contains imported content that was not verified conformant "
    "(call CheckConformance BEFORE CloseImportFile, and embed fonts / remove transparency / avoid LZW). "
    "Saved as a standard PDF.";

// Violations that the engine's own content gives (the codes continue the
// import check's list, whose 6 and 7 mean the same for imported files).
inline constexpr int32_t kViolationEmbeddedFiles = 6;
inline constexpr int32_t kViolationTransparency = 7;
inline constexpr int32_t kViolationAttachmentNotPdfA = 10;
inline constexpr int32_t kViolationPostScript = 11;
inline constexpr int32_t kViolationXfa = 12;

struct ConfViolation {
    int32_t code = 0;
    std::string message;
};

// Per document. What the serializer reads of a claim lives in the
// document itself: the stored target, the PDF/X text and the packet are
// DocContent::conformanceTarget, ::pdfxVersion and ::metadataPacket, the
// variable-data text is the document-part tree's vtVersion.
struct ConformanceTables {
    bool pdfua = false;
    // A claim over imported content is pending while the imported-object
    // pool carries its mark (ImportedObjects::importedMark) and verified by
    // ImportedObjects::mergedVerified, which every copy into the pool clears.
    std::vector<ConfViolation> violations;
    // Kept with the claim; nothing in the engine sets or reads them yet.
    uint32_t conformanceFlags = 0;
    std::string conformanceText;
};

// Recorded for the host; nothing else in the engine reads them.
struct ColorManagementSettings {
    bool colorManaged = false;
    int32_t cmSetting1 = 0;
    int32_t cmSetting2 = 0;
    std::vector<uint8_t> cmProfile;
    int32_t renderingIntent = 0;
};

// The document's conformance claims and XMP packet, the checks behind a
// claim, and the host's colour-management settings. The claim is gated and
// the packet completed by the save's preparation, before the serializer runs.
class Conformance final : public DocComponent {
public:
    explicit Conformance(TRuzuvAduDoc& doc) : doc_(doc) {}
    // The tables belong to the document; the colour-management settings
    // outlive a reset.
    void OnReset() override { tables = ConformanceTables{}; }

    // Sets a target code (0..41 except 1): 0, or -1 for a refused code.
    int32_t CheckConformanceH(int32_t code);
    // The effective target at save time; changes nothing.
    int32_t ConformanceTargetTypeH() const;
    // Whether the claim may be written now.
    bool ConformanceClaimAllowedH();
    // The violations the check of the import file recorded: their count.
    // The host's procedures get userData back unchanged; either may be null.
    using ViolationProc = int32_t (*)(void* userData, void* reserved, const char* message, int32_t value1,
                                      int32_t value2, int32_t value3);
    using IntentProc = int32_t (*)(void* userData, int32_t colorModel, int32_t value);
    int32_t CheckImportConformanceH(int32_t code, uint32_t flags, void* userData, ViolationProc onViolation,
                                    IntentProc onOutputIntent);
    // Re-examines what imported pages left in the pool (after the import
    // file closed, or after repairs) against a target; the verdict is also
    // stored as the verified flag.
    bool RevalidateMergedH(int32_t code);
    // Repairs of imported pages: non-embedded simple fonts replaced by
    // embedded ones, LZW-encoded XObjects re-encoded with Flate. Each
    // returns how many objects it repaired.
    int32_t EmbedImportedFontsH();
    int32_t ReencodeImportedLZWH();
    bool GetConformanceViolationH(int32_t index, int32_t& code, std::string& message) const;
    // What the stored claims forbid among the document's own content:
    // transparency (graphics states, groups, image soft masks) for PDF/A
    // part 1 and the PDF/X levels without transparency, attachments for
    // part 1, attachments that are not PDF/A files for part 2. Empty
    // without such a claim.
    std::vector<ConfViolation> CheckOwnContent() const;
    // The save's gate: withholds an unverified claim (error 354); false then.
    bool ApplyConformanceGateH();
    std::string BuildFacturXMPH(int32_t code, const std::string& level) const;
    // The packet (the default one, stored, when there is none).
    bool GetDocMetadataOut(const uint8_t** data, uint32_t* length);
    // Version index 0..8, or a target by version code 10..33 and flag bits.
    bool SetPDFVersionH(int32_t code);
    // Colour management.
    bool ReplaceICCProfile(uint32_t handle, const uint8_t* bytes, int32_t length);
    bool SetRenderingIntentH(uint32_t image, int32_t intent);
    bool InitColorManagement(int32_t setting1, int32_t setting2, std::vector<uint8_t> profile);

    ConformanceTables tables;
    // Host colour-management settings; they outlive a document reset.
    ColorManagementSettings colorManagement;

private:
    TRuzuvAduDoc& doc_;
};

// PDF/A targets (e-invoice codes excluded) and their identification.
bool IsPdfATarget(int32_t code);
bool IsEInvoiceTarget(int32_t code);
bool IsPdfXTarget(int32_t code);
// The PDF/A part a stored target claims (e-invoice targets are part 3);
// 0 for other codes.
int32_t PdfAPartOfTarget(int32_t code);
// Whether bytes are a PDF file whose metadata claims PDF/A-1 or PDF/A-2,
// the files a PDF/A-2 file may carry.
bool IsPdfA12File(const std::string& bytes);
// Part number and conformance level of a PDF/A or e-invoice target; false
// for other codes.
bool PdfAIdentification(int32_t code, int32_t& part, std::string& level);
// The PDF/X version text of a PDF/X target code, or empty.
std::string_view PdfXVersionOfTarget(int32_t code);
// Component count named by an ICC header ("CMYK" 4, "GRAY" 1, else 3, and
// 3 for fewer than 20 bytes).
int32_t IccHeaderComponents(const uint8_t* bytes, size_t size);
// At least a header with the profile signature and a size within the bytes.
bool IccLooksWhole(const uint8_t* bytes, size_t size);
// Name of a rendering intent 0..3, or null.
const char* RenderingIntentName(uint32_t intent);

// The built-in sRGB IEC61966-2.1 display profile of the default output
// intent (inflated once; empty only if the library was built broken).
const std::string& DefaultOutputProfile();
inline constexpr const char* kDefaultOutputCondition = "sRGB IEC61966-2.1";

}  // namespace zorva
