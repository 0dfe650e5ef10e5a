// Attachments: embedded-file streams and file entries, the
// /EmbeddedFiles name tree, the catalog's /AF and the portfolio dictionary.

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "document/doc.h"
#include "document/embedded_files.h"
#include "foundation/flate.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"
#include "serializer/write_encrypt.h"

namespace zorva {

namespace {

// Indexed by a schema field's type, 0 to 6, so the order is part of the mapping. BuildCollection
// writes "S" for a type outside that range.
const char* const kFieldTypes[] = {"CreationDate", "Desc", "F", "ModDate", "Size", "D", "N"};

// Gives the time in UTC with the closing Z, so the text needs no zone offset.
std::string NowPdfDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

// Files up to this size are compressed whole, which is faster; larger ones
// stream out in chunks so that memory never holds their compressed copy.
constexpr size_t kWholeBufferDeflate = size_t{8} << 20;

// Deflates data onto out a chunk at a time; the number of bytes written.
uint64_t DeflateTo(const IPtr<IPdfStream>& out, const std::string& data, int zlibLevel) {
    z_stream zs{};
    if (deflateInit(&zs, zlibLevel) != Z_OK) throw std::runtime_error("deflate setup failed");
    constexpr size_t kInChunk = size_t{1} << 20;
    std::vector<unsigned char> buffer(size_t{256} << 10);
    uint64_t written = 0;
    size_t fed = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // New input is handed over only when zlib has used up the last piece. The cast is needed
        // because next_in may be declared without const; deflate does not change its input.
        if (zs.avail_in == 0 && fed < data.size()) {
            const size_t take = std::min(kInChunk, data.size() - fed);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
            zs.avail_in = static_cast<uInt>(take);
            fed += take;
        }
        zs.next_out = buffer.data();
        zs.avail_out = static_cast<uInt>(buffer.size());
        // Once the last piece is handed over, fed stays at the data's size, so each further call
        // passes Z_FINISH again, as zlib requires until it reports Z_STREAM_END. One input piece
        // of 1 MiB can take several rounds through the 256 KiB buffer.
        ret = deflate(&zs, fed == data.size() ? Z_FINISH : Z_NO_FLUSH);
        if (ret == Z_STREAM_ERROR) break;
        const size_t produced = buffer.size() - zs.avail_out;
        out->Write(buffer.data(), produced);
        written += produced;
    }
    // Released before the result is checked, so that the throw below does not leak zlib's state.
    deflateEnd(&zs);
    if (ret != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return written;
}

// PDF/A-3 (and the e-invoice profiles built on it) wants every attachment
// associated with the document; one the host did not associate gets the
// neutral relationship.
const std::string& EffectiveRelationship(const TRuzuvAduDoc& doc, const EmbeddedFile& file) {
    static const std::string kUnspecified = "Unspecified";
    const int32_t t = doc.content.conformanceTarget;
    const bool pdfa3 = t == 3 || t == 19 || t == 27 || (t >= 4 && t <= 17);
    // The result is a reference either to the static string or to the file's own, so it must not
    // outlive the file. It stays empty when no relationship was given and the target is not in the
    // list above; callers take that as not associated.
    return pdfa3 && file.relationship.empty() ? kUnspecified : file.relationship;
}

// A prefix turns the plain value into a dictionary that keeps the two apart: number 12 with prefix
// "No. " becomes /D 12 and /P (No. ), so the value remains a number.
IPtr<IPdfObj> ItemValue(const ColItem& item) {
    IPtr<IPdfObj> value = item.isNumber ? PdfReal(item.number) : PdfLitStr(item.text);
    if (item.prefix.empty()) return value;
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("D", value);
    dict->Put("P", PdfLitStr(item.prefix));
    return dict;
}

}  // namespace

// Must run before the streams, the name tree and /AF are written, since they all take their
// numbers from here. The numbers live in the document's own table, so setting 0 for a nameless
// file also clears those of an earlier save.
void DocSerializer::NumberEmbeddedFiles() {
    for (EmbeddedFile& file : doc_.Part<Attachments>().tables.files) {
        file.streamNum = file.name.empty() ? 0 : xref_.AllocObj();
        file.specNum = file.name.empty() ? 0 : xref_.AllocObj();
    }
}

void DocSerializer::WriteEmbeddedFiles() {
    const EmbeddedFileTables& t = doc_.Part<Attachments>().tables;
    const std::string now = NowPdfDate();
    for (size_t r = 0; r < t.files.size(); ++r) {
        const EmbeddedFile& file = t.files[r];
        // Deleted attachments are listed nowhere, so they get no objects.
        if (file.name.empty()) continue;
        IPtr<IPdfDict> dict = PdfDict();
        dict->Put("Type", PdfNameObj("EmbeddedFile"));
        dict->Put("Subtype", PdfNameObj(MimeTypeOf(NarrowPdfText(file.name))));
        IPtr<IPdfDict> params = PdfDict();
        params->Put("Size", PdfInt(static_cast<int64_t>(file.data.size())));
        params->Put("ModDate", PdfLitStr(now));
        dict->Put("Params", params);
        WriteDataStream(file.streamNum, dict, file.data);

        IPtr<IPdfDict> spec = PdfDict();
        spec->Put("Type", PdfNameObj("Filespec"));
        spec->Put("F", PdfLitStr(FileSpecBytes(file.name)));
        spec->Put("UF", PdfLitStr(file.name));
        if (!file.description.empty()) spec->Put("Desc", PdfLitStr(file.description));
        if (const std::string& rel = EffectiveRelationship(doc_, file); !rel.empty())
            spec->Put("AFRelationship", PdfNameObj(rel));
        IPtr<IPdfDict> ef = PdfDict();
        ef->Put("F", PdfRef(file.streamNum, 0));
        spec->Put("EF", ef);
        if (t.collection) {
            IPtr<IPdfDict> ci = PdfDict();
            // Items name their file counting from 1, hence r + 1. The count includes deleted
            // files, so an item keeps pointing at the same attachment after another one is
            // removed.
            for (const ColItem& item : t.items)
                if (item.file == r + 1) ci->Put(item.key, ItemValue(item));
            if (ci->Count() > 0) spec->Put("CI", ci);
        }
        WriteObj(file.specNum, spec);
    }
}

// Writes a stream object piece by piece instead of through WriteObj. The order is compress, then
// seal, because a reader decrypts first and then applies /Filter, and sealed bytes would hardly
// compress.
void DocSerializer::WriteDataStream(uint32_t num, const IPtr<IPdfDict>& dict, const std::string& data) {
    const int level = doc_.output.compressionLevel;
    const bool deflate = level > 0 && !data.empty();
    const bool seal = encryptNum_ != 0 && crypt_ != nullptr;
    // Deflated or sealed data goes straight to the file in chunks; its
    // length, known only afterwards, follows as an object of its own.
    const bool lengthAfter = deflate || seal;
    // This number is taken while objects are already being written, so the cross-reference table
    // can be completed only after the last data stream.
    const uint32_t lengthNum = lengthAfter ? xref_.AllocObj() : 0;
    if (deflate) dict->Put("Filter", PdfNameObj("FlateDecode"));
    dict->Put("Length", lengthAfter ? PdfRef(lengthNum, 0) : PdfInt(static_cast<int64_t>(data.size())));
    // Has to come before the first byte of the object, since it notes where the object starts.
    RecordObjStart(num);
    if (seal) {
        // Written as an object of its own, the dictionary's strings are
        // sealed with this object's key; its closing line is left off.
        std::string text;
        WriteIndirectObj(NewAppendStream(text), num, 0, dict);
        constexpr std::string_view kEnd = "\nendobj\n";
        // The cut below is by length alone, so the ending is checked first; a change in how
        // objects are closed then stops the save instead of damaging the dictionary.
        if (text.size() < kEnd.size() || text.compare(text.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
            throw std::logic_error("unexpected object text");
        text.resize(text.size() - kEnd.size());
        PdfWriteBytes(out_, text);
    } else {
        PdfWriteBytes(out_, std::to_string(num) + " 0 obj\n");
        dict->WritePdf(out_);
    }
    // The keyword must be out before the sink is made: with AES the sealing stream writes its
    // initialisation vector on construction, and those 16 bytes belong at the start of the stream
    // data.
    PdfWriteBytes(out_, "\nstream\n");
    const IPtr<IPdfStream> sink = seal ? NewSealingStream(*crypt_, num, 0, out_) : out_;
    uint64_t written = data.size();
    if (deflate && data.size() <= kWholeBufferDeflate) {
        const std::string packed = FlateCompress(data, level);
        // Even tiny input deflates to a header and checksum, so an empty result can only mean
        // failure.
        if (packed.empty()) throw std::runtime_error("deflate failed");
        PdfWriteBytes(sink, packed);
        written = packed.size();
    } else if (deflate) {
        written = DeflateTo(sink, data, FlateZlibLevel(level));
    } else {
        PdfWriteBytes(sink, data);
    }
    if (seal) {
        // Close seals the held rest and adds the padding, so the count is final only after it. It
        // includes the initialisation vector: 100 bytes under AES make 16 + 112 = 128.
        sink->Close();
        written = static_cast<uint64_t>(sink->Tell());
    }
    // Goes to out_ and not to the sink, because the closing keywords must stay readable.
    PdfWriteBytes(out_, "\nendstream\nendobj\n");
    if (lengthAfter) WriteObj(lengthNum, PdfInt(static_cast<int64_t>(written)));
}

IPtr<IPdfDict> DocSerializer::BuildEmbeddedFilesTree() const {
    std::vector<const EmbeddedFile*> live;
    for (const EmbeddedFile& file : doc_.Part<Attachments>().tables.files)
        if (!file.name.empty()) live.push_back(&file);
    if (live.empty()) return {};
    // Readers search a name tree by comparing keys, so the names must be in byte order. The stable
    // sort keeps files of the same name in table order.
    std::stable_sort(live.begin(), live.end(),
                     [](const EmbeddedFile* a, const EmbeddedFile* b) { return a->name < b->name; });
    IPtr<IPdfArray> names = PdfArray();
    for (const EmbeddedFile* file : live) {
        names->Add(PdfLitStr(file->name));
        names->Add(PdfRef(file->specNum, 0));
    }
    IPtr<IPdfDict> tree = PdfDict();
    tree->Put("Names", names);
    return tree;
}

IPtr<IPdfArray> DocSerializer::BuildAssociatedFiles() const {
    IPtr<IPdfArray> refs = PdfArray();
    for (const EmbeddedFile& file : doc_.Part<Attachments>().tables.files)
        if (!file.name.empty() && !EffectiveRelationship(doc_, file).empty() && file.specNum != 0)
            refs->Add(PdfRef(file.specNum, 0));
    // A null result stands for no associated files, so the caller can tell it from a list.
    return refs->Count() > 0 ? refs : IPtr<IPdfArray>();
}

IPtr<IPdfDict> DocSerializer::BuildCollection() const {
    const EmbeddedFileTables& t = doc_.Part<Attachments>().tables;
    if (!t.collection) return {};
    IPtr<IPdfDict> collection = PdfDict();
    // The default file counts from 1; 0 or a number past the table leaves /D out.
    if (t.defaultFile >= 1 && t.defaultFile <= static_cast<int32_t>(t.files.size()))
        collection->Put("D", PdfLitStr(t.files[t.defaultFile - 1].name));
    if (!t.schema.empty()) {
        IPtr<IPdfDict> schema = PdfDict();
        for (const CollectionField& f : t.schema) {
            IPtr<IPdfDict> field = PdfDict();
            // The type is checked before it is used as an index. Below, /E and /V are written only
            // where they differ from the PDF defaults, which are not editable and visible.
            field->Put("Subtype", PdfNameObj(f.type >= 0 && f.type <= 6 ? kFieldTypes[f.type] : "S"));
            field->Put("N", PdfLitStr(f.name));
            if (f.editable) field->Put("E", PdfBool(true));
            field->Put("O", PdfInt(f.column));
            if (!f.visible) field->Put("V", PdfBool(false));
            schema->Put(f.EffectiveKey(), field);
        }
        collection->Put("Schema", schema);
    }
    if (t.sortField >= 1 && t.sortField <= static_cast<int32_t>(t.schema.size())) {
        IPtr<IPdfDict> sort = PdfDict();
        // Must be the same key under which the schema lists the field, hence EffectiveKey in both
        // places.
        sort->Put("S", PdfNameObj(t.schema[t.sortField - 1].EffectiveKey()));
        if (!t.sortAscending) {
            IPtr<IPdfArray> a = PdfArray();
            a->Add(PdfBool(false));
            sort->Put("A", a);
        }
        collection->Put("Sort", sort);
    }
    static const char* const kViews[] = {"T", "H", "C"};
    // Modes 2 to 4 pick T, H and C, so mode 3 gives kViews[1], "H"; other values fall back to "D".
    collection->Put("View", PdfNameObj(t.viewMode >= 2 && t.viewMode <= 4 ? kViews[t.viewMode - 2] : "D"));
    return collection;
}

}  // namespace zorva
