/*
 * Turns PDF values into file text and pushes it to an output stream through WritePdfText, with an
 * optional encryption hook for string data. The callback, its context, the current object and the
 * skip list are thread-local. WriteIndirectObj sets the current object while the object's WritePdf
 * runs, and the string writers ask SaveCryptActive before choosing their bytes, so strings written
 * outside an indirect object stay plain. SetSaveCrypt has to come before SaveCryptSkipObj, since
 * installing a callback empties the skip list.
 */
#include "foundation/pdf_write.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/number_text.h"
#include "foundation/pdf_chars.h"

namespace zorva {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

thread_local SaveCryptFn tSaveCryptFn = nullptr;
thread_local void* tSaveCryptCtx = nullptr;
// Zero stands for no current object and keeps the hook off.
thread_local uint32_t tSaveCurObj = 0;
thread_local uint16_t tSaveCurGen = 0;
thread_local uint32_t tSaveSkip[4] = {};

// Clears the current object when WriteIndirectObj leaves, normally or not.
struct CurrentObjScope {
    CurrentObjScope(uint32_t objNum, uint16_t gen) {
        tSaveCurObj = objNum;
        tSaveCurGen = gen;
    }
    // Resets to 0 instead of restoring earlier values, so WriteIndirectObj calls must not nest:
    // after an inner call, the outer object's remaining strings would be written plain.
    ~CurrentObjScope() {
        tSaveCurObj = 0;
        tSaveCurGen = 0;
    }
    CurrentObjScope(const CurrentObjScope&) = delete;
    CurrentObjScope& operator=(const CurrentObjScope&) = delete;
};

void AppendHexByte(std::string& text, unsigned char byte) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
}

// Escapes parentheses whether balanced or not, so no nesting count is needed. A carriage return
// must be escaped because PDF readers turn a raw one inside a literal string into a line feed,
// which would corrupt encrypted bytes.
std::string LiteralText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() + 2);
    text.push_back('(');
    for (const char ch : bytes) {
        switch (ch) {
            case '\b':
                text.append("\\b");
                break;
            case '\t':
                text.append("\\t");
                break;
            case '\n':
                text.append("\\n");
                break;
            case '\f':
                text.append("\\f");
                break;
            case '\r':
                text.append("\\r");
                break;
            case '(':
            case ')':
            case '\\':
                text.push_back('\\');
                text.push_back(ch);
                break;
            default:
                text.push_back(ch);
        }
    }
    text.push_back(')');
    return text;
}

std::string HexText(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2 + 2);
    text.push_back('<');
    for (const char ch : bytes) AppendHexByte(text, static_cast<unsigned char>(ch));
    text.push_back('>');
    return text;
}

class PdfUnsealedHexStrImpl final : public IPdfObj {
public:
    explicit PdfUnsealedHexStrImpl(const std::string& bytes) : bytes_(bytes) {}
    PdfObjKind Kind() const override { return PdfObjKind::String; }
    // Goes straight to WritePdfText, where WritePdfHexStrText would consult the hook.
    void WritePdf(const IPtr<IPdfStream>& out) override { WritePdfText(out, HexText(bytes_)); }

private:
    const std::string bytes_;
};

}  // namespace

IPtr<IPdfObj> PdfUnsealedHexStr(const std::string& bytes) {
    return IPtr<IPdfObj>(new PdfUnsealedHexStrImpl(bytes));
}

void SetSaveCrypt(SaveCryptFn fn, void* ctx) {
    tSaveCryptFn = fn;
    tSaveCryptCtx = ctx;
    tSaveCurObj = 0;
    tSaveCurGen = 0;
    for (uint32_t& slot : tSaveSkip) slot = 0;
}

// Fills the first slot holding 0. Passing 0 therefore changes nothing, while repeating a number
// uses up another slot.
void SaveCryptSkipObj(uint32_t objNum) {
    for (uint32_t& slot : tSaveSkip) {
        if (slot == 0) {
            slot = objNum;
            return;
        }
    }
}

