/*
 * Pins down the dialect and the limits of TRptRegex through Find, Cap, Replace, Extract and
 * IsMatch. Describe turns a search result into one line of text, which is compared first with a
 * hand-written table and then with the output of a Python script that prints the same format.
 * Further tables cover replacement, extraction, malformed patterns and searches that run out of
 * their step budget. Positions are 1-based throughout, and 0 stands for no match or an unused
 * group. The last test runs long subjects in a child process, where results travel back as an exit
 * number.
 */
#include "report/rpt_regex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/rpt_error.h"
#include "support/child_process.h"
#include "support/oracle.h"

namespace {

using namespace zorva;

// The first match from position 1 as "start,length g1 g2 ..." with every
// capture group as "start,end" (1-based) or "-" when it took no part, up to
// the last group of the pattern; "none" without a match.
std::string Describe(const std::string& pattern, const std::string& subject, int32_t groups) {
    // Compiling may raise for a malformed pattern; that is left to the caller, since the tables
    // using this helper hold valid patterns.
    TRptRegex re(pattern);
    int32_t start = 0;
    int32_t length = 0;
    if (!re.Find(subject, 1, start, length)) return "none";
    std::string out = std::to_string(start) + "," + std::to_string(length);
    for (int32_t g = 1; g <= groups; ++g) {
        // A start of 0 cannot be a real position, so it marks an unused group. The end is one past
        // the last byte: for (a|ab)c on "abc" the group "ab" prints as "1,3", and an empty group
        // at the start prints as "1,1".
        const TRptRegex::TCap c = re.Cap(g);
        out += c.start == 0 ? " -" : " " + std::to_string(c.start) + "," + std::to_string(c.end);
    }
    return out;
}

TEST(RptRegex, MatchesBacktrackingLeftmostFirst) {
    struct Case {
        const char* pattern;
        std::string subject;
        // How many groups Describe lists. The pattern with eleven groups asks for nine, the
        // highest index that Extract accepts below.
        int32_t groups;
        const char* expected;
    };
    // Several rows show where a special character turns literal: "x{", "x{a}" and "x{2" are no
    // quantifiers, so their braces match themselves. A "]" directly after "[" closes the class, so
    // "[]a]" starts with an empty class that matches nothing, while "[^]" matches any byte, a
    // newline included. The dot skips the newline and takes a single byte of a multi-byte
    // character.
    const Case cases[] = {
        {"a|b|c", "xxbyc", 0, "3,1"},
        {"(a|ab)c", "abc", 1, "1,3 1,3"},  // the second alternative after the first fails at c
        {"a*?", "aaa", 0, "1,0"},
        {"a+?", "aaa", 0, "1,1"},
        {"a{2,3}", "aaaa", 0, "1,3"},
        {"a{3}", "aa", 0, "none"},
        {"x{", "ax{", 0, "2,2"},
        {"x{a}", "x{a}", 0, "1,4"},
        {"x{2", "xx{2", 0, "2,3"},
        {"[a-]", "z-a", 0, "2,1"},
        {"[]a]", "]a]a", 0, "none"},
        {"[^]x", "\nx", 0, "1,2"},
        {"\\d+", "ab123cd", 0, "3,3"},
        {"\\W", "a b", 0, "2,1"},
        {"[\\D]", "7D", 0, "2,1"},  // inside a class \D is the letter D
        {"\\1", "x1", 0, "2,1"},    // no backreferences
        {"(a)|b", "b", 1, "1,1 -"},
        {"(a*)", "bbb", 1, "1,0 1,1"},
        {"^b", "ab", 0, "none"},
        {"a$", "a\na", 0, "3,1"},
        {"^a", "b\na", 0, "none"},  // anchors know no lines
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", 9, "1,11 1,2 2,3 3,4 4,5 5,6 6,7 7,8 8,9 9,10"},
        {"(?:(a)|b)*", "ab", 1, "1,2 1,2"},   // a group keeps its last capture
        {"(a|)+b", "b", 1, "1,1 1,1"},        // an empty iteration counts up to the minimum...
        {"(?:a|())*b", "b", 1, "1,1 -"},      // ...but past it, it is no iteration and leaves no capture
        {"[\\s]+", "x\t\v\f\r y", 0, "2,5"},  // the blank and 0x09-0x0D
        {"[\\n-\\r]+", "x\n\v\f\ry", 0, "2,4"},
        {"[\xc3\xa9]+", "caf\xc3\xa9!", 0, "4,2"},  // bytes, not characters
        {".", "\n\xe2\x82\xac", 0, "2,1"},
        {"a{0}b", "ab", 0, "2,1"},
        {"(?:ab){2,}?", "ababab", 0, "1,4"},
        {"(a+)+?b", "aaab", 1, "1,4 1,4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.pattern, c.subject, c.groups), c.expected) << "/" << c.pattern << "/";
}

// Patterns on which this dialect and python3's bytes re agree; python
// tells where the match is and what each group holds.
TEST(RptRegex, AgreesWithPythonWhereTheDialectsMeet) {
    // New rows must avoid syntax that Python reads differently, such as "[]" as an empty class or
    // "\1" as a plain digit, since those would compare two dialects instead of checking one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(\\w+)@(\\w+)\\.com", "mail bob@example.com now"},
        {"(\\d{4})-(\\d\\d)-(\\d\\d)", "due 2024-02-29, paid 2024-03-01"},
        {"(a|ab)(c|bcd)(d*)", "abcd"},
        {"(a+|b+)*c", "aabbaac"},
        {"(a+?)(b*)", "aaabb"},
        {"([^,]*),([^,]*)", "one,two,three"},
        {"(x)?y", "zy"},
        {"(?:(\\d)|([a-z]))+", "a1b2"},
        {"(.*)(\\d+)", "abc12345"},
        {"(.*?)(\\d+)", "abc12345"},
        {"a.c|a\\.d", "abd a.d axc"},
        {"[a-c-]+", "zz-ab-cz"},
        {"\\bx|[\\]\\\\]+", "a]\\]b"},
        {"^$", ""},
        {"(a{2,}?)(a*)$", "aaaaa"},
        {"((a)|(b))+", "abab"},
        {"(\\s+)(\\S+)", "  lead   word"},
        {"colou?r", "The colour red"},
        {"([A-Z][a-z]+) ([A-Z][a-z]+)", "met John Smith today"},
        {"(a|b|c)*?c", "abcabc"},
    };
    // Patterns and subjects alternate in one flat list; the script separates them again by even
    // and odd index.
    std::vector<std::string> args;
    for (const auto& [pattern, subject] : cases) {
        args.push_back(pattern);
        args.push_back(subject);
    }
    // Prints one line per case in the format of Describe: Python counts from 0, so 1 is added to
    // starts and ends, and a negative group start becomes "-". Encoding to bytes keeps classes
    // such as \w to ASCII.
    const char* script =
        "import re, sys\n"
        "a = [s.encode('latin-1') for s in sys.argv[1:]]\n"
        "for p, s in zip(a[0::2], a[1::2]):\n"
        "    r = re.compile(p)\n"
        "    m = r.search(s)\n"
        "    if m is None:\n"
        "        print('none'); continue\n"
        "    out = '%d,%d' % (m.start() + 1, m.end() - m.start())\n"
        "    for g in range(1, r.groups + 1):\n"
        "        out += ' -' if m.start(g) < 0 else ' %d,%d' % (m.start(g) + 1, m.end(g) + 1)\n"
        "    print(out)\n";
    const std::vector<std::string> expected = testsupport::SplitLines(testsupport::RunPython(script, args));
    // Must stop the test here, because a script that failed or printed too few lines would make
    // expected[i] read past the end.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string& pattern = cases[i].first;
        int32_t groups = 0;
        // Counts the capture groups to list. An escaped character is skipped with its backslash,
        // and "(?:" does not count, so (?:(\d)|([a-z]))+ gives 2. A "(" inside a class would be
        // counted too, so the table must not contain one.
        for (size_t k = 0; k < pattern.size(); ++k) {
            if (pattern[k] == '\\')
                ++k;
            else if (pattern[k] == '(' && pattern.compare(k, 3, "(?:") != 0)
                ++groups;
        }
        EXPECT_EQ(Describe(pattern, cases[i].second, groups), expected[i]) << "/" << pattern << "/";
    }
}

TEST(RptRegex, ReplacesEveryMatchAndExpandsGroups) {
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* expected;
    };
    // In a replacement, "$" with a digit inserts that group, where 0 is the whole match and an
    // unused or absent group gives nothing. Any other "$" stays as it is, so "$$" is not an
    // escape. Empty matches count too: a* on "baaac" matches empty before b, then "aaa", then
    // empty before c and at the end, which gives "-b--c-".
    const Case cases[] = {
        {"(\\w+)-(\\w+)", "x-y", "$2+$1", "y+x"},
        {"o", "foo", "$$", "f$$"},
        {"o", "foo", "[$9]", "f[][]"},
        {"", "abc", "-", "-a-b-c-"},
        {"a*", "baaac", "-", "-b--c-"},
        {"(a)|b", "ab", "<$1>", "<a><>"},
        {"\\d+", "a1b22c333", "#", "a#b#c#"},
        {"b", "abc", "$", "a$c"},
        {"b", "abc", "x$", "ax$c"},
        {"b", "abc", "$x\\1", "a$x\\1c"},
        {"(b)", "abc", "$0$1", "abbc"},
        {"z", "abc", "-", "abc"},
        {"$", "ab", "!", "ab!"},
        {"^", "ab", "!", "!ab"},
    };
    for (const Case& c : cases) {
        TRptRegex re(c.pattern);
        EXPECT_EQ(re.Replace(c.subject, c.replacement), c.expected) << "/" << c.pattern << "/";
    }
}

