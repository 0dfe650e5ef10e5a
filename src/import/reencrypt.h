#pragma once

// Writing the open import file anew: decrypted, or encrypted with new settings.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Decrypts the open import file into a new file; pages written, or 0. A
// failure the steps did not report themselves leaves its reason in *reason
// (when given); it stays empty when the failure was reported already.
int32_t ImportDecryptToFile(TRuzuvAduDoc& doc, const std::string& outPath, const std::string& password,
                            std::string* reason = nullptr);

struct ReEncryptSettings {
    std::string openPwd;  // opens the import file again
    std::string userPwd;
    std::string ownerPwd;
    int32_t keyLen = 0;
    int32_t restrictions = 0;
};

// Writes every page of the open import file into a new file encrypted with
// the new settings (a conformance target leaves the file unencrypted);
// pages written, or 0, with *reason as for ImportDecryptToFile.
int32_t ReEncryptImportFile(TRuzuvAduDoc& doc, const std::string& outPath, const ReEncryptSettings& settings,
                            std::string* reason = nullptr);

}  // namespace zorva
