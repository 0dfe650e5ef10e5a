#include "reader/psr_content.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "reader/cos_lexer.h"

namespace zorva {

namespace {

constexpr size_t kInitialSlots = 16;

// White space as inline image data sees it around its end marker.
bool IsImageSpace(uint8_t b) { return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32; }

bool IsLexError(const Token& t) { return t.kind == CosTokenKind::Error; }

PsrOperand NumberOperand(double value) {
    PsrOperand o;
    o.kind = kPsrNumber;
    // Beyond the double range a reader takes the largest value; infinity has
    // no content spelling to write back.
    constexpr double kMax = std::numeric_limits<double>::max();
    o.num = std::isfinite(value) ? value : (std::isnan(value) ? 0 : std::copysign(kMax, value));
    return o;
}

// Digits too many for a 64-bit integer leave the lexer as a keyword; readers
// of content take them as a (real) number.
bool IsLongInteger(const Token& t) {
    if (t.kind != CosTokenKind::Keyword || t.text.empty()) return false;
    const size_t first = t.text[0] == '+' || t.text[0] == '-' ? 1 : 0;
    if (first == t.text.size()) return false;
    return std::all_of(t.text.begin() + static_cast<std::ptrdiff_t>(first), t.text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

bool IsNumber(const Token& t) {
    return t.kind == CosTokenKind::Integer || t.kind == CosTokenKind::Real || IsLongInteger(t);
}

PsrOperand NumberOperand(const Token& t) {
    if (t.kind == CosTokenKind::Integer) return NumberOperand(static_cast<double>(t.intValue));
    if (t.kind == CosTokenKind::Real) return NumberOperand(t.realValue);
    const char* begin = t.text.data() + (t.text[0] == '+' ? 1 : 0);
    const char* end = t.text.data() + t.text.size();
    double v = 0;
    const auto r = std::from_chars(begin, end, v, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) v = t.text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return NumberOperand(v);
}

PsrOperand TextOperand(int32_t kind, std::string text) {
    PsrOperand o;
    o.kind = kind;
    o.str = std::move(text);
    return o;
}

PsrOperand BoolOperand(bool value) {
    PsrOperand o;
    o.kind = kPsrBool;
    o.boolValue = value;
    return o;
}

PsrOperand NullOperand() { return PsrOperand{}; }

bool IsString(const Token& t) {
    return t.kind == CosTokenKind::LiteralString || t.kind == CosTokenKind::HexString;
}

}  // namespace

PsrContentParser::PsrContentParser(const std::string& content)
    : source_(content.empty() ? NewMemoryStream() : NewMemoryStreamFrom(content.data(), content.size())),
      lexer_(std::make_unique<CosLexer>(source_)),
      stack_(kInitialSlots) {}

PsrContentParser::PsrContentParser(const std::string& content, InPlace)
    : source_(IPtr<IPdfStream>(new MemoryViewStream(content.data(), content.size()))),
      lexer_(std::make_unique<CosLexer>(source_)),
      stack_(kInitialSlots) {}

PsrContentParser::~PsrContentParser() = default;

void PsrContentParser::PushOperand(const PsrOperand& operand) { PushOperand(PsrOperand(operand)); }

void PsrContentParser::PushOperand(PsrOperand&& operand) {
    if (static_cast<size_t>(pending_) == stack_.size()) stack_.resize(stack_.size() * 2);
    stack_[static_cast<size_t>(pending_)] = std::move(operand);
    ++pending_;
}

void PsrContentParser::ResetPending() {
    pending_ = 0;
    held_ = 0;
    pendingMcid_ = -1;
}

std::vector<PsrOp> PsrContentParser::Parse() { return ParseSome(SIZE_MAX); }

std::vector<PsrOp> PsrContentParser::ParseSome(size_t limit) {
    std::vector<PsrOp> program;
    if (ended_) return program;
    auto emit = [&](std::string op, int32_t mcid) {
        PsrOp& out = program.emplace_back();
        out.op = std::move(op);
        // The slots stay for reuse; their contents move to the operator.
        out.operands.assign(std::make_move_iterator(stack_.begin()),
                            std::make_move_iterator(stack_.begin() + pending_));
        out.mcid = mcid;
    };
    while (program.size() < limit) {
        if (stopped_) {
            ended_ = true;
            break;
        }
        Token t = lexer_->Next();
        if (t.kind == CosTokenKind::End) {
            ended_ = true;
            break;
        }
        // A token the lexer could not read is left out, and the operands
        // around it reach the next operator. An unterminated string has
        // taken the rest of the content, as it does for every reader.
        if (IsLexError(t)) continue;
        if (IsNumber(t)) {
            PushOperand(NumberOperand(t));
            continue;
        }
        switch (t.kind) {
            case CosTokenKind::Name:
                PushOperand(TextOperand(kPsrName, std::move(t.text)));
                break;
            case CosTokenKind::LiteralString:
            case CosTokenKind::HexString:
                PushOperand(TextOperand(kPsrString, std::move(t.text)));
                break;
            case CosTokenKind::ArrayOpen: {
                PsrOperand array = ParseArray();
                if (!stopped_) PushOperand(std::move(array));
                break;
            }
            case CosTokenKind::DictOpen: {
                PsrOperand dict = ParseDict(true);
                if (!stopped_) PushOperand(std::move(dict));
                break;
            }
            case CosTokenKind::Keyword:
                if (t.text == "true" || t.text == "false") {
                    PushOperand(BoolOperand(t.text == "true"));
                } else if (t.text == "null") {
                    PushOperand(NullOperand());
                } else if (t.text == "BI") {
                    ParseInlineImage(program);
                } else {
                    emit(std::move(t.text), pendingMcid_);
                    ResetPending();
                }
                break;
            default:  // stray ">>" and "]"
                break;
        }
    }
    return program;
}

void PsrContentParser::ParseInlineImage(std::vector<PsrOp>& program) {
    ResetPending();
    std::string data;
    while (!stopped_) {
        Token d = lexer_->Next();
        if (d.kind == CosTokenKind::End) break;
        if (d.IsKeyword("ID")) {
            CaptureInlineImageBinary(data);
            break;
        }
        if (IsNumber(d)) {
            PushOperand(NumberOperand(d));
        } else if (d.kind == CosTokenKind::Name) {
            PushOperand(TextOperand(kPsrName, std::move(d.text)));
        } else if (IsString(d)) {
            PushOperand(TextOperand(kPsrString, std::move(d.text)));
        } else if (d.kind == CosTokenKind::ArrayOpen) {
            PsrOperand array = ParseArray(true);
            if (stopped_) break;
            PushOperand(std::move(array));
        } else if (d.kind == CosTokenKind::DictOpen) {
            // Decode parameters stay one dictionary value, entries and all.
            PsrOperand dict = ParseDict(false);
            if (stopped_) break;
            PushOperand(std::move(dict));
        } else if (d.IsKeyword("true") || d.IsKeyword("false")) {
            PushOperand(BoolOperand(d.text == "true"));
        } else if (d.IsKeyword("null")) {
            PushOperand(NullOperand());
        }
    }
    const int32_t count = pending_;
    PsrOp& out = program.emplace_back();
    out.op = "INLINE_IMAGE";
    out.operands.assign(std::make_move_iterator(stack_.begin()),
                        std::make_move_iterator(stack_.begin() + count));
    out.inlineData = std::move(data);
    out.inlineImage = true;
    ResetPending();
}

bool PsrContentParser::EnterNesting() {
    if (depth_ >= kPsrMaxArrayDepth) {
        stopped_ = true;
        return false;
    }
    ++depth_;
    return true;
}

bool PsrContentParser::ReadValue(Token& t, PsrOperand& out, bool inDict) {
    if (IsNumber(t)) {
        out = NumberOperand(t);
    } else if (t.kind == CosTokenKind::Name) {
        out = TextOperand(kPsrName, std::move(t.text));
    } else if (IsString(t)) {
        out = TextOperand(kPsrString, std::move(t.text));
    } else if (t.kind == CosTokenKind::ArrayOpen) {
        out = ParseArray(inDict);
    } else if (t.kind == CosTokenKind::DictOpen) {
        out = ParseDict(false);
    } else if (inDict && (t.IsKeyword("true") || t.IsKeyword("false"))) {
        out = BoolOperand(t.text == "true");
    } else if (inDict && t.IsKeyword("null")) {
        out = NullOperand();
    } else {
        return false;
    }
    return true;
}

PsrOperand PsrContentParser::ParseArray(bool keepLiterals) {
    PsrOperand array;
    array.kind = kPsrArray;
    if (!EnterNesting()) return array;
    while (!stopped_ && !dictClosed_) {
        Token t = lexer_->Next();
        if (t.kind == CosTokenKind::ArrayClose || t.kind == CosTokenKind::End) break;
        if (t.kind == CosTokenKind::DictClose) {
            if (dictDepth_ > 0) dictClosed_ = true;
            continue;
        }
        PsrOperand item;
        // Keywords and unreadable tokens add no item.
        if (!ReadValue(t, item, keepLiterals) || stopped_) continue;
        if (held_ < kPsrMaxItems) {
            ++held_;
            array.items.push_back(std::move(item));
        } else {
            array.cut = true;
        }
    }
    --depth_;
    return array;
}

PsrOperand PsrContentParser::ParseDict(bool recordMcid) {
    PsrOperand dict;
    dict.kind = kPsrDict;
    if (!EnterNesting()) return dict;
    ++dictDepth_;
    int32_t mcid = -1;
    while (!stopped_ && !dictClosed_) {
        Token key = lexer_->Next();
        if (key.kind == CosTokenKind::DictClose || key.kind == CosTokenKind::End) break;
        if (key.kind != CosTokenKind::Name) {
            // A value without a key is read whole and left out, so that what
            // it holds cannot close the dictionary early.
            PsrOperand dropped;
            if (key.kind == CosTokenKind::ArrayOpen || key.kind == CosTokenKind::DictOpen)
                ReadValue(key, dropped, true);
            continue;
        }
        Token value = lexer_->Next();
        if (value.kind == CosTokenKind::DictClose || value.kind == CosTokenKind::End) break;
        PsrOperand item;
        // A key whose value cannot be read (a keyword, a lone ">") is left
        // out with it; the entries after it stay.
        if (!ReadValue(value, item, true) || stopped_) continue;
        if (recordMcid && key.text == "MCID" && item.kind == kPsrNumber && item.num == std::trunc(item.num) &&
            item.num >= std::numeric_limits<int32_t>::min() &&
            item.num <= std::numeric_limits<int32_t>::max())
            mcid = static_cast<int32_t>(item.num);
        if (held_ >= kPsrMaxItems) {
            dict.cut = true;
            continue;
        }
        ++held_;
        dict.items.push_back(TextOperand(kPsrName, std::move(key.text)));
        dict.items.push_back(std::move(item));
    }
    dictClosed_ = false;
    --dictDepth_;
    --depth_;
    if (mcid != -1) pendingMcid_ = mcid;
    return dict;
}

namespace {

// Counts the bytes a capture pushes (the room it needs, the white space it
// drops at the end included) and keeps the last, without keeping them.
struct CaptureCount {
    size_t n = 0;
    char last = 0;
    bool empty() const { return n == 0; }
    char back() const { return last; }
    void push_back(char c) {
        ++n;
        last = c;
    }
    void pop_back() {}
    CaptureCount& operator+=(const char* s) {
        for (; *s; ++s) push_back(*s);
        return *this;
    }
};

// The bytes after ID up to the EI that ends them: "EI" between white space
// (or at the start, or at the end of the data).
template <class Out>
void ScanInlineImageBinary(PdfByteReader& in, Out& out) {
    uint8_t b = 0;
    if (!in.TryReadByte(b)) return;  // the separator after ID
    while (in.TryReadByte(b)) {
        const bool canEnd = b == 'E' && (out.empty() || IsImageSpace(static_cast<uint8_t>(out.back())));
        if (!canEnd) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        uint8_t next = 0;
        if (!in.TryReadByte(next)) {
            out.push_back('E');
            return;
        }
        if (next != 'I') {
            in.UnreadByte(next);
            out.push_back('E');
            continue;
        }
        uint8_t after = 0;
        if (in.TryReadByte(after)) {
            if (!IsImageSpace(after)) {
                in.UnreadByte(after);
                out += "EI";
                continue;
            }
        }
        if (!out.empty() && IsImageSpace(static_cast<uint8_t>(out.back()))) out.pop_back();
        return;
    }
}

}  // namespace

void PsrContentParser::CaptureInlineImageBinary(std::string& out) {
    out.clear();
    PdfByteReader& in = lexer_->Reader();
    // The image is measured first and then read again, so that a large one
    // is held once at its size rather than grown by doubling. Content is
    // always in memory, where going back is cheap and cannot fail.
    const int64_t start = in.offset;
    CaptureCount count;
    ScanInlineImageBinary(in, count);
    if (!in.Reposition(start)) return;
    out.reserve(count.n);
    ScanInlineImageBinary(in, out);
}

double PsrNum(const PsrOp& op, int i, double def) {
    if (i < 0 || static_cast<size_t>(i) >= op.operands.size()) return def;
    const PsrOperand& o = op.operands[static_cast<size_t>(i)];
    return o.kind == kPsrNumber ? o.num : def;
}

PsrMatrix PsrIdentity() { return PsrMatrix{}; }

PsrMatrix PsrMul(const PsrMatrix& m, const PsrMatrix& n) {
    PsrMatrix r;
    r.a = m.a * n.a + m.b * n.c;
    r.b = m.a * n.b + m.b * n.d;
    r.c = m.c * n.a + m.d * n.c;
    r.d = m.c * n.b + m.d * n.d;
    r.e = m.e * n.a + m.f * n.c + n.e;
    r.f = m.e * n.b + m.f * n.d + n.f;
    return r;
}

}  // namespace zorva
