/*
 * Shows a laid-out report in the viewer window by exporting it to a freshly created temporary PDF.
 * The steps run in order: find a directory, create the file, export into it, open the viewer. A
 * failure at one of them sets code and message and returns false. The file exists no longer than
 * the call, because a guard object unlinks it on return.
 */
#include "report/rpt_preview.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/temp_dir.h"
#include "foundation/unicode_text.h"
#include "report/rpt_pdf_output.h"
#include "viewer/viewer_window.h"

namespace zorva {

namespace {

constexpr int32_t kPreviewCode = 6003;
constexpr int32_t kFileCode = 9999;

// Removes the file on every way out.
struct ScratchFile {
    // Empty until the file has been created, so a failed creation leaves nothing to remove.
    std::string path;
    ~ScratchFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

}  // namespace

bool RptPreviewLir(const TRptLirDoc& document, const std::string& title, int32_t& code, std::string& message) {
    const std::string dir = PlatformTempDirU8();
    if (dir.empty()) {
        code = kPreviewCode;
        message = "No writable temporary directory is available for the preview file (set RUZUVADU_TEMP_DIR or TMPDIR)";
        return false;
    }
    // A fresh file of a name nobody can foresee: an existing file or a
    // planted link is never written through.
    ScratchFile scratch;
    std::string name = dir + kRptPreviewPrefix + "XXXXXX" + kRptPreviewSuffix;
    // mkstemps overwrites the six X characters in place, so name holds the real path afterwards.
    // It needs the suffix length to find them in front of the suffix.
    const int fd = mkstemps(name.data(), static_cast<int>(std::strlen(kRptPreviewSuffix)));
    if (fd < 0) {
        code = kPreviewCode;
        message = "No writable temporary directory is available for the preview file (" + dir + ": " +
                  std::strerror(errno) + "; set RUZUVADU_TEMP_DIR or TMPDIR)";
        return false;
    }
    // The export opens the file again by its path, so the descriptor has done its work by creating
    // it.
    close(fd);
    scratch.path = name;
    std::string why;
    if (!RptExportPdfFile(document, name, why)) {
        code = kFileCode;
        message = why;
        return false;
    }
    const std::u16string path = u16_from_utf8(name);
    const std::u16string windowTitle = u16_from_utf8(title.empty() ? std::string("ZorvaReport Preview") : title);
    const bool shown = viewerwin::vwrShowFileW(reinterpret_cast<const uint16_t*>(path.c_str()),
                                               reinterpret_cast<const uint16_t*>(windowTitle.c_str()));
    if (!shown) {
        code = kPreviewCode;
        message = kRptPreviewFailed;
        return false;
    }
    code = 0;
    message.clear();
    return true;
}

}  // namespace zorva
