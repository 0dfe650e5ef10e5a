// Document-level scripts through the exports: the table's handles and
// names, what the getters report, the refusals, and the name tree a saved
// file carries, judged by qpdf, mutool, poppler and pikepdf.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/doc_fixture.h"
#include "support/hex.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

// The script stored under name, or "<none>".
std::string ScriptOf(void* pdf, const char* name, int32_t* unicode = nullptr) {
    // Both start at -7, a value no check here accepts, so the tests for 0 in the null branch prove
    // that the getter wrote them on a miss and did not just leave them alone.
    int32_t length = -7, flag = -7;
    const char* script = pdfGetJavaScriptEx(pdf, name, &length, &flag);
    if (unicode) *unicode = flag;
    if (!script) {
        EXPECT_EQ(length, 0) << name;
        EXPECT_EQ(flag, 0) << name;
        return "<none>";
    }
    // The string is built from pointer and length because a script kept as UTF-16 holds zero
    // bytes: FE FF 00 73 read as a C string would end after two bytes.
    return std::string(script, static_cast<size_t>(length));
}

// The name of entry handle, or "<none>".
std::string NameOf(void* pdf, uint32_t handle) {
    // The flag starts at -7 so that the check below fails if the getter leaves it untouched. That
    // check runs for found and missing names alike, so every use of this helper also tests that
    // the flag is written.
    int32_t length = -7, flag = -7;
    const char* name = pdfGetJavaScriptName(pdf, handle, &length, &flag);
    EXPECT_EQ(flag, 0) << "names never report unicode; handle " << handle;
    return name ? std::string(name, static_cast<size_t>(length)) : "<none>";
}

// Handles count up from 1 and belong to the entry, not to the call. The third add finds "init" and
// answers 1 again without using up a number, so the fourth add, a new name, gets 3 and not 4.
TEST(JavaScriptExports, AddingUnderAnExistingNameReplacesThatEntry) {
    Doc doc;
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "init", "a();"), 1);
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "other", "b();"), 2);
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "init", "c();"), 1) << "the old handle";
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "Init", "d();"), 3) << "names compare case-sensitively";
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 3);
    EXPECT_EQ(ScriptOf(doc.h, "init"), "c();");
    EXPECT_EQ(ScriptOf(doc.h, "Init"), "d();");
    EXPECT_EQ(ScriptOf(doc.h, "missing"), "<none>");
    // Comes after the lookup of "missing" on purpose: neither the replacing add nor a lookup that
    // finds nothing may leave a message in the log.
    EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0);
}

// The entry takes up handle 1 and counts, but each way to it is shut: lookup by name, reading its
// name, changing its script and renaming it. As a rename is refused too, there is no way here to
// make such an entry reachable later.
TEST(JavaScriptExports, AnEntryWithoutNameIsCountedButNeverReached) {
    Doc doc;
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "", "first();"), 1);
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, nullptr, "second();"), 1) << "a null name is the empty name";
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 1);
    EXPECT_EQ(ScriptOf(doc.h, ""), "<none>");
    EXPECT_EQ(NameOf(doc.h, 1), "<none>");
    EXPECT_EQ(pdfChangeJavaScriptA(doc.h, 1, "x();"), 0);
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 1, "named"), 0) << "an unnamed entry cannot be renamed";
    EXPECT_EQ(ScriptOf(doc.h, "named"), "<none>");
    // The lookup just above found nothing, yet the message is still that of the refused rename, so
    // a miss does not disturb the last error.
    EXPECT_EQ(testsupport::LastMessage(doc.h), "ChangeJavaScriptName: Invalid handle!");
}

