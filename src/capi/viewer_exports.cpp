// The preview window export. It takes no document handle, so a refusal's
// reason goes to the calling thread's channel (pdfGetErrorMessage(NULL)).

#include <cstdint>
#include <string>

#include "capi/handleless_errors.h"
#include "viewer/viewer_window.h"
#include "zorva/vwr.h"

using namespace zorva;

ZORVA_API int32_t vwrShowFileW(const uint16_t* file, const uint16_t* title) {
    try {
        std::string why;
        if (viewerwin::vwrShowFileW(file, title, why)) return -1;
        ReportWithoutDocument("vwrShowFileW", why.empty() ? std::string("the window could not be shown") : why);
        return 0;
    } catch (const std::exception& e) {
        ReportWithoutDocument("vwrShowFileW", e.what());
        return 0;
    } catch (...) {
        ReportWithoutDocument("vwrShowFileW", "the window could not be shown");
        return 0;
    }
}