TEST(RptRegex, ExtractGivesGroupTextOrNull) {
    struct Case {
        const char* pattern;
        const char* subject;
        int32_t group;
        bool isNull;
        const char* text;
    };
    // A group that took no part is null, but a group that matched nothing is an empty text:
    // compare (a)|b with (a*). A missing match is null even for group 0, and so is index 5 of a
    // pattern with one group.
    const Case cases[] = {
        {"(a)|b", "b", 1, true, ""},   {"(a)|b", "b", 0, false, "b"},
        {"(a*)", "bbb", 1, false, ""}, {"(\\d+)-(\\d+)", "tel 030-1234", 2, false, "1234"},
        {"x", "abc", 0, true, ""},     {"(a)", "a", 5, true, ""},
    };
    for (const Case& c : cases) {
        TRptRegex re(c.pattern);
        const TRptValue v = re.Extract(c.subject, c.group);
        EXPECT_EQ(v.kind, c.isNull ? kRptVNull : kRptVStr) << c.pattern << " group " << c.group;
        if (!c.isNull) {
            EXPECT_EQ(v.text, c.text) << c.pattern << " group " << c.group;
        }
    }
    TRptRegex re("(a)");
    // Indexes 0 to 9 are legal whatever the pattern holds, so the nearest values outside that
    // range must raise instead of giving null.
    for (int32_t bad : {-1, 10}) {
        try {
            re.Extract("a", bad);
            ADD_FAILURE() << "group " << bad << " was accepted";
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 3003);
            EXPECT_EQ(e.position, 0);
            EXPECT_STREQ(e.what(), "Regex group index out of range");
        }
    }
}