TEST(JavaScriptExports, RenamingAndChangingValidEntries) {
    Doc doc;
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "one", "1"), 1);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "two", "2"), 2);
    // Renaming to a name another entry has is allowed; reads find the first.
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 2, "one"), -1);
    // Both entries are now called "one". The lookup by name stops at entry 1 and gives "1", while
    // handle 2 still reaches the second entry, as the next line shows.
    EXPECT_EQ(ScriptOf(doc.h, "one"), "1");
    EXPECT_EQ(NameOf(doc.h, 2), "one");
    EXPECT_EQ(ScriptOf(doc.h, "two"), "<none>");
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 2, ""), 0) << "the new name must not be empty";
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 2, nullptr), 0);
    // The units are chosen so that cutting gives 0x74, 0x77, 0x6F, which is "two" again. That
    // makes the two names distinct once more, so the last check of this test can only read entry 1
    // through "one".
    const uint16_t wide[] = {'t', 0x0177, 'o', 0};
    EXPECT_EQ(pdfChangeJavaScriptNameW(doc.h, 2, wide), -1);
    EXPECT_EQ(NameOf(doc.h, 2), "two") << "each unit cut to its low byte (U+0177 to 0x77)";

    struct Case {
        uint32_t handle;
        int32_t result;
    };
    // With two entries the valid handles are 1 and 2. Handle 0 and handle 3 are the nearest ones
    // outside, and 0xFFFFFFFF would slip through a range check that adds one and wraps to 0.
    for (const Case& c : {Case{0, 0}, Case{1, -1}, Case{2, -1}, Case{3, 0}, Case{0xFFFFFFFFu, 0}}) {
        EXPECT_EQ(pdfChangeJavaScriptA(doc.h, c.handle, "new"), c.result) << c.handle;
        // Compares two truth values: a handle must have no name exactly when the change was
        // refused, so both exports have to agree on which handles are valid.
        EXPECT_EQ(NameOf(doc.h, c.handle) == "<none>", c.result == 0) << c.handle;
    }
    EXPECT_EQ(ScriptOf(doc.h, "one"), "new");
}

// The /JS strings of the saved file's script tree as pikepdf reads them:
// one line per pair, the key and the script's bytes in hex.
std::vector<std::string> WrittenScripts(const std::string& path) {
    // A name tree leaf is a flat array of key, value, key, value, hence the step of two. Only the
    // root's own /Names is read, so the checks expect the whole tree in that one node. Taking
    // bytes and printing hex keeps pikepdf from decoding the strings, so a marker or a byte such
    // as E9 is compared as written.
    static const char* const kScript =
        "import sys, pikepdf\n"
        "names = pikepdf.open(sys.argv[1]).Root.Names.JavaScript.Names\n"
        "for i in range(0, len(names), 2):\n"
        "    print(bytes(names[i]).hex(), bytes(names[i + 1].JS).hex())\n";
    return testsupport::SplitLines(testsupport::RunPython(kScript, {path}));
}

