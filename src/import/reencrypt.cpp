#include "import/reencrypt.h"

#include "document/doc.h"
#include "document/save_encryption.h"
#include "import/import_facts.h"
#include "import/import_state.h"
#include "save/close_file.h"

namespace zorva {

namespace {

void SetReason(std::string* reason, const char* text) {
    if (reason) *reason = text;
}

// The document becomes a new one writing to outPath, fed by the import file
// opened again with password; before settle runs on it, the pages are
// imported and the document saved. Pages written, or 0.
template <class Settle>
int32_t RewriteImportFile(TRuzuvAduDoc& doc, const std::string& outPath, const std::string& password,
                          std::string* reason, Settle&& settle) {
    if (reason) reason->clear();
    ImportState& state = ImportStateOf(doc);
    if (!state.IsOpen()) {
        SetReason(reason, "No import file is open!");
        return 0;
    }
    // The reset closes the import file: keep its names to open it again.
    const std::string path = state.ctx.fileName;
    const std::u16string pathW = state.ctx.fileNameW;
    if (path.empty()) {
        SetReason(reason, "The import file was not opened from a file!");
        return 0;
    }
    // Tried on the open file first: the reset below closes it, and a
    // password that opens nothing must leave it open.
    const bool opens = TestPasswordH(doc, 0, password) || TestPasswordH(doc, 1, password) ||
                       (!doc.settings.useExactPassword && TestPasswordH(doc, 0, std::string()));
    if (!opens) {
        if (reason) *reason = "the password does not open " + path + "!";
        return 0;
    }
    if (!doc.ResetNewDocument(outPath)) {
        SetReason(reason, "The document could not be reset!");
        return 0;
    }
    // A name given in UTF-16 is opened by it: its 8-bit form may name nothing.
    const bool opened = pathW.empty() ? state.OpenImportFileWithPwd(path, password)
                                      : state.OpenImportFileWithPwdW(pathW, password);
    if (!opened) return 0;  // the open said why
    settle();
    const int32_t pages = state.ImportWholePDFH();
    if (!CloseFile(doc)) return 0;  // the save said why
    if (pages == 0) SetReason(reason, "The import file has no page to write!");
    return pages;
}

}  // namespace

int32_t ImportDecryptToFile(TRuzuvAduDoc& doc, const std::string& outPath, const std::string& password,
                            std::string* reason) {
    // The file is written in the clear, whatever an earlier save encrypted.
    return RewriteImportFile(doc, outPath, password, reason,
                             [&doc] { doc.Part<SaveEncryption>().SwitchOff(); });
}

int32_t ReEncryptImportFile(TRuzuvAduDoc& doc, const std::string& outPath, const ReEncryptSettings& settings,
                            std::string* reason) {
    return RewriteImportFile(doc, outPath, settings.openPwd, reason, [&] {
        // A conformance target refuses the settings; the file is then written
        // as the target demands.
        doc.Part<SaveEncryption>().SetEncryptionReal(settings.keyLen, settings.userPwd, settings.ownerPwd,
                                                     settings.restrictions);
    });
}

}  // namespace zorva
