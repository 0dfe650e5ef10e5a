// The embedded files of the import file as attachments of the document.

#include <string>
#include <unordered_set>

#include "document/embedded_files.h"
#include "import/import_state.h"

namespace zorva {

namespace {

// Name trees of real files are a few levels deep; a damaged one may nest
// without end, so the walk stops below this level.
constexpr int kMaxEmbeddedTreeDepth = 50;

uint32_t RefNumber(const IPtr<IPdfObj>& value) {
    if (!value || value->Kind() != PdfObjKind::Ref) return 0;
    const auto* ref = dynamic_cast<const IPdfRefNums*>(value.get());
    return ref ? ref->RefObjNum() : 0;
}

// One walk of the import file's /EmbeddedFiles tree. Nodes reached through
// a reference are remembered, so kids that lead back to a node walked
// before (a loop, or one node listed twice) are not walked again.
class EmbeddedFileWalk {
public:
    EmbeddedFileWalk(PdfSourceDoc& source, Attachments& attachments)
        : source_(source), attachments_(attachments) {}

    // value is the node as stored: a reference or a direct dictionary.
    void Walk(const IPtr<IPdfObj>& value, int depth) {
        if (depth > kMaxEmbeddedTreeDepth) return;
        const uint32_t number = RefNumber(value);
        if (number != 0 && !walked_.insert(number).second) return;
        IPtr<IPdfDict> node = source_.DerefDict(value);
        if (!node) return;
        if (IPtr<IPdfArray> names = DynamicIPtrCast<IPdfArray>(source_.DerefKey(node, "Names"))) {
            for (int32_t i = 0; i + 1 < names->Count(); i += 2)
                AttachOne(names->Items(i), names->Items(i + 1));
        }
        if (IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(source_.DerefKey(node, "Kids"))) {
            for (int32_t i = 0; i < kids->Count(); ++i) Walk(kids->Items(i), depth + 1);
        }
    }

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
        IPtr<IPdfObj> data = source_.DerefKey(ef, "F");
        if (!data || data->Kind() != PdfObjKind::Stream) data = source_.DerefKey(ef, "UF");
        if (!data || data->Kind() != PdfObjKind::Stream) return;
        std::string bytes = source_.DecodeContentStream(data);
        if (name.empty()) name = "attachment";
        attachments_.AttachFileBuf(name, Text(spec, "Desc"), std::move(bytes));
    }

    PdfSourceDoc& source_;
    Attachments& attachments_;
    std::unordered_set<uint32_t> walked_;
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
    EmbeddedFileWalk(*source, doc_.Part<Attachments>()).Walk(tree, 0);
}

}  // namespace zorva
