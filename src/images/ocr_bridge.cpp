// Text recognition through an external program (being written).

#include "images/ocr_bridge.h"

namespace zorva {

bool ZorvaOCRImage(const std::string&, const std::string&, const std::string&, const std::string&,
                   std::string& text, std::string*) {
    text.clear();
    return false;
}
bool ZorvaOCRToPDF(const std::string&, const std::string&, const std::string&, const std::string&,
                   const std::string&, std::string*) {
    return false;
}
std::string ZorvaOCRResolveEngine(const std::string&) { return {}; }
std::string SearchOnPath(const std::string&) { return {}; }
std::string TempOutBase() { return {}; }
std::vector<std::string> OcrImageArgv(const std::string&, const std::string&, const std::string&,
                                      const std::string&, const std::string&) {
    return {};
}
int32_t RunHiddenArgv(const std::vector<std::string>&, const std::string&, int32_t) { return -1; }
bool OcrReadAllBytes(const std::string&, std::string& bytes) {
    bytes.clear();
    return false;
}
std::string OcrPdfOutBase(const std::string& outputPdf) { return outputPdf; }
std::string OcrQuote(const std::string& s) { return "\"" + s + "\""; }
std::string OcrNormalizeLang(const std::string& language) { return language.empty() ? "eng" : language; }
std::string OcrBuildImageCmd(const std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&) {
    return {};
}
std::string OcrBuildPdfCmd(const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&) {
    return {};
}

}  // namespace zorva
