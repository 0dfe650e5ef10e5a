#include "foundation/objstm_writer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

#include "foundation/flate.h"
#include "foundation/number_text.h"
#include "foundation/pdf_write.h"

#define ZLIB_CONST
#include <zlib.h>

namespace zorva {

namespace {

// zlib level of the object stream and the cross-reference stream.
constexpr int kPackLevel = 2;
constexpr size_t kRoom = 16 * 1024;


std::string Num(uint64_t v) { return IntToStr(static_cast<int64_t>(v)); }

// The number and a blank, without a string of its own.
void AppendNum(std::string& text, uint64_t v) {
    char buf[24];
    char* end = std::to_chars(buf, buf + sizeof buf - 1, v).ptr;
    *end++ = ' ';
    text.append(buf, static_cast<size_t>(end - buf));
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

void Put(const IPtr<IPdfStream>& out, const std::string& bytes) { PdfWriteBytes(out, bytes); }

}  // namespace

// Raw deflate blocks (no zlib wrapper) of data given in pieces, with the
// data's checksum. Two such runs join into one zlib stream when the first
// ends on a byte boundary without a final block; the second's back
// references never reach into the first.
class ObjStmWriter::Deflater {
public:
    Deflater() {
        if (deflateInit2(&zs_, kPackLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("the compressor cannot be set up");
    }
    ~Deflater() { deflateEnd(&zs_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Add(const char* data, size_t n) { Run(data, n, Z_NO_FLUSH); }
    // Z_SYNC_FLUSH leaves the run open for blocks that follow; Z_FINISH ends
    // it with a final block.
    void End(int flush) { Run(nullptr, 0, flush); }

    const std::string& Bytes() const { return out_; }
    uLong Adler() const { return adler_; }
    uint64_t InputSize() const { return inputSize_; }
    // The bytes so far, handed over; the run starts again empty.
    std::string Restart() {
        if (deflateReset(&zs_) != Z_OK) throw std::runtime_error("the compressor failed");
        std::string bytes = std::move(out_);
        out_.clear();
        adler_ = adler32(0, nullptr, 0);
        inputSize_ = 0;
        return bytes;
    }

private:
    void Run(const char* data, size_t n, int flush) {
        do {
            const size_t step = std::min<size_t>(n, std::numeric_limits<uInt>::max());
            zs_.next_in = reinterpret_cast<const Bytef*>(data);
            zs_.avail_in = static_cast<uInt>(step);
            if (step > 0) adler_ = adler32(adler_, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(step));
            inputSize_ += step;
            data += step;
            n -= step;
            const int mode = n > 0 ? Z_NO_FLUSH : flush;
            int result = Z_OK;
            do {
                zs_.next_out = scratch_.data();
                zs_.avail_out = static_cast<uInt>(scratch_.size());
                result = deflate(&zs_, mode);
                if (result == Z_STREAM_ERROR) throw std::runtime_error("the compressor failed");
                out_.append(reinterpret_cast<const char*>(scratch_.data()), scratch_.size() - zs_.avail_out);
            } while (zs_.avail_out == 0 || (mode == Z_FINISH && result != Z_STREAM_END));
        } while (n > 0);
    }

    z_stream zs_{};
    std::vector<Bytef> scratch_ = std::vector<Bytef>(kRoom);
    std::string out_;
    uLong adler_ = adler32(0, nullptr, 0);
    uint64_t inputSize_ = 0;
};

int XRefFieldWidth(uint64_t maxValue, int minWidth) {
    int width = 1;
    while (width < 8 && (maxValue >> (8 * width)) != 0) ++width;
    return width < minWidth ? minWidth : width;
}

ObjStmWriter::ObjStmWriter() : textSink_(NewAppendStream(text_)), body_(std::make_unique<Deflater>()) {}

ObjStmWriter::~ObjStmWriter() = default;

void ObjStmWriter::Pack(uint32_t num, const IPtr<IPdfObj>& obj) {
    if (num >= rows_.size()) rows_.resize(static_cast<size_t>(num) + 1);
    rows_[num] = {2, packed_++};
    AppendNum(header_, num);
    AppendNum(header_, body_->InputSize());
    text_.clear();
    if (obj)
        obj->WritePdf(textSink_);
    else
        text_ = "null";
    text_.push_back(' ');
    body_->Add(text_.data(), text_.size());
    // A large object's text is not kept once it is deflated.
    if (text_.capacity() > kRoom) std::string().swap(text_);
}

void ObjStmWriter::Place(uint32_t num, uint64_t offset) {
    if (num >= rows_.size()) rows_.resize(static_cast<size_t>(num) + 1);
    rows_[num] = {1, offset};
}

void ObjStmWriter::Finish(const IPtr<IPdfStream>& out, uint64_t size, const std::string& rootText,
                          const std::string& infoText, const std::string& fileId, bool smallest) {
    const uint64_t s = std::max<uint64_t>(size, rows_.size());
    if (s >= std::numeric_limits<uint32_t>::max() - 2) throw std::length_error("too many objects");

    // The header, known only now, is deflated on its own by the same
    // compressor and goes first.
    body_->End(Z_FINISH);
    const uLong bodyAdler = body_->Adler();
    const uint64_t bodySize = body_->InputSize();
    const std::string body = body_->Restart();
    Deflater& head = *body_;
    head.Add(header_.data(), header_.size());
    head.End(Z_SYNC_FLUSH);
    const uLong adler = adler32_combine(head.Adler(), bodyAdler, static_cast<z_off_t>(bodySize));
    std::string trailer;
    PutBigEndian(trailer, adler, 4);
    static const char kZlibHeader[] = "\x78\x9C";
    const uint64_t length = 2 + head.Bytes().size() + body.size() + trailer.size();

    const uint64_t objStmAt = static_cast<uint64_t>(out->Tell());
    Put(out, Num(s) + " 0 obj\n<</Type/ObjStm/N " + Num(packed_) + "/First " + Num(header_.size()) +
                 "/Filter/FlateDecode/Length " + Num(length) + ">>\nstream\n");
    Put(out, std::string(kZlibHeader, 2));
    Put(out, head.Bytes());
    Put(out, body);
    Put(out, trailer);
    Put(out, "\nendstream\nendobj\n");
    const uint64_t xrefAt = static_cast<uint64_t>(out->Tell());

    // Offsets beyond 4 GiB and more than 65,536 packed objects widen the
    // fields instead of wrapping; every smaller file keeps the 1 4 2 layout.
    const int w2 = XRefFieldWidth(std::max(xrefAt, s), 4);
    const int w3 = XRefFieldWidth(packed_ > 0 ? packed_ - 1 : 0, 2);
    const size_t rowSize = static_cast<size_t>(1 + w2 + w3);
    std::string rowData;
    rowData.reserve(static_cast<size_t>(s + 2) * (rowSize + (smallest ? 1 : 0)));
    std::string row, above(rowSize, '\0');
    for (uint64_t n = 0; n < s + 2; ++n) {
        Row r = n < rows_.size() ? rows_[n] : Row{};
        uint64_t field2 = 0, field3 = 0;
        if (n == 0) {
            field3 = 65535;
        } else if (n == s) {
            r = {1, objStmAt};
        } else if (n == s + 1) {
            r = {1, xrefAt};
        }
        if (r.type == 1) field2 = r.value;
        if (r.type == 2) {
            field2 = s;
            field3 = r.value;
        }
        row.clear();
        row.push_back(static_cast<char>(r.type));
        PutBigEndian(row, field2, w2);
        PutBigEndian(row, field3, w3);
        if (!smallest) {
            rowData += row;
            continue;
        }
        // Neighbouring rows differ in a byte or two: the differences deflate
        // to a tenth of the rows themselves.
        rowData.push_back('\x02');
        for (size_t i = 0; i < rowSize; ++i)
            rowData.push_back(
                static_cast<char>(static_cast<unsigned char>(row[i]) - static_cast<unsigned char>(above[i])));
        above.swap(row);
    }
    const std::string xrefData = FlateCompress(rowData, smallest ? 9 : kPackLevel);
    std::string dict =
        "<</Type/XRef/Size " + Num(s + 2) + "/W[1 " + Num(w2) + " " + Num(w3) + "]/Root " + rootText;
    if (!infoText.empty()) dict += "/Info " + infoText;
    if (!fileId.empty()) dict += "/ID[<" + HexUpper(fileId) + "><" + HexUpper(fileId) + ">]";
    dict += "/Filter/FlateDecode";
    if (smallest) dict += "/DecodeParms<</Columns " + Num(rowSize) + "/Predictor 12>>";
    dict += "/Length " + Num(xrefData.size()) + ">>";
    Put(out, Num(s + 1) + " 0 obj\n" + dict + "\nstream\n");
    Put(out, xrefData);
    Put(out, "\nendstream\nendobj\nstartxref\n" + Num(xrefAt) + "\n%%EOF\n");
}

}  // namespace zorva
