#pragma once

// Text recognition by the external program `tesseract`, run as a child
// process (never through a shell) with a time limit. The bridge knows
// nothing of documents: the document keeps the engine setting, the
// language-data folder and the last text.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// Image to plain text. enginePath empty: the default engine; language
// empty: "eng"; dataDir empty: no data-folder option. text is replaced
// (empty on failure). why, when given, receives the reason of a failure.
bool ZorvaOCRImage(const std::string& enginePath, const std::string& dataDir, const std::string& imagePath,
                   const std::string& language, std::string& text, std::string* why = nullptr);
// Image to a searchable PDF written by the engine at outputPdf.
bool ZorvaOCRToPDF(const std::string& enginePath, const std::string& dataDir, const std::string& imagePath,
                   const std::string& outputPdf, const std::string& language, std::string* why = nullptr);

// The steps, open for tests.
std::string ZorvaOCRResolveEngine(const std::string& setting);
std::string SearchOnPath(const std::string& name);
std::string TempOutBase();
std::vector<std::string> OcrImageArgv(const std::string& engine, const std::string& imagePath,
                                      const std::string& outBase, const std::string& language,
                                      const std::string& dataDir);
// The child's exit status 0..255, or -1 (spawn failed, signal, killed at
// the time limit). timeLimitMs is the limit of the engine (120 s); tests
// may pass less.
int32_t RunHiddenArgv(const std::vector<std::string>& argv, const std::string& workDir,
                      int32_t timeLimitMs = 120000);
bool OcrReadAllBytes(const std::string& path, std::string& bytes);
std::string OcrPdfOutBase(const std::string& outputPdf);
// Single-string command lines for a shell; nothing here runs them.
std::string OcrQuote(const std::string& s);
std::string OcrNormalizeLang(const std::string& language);
std::string OcrBuildImageCmd(const std::string& engine, const std::string& imagePath,
                             const std::string& outBase, const std::string& language,
                             const std::string& dataDir);
std::string OcrBuildPdfCmd(const std::string& engine, const std::string& imagePath,
                           const std::string& outBase, const std::string& language,
                           const std::string& dataDir);

}  // namespace zorva
