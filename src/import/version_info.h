#pragma once

// The conformance claims an import file makes about itself.

#include <cstdint>
#include <string>

namespace zorva {

struct ImportVersionInfo {
    std::string versionText;  // "PDF/A-2b", or the PDF/X, PDF/VT or PDF/E version
    std::string eInvoiceFlavour;
    std::string pdfaConformance;  // upper case
    int32_t pdfaPart = 0;
    std::string pdfeVersion;
    std::string pdfvtModDate;
    std::string pdfvtVersion;
    std::string pdfxConformance;
    std::string pdfxVersion;
    std::string eInvoiceLevel;
    std::string eInvoiceFileName;
    std::string eInvoiceDocType;
    std::string eInvoiceVersion;

    // Empty texts and part 0.
    void Reset() { *this = ImportVersionInfo(); }
};

}  // namespace zorva
