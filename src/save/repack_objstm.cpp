/*
 * Reads a finished classic file back through the source reader and builds a new one in memory.
 * Streams are written at once as plain objects and their offsets noted with the packer, which
 * collects everything else and completes the file once all objects have been visited. An empty
 * result tells the caller to keep its input.
 */
#include "save/repack_objstm.h"

#include "foundation/byte_stream.h"
#include "foundation/number_text.h"
#include "foundation/objstm_writer.h"
#include "foundation/pdf_write.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

// Object streams need PDF 1.5, so an unset or lower index is raised to that.
std::string VersionText(int32_t index) {
    if (index == 6) return "1.6";
    if (index == 7) return "1.7";
    if (index >= 8) return "2.0";
    return "1.5";
}

std::string Num(uint64_t v) { return IntToStr(static_cast<int64_t>(v)); }

}  // namespace

std::string ObjBytes(const IPtr<IPdfObj>& obj) {
    IPtr<IPdfStream> mem = NewMemoryStream();
    obj->WritePdf(mem);
    return StreamContents(mem);
}

std::string TrimWs(const std::string& text) {
    static constexpr char kWs[] = " \t\n\r";
    const size_t start = text.find_first_not_of(kWs);
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(kWs) - start + 1);
}

// The "%" lines between the binary comment and the first object.
static std::string HostCommentLines(const std::string& classic) {
    // In "%PDF-1.4\n%bin\n%a\n1 0 obj" the newlines at 8 and 13 end the header and binary comment;
    // the result is "%a\n".
    const size_t first = classic.find('\n');
    const size_t second = first == std::string::npos ? first : classic.find('\n', first + 1);
    if (second == std::string::npos) return {};
    size_t end = second + 1;
    while (end < classic.size() && classic[end] == '%') {
        const size_t eol = classic.find('\n', end);
        // A last line without its newline is left out.
        if (eol == std::string::npos) break;
        end = eol + 1;
    }
    return classic.substr(second + 1, end - second - 1);
}

std::string RepackClassicFile(const std::string& classic, int32_t versionIndex, const std::string& fileId) {
    if (classic.empty()) return {};
    PdfSourceDoc reader(NewMemoryStreamFrom(classic.data(), classic.size()), "", false);
    // An encrypted classic file stands as written: its objects are not ours to repack.
    if (!reader.usable || reader.encrypted) return {};
    IPtr<IPdfDict> trailer = reader.Trailer();
    if (!trailer) return {};
    const int64_t size = PdfGetInt(trailer->Get("Size"), 0);
    // Size is one above the highest object number, so 1 leaves only the reserved object 0. The
    // upper bound keeps the cast below lossless.
    if (size <= 1 || size >= INT32_MAX - 2 || !trailer->Get("Root")) return {};
    const uint32_t s = static_cast<uint32_t>(size);
    const std::string rootText = TrimWs(ObjBytes(trailer->Get("Root")));
    const std::string infoText =
        trailer->Get("Info") ? TrimWs(ObjBytes(trailer->Get("Info"))) : std::string();

    IPtr<IPdfStream> out = NewMemoryStream();
    // The host's comment lines follow the binary comment; they are the
    // host's data and must survive the repack.
    PdfWriteBytes(out, "%PDF-" + VersionText(versionIndex) + "\n\x25\xE2\xE3\xCF\xD3\n" + HostCommentLines(classic));
    ObjStmWriter packer;
    // Objects keep their numbers, so references inside them still hold; numbers that resolve to
    // nothing are skipped.
    for (uint32_t n = 1; n < s; ++n) {
        IPtr<IPdfObj> obj = reader.Resolve(n);
        if (!obj) continue;
        if (obj->Kind() != PdfObjKind::Stream) {
            packer.Pack(n, obj);
            continue;
        }
        // The offset must be taken before the write moves the position.
        packer.Place(n, static_cast<uint64_t>(out->Tell()));
        PdfWriteBytes(out, Num(n) + " 0 obj\n" + ObjBytes(obj) + "\nendobj\n");
    }
    packer.Finish(out, s, rootText, infoText, fileId);
    return StreamContents(out);
}

}  // namespace zorva
