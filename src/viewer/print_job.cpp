/*
 * Creates temporary PDF files and hands finished files to CUPS. Both ways of printing check their
 * input and end in the same submit step: one goes to the default printer with options built from
 * the job settings, the other to a named printer with none. Failure is a false result plus a
 * reason, written only if the caller passed a place for it. Nothing here deletes the temporary
 * file, so that stays with the caller.
 */
#include "viewer/print_job.h"

#include <cups/cups.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/temp_dir.h"

namespace zorva {

namespace {

void Tell(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
}

// cupsPrintFile with its verdict; a job id above 0 means CUPS took the job.
bool Submit(const std::string& destination, const std::string& path, const char* title, int count,
            cups_option_t* options, std::string* why) {
    const int job = cupsPrintFile(destination.c_str(), path.c_str(), title, count, options);
    if (job > 0) return true;
    // CUPS keeps only its latest error, so it is read before any other CUPS call can replace it.
    const char* reason = cupsLastErrorString();
    Tell(why, std::string("CUPS refused the job: ") + (reason && *reason ? reason : "no reason given"));
    return false;
}

}  // namespace

bool MakeTempPdfPath(std::string& out, std::string* why) {
    // No separator is added, so the directory has to end in one.
    const std::string pattern = PlatformTempDirU8() + "ruzuvadu_print_XXXXXX.pdf";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemps writes the chosen letters over the X's in place, so it needs a writable, terminated
    // buffer.
    name.push_back('\0');
    // The suffix is part of the pattern, so the name mkstemps made
    // exclusively is the one used: no rename can replace another file.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        Tell(why,
             "cannot create a temporary file in \"" + PlatformTempDirU8() + "\": " + std::strerror(errno));
        return false;
    }
    // Only the name is wanted; the empty file stays and holds it.
    close(fd);
    out = name.data();
    return true;
}

bool CupsSubmitPdfFile(const std::string& path, const std::string& title, const PrnJobSettings& settings,
                       std::string* why) {
    if (path.empty()) {
        Tell(why, "no file to print");
        return false;
    }
    const std::string destination = PrnGetDefaultPrinter();
    if (destination.empty()) {
        Tell(why, "no default printer");
        return false;
    }
    const CupsOptionList list = PrnBuildCupsOptions(settings, destination);
    // cupsAddOption grows this array and returns the new count. Both must go together to
    // cupsFreeOptions, after the job is submitted.
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : list)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    const bool queued =
        Submit(destination, path, title.empty() ? kDefaultJobTitle : title.c_str(), count, options, why);
    cupsFreeOptions(count, options);
    return queued;
}

bool CupsPrintFileTo(const std::string& destination, const std::string& path, const std::string& title,
                     std::string* why) {
    if (destination.empty()) {
        Tell(why, "no destination");
        return false;
    }
    if (path.empty()) {
        Tell(why, "no file to print");
        return false;
    }
    return Submit(destination, path, title.c_str(), 0, nullptr, why);
}

}  // namespace zorva