// A script given as UTF-16 beyond Latin-1 is kept as a PDF text string,
// FE FF and big-endian units, in the table and in the saved file alike;
// one within Latin-1 stays one byte per unit. Either way the read reports
// unicode -1, and poppler decodes the characters given.
TEST(JavaScriptExports, WideScriptsBeyondLatin1AreKeptAsUtf16BigEndian) {
    struct Case {
        const char* what;
        // The units stand without a terminating zero; the loop adds it before the call. A new case
        // must not bring its own.
        std::vector<uint16_t> units;
        const char* hex;    // the bytes expected, read off the units by hand
        const char* shown;  // the script as poppler decodes it, UTF-8
    };
    // In the first case FE FF is followed by two bytes for each of the six units, 's' as 00 73 and
    // U+4E2D as 4E 2D, 14 bytes in all. The pair D83D DE00 stays two units in the table and is
    // joined to one character only by poppler, which shows four UTF-8 bytes. U+0100 would be lost
    // if the end were sought in single bytes or the unit cut to its low byte. In the last case E9
    // stays one byte in the file, and poppler shows it as C3 A9.
    const Case cases[] = {
        {"U+4E2D in a string literal",
         {'s', '=', '"', 0x4E2D, '"', ';'},
         "feff0073003d00224e2d0022003b",
         "s=\"\xE4\xB8\xAD\";"},
        {"a surrogate pair kept as given",
         {'t', '=', 0xD83D, 0xDE00},
         "feff0074003dd83dde00",
         "t=\xF0\x9F\x98\x80"},
        {"U+0100, whose low byte is zero", {'u', 0x0100}, "feff00750100", "u\xC4\x80"},
        {"Latin-1 only stays bytes", {'v', '=', 0x00E9, ';'}, "763de93b", "v=\xC3\xA9;"},
    };
    // Runs the same cases along both routes, a direct wide add and a wide change of an entry first
    // added with 8-bit text. The expected bytes are the same, so the earlier 8-bit content must
    // leave no trace.
    for (bool change : {false, true}) {
        testsupport::TempDir dir;
        const std::string out = dir.Path("wide.pdf");
        Doc doc(testsupport::Start::kPage, out);
        pdfEndPage(doc.h);
        // The running number is both the handle expected and part of the name, w1 to w4. The file
        // lists scripts by name while the expected lines are gathered in the order of adding, and
        // the two agree only as long as the number has one digit: "w10" would sort before "w2".
        uint32_t handle = 1;
        std::vector<std::string> expected;
        for (const Case& c : cases) {
            // A copy, as the cases are const and are used again in the second round. The export
            // takes no length, so without the zero it would read past the end of the vector.
            std::vector<uint16_t> units = c.units;
            units.push_back(0);
            const std::string name = "w" + std::to_string(handle);
            if (change) {
                ASSERT_EQ(pdfAddJavaScriptA(doc.h, name.c_str(), "old();"), static_cast<int32_t>(handle));
                EXPECT_EQ(pdfChangeJavaScriptW(doc.h, handle, units.data()), -1) << c.what;
            } else {
                EXPECT_EQ(pdfAddJavaScriptW(doc.h, name.c_str(), units.data()), static_cast<int32_t>(handle))
                    << c.what;
            }
            int32_t unicode = 0;
            EXPECT_EQ(testsupport::ToHex(ScriptOf(doc.h, name.c_str(), &unicode)), c.hex) << c.what;
            EXPECT_EQ(unicode, -1) << c.what;
            // Has the form the Python script prints: the key in hex, one space, the script in hex.
            // For the last case that is "7734 763de93b".
            expected.push_back(testsupport::ToHex(name) + " " + c.hex);
            ++handle;
        }
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        EXPECT_EQ(WrittenScripts(out), expected) << (change ? "changed" : "added");
        const testsupport::ToolResult js = testsupport::RunTool({"pdfinfo", "-js", out});
        for (const Case& c : cases)
            EXPECT_NE(js.output.find(c.shown), std::string::npos) << c.what << js.output;
    }

    // The 8-bit change clears the flag.
    Doc doc;
    // One unit beyond Latin-1 is enough to set the flag to -1, so the 0 read after the 8-bit
    // change must come from that change.
    const uint16_t script[] = {'x', 0x4E2D, 0};
    ASSERT_EQ(pdfAddJavaScriptW(doc.h, "w", script), 1);
    ASSERT_EQ(pdfChangeJavaScriptA(doc.h, 1, "plain"), -1);
    int32_t unicode = 0;
    EXPECT_EQ(ScriptOf(doc.h, "w", &unicode), "plain");
    EXPECT_EQ(unicode, 0);
    // An empty script reads as none.
    ASSERT_EQ(pdfChangeJavaScriptA(doc.h, 1, ""), -1);
    // Besides the null pointer, the helper checks here that length and flag are both set to 0.
    EXPECT_EQ(ScriptOf(doc.h, "w"), "<none>");
}

// Script "b" has handle 2 before the deletion and 1 after it. A handle kept from before must
// therefore not be used again, since it may by then belong to another entry.
TEST(JavaScriptExports, DeletingStartsHandlesAgainAtOne) {
    Doc doc;
    pdfAddJavaScriptA(doc.h, "a", "1");
    pdfAddJavaScriptA(doc.h, "b", "2");
    pdfDeleteJavaScripts(doc.h);
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 0);
    EXPECT_EQ(ScriptOf(doc.h, "a"), "<none>");
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "b", "3"), 1);
}

// The same instance goes on to a second document after the first is saved. The table must start
// empty and the handles at 1 again; otherwise scripts of the first file would leak into the
// second.
TEST(JavaScriptExports, TheScriptsGoWithTheirDocument) {
    testsupport::TempDir dir;
    Doc doc(testsupport::Start::kPage, dir.Path("one.pdf"));
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "kept?", "no();"), 1);
    ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);
    ASSERT_EQ(pdfCreateNewPDFA(doc.h, dir.Path("two.pdf").c_str()), -1);
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 0);
    EXPECT_EQ(ScriptOf(doc.h, "kept?"), "<none>");
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "new", "yes();"), 1);
}