TEST(RptRegex, FindStartsAtTheGivenPosition) {
    TRptRegex re("a");
    int32_t s = -1;
    int32_t l = -1;
    EXPECT_TRUE(re.Find("abca", 2, s, l));
    EXPECT_EQ(s, 4);
    EXPECT_EQ(l, 1);
    // A start below 1 is treated as 1.
    EXPECT_TRUE(re.Find("abca", -5, s, l));
    EXPECT_EQ(s, 1);
    // A failed search sets both outputs to 0 and clears the captures, so nothing of the previous
    // match can be read afterwards.
    EXPECT_FALSE(re.Find("abca", 5, s, l));
    EXPECT_EQ(s, 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(re.Cap(0).start, 0);
    TRptRegex bol("^a");
    EXPECT_FALSE(bol.Find("aa", 2, s, l));  // position 1 of the subject, not of the search
    TRptRegex eol("$");
    // One past the last byte is a legal start: position 3 of "ab" is the end, where "$" matches
    // with length 0.
    EXPECT_TRUE(eol.Find("ab", 3, s, l));
    EXPECT_EQ(s, 3);
    EXPECT_EQ(l, 0);
}

void ExpectExprError(const std::string& pattern, const std::string& subject, int32_t code, int32_t position,
                     const std::string& message) {
    try {
        // Compiling and searching share one try block, so a row can expect an error from either
        // step.
        TRptRegex re(pattern);
        re.IsMatch(subject);
        ADD_FAILURE() << "/" << pattern << "/ raised nothing";
    } catch (const ERptExprError& e) {
        EXPECT_EQ(e.code, code) << "/" << pattern << "/";
        EXPECT_EQ(e.position, position) << "/" << pattern << "/";
        EXPECT_EQ(e.what(), message) << "/" << pattern << "/";
    }
}

TEST(RptRegex, RefusesMalformedPatternsAndRunawaySearches) {
    const std::string kTruncated = "Truncated pattern";
    const std::string kQuant = "Quantifier without preceding atom";
    struct Case {
        std::string pattern;
        std::string subject;
        int32_t code;
        int32_t position;
        std::string message;
    };
    // Code 3008 stands for a malformed pattern and 3007 for one that is too complex. Truncated
    // patterns report the position one past their end: "(ab" has three bytes and gives 4. The
    // runaway rows have no possible match, yet their input can be split in a number of ways that
    // grows exponentially with its length. The last row fails at its 201st open parenthesis.
    const Case cases[] = {
        {"x{2,1}", "", 3008, 2, "Invalid {m,n} quantifier"},
        {"ab{9}{3,1}", "", 3008, 6, kQuant},  // a second quantifier, even a malformed one
        {"x{99999999999}", "", 3008, 2, "Invalid {m,n} quantifier"},
        {"(ab", "", 3008, 4, kTruncated},
        {"a\\", "", 3008, 3, kTruncated},
        {"[ab", "", 3008, 4, kTruncated},
        {"[a-\\", "", 3008, 5, kTruncated},
        {"*a", "", 3008, 1, kQuant},
        {"a|+", "", 3008, 3, kQuant},
        {"(?a)", "", 3008, 2, kQuant},
        {"a**", "", 3008, 3, kQuant},
        {"a+??", "", 3008, 4, kQuant},
        {"a{2}{3}", "", 3008, 5, kQuant},
        {"[z-a]", "", 3008, 2, "Invalid class range"},
        {"[a-\xe9]", "", 3008, 2, "Invalid class range"},  // 0xE9 is below 'a' as a signed byte
        {"ab)", "", 3008, 3, "Unexpected \")\" in pattern"},
        {"(a|aa)*b", std::string(30, 'a'), 3007, 0, "Regular expression too complex (backtracking limit)"},
        {"(x+x+)+y", std::string(40, 'x'), 3007, 0, "Regular expression too complex (backtracking limit)"},
        {std::string(201, '(') + std::string(201, ')'), "", 3007, 201,
         "Regular expression too complex (backtracking limit)"},
    };
    for (const Case& c : cases) ExpectExprError(c.pattern, c.subject, c.code, c.position, c.message);

    // Deep but sane nesting is fine, and an object that ran out of budget searches again.
    TRptRegex nested(std::string(150, '(') + "a" + std::string(150, ')'));
    EXPECT_TRUE(nested.IsMatch("a"));
    TRptRegex runaway("(a|aa)*b");
    EXPECT_THROW(runaway.IsMatch(std::string(30, 'a')), ERptExprError);
    EXPECT_TRUE(runaway.IsMatch("aab"));
    // The star takes one "a" per round, bytes 1 and 2, before "b" matches, so the group's last
    // capture starts at 2.
    EXPECT_EQ(runaway.Cap(1).start, 2);
}

// A megabyte subject must end with a result or the budget error, never with
// the stack: run in a child so that an overflow fails the test instead of
// taking the test program down.
TEST(RptRegex, LongSubjectsNeverExhaustTheStack) {
    // Steps report through the return value: 0 means all passed, and 1 to 6 tell which step
    // failed.
    const int result = testsupport::RunInChild([] {
        const std::string mega(1000000, 'a');
        int32_t s = 0;
        int32_t l = 0;
        TRptRegex star("a*$");
        if (!star.Find(mega, 1, s, l) || s != 1 || l != 1000000) return 1;
        // A group per byte: deep backtracking state on the explicit stack.
        TRptRegex grouped("(a|b)*$");
        // Shorter than the first subject because a repeated group costs more steps per byte; a
        // similar loop over the full megabyte ends in the budget error below.
        const std::string third(300000, 'a');
        if (!grouped.Find(third, 1, s, l) || s != 1 || l != 300000 || grouped.Cap(1).start != 300000)
            return 2;
        // The lazy loop tries "$" before each further byte, so it still has to walk to the end of
        // the subject to match.
        TRptRegex lazy("(?:a|b)*?$");
        if (!lazy.Find(third, 1, s, l) || l != 300000) return 3;
        try {
            TRptRegex whole("(?:a)*$");
            whole.Find(mega, 1, s, l);  // two attempts a byte: over the budget
            return 4;
        } catch (const ERptExprError& e) {
            if (e.code != 3007) return 5;
        }
        TRptRegex replace("a");
        // A million separate matches, each replaced by two bytes, must give exactly 2000000 bytes.
        if (replace.Replace(mega, "bb").size() != 2000000) return 6;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
