#pragma once

// Conformance claims of the document being built (PDF/A, PDF/X, PDF/VT,
// PDF/UA and the e-invoice profiles), the violations the last check
// recorded, and the colour-management settings the host recorded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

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

struct ConfViolation {
    int32_t code = 0;
    std::string message;
};

// Per document; the stored target and the packet itself are
// DocContent::conformanceTarget and DocContent::metadataPacket, the
// variable-data text is the document-part tree's vtVersion.
struct ConformanceTables {
    std::string pdfxVersion;  // e.g. "PDF/X-4"; empty for no PDF/X claim
    bool pdfua = false;
    // Copying objects from a source file makes a claim pending until a
    // check verifies it.
    bool claimPending = false;
    bool claimVerified = false;
    std::vector<ConfViolation> violations;
};

// Recorded for the host; nothing else in the engine reads them.
struct ColorManagementSettings {
    bool colorManaged = false;
    int32_t cmSetting1 = 0;
    int32_t cmSetting2 = 0;
    std::vector<uint8_t> cmProfile;
    int32_t renderingIntent = 0;
};

// PDF/A targets (e-invoice codes excluded) and their identification.
bool IsPdfATarget(int32_t code);
bool IsEInvoiceTarget(int32_t code);
bool IsPdfXTarget(int32_t code);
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