TEST(JavaScriptExports, NullOutPointersAndBadHandlesGiveTheFailureValues) {
    Doc doc;
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "s", "run();"), 1);
    // The one variable serves as length in two of the calls and as flag in the other two, so its
    // unchanged 5 covers both out values of both getters.
    int32_t length = 5;
    EXPECT_EQ(pdfGetJavaScriptEx(doc.h, "s", &length, nullptr), nullptr);
    EXPECT_EQ(pdfGetJavaScriptEx(doc.h, "s", nullptr, &length), nullptr);
    EXPECT_EQ(pdfGetJavaScriptName(doc.h, 1, &length, nullptr), nullptr);
    EXPECT_EQ(pdfGetJavaScriptName(doc.h, 1, nullptr, &length), nullptr);
    EXPECT_EQ(length, 5) << "nothing is written without both out pointers";

    // A pointer that is not null but does not lead to a document, so a mere null test in the
    // exports would not be enough to pass.
    int dummy = 0;
    void* bad = &dummy;
    const uint16_t w[] = {'w', 0};
    EXPECT_EQ(pdfAddJavaScriptA(bad, "s", "x"), 0);
    EXPECT_EQ(pdfAddJavaScriptW(bad, "s", w), 0);
    EXPECT_EQ(pdfChangeJavaScriptA(bad, 1, "x"), 0);
    EXPECT_EQ(pdfChangeJavaScriptW(bad, 1, w), 0);
    EXPECT_EQ(pdfChangeJavaScriptNameA(bad, 1, "x"), 0);
    EXPECT_EQ(pdfChangeJavaScriptNameW(bad, 1, w), 0);
    EXPECT_EQ(pdfGetJavaScriptCount(bad), 0);
    EXPECT_EQ(pdfGetJavaScriptEx(bad, "s", &length, &length), nullptr);
    EXPECT_EQ(pdfGetJavaScriptName(bad, 1, &length, &length), nullptr);
    // This call returns nothing to check; that the real document still has its one script is what
    // the next line can show.
    pdfDeleteJavaScripts(bad);
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 1);
}

// Every refusal tells the error channel why; a lookup that finds nothing
// answers null and says nothing.
TEST(JavaScriptExports, RefusalsSayWhyAndLookupsDoNot) {
    // The table below relies on this order: handle 1 is named, handle 2 is the unnamed entry, and
    // 3 is the first handle beyond the count.
    Doc doc;
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "s", "run();"), 1);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "", "hidden();"), 2);
    const uint16_t wide[] = {'w', 0};
    const uint16_t empty[] = {0};
    int32_t n = 0, u = 0;
    // Gives 0 for null and 1 otherwise, the reverse of what the name suggests. That way 0 means
    // "got nothing" in every row, and calls that return a pointer fit the same result column as
    // those that return a number.
    const auto isNull = [](const char* p) { return p == nullptr ? 0 : 1; };
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t result;
        const char* message;  // "" for none
    };
    // The same handle is judged differently by purpose: 0, 2 and 3 are errors when changing or
    // renaming, but plain misses when reading a name. The A and W forms share one message, which
    // leaves out the suffix.
    const Case cases[] = {
        {"change handle 0", [&] { return pdfChangeJavaScriptA(doc.h, 0, "x"); }, 0,
         "ChangeJavaScript: Invalid handle!"},
        {"change beyond the count", [&] { return pdfChangeJavaScriptW(doc.h, 3, wide); }, 0,
         "ChangeJavaScript: Invalid handle!"},
        {"change an unnamed entry", [&] { return pdfChangeJavaScriptA(doc.h, 2, "x"); }, 0,
         "ChangeJavaScript: Invalid handle!"},
        {"rename handle 0", [&] { return pdfChangeJavaScriptNameA(doc.h, 0, "x"); }, 0,
         "ChangeJavaScriptName: Invalid handle!"},
        {"rename an unnamed entry", [&] { return pdfChangeJavaScriptNameW(doc.h, 2, wide); }, 0,
         "ChangeJavaScriptName: Invalid handle!"},
        {"rename to the empty name", [&] { return pdfChangeJavaScriptNameA(doc.h, 1, ""); }, 0,
         "ChangeJavaScriptName: String length or value cannot be null!"},
        {"rename to a null name", [&] { return pdfChangeJavaScriptNameA(doc.h, 1, nullptr); }, 0,
         "ChangeJavaScriptName: String length or value cannot be null!"},
        {"rename W to the empty name", [&] { return pdfChangeJavaScriptNameW(doc.h, 1, empty); }, 0,
         "ChangeJavaScriptName: String length or value cannot be null!"},
        {"script read without length", [&] { return isNull(pdfGetJavaScriptEx(doc.h, "s", nullptr, &u)); }, 0,
         "GetJavaScriptEx: Invalid value!"},
        {"script read without flag", [&] { return isNull(pdfGetJavaScriptEx(doc.h, "s", &n, nullptr)); }, 0,
         "GetJavaScriptEx: Invalid value!"},
        {"name read without length", [&] { return isNull(pdfGetJavaScriptName(doc.h, 1, nullptr, &u)); }, 0,
         "GetJavaScriptName: Invalid value!"},
        {"name read without flag", [&] { return isNull(pdfGetJavaScriptName(doc.h, 1, &n, nullptr)); }, 0,
         "GetJavaScriptName: Invalid value!"},
        {"a name without a script", [&] { return isNull(pdfGetJavaScriptEx(doc.h, "none", &n, &u)); }, 0, ""},
        {"the empty name", [&] { return isNull(pdfGetJavaScriptEx(doc.h, "", &n, &u)); }, 0, ""},
        {"the name of handle 0", [&] { return isNull(pdfGetJavaScriptName(doc.h, 0, &n, &u)); }, 0, ""},
        {"the name of an unnamed entry", [&] { return isNull(pdfGetJavaScriptName(doc.h, 2, &n, &u)); }, 0,
         ""},
        {"the name beyond the count", [&] { return isNull(pdfGetJavaScriptName(doc.h, 3, &n, &u)); }, 0, ""},
    };
    for (const Case& c : cases) {
        // Without clearing, a silent lookup would still find the message of the case before it,
        // and the rows expecting "" would fail. It also makes the cases independent of their
        // order.
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(testsupport::LastLoggedMessage(doc.h), c.message) << c.what;
    }
    EXPECT_EQ(ScriptOf(doc.h, "s"), "run();") << "no refusal changed the entry";
}