bool SaveCryptActive() {
    if (!tSaveCryptFn || tSaveCurObj == 0) return false;
    for (uint32_t slot : tSaveSkip)
        if (slot == tSaveCurObj) return false;
    return true;
}

std::string SaveCryptApply(const std::string& bytes) {
    return tSaveCryptFn(tSaveCryptCtx, bytes, tSaveCurObj, tSaveCurGen);
}

void WriteIndirectObj(const IPtr<IPdfStream>& out, uint32_t objNum, uint16_t gen, const IPtr<IPdfObj>& obj) {
    // Ten digits, a space, five digits and " obj\n" need at most 21 characters, so the unchecked
    // copies fit.
    char header[40];
    char* end = std::to_chars(header, header + 12, objNum).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 6, gen).ptr;
    static constexpr std::string_view kObj = " obj\n";
    end = std::copy(kObj.begin(), kObj.end(), end);
    WritePdfText(out, std::string_view(header, static_cast<size_t>(end - header)));
    {
        CurrentObjScope scope(objNum, gen);
        if (obj)
            obj->WritePdf(out);
        else
            WritePdfText(out, "null");
    }
    WritePdfText(out, "\nendobj\n");
}

void PdfWriteBytes(const IPtr<IPdfStream>& out, const std::string& bytes) { WritePdfText(out, bytes); }

void PdfWriteLn(const IPtr<IPdfStream>& out, const std::string& bytes) {
    WritePdfText(out, bytes);
    WritePdfText(out, "\n");
}

void WriteNameStr(const IPtr<IPdfStream>& out, const std::string& name) {
    // Names are short: they are spelled out on the stack, at most three
    // bytes per byte of the name.
    char small[256];
    std::string large;
    char* text = small;
    // Up to 84 bytes need at most 84 * 3 + 1 = 253 characters, slash included, and fit the stack
    // buffer; longer names use the string.
    if (name.size() >= sizeof small / 3) {
        large.resize(name.size() * 3 + 1);
        text = large.data();
    }
    size_t n = 0;
    text[n++] = '/';
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Escaping # itself keeps a reader from taking it for the start of an escape. The name "A
        // B" comes out as /A#20B.
        if (c <= 0x20 || c >= 0x7F || c == '#' || IsPdfDelimiter(c)) {
            text[n++] = '#';
            text[n++] = kHex[c >> 4];
            text[n++] = kHex[c & 0x0F];
        } else {
            text[n++] = ch;
        }
    }
    WritePdfText(out, std::string_view(text, n));
}

void WritePdfText(const IPtr<IPdfStream>& out, std::string_view text) {
    if (!text.empty()) out->Write(text.data(), text.size());
}

void WritePdfIntText(const IPtr<IPdfStream>& out, int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    WritePdfText(out, std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}

void WritePdfRealText(const IPtr<IPdfStream>& out, double value) {
    // NaN and infinities have no PDF form; 0 keeps the file readable.
    if (!std::isfinite(value)) value = 0.0;
    // The 1e15 bound keeps the cast to int64_t in range. 3.0 becomes "3.", whose point keeps it a
    // real number when read back, and -0.0 becomes "0.".
    if (std::floor(value) == value && std::fabs(value) < 1e15) {
        char buf[24];
        char* end = std::to_chars(buf, buf + sizeof buf - 1, static_cast<int64_t>(value)).ptr;
        *end++ = '.';
        WritePdfText(out, std::string_view(buf, static_cast<size_t>(end - buf)));
        return;
    }
    WritePdfText(out, FormatFloatMask("0.######", value));
}

void WritePdfLitStrText(const IPtr<IPdfStream>& out, const std::string& bytes) {
    // Encryption has to precede escaping, because the encrypted bytes may themselves contain
    // parentheses, backslashes or line ends.
    WritePdfText(out, SaveCryptActive() ? LiteralText(SaveCryptApply(bytes)) : LiteralText(bytes));
}

void WritePdfHexStrText(const IPtr<IPdfStream>& out, const std::string& bytes) {
    WritePdfText(out, SaveCryptActive() ? HexText(SaveCryptApply(bytes)) : HexText(bytes));
}

}  // namespace zorva
