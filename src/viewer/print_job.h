#pragma once

// What a print job needs around the printer layer: a temporary PDF file in
// the library's temporary directory and its submission to the CUPS default
// destination or to a named one.

#include <string>

#include "viewer/printer.h"

namespace zorva {

// The title a job gets when the host gives none.
inline constexpr const char* kDefaultJobTitle = "RuzuvADU Print Job";

// Creates a new empty file "ruzuvadu_print_XXXXXX.pdf" in the temporary
// directory (PlatformTempDirU8) and puts its path in out; an existing file
// is never replaced. false with the system's reason in why otherwise.
bool MakeTempPdfPath(std::string& out, std::string* why = nullptr);

// Queues the PDF file on the default destination with the job's options
// and the setup values stored for that destination. false with the reason
// in why ("no default printer", "CUPS refused the job: ...").
bool CupsSubmitPdfFile(const std::string& path, const std::string& title, const PrnJobSettings& settings,
                       std::string* why = nullptr);

// Queues the file on the named destination under the title, with no job
// options. false with the reason in why ("no destination", "CUPS refused
// the job: ...").
bool CupsPrintFileTo(const std::string& destination, const std::string& path, const std::string& title,
                     std::string* why = nullptr);

}  // namespace zorva