// The rules of the table, read back through the exports and as a saved file
// writes them: each case runs its steps, then every written pair must read
// back by its name, and pikepdf must find exactly those pairs in the tree.
TEST(JavaScriptExports, EntryRulesHoldInTheTableAndTheSavedFile) {
    enum Kind { kAdd, kChange, kRename, kDelete, kName };
    struct Step {
        // Used by change, rename and name steps only. An add has 0 here and states the handle it
        // expects as its result.
        Kind kind;
        uint32_t handle;
        const char* text;    // the name to add or rename to, the script to change to, the name read
        const char* script;  // the script to add
        int32_t result;      // kName: 1 when a name comes back, else 0
    };
    struct Case {
        const char* rule;
        std::vector<Step> steps;
        // Counts unnamed entries and those hidden behind an equal name too, so it can be larger
        // than the number of written pairs: the rename case has 2 entries and writes 1.
        int32_t count;
        std::vector<std::pair<std::string, std::string>> written;  // in name order
    };
    // The last case traced: "a" gets 1 and "b" gets 2, the deletion empties the table, then "b" is
    // new again and gets 1, so asking for the name of handle 2 finds nothing.
    const Case cases[] = {
        {"adding under a taken name replaces that entry: old handle, same count",
         {{kAdd, 0, "init", "a();", 1}, {kAdd, 0, "other", "b();", 2}, {kAdd, 0, "init", "c();", 1}},
         2,
         {{"init", "c();"}, {"other", "b();"}}},
        {"the empty name twice makes one entry that is never reached or written",
         {{kAdd, 0, "", "x();", 1},
          {kAdd, 0, "", "y();", 1},
          {kChange, 1, "z();", nullptr, 0},
          {kRename, 1, "named", nullptr, 0},
          {kName, 1, nullptr, nullptr, 0}},
         1,
         {}},
        {"a rename onto a taken name: written once, with the first entry's script",
         {{kAdd, 0, "one", "1;", 1},
          {kAdd, 0, "two", "2;", 2},
          {kRename, 2, "one", nullptr, -1},
          {kName, 2, "one", nullptr, 1},
          {kName, 1, "one", nullptr, 1}},
         2,
         {{"one", "1;"}}},
        {"handle 0 is never valid",
         {{kAdd, 0, "s", "s();", 1},
          {kChange, 0, "t();", nullptr, 0},
          {kRename, 0, "t", nullptr, 0},
          {kName, 0, nullptr, nullptr, 0}},
         1,
         {{"s", "s();"}}},
        {"after deleting, the next script gets handle 1",
         {{kAdd, 0, "a", "1;", 1},
          {kAdd, 0, "b", "2;", 2},
          {kDelete, 0, nullptr, nullptr, 0},
          {kAdd, 0, "b", "3;", 1},
          {kName, 2, nullptr, nullptr, 0}},
         1,
         {{"b", "3;"}}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string out = dir.Path("rules.pdf");
        Doc doc(testsupport::Start::kPage, out);
        pdfEndPage(doc.h);
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case kAdd:
                    EXPECT_EQ(pdfAddJavaScriptA(doc.h, s.text, s.script), s.result) << c.rule;
                    break;
                case kChange:
                    EXPECT_EQ(pdfChangeJavaScriptA(doc.h, s.handle, s.text), s.result) << c.rule;
                    break;
                case kRename:
                    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, s.handle, s.text), s.result) << c.rule;
                    break;
                case kDelete:
                    pdfDeleteJavaScripts(doc.h);
                    break;
                case kName:
                    // A step that expects no name has a null text, and comparing a string with a
                    // null pointer is undefined, so the text is taken only when the result is 1.
                    EXPECT_EQ(NameOf(doc.h, s.handle), s.result ? s.text : "<none>") << c.rule;
                    break;
            }
        }
        EXPECT_EQ(pdfGetJavaScriptCount(doc.h), c.count) << c.rule;
        std::vector<std::string> expected;
        for (const auto& [name, script] : c.written) {
            // Read before the file is closed, since the scripts do not outlive their document.
            EXPECT_EQ(ScriptOf(doc.h, name.c_str()), script) << c.rule;
            expected.push_back(testsupport::ToHex(name) + " " + testsupport::ToHex(script));
        }
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);
        // The full lists are compared, so a pair too many, such as the unnamed entry or the second
        // "one", fails just as a missing pair does.
        EXPECT_EQ(WrittenScripts(out), expected) << c.rule;
    }
}

