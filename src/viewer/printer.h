#pragma once

// The printer layer over the CUPS client library: printer queries, the two
// process-wide stores the host fills (a device-mode text and per-printer
// setup values) and the CUPS options of a print job. Texts are UTF-8 bytes
// as CUPS delivers them; lists are line-feed separated with no trailing
// separator. Every query answers empty when CUPS has nothing to say.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zorva {

// The settings of one print job, taken from a document's print settings.
struct PrnJobSettings {
    int32_t duplexMode = 0;  // 1 one-sided, 2 short edge, 3 long edge, else unspecified
    int32_t numCopies = 1;   // sent only above 1
    int32_t pickTrayByPdfSize = 0;
    uint32_t printScaling = 0;         // 1 asks for no scaling
    std::vector<uint32_t> pageRanges;  // pairs (first, last); a last odd value is ignored
    bool applyPageRanges = false;
};

// Ordered (name, value) pairs with unique names.
using CupsOptionList = std::vector<std::pair<std::string, std::string>>;
// Replaces the value of the pair called name in place, else appends one.
void PutOpt(CupsOptionList& list, const std::string& name, const std::string& value);

std::string PrnGetPrinterNames();
std::string PrnGetDefaultPrinter();
std::string PrnGetPrinterBins(const std::string& printer);
std::string PrnGetPrinterMediaTypes(const std::string& printer);
// Display texts of a printer's choices: from its PPD option keyword, else
// from the supported values of the IPP attribute.
std::string PrnQueryChoices(const std::string& printer, const char* keyword, const char* attribute);
// The choices of the PPD route alone (empty without PPD or option).
std::string PrnPpdChoices(const std::string& printer, const char* keyword);

// UTF-8 folded to ASCII (typographic quotes, no-break space and the
// multiplication sign kept as their ASCII look-alikes, everything else
// outside ASCII dropped) and trimmed; empty for null.
std::string AsciiFold(const char* text);

// Stores text when it is a non-empty, even-length run of hexadecimal digits.
bool PrnSetDevModeFromHex(const std::string& text);
// The stored device-mode text, whatever the printer.
std::string PrnGetDevModeHex(const std::string& printer);
std::string PrnNewCustomPrinter(const std::string& name);
// Stores value under (printer, setting); false for an empty printer name.
bool PrnSetup(const std::string& printer, int32_t setting, int32_t value);
// The job's options, then the setup values stored for destination (a
// setup option replaces a same-named job option in place).
CupsOptionList PrnBuildCupsOptions(const PrnJobSettings& settings, const std::string& destination);
int32_t PrnNewInternal(int32_t value);
int32_t PrnStatus(int32_t value);

// Device-mode helpers kept for hosts' bindings; nothing in the library
// calls them. True when every byte is a hexadecimal digit (also for "").
bool PrnIsHex(const std::string& text);
// The value stored for (printer, code); -1 when there is none.
int32_t PrnGetSetupValue(const std::string& printer, int32_t code);
// The size of a device-mode record: 220 bytes.
int32_t PrnDevModeStructSize();
// Clears out; text of at least 440 characters is decoded two digits per
// byte (high nibble first) and gives true; otherwise a non-empty settings
// list gives 220 zero bytes and true, an empty one false.
bool PrnBuildDevMode(const std::string& text, const std::vector<std::pair<std::string, int32_t>>& settings,
                     std::vector<uint8_t>& out);
// There is no device context to apply a device mode to: always 0.
int32_t PrnApplyDevModeToDC(void* handle);

}  // namespace zorva
