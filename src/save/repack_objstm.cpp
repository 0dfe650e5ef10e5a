#include "save/repack_objstm.h"

#include <vector>

#include "document/doc.h"
#include "foundation/byte_stream.h"
#include "foundation/flate.h"
#include "foundation/number_text.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

constexpr int kObjStmLevel = 6;

struct XRefRow {
    uint8_t type = 0;
    uint64_t field2 = 0;
    uint64_t field3 = 0;
};

std::string VersionText(int32_t index) {
    if (index == 6) return "1.6";
    if (index == 7) return "1.7";
    if (index >= 8) return "2.0";
    return "1.5";
}

void PutBigEndian(std::string& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string HexUpper(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string Num(uint64_t v) { return IntToStr(static_cast<int64_t>(v)); }

}  // namespace

std::string ObjBytes(const IPtr<IPdfObj>& obj) {
    IPtr<IPdfStream> mem = NewMemoryStream();
    obj->WritePdf(mem);
    std::string out(static_cast<size_t>(mem->Size()), '\0');
    mem->Seek(0, SeekOrigin::Begin);
    out.resize(mem->Read(out.data(), out.size()));
    return out;
}

std::string TrimWs(const std::string& text) {
    static constexpr char kWs[] = " \t\n\r";
    const size_t start = text.find_first_not_of(kWs);
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(kWs) - start + 1);
}

// The "%" lines between the binary comment and the first object.
static std::string HostCommentLines(const std::string& classic) {
    const size_t first = classic.find('\n');
    const size_t second = first == std::string::npos ? first : classic.find('\n', first + 1);
    if (second == std::string::npos) return {};
    size_t end = second + 1;
    while (end < classic.size() && classic[end] == '%') {
        const size_t eol = classic.find('\n', end);
        if (eol == std::string::npos) break;
        end = eol + 1;
    }
    return classic.substr(second + 1, end - second - 1);
}

int XRefFieldWidth(uint64_t maxValue, int minWidth) {
    int width = 1;
    while (width < 8 && (maxValue >> (8 * width)) != 0) ++width;
    return width < minWidth ? minWidth : width;
}

std::string RepackClassicFile(const std::string& classic, int32_t versionIndex, const std::string& fileId) {
    if (classic.empty()) return {};
    PdfSourceDoc reader(NewMemoryStreamFrom(classic.data(), classic.size()), "", false);
    // An encrypted classic file stands as written: its objects are not ours to repack.
    if (!reader.usable || reader.encrypted) return {};
    IPtr<IPdfDict> trailer = reader.Trailer();
    if (!trailer) return {};
    const int64_t size = PdfGetInt(trailer->Get("Size"), 0);
    if (size <= 1 || size >= INT32_MAX - 2 || !trailer->Get("Root")) return {};
    const uint64_t s = static_cast<uint64_t>(size);
    const std::string rootText = TrimWs(ObjBytes(trailer->Get("Root")));
    const std::string infoText =
        trailer->Get("Info") ? TrimWs(ObjBytes(trailer->Get("Info"))) : std::string();

    std::vector<XRefRow> rows(s + 2);
    rows[0] = {0, 0, 65535};
    std::string out = "%PDF-" + VersionText(versionIndex) + "\n\x25\xE2\xE3\xCF\xD3\n";
    // The host's comment lines follow the binary comment; they are the
    // host's data and must survive the repack.
    out += HostCommentLines(classic);
    std::string header, body;
    uint64_t packed = 0;
    for (uint64_t n = 1; n < s; ++n) {
        IPtr<IPdfObj> obj = reader.Resolve(static_cast<uint32_t>(n));
        if (!obj) continue;
        if (obj->Kind() == PdfObjKind::Stream) {
            rows[n] = {1, out.size(), 0};
            out += Num(n) + " 0 obj\n" + ObjBytes(obj) + "\nendobj\n";
            continue;
        }
        rows[n] = {2, s, packed++};
        header += Num(n) + " " + Num(body.size()) + " ";
        body += ObjBytes(obj) + " ";
    }
    const std::string packedData = FlateCompress(header + body, kObjStmLevel);
    rows[s] = {1, out.size(), 0};
    out += Num(s) + " 0 obj\n<</Type/ObjStm/N " + Num(packed) + "/First " + Num(header.size()) +
           "/Filter/FlateDecode/Length " + Num(packedData.size()) + ">>\nstream\n" + packedData +
           "\nendstream\nendobj\n";
    const uint64_t xrefAt = out.size();
    rows[s + 1] = {1, xrefAt, 0};

    // Offsets beyond 4 GiB and more than 65,536 packed objects widen the
    // fields instead of wrapping; every smaller file keeps the 1 4 2 layout.
    const int w2 = XRefFieldWidth(xrefAt, 4);
    const int w3 = XRefFieldWidth(packed > 0 ? packed - 1 : 0, 2);
    std::string rowData;
    rowData.reserve(rows.size() * static_cast<size_t>(1 + w2 + w3));
    for (const XRefRow& r : rows) {
        rowData.push_back(static_cast<char>(r.type));
        PutBigEndian(rowData, r.field2, w2);
        PutBigEndian(rowData, r.field3, w3);
    }
    const std::string xrefData = FlateCompress(rowData, kObjStmLevel);
    std::string dict =
        "<</Type/XRef/Size " + Num(s + 2) + "/W[1 " + Num(w2) + " " + Num(w3) + "]/Root " + rootText;
    if (!infoText.empty()) dict += "/Info " + infoText;
    if (!fileId.empty()) dict += "/ID[<" + HexUpper(fileId) + "><" + HexUpper(fileId) + ">]";
    dict += "/Filter/FlateDecode/Length " + Num(xrefData.size()) + ">>";
    out += Num(s + 1) + " 0 obj\n" + dict + "\nstream\n" + xrefData + "\nendstream\nendobj\n";
    out += "startxref\n" + Num(xrefAt) + "\n%%EOF\n";
    return out;
}

std::string RepackWithObjStm(const TRuzuvAduDoc& doc, const std::string& classic) {
    return RepackClassicFile(classic, doc.output.pdfVersion, doc.content.fileId);
}

}  // namespace zorva
