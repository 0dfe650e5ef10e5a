// The embedded files of the import file as attachments of the document.

#include <string>
#include <utility>

#include "document/embedded_files.h"
#include "document/error_codes.h"
#include "foundation/unicode_text.h"
#include "import/import_state.h"
#include "import/source_tree_walk.h"

namespace zorva {

namespace {

// The files of the import file's /EmbeddedFiles tree, each node read once.
class EmbeddedFileWalk {
public:
    EmbeddedFileWalk(TRuzuvAduDoc& doc, PdfSourceDoc& source, Attachments& attachments)
        : doc_(doc),
          source_(source),
          attachments_(attachments),
          walk_(source, "Names",
                [this](const IPtr<IPdfObj>& key, const IPtr<IPdfObj>& value) { AttachOne(key, value); }) {}

    // value is the node as stored: a reference or a direct dictionary.
    void Walk(const IPtr<IPdfObj>& value) { walk_.Walk(value, 0); }

private:
    std::string Text(const IPtr<IPdfDict>& dict, const char* key) {
        return PdfGetStr(source_.DerefKey(dict, key));
    }

    // Only the name, description and decoded bytes travel; the document
    // writes the rest of the file entry and stream itself.
    void AttachOne(const IPtr<IPdfObj>& key, const IPtr<IPdfObj>& value) {
        IPtr<IPdfDict> spec = source_.DerefDict(value);
        if (!spec) return;
        // Bytes as stored: a UTF-16 name keeps its byte-order mark.
        std::string name = Text(spec, "UF");
        if (name.empty()) name = Text(spec, "F");
        if (name.empty()) name = PdfGetStr(source_.Deref(key));
        IPtr<IPdfDict> ef = source_.DerefDict(source_.DerefKey(spec, "EF"));
        if (!ef) return;
        const char* entry = "F";
        IPtr<IPdfObj> data = source_.DerefKey(ef, entry);
        if (!data || data->Kind() != PdfObjKind::Stream) data = source_.DerefKey(ef, entry = "UF");
        if (!data || data->Kind() != PdfObjKind::Stream) return;
        if (name.empty()) name = "attachment";
        // Attachments encrypted apart from the document, whose password was
        // not given, are left out rather than copied as empty files.
        if (source_.StreamLocked(ef->Get(entry))) {
            doc_.RaiseErrorSimple(0, kErrClassFile,
                                  "ImportCatalogObjects: Warning: attachment \"" +
                                      utf8_from_u16(U16FromPdfText(name)) +
                                      "\" is encrypted and needs its password; left out.");
            return;
        }
        std::string bytes = source_.DecodeContentStream(data);
        // A UTF-8 name is kept as UTF-16BE, the form every reader of the
        // written file knows.
        if (name.rfind("\xEF\xBB\xBF", 0) == 0) name = PdfTextFromUnicode(U16FromPdfText(name));
        attachments_.AttachFileBuf(name, Text(spec, "Desc"), std::move(bytes));
    }

    TRuzuvAduDoc& doc_;
    PdfSourceDoc& source_;
    Attachments& attachments_;
    SourceTreeWalk walk_;
};

}  // namespace

void ImportState::ImportEmbeddedFilesFromSource() {
    PdfSourceDoc* source = ctx.source.get();
    if (!source) return;
    IPtr<IPdfDict> catalog = source->Catalog();
    if (!catalog) return;
    IPtr<IPdfDict> names = source->DerefDict(catalog->Get("Names"));
    if (!names) return;
    IPtr<IPdfObj> tree = names->Get("EmbeddedFiles");
    if (!source->DerefDict(tree)) return;
    EmbeddedFileWalk(doc_, *source, doc_.Part<Attachments>()).Walk(tree);
}

}  // namespace zorva