TEST(JavaScriptExports, SavedFileListsTheNamedScriptsOnceSortedByName) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("scripts.pdf");
    Doc doc(testsupport::Start::kPage, out);
    pdfEndPage(doc.h);
    // Added out of name order, with a name beyond ASCII (0xE9 sorts after
    // 'z' as an unsigned byte), an upper-case name (before every lower-case
    // one), an unnamed entry, a name taken twice by a rename, and a script
    // with characters a literal string must escape.
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "zeta", "app.alert('z');"), 1);
    // The hex escape ends at 't', which is no hex digit, so the name is the three bytes E9 74 E9
    // that the tree below shows.
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "\xE9t\xE9", "summer();"), 2);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "", "hidden();"), 3);
    // The script itself reads f("(x\\"); with two opening parentheses but one closing, and two
    // backslashes. Written without escapes, the literal string would not end where it should;
    // mutool shows each backslash doubled, four in all.
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "alpha", "f(\"(x\\\\\");"), 4);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "Beta", "b();"), 5);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "gone", "twice();"), 6);
    // Entry 6 now shares its name with entry 1. The first one wins, so the tree carries the alert
    // under "zeta" and "twice" must turn up nowhere.
    ASSERT_EQ(pdfChangeJavaScriptNameA(doc.h, 6, "zeta"), -1);
    ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    // The first bytes of the keys run 42, 61, 7A, E9. Compared as signed characters E9 would be
    // negative and come first, and readers that search a name tree by its order could then miss
    // keys.
    const std::string tree = testsupport::MutoolShowCompact(out, "trailer/Root/Names/JavaScript");
    // mutool escapes the parentheses and backslashes of literal strings and
    // shows a string with bytes beyond ASCII in hex.
    EXPECT_EQ(tree, R"x(<< /Names [ (Beta) << /S /JavaScript /JS (b\(\);) >> )x"
                    R"x((alpha) << /S /JavaScript /JS (f\("\(x\\\\"\);) >> )x"
                    R"x((zeta) << /S /JavaScript /JS (app.alert\('z'\);) >> )x"
                    R"x(<E974E9> << /S /JavaScript /JS (summer\(\);) >> ] >> )x");

    // poppler reads each script back through the name tree.
    const testsupport::ToolResult js = testsupport::RunTool({"pdfinfo", "-js", out});
    EXPECT_EQ(js.status, 0) << js.output;
    for (const char* script : {"app.alert('z');", "f(\"(x\\\\\");", "b();", "summer();"})
        EXPECT_NE(js.output.find(script), std::string::npos) << script << js.output;
    for (const char* absent : {"hidden", "twice"})
        EXPECT_EQ(js.output.find(absent), std::string::npos) << js.output;
}

// Skipping each entry does not skip the tree: the document still gets its /JavaScript key with an
// empty array, which qpdf accepts.
TEST(JavaScriptExports, OnlyUnnamedEntriesGiveAnEmptyTree) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("unnamed.pdf");
    Doc doc(testsupport::Start::kPage, out);
    pdfEndPage(doc.h);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "", "hidden();"), 1);
    ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    EXPECT_EQ(testsupport::MutoolShowCompact(out, "trailer/Root/Names/JavaScript"), "<< /Names [ ] >> ");
}

}  // namespace
