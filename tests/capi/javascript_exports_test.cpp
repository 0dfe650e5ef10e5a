// Document-level scripts through the exports: the table's handles and
// names, what the getters report, and the name tree a saved file carries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

// The script stored under name, or "<none>".
std::string ScriptOf(void* pdf, const char* name, int32_t* unicode = nullptr) {
    int32_t length = -7, flag = -7;
    const char* script = pdfGetJavaScriptEx(pdf, name, &length, &flag);
    if (unicode) *unicode = flag;
    if (!script) {
        EXPECT_EQ(length, 0) << name;
        EXPECT_EQ(flag, 0) << name;
        return "<none>";
    }
    return std::string(script, static_cast<size_t>(length));
}

// The name of entry handle, or "<none>".
std::string NameOf(void* pdf, uint32_t handle) {
    int32_t length = -7, flag = -7;
    const char* name = pdfGetJavaScriptName(pdf, handle, &length, &flag);
    EXPECT_EQ(flag, 0) << "names never report unicode; handle " << handle;
    return name ? std::string(name, static_cast<size_t>(length)) : "<none>";
}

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
    EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0);
}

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
    EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0) << "refusals here raise no message";
}

TEST(JavaScriptExports, RenamingAndChangingValidEntries) {
    Doc doc;
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "one", "1"), 1);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "two", "2"), 2);
    // Renaming to a name another entry has is allowed; reads find the first.
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 2, "one"), -1);
    EXPECT_EQ(ScriptOf(doc.h, "one"), "1");
    EXPECT_EQ(NameOf(doc.h, 2), "one");
    EXPECT_EQ(ScriptOf(doc.h, "two"), "<none>");
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 2, ""), 0) << "the new name must not be empty";
    EXPECT_EQ(pdfChangeJavaScriptNameA(doc.h, 2, nullptr), 0);
    const uint16_t wide[] = {'t', 0x0177, 'o', 0};
    EXPECT_EQ(pdfChangeJavaScriptNameW(doc.h, 2, wide), -1);
    EXPECT_EQ(NameOf(doc.h, 2), "two") << "each unit cut to its low byte (U+0177 to 0x77)";

    struct Case {
        uint32_t handle;
        int32_t result;
    };
    for (const Case& c : {Case{0, 0}, Case{1, -1}, Case{2, -1}, Case{3, 0}, Case{0xFFFFFFFFu, 0}}) {
        EXPECT_EQ(pdfChangeJavaScriptA(doc.h, c.handle, "new"), c.result) << c.handle;
        EXPECT_EQ(NameOf(doc.h, c.handle) == "<none>", c.result == 0) << c.handle;
    }
    EXPECT_EQ(ScriptOf(doc.h, "one"), "new");
}

TEST(JavaScriptExports, WideScriptsKeepTheLowBytesAndSayTheyWereWide) {
    Doc doc;
    const uint16_t script[] = {'x', '=', 0x4E2D, 0x00E9, ';', 0};
    ASSERT_EQ(pdfAddJavaScriptW(doc.h, "w", script), 1);
    int32_t unicode = 0;
    EXPECT_EQ(ScriptOf(doc.h, "w", &unicode), std::string("x=\x2D\xE9;"));
    EXPECT_EQ(unicode, -1);
    // The 8-bit change clears the flag, the wide one sets it again.
    ASSERT_EQ(pdfChangeJavaScriptA(doc.h, 1, "plain"), -1);
    EXPECT_EQ(ScriptOf(doc.h, "w", &unicode), "plain");
    EXPECT_EQ(unicode, 0);
    ASSERT_EQ(pdfChangeJavaScriptW(doc.h, 1, script), -1);
    EXPECT_EQ(ScriptOf(doc.h, "w", &unicode), std::string("x=\x2D\xE9;"));
    EXPECT_EQ(unicode, -1);
    // An empty script reads as none.
    ASSERT_EQ(pdfChangeJavaScriptA(doc.h, 1, ""), -1);
    EXPECT_EQ(ScriptOf(doc.h, "w"), "<none>");
}

TEST(JavaScriptExports, DeletingStartsHandlesAgainAtOne) {
    Doc doc;
    pdfAddJavaScriptA(doc.h, "a", "1");
    pdfAddJavaScriptA(doc.h, "b", "2");
    pdfDeleteJavaScripts(doc.h);
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 0);
    EXPECT_EQ(ScriptOf(doc.h, "a"), "<none>");
    EXPECT_EQ(pdfAddJavaScriptA(doc.h, "b", "3"), 1);
}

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
    int32_t length = 5;
    EXPECT_EQ(pdfGetJavaScriptEx(doc.h, "s", &length, nullptr), nullptr);
    EXPECT_EQ(pdfGetJavaScriptEx(doc.h, "s", nullptr, &length), nullptr);
    EXPECT_EQ(pdfGetJavaScriptName(doc.h, 1, &length, nullptr), nullptr);
    EXPECT_EQ(pdfGetJavaScriptName(doc.h, 1, nullptr, &length), nullptr);
    EXPECT_EQ(length, 5) << "nothing is written without both out pointers";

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
    pdfDeleteJavaScripts(bad);
    EXPECT_EQ(pdfGetJavaScriptCount(doc.h), 1);
}

TEST(JavaScriptExports, SavedFileListsTheNamedScriptsInTableOrder) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("scripts.pdf");
    Doc doc(testsupport::Start::kPage, out);
    pdfEndPage(doc.h);
    // Not in name order, one unnamed entry in between, and a script with
    // characters a literal string must escape.
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "zeta", "app.alert('z');"), 1);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "", "hidden();"), 2);
    ASSERT_EQ(pdfAddJavaScriptA(doc.h, "alpha", "f(\"(x\\\\\");"), 3);
    ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::string tree = testsupport::MutoolShowCompact(out, "trailer/Root/Names/JavaScript");
    const size_t zeta = tree.find("(zeta)");
    const size_t alpha = tree.find("(alpha)");
    ASSERT_NE(zeta, std::string::npos) << tree;
    ASSERT_NE(alpha, std::string::npos) << tree;
    EXPECT_LT(zeta, alpha) << "table order, not name order: " << tree;
    EXPECT_EQ(tree.find("hidden"), std::string::npos) << tree;

    // poppler reads each script back through the name tree.
    const testsupport::ToolResult js = testsupport::RunTool({"pdfinfo", "-js", out});
    EXPECT_EQ(js.status, 0) << js.output;
    EXPECT_NE(js.output.find("app.alert('z');"), std::string::npos) << js.output;
    EXPECT_NE(js.output.find("f(\"(x\\\\\");"), std::string::npos) << js.output;
    EXPECT_EQ(js.output.find("hidden"), std::string::npos) << js.output;
}

}  // namespace
