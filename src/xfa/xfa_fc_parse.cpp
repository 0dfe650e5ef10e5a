// FormCalc lexer and recursive-descent parser.
#include "xfa/xfa_fc_parse.h"

#include <array>
#include <limits>
#include <utility>

#include "foundation/number_text.h"

namespace zorva {

namespace {

// Turns FormCalc text into a syntax tree in one pass, without a separate token list. The lexer
// holds a single current token, and the parser calls Next to replace it, so any text or value it
// needs must be copied out first. Parsing starts at a statement list and descends through one
// method per precedence level, from OR down to single operands, with each method returning an
// owned node that its caller attaches. Errors are thrown through XfaFcErr, and the nodes built so
// far are freed as the stack unwinds.
constexpr std::array<std::string_view, 24> kKeywords = {
    "AND",      "OR",      "NOT",  "NULL",   "IF",      "THEN", "ELSEIF", "ELSE",
    "ENDIF",    "FOR",     "UPTO", "DOWNTO", "STEP",    "DO",   "ENDFOR", "WHILE",
    "ENDWHILE", "FOREACH", "IN",   "FUNC",   "ENDFUNC", "VAR",  "BREAK",  "CONTINUE",
};
// Token kinds are computed from table positions, so the table must list the keywords in enum
// order. This check compares the count alone (23 + 24 - 1 = 46); a swapped pair would still
// compile and give both words the wrong kind.
static_assert(kFcTokAnd + kKeywords.size() - 1 == kFcTokContinue);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The dollar sign counts as a letter anywhere in a name, so "$data" and "a$b" are each one token.
bool IsNameStart(char c) { return IsLetter(c) || c == '_' || c == '$'; }
bool IsNameByte(char c) { return IsNameStart(c) || IsDigit(c); }

// Bytes 0..32 and, read as signed, every byte from 128 up: blanks, controls
// and stray non-ASCII bytes all separate tokens.
bool IsSkipped(char c) { return static_cast<int8_t>(c) <= 32; }

// A name of up to eight bytes packed into one integer, so that matching it
// against the keywords costs integer compares, not string compares.
constexpr uint64_t PackName(std::string_view name) {
    uint64_t packed = 0;
    // The cast to an unsigned byte stops a negative char from sign-extending over the bytes
    // already packed. "OR" packs to 0x4F52.
    for (char c : name) packed = packed << 8 | static_cast<uint8_t>(c);
    return packed;
}

// Runs at compile time, so the packed table cannot drift from the spelled one.
constexpr std::array<uint64_t, kKeywords.size()> PackKeywords() {
    std::array<uint64_t, kKeywords.size()> packed{};
    for (size_t i = 0; i < kKeywords.size(); ++i) packed[i] = PackName(kKeywords[i]);
    return packed;
}

constexpr std::array<uint64_t, kKeywords.size()> kPackedKeywords = PackKeywords();

int32_t KeywordKind(std::string_view name) {
    // The upper bound matters for more than speed: a ninth byte would push the first one out of
    // the 64 bits, and "XENDWHILE" would then match ENDWHILE. The shortest keywords, such as IF
    // and OR, have two bytes.
    if (name.size() < 2 || name.size() > 8) return kFcTokIdent;
    // Every name is looked up: folded and packed, no string is built. Names
    // of different lengths cannot collide: no keyword starts with a zero byte
    // and names hold no zero bytes.
    uint64_t packed = 0;
    for (char c : name) {
        // Folds ASCII letters by hand, so the result does not depend on the locale. Digits, "_"
        // and "$" pass unchanged and simply fail to match.
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        packed = packed << 8 | static_cast<uint8_t>(upper);
    }
    // The table index gives the kind directly: "if" packs to 0x4946, matches entry 4 and returns
    // 23 + 4 = 27, kFcTokIf.
    for (size_t i = 0; i < kPackedKeywords.size(); ++i)
        if (kPackedKeywords[i] == packed) return kFcTokAnd + static_cast<int32_t>(i);
    return kFcTokIdent;
}

}  // namespace

TXfaFcLexer::TXfaFcLexer(std::string_view text) : source(text) {
    // Positions are 32-bit and may point one past the last byte.
    if (source.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        XfaFcErr(kXfaFcErrSyntax, 1, "Script too long");
    Scan();
}

// Reads the next token into the public fields and moves position past it. All value fields are
// reset first, so nothing of the previous token survives, and at the end of the text repeated
// calls keep giving kFcTokEnd.
void TXfaFcLexer::Scan() {
    const auto size = static_cast<int32_t>(source.size());
    while (position <= size && IsSkipped(source[static_cast<size_t>(position - 1)])) ++position;
    tokenText.clear();
    isInteger = false;
    integerValue = 0;
    floatValue = 0;
    // Set before any scanning, because the string and number scanners report their errors at this
    // place. For the end token it is one past the last byte, which is where a script that breaks
    // off too early is reported.
    tokenStart = position;
    if (position > size) {
        tokenKind = kFcTokEnd;
        return;
    }
    const char c = source[static_cast<size_t>(position - 1)];
    // Looks ahead without moving. Past the end it gives a zero byte, which matches no operator's
    // second byte, so a "<" that ends the script is read as a plain less-than.
    auto next = [&](int32_t ahead) -> char {
        const int32_t at = position + ahead;  // 1-based
        return at <= size ? source[static_cast<size_t>(at - 1)] : '\0';
    };
    if (c == '"' || c == '\'') {
        ScanString();
        return;
    }
    if (IsDigit(c)) {
        ScanNumber();
        return;
    }
    if (IsNameStart(c)) {
        // Takes the longest run of name bytes before the keyword lookup, so "format" is one
        // identifier and not FOR followed by "mat".
        int32_t end = position;
        while (end <= size && IsNameByte(source[static_cast<size_t>(end - 1)])) ++end;
        tokenText = source.substr(static_cast<size_t>(position - 1), static_cast<size_t>(end - position));
        tokenKind = KeywordKind(tokenText);
        position = end;
        return;
    }
    int32_t kind = -1;
    int32_t length = 1;
    switch (c) {
        case '(':
            kind = kFcTokLParen;
            break;
        case ')':
            kind = kFcTokRParen;
            break;
        case '[':
            kind = kFcTokLBracket;
            break;
        case ']':
            kind = kFcTokRBracket;
            break;
        case ',':
            kind = kFcTokComma;
            break;
        case '#':
            kind = kFcTokHash;
            break;
        case '+':
            kind = kFcTokPlus;
            break;
        case '-':
            kind = kFcTokMinus;
            break;
        case '*':
            kind = kFcTokStar;
            break;
        case '/':
            kind = kFcTokSlash;
            break;
        case '.':
            // Two dots are taken together when adjacent, so "..." gives ".." and then ".".
            kind = next(1) == '.' ? kFcTokDotDot : kFcTokDot;
            break;
        case '<':
            // The second byte must follow directly: "<=" is one token, while "< =" is a less-than
            // and then an assignment sign.
            kind = next(1) == '=' ? kFcTokLe : next(1) == '>' ? kFcTokNe : kFcTokLt;
            break;
        case '=':
            kind = next(1) == '=' ? kFcTokEq : kFcTokAssign;
            break;
        case '>':
            kind = next(1) == '=' ? kFcTokGe : kFcTokGt;
            break;
        default:
            XfaFcErr(kXfaFcErrSyntax, position, std::string("Unexpected character \"") + c + "\"");
    }
    // These five kinds are the two-byte operators; a new one must be added here too, or its second
    // byte would be read again as a token of its own.
    if (kind == kFcTokDotDot || kind == kFcTokLe || kind == kFcTokNe || kind == kFcTokEq || kind == kFcTokGe)
        length = 2;
    tokenKind = kind;
    position += length;
}

// Collects the bytes up to the matching quote, with a doubled quote standing for one: "a""b"
// written in double quotes yields a"b. The other quote character and line breaks are ordinary
// content.
void TXfaFcLexer::ScanString() {
    const size_t size = source.size();
    const char quote = source[static_cast<size_t>(position - 1)];
    size_t i = static_cast<size_t>(position);  // 0-based index of the byte after the quote
    std::string text;
    for (;;) {
        if (i >= size) XfaFcErr(kXfaFcErrSyntax, tokenStart, "Unterminated string literal");
        if (source[i] == quote) {
            if (i + 1 < size && source[i + 1] == quote) {
                text += quote;
                i += 2;
                continue;
            }
            break;
        }
        text += source[i++];
    }
    tokenKind = kFcTokString;
    tokenText = std::move(text);
    // The index i is the 0-based place of the closing quote. For a four-byte source holding ab in
    // quotes, i is 3 and position becomes 5, one past the end.
    position = static_cast<int32_t>(i + 2);  // 1-based index after the closing quote
}

// Decides between integer and float while finding where the literal ends, then converts exactly
// that slice. A fraction or an exponent makes it a float, so 1E2 is a float although its value is
// whole. A minus sign is not read here; it is a token for ParseUnary.
void TXfaFcLexer::ScanNumber() {
    const size_t size = source.size();
    const size_t begin = static_cast<size_t>(position - 1);
    size_t i = begin;
    while (i < size && IsDigit(source[i])) ++i;
    bool isFloat = false;
    // "2." and "1..5" keep their dots as tokens of their own.
    if (i + 1 < size && source[i] == '.' && IsDigit(source[i + 1])) {
        isFloat = true;
        ++i;
        while (i < size && IsDigit(source[i])) ++i;
    }
    // At least one byte must follow the E. In a script ending in "1E" the number is 1 and E
    // becomes a name.
    if (i + 1 < size && (source[i] == 'E' || source[i] == 'e')) {
        const char after = source[i + 1];
        // A sign is taken even with no digit after it: "1E+x" is then an
        // invalid number rather than 1, E and a sum.
        if (IsDigit(after) || ((after == '+' || after == '-') && i + 2 < size)) {
            isFloat = true;
            // Steps over the E, and over the sign when there is one; the loop after it takes the
            // digits, if any.
            i += IsDigit(after) ? 1 : 2;
            while (i < size && IsDigit(source[i])) ++i;
        }
    }
    const std::string_view text(source.data() + begin, i - begin);
    if (isFloat) {
        double v = 0;
        if (!TryStrToFloat(text, v))
            XfaFcErr(kXfaFcErrSyntax, tokenStart, "Invalid number \"" + std::string(text) + "\"");
        floatValue = v;
    } else {
        int64_t v = 0;
        // Digits only, so the one way to fail is a value past 2^63 - 1.
        if (!TryStrToInt64(text, v))
            XfaFcErr(kXfaFcErrSyntax, tokenStart,
                     "Integer literal out of range \"" + std::string(text) + "\"");
        isInteger = true;
        integerValue = v;
    }
    tokenKind = kFcTokNumber;
    position = static_cast<int32_t>(i + 1);
}

namespace {

using NodePtr = std::unique_ptr<TXfaFcNode>;

NodePtr MakeNode(int32_t kind, int32_t position) { return std::make_unique<TXfaFcNode>(kind, position); }

// The parser looks at one token and never backs up. Each parse method starts with the first token
// of its construct current and leaves the first token after it current; a method that breaks this
// shifts everything parsed later.
class TParser {
public:
    explicit TParser(TXfaFcLexer* lexer) : lex_(lexer) {}

    NodePtr ParseStmtList();
    NodePtr ParseExpr();

private:
    // One level of nesting while it lives; fails past kXfaFcMaxNesting at
    // the current token, which is the one opening the level.
    class Level {
    public:
        // The limit is tested before the count is raised. A throwing constructor runs no
        // destructor, so the count stays balanced. With 256 levels open, the next one fails.
        explicit Level(TParser& p) : p_(p) {
            if (p_.depth_ >= kXfaFcMaxNesting) XfaFcErr(kXfaFcErrSyntax, p_.Start(), kXfaFcNestingMessage);
            ++p_.depth_;
        }
        ~Level() { --p_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        TParser& p_;
    };

    int32_t Kind() const { return lex_->tokenKind; }
    int32_t Start() const { return lex_->tokenStart; }
    void Next() { lex_->Next(); }
    // Checks the current token without consuming it, so callers can still read its text before
    // they call Next.
    void Expect(int32_t kind, const char* message) {
        if (Kind() != kind) XfaFcErr(kXfaFcErrSyntax, Start(), message);
    }
    // True at the end of the script and at any keyword that can close a block. Which closer is the
    // right one is left to the caller's own Expect.
    bool EndsList() const;

    NodePtr ParseStatement();
    NodePtr ParseIfStatement();
    NodePtr ParseFor();
    NodePtr ParseWhile();
    NodePtr ParseForeach();
    NodePtr ParseFunc();
    NodePtr ParseVar();
    NodePtr ParseAnd();
    NodePtr ParseNot();
    NodePtr ParseAdd();
    NodePtr ParseMul();
    NodePtr ParseUnary();
    NodePtr ParsePrimary();
    NodePtr ParseIfCall(int32_t position, NodePtr first);
    void ParseSomPostfix(TXfaFcNode& ref);

    TXfaFcLexer* lex_;
    // Number of Level objects now alive.
    int32_t depth_ = 0;
};

bool TParser::EndsList() const {
    switch (Kind()) {
        case kFcTokEnd:
        case kFcTokElseIf:
        case kFcTokElse:
        case kFcTokEndIf:
        case kFcTokEndFor:
        case kFcTokEndWhile:
        case kFcTokEndFunc:
            return true;
        default:
            return false;
    }
}

// Statements need no separator: each one ends where its grammar ends, and the next begins there.
// The loop makes progress because ParseStatement either consumes a token or throws. The closing
// keyword is left for the caller.
NodePtr TParser::ParseStmtList() {
    NodePtr block = MakeNode(kFcBlock, Start());
    while (!EndsList()) block->Add(ParseStatement());
    return block;
}

NodePtr TParser::ParseStatement() {
    switch (Kind()) {
        case kFcTokIf:
            return ParseIfStatement();
        case kFcTokFor:
            return ParseFor();
        case kFcTokWhile:
            return ParseWhile();
        case kFcTokForeach:
            return ParseForeach();
        case kFcTokFunc:
            return ParseFunc();
        case kFcTokVar:
            return ParseVar();
        case kFcTokBreak:
        case kFcTokContinue: {
            // The node must be made before Next, since both its kind and its position come from
            // the current token.
            NodePtr n = MakeNode(Kind() == kFcTokBreak ? kFcBreak : kFcContinue, Start());
            Next();
            return n;
        }
        default:
            break;
    }
    NodePtr e = ParseExpr();
    // Only a reference takes a value; "5 = 3" leaves the "=" to fail as the
    // start of the next statement.
    if (e->kind != kFcSomRef || Kind() != kFcTokAssign) return e;
    // The node is positioned at the "=", not at the target. The right side is one expression, so
    // in "a = b = 3" the second "=" starts a new statement and fails.
    NodePtr assign = MakeNode(kFcAssign, Start());
    Next();
    assign->Add(std::move(e));
    assign->Add(ParseExpr());
    return assign;
}

// Reads ", expr ... )" after the first argument of an if written as a call.
NodePtr TParser::ParseIfCall(int32_t position, NodePtr first) {
    NodePtr call = MakeNode(kFcCall, position);
    call->name = "If";
    call->Add(std::move(first));
    while (Kind() == kFcTokComma) {
        Next();
        call->Add(ParseExpr());
    }
    Expect(kFcTokRParen, "Expected \")\"");
    Next();
    return call;
}

// Tells three forms apart after reading the first expression: a comma means the function If,
// "then" means the block statement, and anything else means the function with one argument.
NodePtr TParser::ParseIfStatement() {
    const int32_t position = Start();
    // Lives until the method returns, so the conditions and blocks inside count as one level
    // deeper. Further elseif branches loop below and add no level.
    Level level(*this);
    Next();
    Expect(kFcTokLParen, "Expected \"(\" after if");
    Next();
    NodePtr condition = ParseExpr();
    if (Kind() == kFcTokComma) return ParseIfCall(position, std::move(condition));
    Expect(kFcTokRParen, "Expected \")\"");
    Next();
    if (Kind() != kFcTokThen) {
        // "if (a) 1" is the one-argument function If, then the statement 1.
        NodePtr call = MakeNode(kFcCall, position);
        call->name = "If";
        call->Add(std::move(condition));
        return call;
    }
    Next();
    // The children alternate condition and block, with the else block last. An if with one elseif
    // and an else has five, and hasElse tells the reader that the fifth is a block without a
    // condition.
    NodePtr node = MakeNode(kFcIf, position);
    node->Add(std::move(condition));
    node->Add(ParseStmtList());
    while (Kind() == kFcTokElseIf) {
        Next();
        Expect(kFcTokLParen, "Expected \"(\" after elseif");
        Next();
        node->Add(ParseExpr());
        Expect(kFcTokRParen, "Expected \")\"");
        Next();
        Expect(kFcTokThen, "Expected \"then\"");
        Next();
        node->Add(ParseStmtList());
    }
    if (Kind() == kFcTokElse) {
        Next();
        node->hasElse = true;
        node->Add(ParseStmtList());
    }
    Expect(kFcTokEndIf, "Expected \"endif\"");
    Next();
    return node;
}

NodePtr TParser::ParseFor() {
    // The children are the start value, the end value, the step when hasStep is set, and the body
    // last, so the body is child 2 or child 3.
    NodePtr node = MakeNode(kFcFor, Start());
    Level level(*this);
    Next();
    Expect(kFcTokIdent, "Expected loop variable after \"for\"");
    // Copied before Next, which clears the token text.
    node->name = lex_->tokenText;
    Next();
    Expect(kFcTokAssign, "Expected \"=\" after for variable");
    Next();
    node->Add(ParseExpr());
    if (Kind() != kFcTokUpTo && Kind() != kFcTokDownTo)
        XfaFcErr(kXfaFcErrSyntax, Start(), "Expected \"upto\" or \"downto\"");
    // Must be read before Next, while "upto" or "downto" is still the current token.
    node->upward = Kind() == kFcTokUpTo;
    Next();
    node->Add(ParseExpr());
    if (Kind() == kFcTokStep) {
        Next();
        node->hasStep = true;
        node->Add(ParseExpr());
    }
    Expect(kFcTokDo, "Expected \"do\"");
    Next();
    node->Add(ParseStmtList());
    Expect(kFcTokEndFor, "Expected \"endfor\"");
    Next();
    return node;
}

NodePtr TParser::ParseWhile() {
    NodePtr node = MakeNode(kFcWhile, Start());
    Level level(*this);
    Next();
    Expect(kFcTokLParen, "Expected \"(\" after while");
    Next();
    node->Add(ParseExpr());
    Expect(kFcTokRParen, "Expected \")\"");
    Next();
    Expect(kFcTokDo, "Expected \"do\"");
    Next();
    node->Add(ParseStmtList());
    Expect(kFcTokEndWhile, "Expected \"endwhile\"");
    Next();
    return node;
}

// The body is the last child and the listed values come before it. An empty list "in ()" is
// accepted and leaves the body as the sole child. The loop closes with "endfor", the same word as
// a counting loop.
NodePtr TParser::ParseForeach() {
    NodePtr node = MakeNode(kFcForeach, Start());
    Level level(*this);
    Next();
    Expect(kFcTokIdent, "Expected loop variable after \"foreach\"");
    node->name = lex_->tokenText;
    Next();
    Expect(kFcTokIn, "Expected \"in\" after foreach variable");
    Next();
    Expect(kFcTokLParen, "Expected \"(\" after \"in\"");
    Next();
    if (Kind() != kFcTokRParen) {
        node->Add(ParseExpr());
        while (Kind() == kFcTokComma) {
            Next();
            node->Add(ParseExpr());
        }
    }
    Expect(kFcTokRParen, "Expected \")\"");
    Next();
    Expect(kFcTokDo, "Expected \"do\"");
    Next();
    node->Add(ParseStmtList());
    Expect(kFcTokEndFor, "Expected \"endfor\"");
    Next();
    return node;
}

// Parameter names go into paramNames, and the body is the one child. Since this is reached from
// ParseStatement, a function may be declared in any block, not just at the top of the script.
NodePtr TParser::ParseFunc() {
    NodePtr node = MakeNode(kFcFunc, Start());
    Level level(*this);
    Next();
    Expect(kFcTokIdent, "Expected function name after \"func\"");
    node->name = lex_->tokenText;
    Next();
    Expect(kFcTokLParen, "Expected \"(\" after function name");
    Next();
    if (Kind() != kFcTokRParen) {
        // After a comma the loop demands another name, so "(a, b)" passes and "(a, )" fails at the
        // closing parenthesis.
        for (;;) {
            Expect(kFcTokIdent, "Expected parameter name");
            node->paramNames.push_back(lex_->tokenText);
            Next();
            if (Kind() != kFcTokComma) break;
            Next();
        }
    }
    Expect(kFcTokRParen, "Expected \")\"");
    Next();
    Expect(kFcTokDo, "Expected \"do\"");
    Next();
    node->Add(ParseStmtList());
    Expect(kFcTokEndFunc, "Expected \"endfunc\"");
    Next();
    return node;
}

// A declaration without "=" has no child, which is how the reader of the tree tells it from one
// with an initial value.
NodePtr TParser::ParseVar() {
    NodePtr node = MakeNode(kFcVar, Start());
    Next();
    Expect(kFcTokIdent, "Expected identifier after \"var\"");
    node->name = lex_->tokenText;
    Next();
    if (Kind() == kFcTokAssign) {
        Next();
        node->Add(ParseExpr());
    }
    return node;
}

// Child 0 is the left operand and child 1 the right; op holds the operator's token kind.
NodePtr MakeBinary(int32_t op, int32_t position, NodePtr left, NodePtr right) {
    NodePtr n = MakeNode(kFcBinary, position);
    n->op = op;
    n->Add(std::move(left));
    n->Add(std::move(right));
    return n;
}

// Handles OR, the loosest operator. Wrapping the tree so far as the new left operand makes chains
// group to the left.
NodePtr TParser::ParseExpr() {
    NodePtr left = ParseAnd();
    while (Kind() == kFcTokOr) {
        // Saved before Next, so that the node points at the operator and not at its right operand.
        const int32_t position = Start();
        Next();
        left = MakeBinary(kFcTokOr, position, std::move(left), ParseAnd());
    }
    return left;
}

NodePtr TParser::ParseAnd() {
    NodePtr left = ParseNot();
    while (Kind() == kFcTokAnd) {
        const int32_t position = Start();
        Next();
        left = MakeBinary(kFcTokAnd, position, std::move(left), ParseNot());
    }
    return left;
}

// NOT takes a whole comparison as its operand, so "not a == b" means not (a == b). It binds
// tighter than AND: "not a and b" is (not a) and b.
NodePtr TParser::ParseNot() {
    if (Kind() == kFcTokNot) {
        NodePtr n = MakeNode(kFcUnary, Start());
        n->op = kFcTokNot;
        Level level(*this);
        Next();
        n->Add(ParseNot());
        return n;
    }
    NodePtr left = ParseAdd();
    const int32_t op = Kind();
    // Relies on the six comparison kinds being numbered in one run, 16 to 21. This is an if and
    // not a loop, so comparisons do not chain: in "a < b < c" the second "<" is left over and
    // fails as the start of a statement.
    if (op >= kFcTokEq && op <= kFcTokGe) {
        const int32_t position = Start();
        Next();
        left = MakeBinary(op, position, std::move(left), ParseAdd());
    }
    return left;
}

// Groups to the left, as subtraction needs: 10 - 4 - 3 is (10 - 4) - 3 = 3, not 9.
NodePtr TParser::ParseAdd() {
    NodePtr left = ParseMul();
    while (Kind() == kFcTokPlus || Kind() == kFcTokMinus) {
        const int32_t op = Kind();
        const int32_t position = Start();
        Next();
        left = MakeBinary(op, position, std::move(left), ParseMul());
    }
    return left;
}

// Operands come from ParseUnary, so a minus sign binds tighter than the product: "-a * b" is (-a)
// * b, and "a * -b" needs no parentheses.
NodePtr TParser::ParseMul() {
    NodePtr left = ParseUnary();
    while (Kind() == kFcTokStar || Kind() == kFcTokSlash) {
        const int32_t op = Kind();
        const int32_t position = Start();
        Next();
        left = MakeBinary(op, position, std::move(left), ParseUnary());
    }
    return left;
}

// Each minus sign recurses once and takes a Level, so a long run of them reaches the nesting limit
// and not the end of the stack.
NodePtr TParser::ParseUnary() {
    if (Kind() != kFcTokMinus) return ParsePrimary();
    NodePtr n = MakeNode(kFcUnary, Start());
    n->op = kFcTokMinus;
    Level level(*this);
    Next();
    n->Add(ParseUnary());
    return n;
}

NodePtr TParser::ParsePrimary() {
    const int32_t position = Start();
    switch (Kind()) {
        case kFcTokNumber:
        case kFcTokString:
        // NULL shares this branch but sets no value, so its node keeps the one it was created
        // with.
        case kFcTokNull: {
            NodePtr n = MakeNode(kFcLiteral, position);
            if (Kind() == kFcTokString)
                n->value = XfaVStr(lex_->tokenText);
            else if (Kind() == kFcTokNumber)
                n->value = lex_->isInteger ? XfaVInt(lex_->integerValue) : XfaVFloat(lex_->floatValue);
            Next();
            return n;
        }
        case kFcTokIdent: {
            // The name is copied because the token after it decides what it is: a call if a "("
            // follows, otherwise a reference. Blanks between the two make no difference, so "a
            // (b)" is a call even when two statements were written.
            std::string name = lex_->tokenText;
            Next();
            if (Kind() == kFcTokLParen) {
                NodePtr call = MakeNode(kFcCall, position);
                call->name = std::move(name);
                Level level(*this);
                Next();
                if (Kind() != kFcTokRParen) {
                    call->Add(ParseExpr());
                    while (Kind() == kFcTokComma) {
                        Next();
                        call->Add(ParseExpr());
                    }
                }
                Expect(kFcTokRParen, "Expected \")\" to close argument list");
                Next();
                return call;
            }
            NodePtr ref = MakeNode(kFcSomRef, position);
            // These roots are matched with exact case, unlike keywords, so "$Data" becomes an
            // ordinary named step.
            if (name == "$" || name == "$data" || name == "$form" || name == "$record") {
                ref->somRoot = std::move(name);
            } else {
                TXfaSomStep step;
                step.name = std::move(name);
                ref->somSteps.push_back(std::move(step));
            }
            ParseSomPostfix(*ref);
            return ref;
        }
        case kFcTokHash: {
            Next();
            Expect(kFcTokIdent, "Expected class name after \"#\"");
            // The position is that of the "#", taken before Next. The class name is no step, so an
            // index directly after it, as in "#field[1]", is rejected by ParseSomPostfix.
            NodePtr ref = MakeNode(kFcSomRef, position);
            ref->classFilter = true;
            ref->className = lex_->tokenText;
            Next();
            ParseSomPostfix(*ref);
            return ref;
        }
        // Inside an expression "if" can only be the function, and "then" is not accepted. The
        // first argument is required, so "If()" fails.
        case kFcTokIf: {
            Next();
            Expect(kFcTokLParen, "Expected \"(\" after If");
            Level level(*this);
            Next();
            return ParseIfCall(position, ParseExpr());
        }
        // Parentheses shape the tree but leave no node behind. A reference in parentheses is
        // therefore still a plain reference to ParseStatement and can be assigned to.
        case kFcTokLParen: {
            Level level(*this);
            Next();
            NodePtr inner = ParseExpr();
            Expect(kFcTokRParen, "Expected \")\"");
            Next();
            return inner;
        }
        default:
            XfaFcErr(kXfaFcErrSyntax, position, "Unexpected token");
    }
}

// Extends a reference with as many steps and indexes as follow: "a.b[2]..c" gets the steps a, b
// with index 2, and c marked as descendant. It stops at the first token that is neither a dot nor
// a bracket, which may be none at all.
void TParser::ParseSomPostfix(TXfaFcNode& ref) {
    for (;;) {
        if (Kind() == kFcTokDot || Kind() == kFcTokDotDot) {
            TXfaSomStep step;
            step.descendant = Kind() == kFcTokDotDot ? 1 : 0;
            Next();
            Expect(kFcTokIdent, "Expected identifier after \".\"/\"..\"");
            step.name = lex_->tokenText;
            ref.somSteps.push_back(std::move(step));
            Next();
        } else if (Kind() == kFcTokLBracket) {
            if (ref.somSteps.empty())
                XfaFcErr(kXfaFcErrSyntax, Start(), "Index \"[\" must follow a named SOM step");
            TXfaSomStep& step = ref.somSteps.back();
            step.hasIndex = true;
            // A later index on the same step replaces the earlier one whole.
            step.all = false;
            step.relative = 0;
            step.index = 0;
            Next();
            if (Kind() == kFcTokStar) {
                step.all = true;
                Next();
            } else {
                if (Kind() == kFcTokPlus || Kind() == kFcTokMinus) {
                    // The sign is kept apart from the number: "[-2]" stores relative -1 and index
                    // 2, "[+1]" stores 1 and 1, and "[2]" has relative 0.
                    step.relative = Kind() == kFcTokPlus ? 1 : -1;
                    Next();
                }
                if (Kind() != kFcTokNumber || !lex_->isInteger)
                    XfaFcErr(kXfaFcErrSyntax, Start(), "Expected integer index");
                // Goes through unsigned types to keep the low 32 bits of the literal.
                step.index =
                    static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(lex_->integerValue)));
                Next();
            }
            Expect(kFcTokRBracket, "Expected \"]\"");
            Next();
        } else {
            return;
        }
    }
}

}  // namespace

std::unique_ptr<TXfaFcNode> XfaFcParse(std::string_view source) {
    // Tested up front because a script without tokens would otherwise parse as an empty block.
    bool blank = true;
    for (char c : source)
        if (static_cast<unsigned char>(c) > 32) {
            blank = false;
            break;
        }
    if (blank) XfaFcErr(kXfaFcErrSyntax, 1, "Empty script");
    TXfaFcLexer lexer(source);
    TParser parser(&lexer);
    NodePtr root = parser.ParseStmtList();
    // The list also stops at stray closers, so a lone "endif" at the top level is caught here.
    if (lexer.tokenKind != kFcTokEnd)
        XfaFcErr(kXfaFcErrSyntax, lexer.tokenStart, "Unexpected input after script");
    return root;
}

}  // namespace zorva
