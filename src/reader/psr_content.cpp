#include "reader/psr_content.h"

#include <iterator>
#include <utility>

#include "reader/cos_lexer.h"

namespace zorva {

namespace {

constexpr size_t kInitialSlots = 16;

// White space as inline image data sees it around its end marker.
bool IsImageSpace(uint8_t b) { return b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32; }

bool IsLexError(const Token& t) { return t.kind == CosTokenKind::Error; }

PsrOperand NumberOperand(const Token& t) {
    PsrOperand o;
    o.kind = kPsrNumber;
    o.num = t.kind == CosTokenKind::Integer ? static_cast<double>(t.intValue) : t.realValue;
    return o;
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

bool IsNumber(const Token& t) { return t.kind == CosTokenKind::Integer || t.kind == CosTokenKind::Real; }
bool IsString(const Token& t) {
    return t.kind == CosTokenKind::LiteralString || t.kind == CosTokenKind::HexString;
}

}  // namespace

PsrContentParser::PsrContentParser(const std::string& content)
    : source_(content.empty() ? NewMemoryStream() : NewMemoryStreamFrom(content.data(), content.size())),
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
    pendingMcid_ = -1;
}

std::vector<PsrOp> PsrContentParser::Parse() {
    std::vector<PsrOp> program;
    ResetPending();
    auto emit = [&](std::string op, int32_t mcid) {
        PsrOp& out = program.emplace_back();
        out.op = std::move(op);
        // The slots stay for reuse; their contents move to the operator.
        out.operands.assign(std::make_move_iterator(stack_.begin()), std::make_move_iterator(stack_.begin() + pending_));
        out.mcid = mcid;
    };
    while (!stopped_) {
        Token t = lexer_->Next();
        switch (t.kind) {
            case CosTokenKind::End:
            case CosTokenKind::Error:
                stopped_ = true;
                break;
            case CosTokenKind::Name:
                PushOperand(TextOperand(kPsrName, std::move(t.text)));
                break;
            case CosTokenKind::Integer:
            case CosTokenKind::Real:
                PushOperand(NumberOperand(t));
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
            case CosTokenKind::DictOpen:
                SkipDict();
                break;
            case CosTokenKind::DictClose:
            case CosTokenKind::ArrayClose:
                break;
            case CosTokenKind::Keyword:
                if (t.text == "true" || t.text == "false") {
                    PushOperand(BoolOperand(t.text == "true"));
                } else if (t.text == "null") {
                    PushOperand(NullOperand());
                } else if (t.text == "BI") {
                    ResetPending();
                    std::string data;
                    for (;;) {
                        Token d = lexer_->Next();
                        if (d.kind == CosTokenKind::End || IsLexError(d)) {
                            stopped_ = IsLexError(d);
                            break;
                        }
                        if (d.IsKeyword("ID")) {
                            CaptureInlineImageBinary(data);
                            break;
                        }
                        if (d.kind == CosTokenKind::Name) {
                            PushOperand(TextOperand(kPsrName, std::move(d.text)));
                        } else if (IsNumber(d)) {
                            PushOperand(NumberOperand(d));
                        } else if (d.kind == CosTokenKind::ArrayOpen) {
                            PsrOperand array = ParseArray();
                            if (stopped_) break;
                            PushOperand(std::move(array));
                        } else if (d.kind == CosTokenKind::DictOpen) {
                            // A dictionary value (decode parameters) stays one
                            // value, so keys and values keep alternating.
                            SkipDict();
                            if (stopped_) break;
                            PushOperand(NullOperand());
                        } else if (d.IsKeyword("true") || d.IsKeyword("false")) {
                            PushOperand(BoolOperand(d.text == "true"));
                        }
                    }
                    emit("INLINE_IMAGE", -1);
                    program.back().inlineData = std::move(data);
                    ResetPending();
                } else {
                    emit(std::move(t.text), pendingMcid_);
                    ResetPending();
                }
                break;
        }
    }
    return program;
}

PsrOperand PsrContentParser::ParseArray() {
    PsrOperand array;
    array.kind = kPsrArray;
    if (++arrayDepth_ > kPsrMaxArrayDepth) {
        stopped_ = true;
        --arrayDepth_;
        return array;
    }
    while (!stopped_) {
        Token t = lexer_->Next();
        if (t.kind == CosTokenKind::ArrayClose || t.kind == CosTokenKind::End) break;
        if (IsLexError(t)) {
            stopped_ = true;
            break;
        }
        if (t.kind == CosTokenKind::Name) {
            array.items.push_back(TextOperand(kPsrName, std::move(t.text)));
        } else if (IsNumber(t)) {
            array.items.push_back(NumberOperand(t));
        } else if (IsString(t)) {
            array.items.push_back(TextOperand(kPsrString, std::move(t.text)));
        } else if (t.kind == CosTokenKind::ArrayOpen) {
            PsrOperand nested = ParseArray();
            if (!stopped_) array.items.push_back(std::move(nested));
        } else if (t.kind == CosTokenKind::DictOpen) {
            SkipDict();
        }
    }
    --arrayDepth_;
    return array;
}

void PsrContentParser::SkipDict() {
    int64_t depth = 1;
    bool afterMcidKey = false;
    while (depth > 0) {
        const Token t = lexer_->Next();
        if (t.kind == CosTokenKind::End) return;
        if (IsLexError(t)) {
            stopped_ = true;
            return;
        }
        if (t.kind == CosTokenKind::DictOpen) {
            ++depth;
            continue;
        }
        if (t.kind == CosTokenKind::DictClose) {
            --depth;
            continue;
        }
        if (depth == 1 && afterMcidKey && t.kind == CosTokenKind::Integer) {
            pendingMcid_ = static_cast<int32_t>(t.intValue);
            afterMcidKey = false;
            continue;
        }
        afterMcidKey = depth == 1 && t.kind == CosTokenKind::Name && t.text == "MCID";
    }
}

void PsrContentParser::CaptureInlineImageBinary(std::string& out) {
    out.clear();
    PdfByteReader& in = lexer_->Reader();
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
