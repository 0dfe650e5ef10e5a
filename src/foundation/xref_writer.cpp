/*
 * Keeps one cross-reference entry per PDF object, indexed by object number, and writes them as
 * fixed-width text. AllocObj hands out a number, RecordOffset fills in where that object was
 * written, and WriteTable puts out the whole table once the offsets are known. An entry is 20
 * bytes: 10 digits, space, 5 digits, space, a letter and CRLF.
 */
#include "foundation/xref_writer.h"

#include <charconv>
#include <string>

namespace zorva {

namespace {

constexpr char CRLF[] = "\r\n";
constexpr int64_t kOffsetLimit = 10'000'000'000;  // 10 digits
constexpr size_t kFlushSize = 1 << 16;

// Appends value as exactly width decimal digits with leading zeros.
void AppendFixedDigits(std::string& text, uint64_t value, size_t width) {
    // 20 digits hold the largest uint64_t. The value must not have more than width digits, as
    // width - len is unsigned; offsets are checked against kOffsetLimit and a uint16_t has at most
    // 5.
    char buf[20];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const size_t len = static_cast<size_t>(res.ptr - buf);
    text.append(width - len, '0');
    text.append(buf, len);
}

void AppendOffset(std::string& text, int64_t offset) {
    if (offset >= kOffsetLimit) throw StreamError("TPdfXRef: offset does not fit the cross-reference field");
    // A negative offset is written as ten zeros.
    AppendFixedDigits(text, offset < 0 ? 0 : static_cast<uint64_t>(offset), 10);
    text.push_back(' ');
}

void AppendGen(std::string& text, uint16_t generation) {
    AppendFixedDigits(text, generation, 5);
    text.push_back(' ');
}

void AppendEntry(std::string& text, int64_t offset, uint16_t generation, PdfXRefEntryKind kind) {
    AppendOffset(text, offset);
    AppendGen(text, generation);
    text.push_back(kind == PdfXRefEntryKind::InUse ? 'n' : 'f');
    text.append(CRLF);
}

void Flush(const IPtr<IPdfStream>& out, std::string& text) {
    if (!text.empty()) out->Write(text.data(), text.size());
    text.clear();
}

}  // namespace

TPdfXRef::TPdfXRef() { entries_.push_back({0, 65535, PdfXRefEntryKind::Free}); }

PdfXRefEntry& TPdfXRef::EnsureEntry(uint32_t objNum) {
    // Widened before adding 1, so the highest uint32_t does not wrap to size 0. Growing may move
    // the entries, so a reference from an earlier call may not survive it.
    if (entries_.size() <= objNum) entries_.resize(size_t{objNum} + 1);
    return entries_[objNum];
}

uint32_t TPdfXRef::AllocObj() {
    const uint32_t objNum = next_++;
    EnsureEntry(objNum) = {0, 0, PdfXRefEntryKind::InUse};
    return objNum;
}

void TPdfXRef::RecordOffset(uint32_t objNum, int64_t offset) {
    PdfXRefEntry& entry = EnsureEntry(objNum);
    // Only offset and kind change; the generation is kept.
    entry.offset = offset;
    entry.kind = PdfXRefEntryKind::InUse;
}

int64_t TPdfXRef::WriteTable(const IPtr<IPdfStream>& out) const {
    // Taken before anything is written, so the result is where "xref" begins.
    const int64_t start = out->Tell();
    std::string text = "xref\n0 " + std::to_string(entries_.size()) + "\n";
    for (const PdfXRefEntry& entry : entries_) {
        AppendEntry(text, entry.offset, entry.generation, entry.kind);
        if (text.size() >= kFlushSize) Flush(out, text);
    }
    Flush(out, text);
    return start;
}

void TPdfXRef::WriteXRefEntry(const IPtr<IPdfStream>& out, int64_t offset, uint16_t generation,
                              PdfXRefEntryKind kind) {
    std::string text;
    AppendEntry(text, offset, generation, kind);
    Flush(out, text);
}

void TPdfXRef::WriteOffset(const IPtr<IPdfStream>& out, int64_t offset) {
    std::string text;
    AppendOffset(text, offset);
    Flush(out, text);
}

void TPdfXRef::WriteGen(const IPtr<IPdfStream>& out, uint16_t generation) {
    std::string text;
    AppendGen(text, generation);
    Flush(out, text);
}

}  // namespace zorva
