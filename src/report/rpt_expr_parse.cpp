/*
 * Turns expression text into a syntax tree: a lexer cuts the text into tokens, and a
 * recursive-descent parser pulls them one at a time. The parser looks only at the lexer's current
 * token, so a parse method starts on its first token and returns with the lexer on the first token
 * after its construct. Precedence is the call order from ParseOr, the loosest, down through
 * ParseAnd, ParseNot, ParseAdd, ParseMul and ParseUnary to ParsePrimary, which goes back to
 * ParseOr for nested expressions. Recursion and tree height have separate limits, since either can
 * grow without the other. Errors leave through ExprErr, and the code after such a call relies on
 * it not returning.
 */
#include "report/rpt_expr_parse.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_error.h"

namespace zorva {

namespace {

constexpr int32_t kErrSyntax = 3001;
constexpr const char* kNestedMessage = "Expression nested too deeply";

// Positions are int32; two more than the longest text still fit.
constexpr size_t kMaxTextBytes = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 2;

// The byte tests are plain ASCII ranges, independent of the locale. All three are false for the 0
// that At gives outside the text, which is how the scanning loops stop at the end.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordByte(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// The spelling must be upper case, because ScanWord upper-cases a word before comparing it.
struct TKeyword {
    std::string_view upper;
    TRptTokenKind kind;
};

constexpr TKeyword kKeywords[] = {
    {"AND", kRptTkAnd},   {"OR", kRptTkOr},     {"NOT", kRptTkNot},   {"IF", kRptTkIf},
    {"IIF", kRptTkIif},   {"CASE", kRptTkCase}, {"WHEN", kRptTkWhen}, {"THEN", kRptTkThen},
    {"ELSE", kRptTkElse}, {"END", kRptTkEnd},   {"TRUE", kRptTkTrue}, {"FALSE", kRptTkFalse},
    {"NULL", kRptTkNull}, {"MOD", kRptTkMod},
};

// Relies on the comparison kinds standing together in the token enumeration, from kRptTkEq to
// kRptTkGe. A kind inserted between them would count as a comparison too.
bool IsComparison(TRptTokenKind kind) { return kind >= kRptTkEq && kind <= kRptTkGe; }

}  // namespace

// The length is checked before the first Scan, which narrows the size to int32. That Scan makes
// the first token current, so a parser can start without calling Next.
TRptExprLexer::TRptExprLexer(const std::string& text) : source_(text) {
    if (source_.size() > kMaxTextBytes) ExprErr(kErrSyntax, 1, "Expression too long");
    Scan();
}

void TRptExprLexer::Next() { Scan(); }

// Positions count from 1, as in error messages. Anything outside the text reads as 0, so callers
// may look one or two bytes ahead without a bounds check.
unsigned char TRptExprLexer::At(int32_t position) const {
    return position >= 1 && static_cast<size_t>(position) <= source_.size()
               ? static_cast<unsigned char>(source_[static_cast<size_t>(position) - 1])
               : 0;
}

void TRptExprLexer::Scan() {
    // The skipping loop needs its bound: past the end At gives 0, which counts as blank, and the
    // loop would run on.
    const auto size = static_cast<int32_t>(source_.size());
    while (pos_ <= size && At(pos_) <= 0x20) ++pos_;
    // Wipes what the previous token left behind, so a caller must copy text or a value before it
    // calls Next.
    text.clear();
    isInteger = false;
    intValue = 0;
    floatValue = 0.0;
    // Taken after the blanks, so that an error points at the token itself. At the end of the text
    // it is one past the last byte.
    start = pos_;
    if (pos_ > size) {
        // The position stays put, so further Next calls keep giving the end token.
        kind = kRptTkEof;
        return;
    }
    const unsigned char c = At(pos_);
    if (IsDigit(c)) {
        ScanNumber();
    } else if (c == '\'' || c == '"') {
        ScanString();
    } else if (IsLetter(c) || c == '_') {
        ScanWord();
    } else if (c == '[') {
        ScanBracketed();
    } else {
        ScanOperator();
    }
}

// Takes the longest run that looks like a number; a sign in front is left to the parser as an
// operator. A dot belongs to it only when a digit follows: "1.5" is one token, "1." is the integer
// 1 and a dot. Likewise "2e3" is one float, while "2e" is the integer 2 and the word e.
void TRptExprLexer::ScanNumber() {
    const auto size = static_cast<int32_t>(source_.size());
    bool dot = false;
    bool exponent = false;
    int32_t p = pos_;
    for (;;) {
        const unsigned char c = At(p);
        if (IsDigit(c)) {
            ++p;
        } else if (c == '.' && !dot && !exponent && IsDigit(At(p + 1))) {
            dot = true;
            ++p;
        } else if ((c == 'e' || c == 'E') && !exponent && p < size && IsDigit(At(p + 1))) {
            exponent = true;
            ++p;
        } else if ((c == 'e' || c == 'E') && !exponent && (At(p + 1) == '+' || At(p + 1) == '-') &&
                   p + 1 < size) {
            exponent = true;  // the letter and its sign go together
            p += 2;
        } else {
            break;
        }
    }
    const std::string number = source_.substr(static_cast<size_t>(pos_) - 1, static_cast<size_t>(p - pos_));
    pos_ = p;
    kind = kRptTkNumber;
    // The spelling decides the type, not the value: 100 is an integer, 1e2 a float. An integer
    // that does not fit is an error and does not turn into a float.
    if (!dot && !exponent) {
        if (!TryStrToInt64(number, intValue)) {
            ExprErr(kErrSyntax, start, "Integer literal out of range \"" + number + "\"");
        }
        isInteger = true;
    } else if (!TryStrToFloat(number, floatValue)) {
        ExprErr(kErrSyntax, start, "Invalid number \"" + number + "\"");
    }
}

// Either quote character may open a literal, and the other one is then ordinary text. There are no
// backslash escapes; only doubling counts, so 'it''s' yields it's, and '''' yields a single quote
// character.
void TRptExprLexer::ScanString() {
    const auto size = static_cast<int32_t>(source_.size());
    const unsigned char quote = At(pos_);
    int32_t p = pos_ + 1;
    for (;;) {
        // Tested before the byte is read; the error names the opening quote, not the end of the
        // text.
        if (p > size) ExprErr(kErrSyntax, start, "Unterminated string literal");
        const unsigned char c = At(p);
        if (c == quote) {
            if (p < size && At(p + 1) == quote) {  // doubled: one quote character
                text += static_cast<char>(quote);
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        text += static_cast<char>(c);
        ++p;
    }
    pos_ = p;
    kind = kRptTkString;
}

void TRptExprLexer::ScanWord() {
    int32_t p = pos_;
    while (IsWordByte(At(p))) ++p;
    text = source_.substr(static_cast<size_t>(pos_) - 1, static_cast<size_t>(p - pos_));
    pos_ = p;
    kind = kRptTkIdent;
    // Only this copy is upper-cased: text keeps the spelling as written, which is what the
    // resolver is to receive. Whole words are compared, so "Order" does not match OR.
    const std::string upper = AnsiUpperCase(text);
    for (const TKeyword& keyword : kKeywords) {
        if (upper == keyword.upper) {
            kind = keyword.kind;
            break;
        }
    }
}

// The first closing bracket ends the name, so a name cannot contain one; blanks, dots and other
// bytes are kept as they are.
void TRptExprLexer::ScanBracketed() {
    const size_t open = static_cast<size_t>(pos_) - 1;
    const size_t close = source_.find(']', open + 1);
    if (close == std::string::npos) ExprErr(kErrSyntax, start, "Unterminated [identifier]");
    if (close == open + 1) ExprErr(kErrSyntax, start, "Empty [identifier]");
    text = source_.substr(open + 1, close - open - 1);
    // close counts from 0 and positions from 1, hence the 2: in "[ab]x" close is 3 and the next
    // position is 5, the x.
    pos_ = static_cast<int32_t>(close) + 2;
    kind = kRptTkIdent;  // never a keyword: [End] is a name
}

void TRptExprLexer::ScanOperator() {
    const unsigned char c = At(pos_);
    const unsigned char n = At(pos_ + 1);
    // Pairs are tried before single characters, otherwise "<=" would come out as "<" and "=". The
    // end kind stands for no pair found.
    TRptTokenKind two = kRptTkEof;
    if (c == '<' && n == '=') two = kRptTkLe;
    if (c == '<' && n == '>') two = kRptTkNe;
    if (c == '>' && n == '=') two = kRptTkGe;
    if (c == '!' && n == '=') two = kRptTkNe;
    if (two != kRptTkEof) {
        kind = two;
        pos_ += 2;
        return;
    }
    switch (c) {
        case '(':
            kind = kRptTkLParen;
            break;
        case ')':
            kind = kRptTkRParen;
            break;
        case ',':
            kind = kRptTkComma;
            break;
        case '.':
            kind = kRptTkDot;
            break;
        case '+':
            kind = kRptTkPlus;
            break;
        case '-':
            kind = kRptTkMinus;
            break;
        case '*':
            kind = kRptTkTimes;
            break;
        case '/':
            kind = kRptTkDivide;
            break;
        case '%':
            kind = kRptTkPercent;
            break;
        case '^':
            kind = kRptTkPower;
            break;
        case '=':
            kind = kRptTkEq;
            break;
        case '<':
            kind = kRptTkLt;
            break;
        case '>':
            kind = kRptTkGt;
            break;
        case '!':
            ExprErr(kErrSyntax, pos_, "Unexpected \"!\"");
        default:
            ExprErr(kErrSyntax, pos_, std::string("Unexpected character \"") + static_cast<char>(c) + "\"");
    }
    ++pos_;
}

// One level of nesting for as long as it lives.
class TParser::Level {
public:
    // The limit is tested before the count goes up. When the constructor raises, the destructor
    // does not run, so depth_ must still be unchanged at that point.
    Level(TParser& parser, int32_t position) : parser_(parser) {
        if (parser_.depth_ >= kRptMaxNesting) ExprErr(kErrSyntax, position, kNestedMessage);
        ++parser_.depth_;
    }
    // Also runs while an error unwinds the stack, so depth_ stays balanced. A copy would count
    // down twice for one count up, hence the deleted copy operations.
    ~Level() { --parser_.depth_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

private:
    TParser& parser_;
};

namespace {

std::unique_ptr<TRptAstNode> NewNode(TRptAstKind kind, int32_t position) {
    auto node = std::make_unique<TRptAstNode>();
    node->kind = kind;
    node->position = position;
    return node;
}

// Level alone does not bound the tree: a chain such as 1+1+1+1 is parsed in a loop, at constant
// depth, yet each operator puts another node on top. This limit protects code that later walks the
// tree recursively.
void CheckHeight(int32_t height, int32_t position) {
    if (height > kRptMaxTreeHeight) ExprErr(kErrSyntax, position, kNestedMessage);
}

}  // namespace

// Consumes the token when it matches; what is only the wording for the message.
void TParser::Expect(TRptTokenKind kind, const char* what) {
    if (lex_.kind != kind) ExprErr(kErrSyntax, lex_.start, std::string("Expected ") + what);
    lex_.Next();
}

std::unique_ptr<TRptAstNode> TParser::Binary(TRptTokenKind op, int32_t position,
                                             std::unique_ptr<TRptAstNode> left,
                                             std::unique_ptr<TRptAstNode> right) {
    // Computed from the operands before they are moved into the node, since left and right are
    // empty afterwards.
    CheckHeight(1 + std::max(left->height, right->height), position);
    auto node = NewNode(kRptAstBinary, position);
    node->op = op;
    node->Add(std::move(left));
    node->Add(std::move(right));
    return node;
}

std::unique_ptr<TRptAstNode> TParser::Unary(TRptTokenKind op, int32_t position,
                                            std::unique_ptr<TRptAstNode> operand) {
    CheckHeight(1 + operand->height, position);
    auto node = NewNode(kRptAstUnary, position);
    node->op = op;
    node->Add(std::move(operand));
    return node;
}

// The entry for a complete expression, also used for arguments, parentheses and the parts of IF
// and CASE. The loop groups to the left, and the node carries the operator's position rather than
// that of its left operand.
std::unique_ptr<TRptAstNode> TParser::ParseOr() {
    auto left = ParseAnd();
    while (lex_.kind == kRptTkOr) {
        const int32_t position = lex_.start;
        lex_.Next();
        auto right = ParseAnd();
        left = Binary(kRptTkOr, position, std::move(left), std::move(right));
    }
    return left;
}

std::unique_ptr<TRptAstNode> TParser::ParseAnd() {
    auto left = ParseNot();
    while (lex_.kind == kRptTkAnd) {
        const int32_t position = lex_.start;
        lex_.Next();
        auto right = ParseNot();
        left = Binary(kRptTkAnd, position, std::move(left), std::move(right));
    }
    return left;
}

// NOT binds looser than a comparison: NOT a = b means NOT (a = b). It is not accepted as an
// operand further down, so a = NOT b is an error unless parenthesized.
std::unique_ptr<TRptAstNode> TParser::ParseNot() {
    if (lex_.kind == kRptTkNot) {
        const int32_t position = lex_.start;
        Level level(*this, position);
        lex_.Next();
        return Unary(kRptTkNot, position, ParseNot());
    }
    auto left = ParseAdd();
    if (!IsComparison(lex_.kind)) return left;  // a second comparison is left for the caller to refuse
    const TRptTokenKind op = lex_.kind;
    const int32_t position = lex_.start;
    lex_.Next();
    auto right = ParseAdd();
    return Binary(op, position, std::move(left), std::move(right));
}

// Folding into left keeps subtraction left-associative: 10-4-3 becomes (10-4)-3, which is 3.
std::unique_ptr<TRptAstNode> TParser::ParseAdd() {
    auto left = ParseMul();
    while (lex_.kind == kRptTkPlus || lex_.kind == kRptTkMinus) {
        const TRptTokenKind op = lex_.kind;
        const int32_t position = lex_.start;
        lex_.Next();
        auto right = ParseMul();
        left = Binary(op, position, std::move(left), std::move(right));
    }
    return left;
}

std::unique_ptr<TRptAstNode> TParser::ParseMul() {
    auto left = ParseUnary();
    for (;;) {
        TRptTokenKind op;
        if (lex_.kind == kRptTkTimes || lex_.kind == kRptTkDivide) {
            op = lex_.kind;
        } else if (lex_.kind == kRptTkPercent || lex_.kind == kRptTkMod) {
            // Both spellings become one operator, so the tree has a single form of modulo.
            op = kRptTkMod;
        } else {
            return left;
        }
        const int32_t position = lex_.start;
        lex_.Next();
        auto right = ParseUnary();
        left = Binary(op, position, std::move(left), std::move(right));
    }
}

// Leading plus signs are dropped without a node, in a loop that costs no nesting level.
std::unique_ptr<TRptAstNode> TParser::ParseUnary() {
    while (lex_.kind == kRptTkPlus) lex_.Next();
    if (lex_.kind == kRptTkMinus) {
        const int32_t position = lex_.start;
        Level level(*this, position);
        lex_.Next();
        return Unary(kRptTkMinus, position, ParseUnary());
    }
    auto base = ParsePrimary();
    if (lex_.kind != kRptTkPower) return base;
    // Right-associative, and tighter than a minus on its left: -2^2 is -(2^2).
    const int32_t position = lex_.start;
    Level level(*this, position);
    lex_.Next();
    // Parsing the exponent as a unary allows a sign, as in 2^-1, and makes the operator group to
    // the right: 2^3^2 is 2^(3^2), which is 512.
    auto exponent = ParseUnary();
    return Binary(kRptTkPower, position, std::move(base), std::move(exponent));
}

// Literal cases break and share the Next at the end. The other cases return directly, because they
// have already moved past their last token.
std::unique_ptr<TRptAstNode> TParser::ParsePrimary() {
    const int32_t position = lex_.start;
    std::unique_ptr<TRptAstNode> node;
    switch (lex_.kind) {
        case kRptTkNumber:
            node = NewNode(kRptAstLiteral, position);
            node->value = lex_.isInteger ? RVInt(lex_.intValue) : RVFloat(lex_.floatValue);
            break;
        case kRptTkString:
            node = NewNode(kRptAstLiteral, position);
            node->value = RVStr(lex_.text);
            break;
        case kRptTkTrue:
        case kRptTkFalse:
            node = NewNode(kRptAstLiteral, position);
            node->value = RVBool(lex_.kind == kRptTkTrue);
            break;
        case kRptTkNull:
            // The value is left as NewNode made it; a fresh node stands for NULL.
            node = NewNode(kRptAstLiteral, position);
            break;
        case kRptTkIdent:
            return ParseName();
        // Parentheses only group and leave no node. Nested pairs therefore add no tree height, and
        // Level is what bounds them.
        case kRptTkLParen: {
            Level level(*this, position);
            lex_.Next();
            auto inner = ParseOr();
            Expect(kRptTkRParen, "\")\"");
            return inner;
        }
        case kRptTkIf:
        case kRptTkIif:
            return ParseIf();
        case kRptTkCase:
            return ParseCase();
        default:
            ExprErr(kErrSyntax, position, "Unexpected token");
    }
    lex_.Next();
    return node;
}

// Joins dotted parts into one name, so a.b, a . b and [a.b] all give the same text. A keyword
// after a dot is refused, but a.[End] works. An opening parenthesis after the name turns the node
// into a call.
std::unique_ptr<TRptAstNode> TParser::ParseName() {
    auto node = NewNode(kRptAstIdent, lex_.start);
    node->name = lex_.text;
    lex_.Next();
    while (lex_.kind == kRptTkDot) {
        lex_.Next();
        if (lex_.kind != kRptTkIdent) ExprErr(kErrSyntax, lex_.start, "Expected identifier after \".\"");
        node->name += '.';
        node->name += lex_.text;
        lex_.Next();
    }
    if (lex_.kind != kRptTkLParen) return node;
    Level level(*this, lex_.start);
    node->kind = kRptAstCall;
    lex_.Next();
    // An empty list is allowed and gives a call without children. After a comma an argument must
    // follow, so f(a,) fails in ParseOr.
    if (lex_.kind != kRptTkRParen) {
        for (;;) {
            node->Add(ParseOr());
            if (lex_.kind != kRptTkComma) break;
            lex_.Next();
        }
    }
    if (lex_.kind != kRptTkRParen) {
        ExprErr(kErrSyntax, lex_.start, "Expected \")\" to close argument list");
    }
    lex_.Next();
    CheckHeight(node->height, node->position);
    return node;
}

// IF and IIF give the same node, with exactly three children: the condition and the two results.
// Leaving out the third is an error.
std::unique_ptr<TRptAstNode> TParser::ParseIf() {
    auto node = NewNode(kRptAstIf, lex_.start);
    Level level(*this, node->position);
    lex_.Next();
    Expect(kRptTkLParen, "\"(\" after IF/IIF");
    node->Add(ParseOr());
    Expect(kRptTkComma, "\",\"");
    node->Add(ParseOr());
    Expect(kRptTkComma, "\",\"");
    node->Add(ParseOr());
    Expect(kRptTkRParen, "\")\"");
    CheckHeight(node->height, node->position);
    return node;
}

// Children lie flat in source order: the subject if any, WHEN and THEN pairs, then the ELSE value
// if any. The two flags are needed to read them: CASE a WHEN b THEN c END and CASE WHEN a THEN b
// ELSE c END both have three children.
std::unique_ptr<TRptAstNode> TParser::ParseCase() {
    auto node = NewNode(kRptAstCase, lex_.start);
    Level level(*this, node->position);
    lex_.Next();
    // Whichever way this goes, the loop below starts on a WHEN, so a finished node has at least
    // one pair.
    if (lex_.kind != kRptTkWhen) {
        node->hasSubject = true;
        node->Add(ParseOr());
        if (lex_.kind != kRptTkWhen) ExprErr(kErrSyntax, lex_.start, "Expected WHEN in CASE");
    }
    while (lex_.kind == kRptTkWhen) {
        lex_.Next();
        node->Add(ParseOr());
        Expect(kRptTkThen, "THEN");
        node->Add(ParseOr());
    }
    if (lex_.kind == kRptTkElse) {
        lex_.Next();
        node->Add(ParseOr());
        node->hasElse = true;
    }
    Expect(kRptTkEnd, "END to close CASE");
    CheckHeight(node->height, node->position);
    return node;
}

std::unique_ptr<TRptAstNode> RptParseExpr(const std::string& text) {
    // Uses the same blank test as the lexer and is true for empty text as well, so both get this
    // message instead of an unexpected token.
    const bool blank =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    if (blank) ExprErr(kErrSyntax, 1, "Empty expression");
    TRptExprLexer lexer(text);
    TParser parser(lexer);
    auto root = parser.ParseOr();
    // ParseOr stops at the first token it cannot use, so leftovers show up here: in a < b < c the
    // error points at the second "<".
    if (lexer.kind != kRptTkEof) ExprErr(kErrSyntax, lexer.start, "Unexpected input after expression");
    return root;
}

}  // namespace zorva
