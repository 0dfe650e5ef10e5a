/*
 * Tests running an external OCR program on an image: building its arguments, finding it, starting
 * it and collecting its text or PDF. The early tests call the helper functions directly. The later
 * ones write small shell scripts that stand in for the engine, so exit codes, signals, missing
 * output and the received arguments can be set or recorded. The current folder, PATH and TMPDIR
 * belong to the whole process, so scoped objects change them for one test or table row. Runs are
 * also checked for leftover temporary files and child processes. The last test uses an installed
 * tesseract.
 */
#include "images/ocr_bridge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/oracle.h"
#include "support/scoped_env.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;

// Changes the current folder of the whole process for the life of the object. old_ is set in the
// initialiser list, before the body moves away. An object made after the temporary folder it
// enters is destroyed first, so the process has left that folder before it is removed.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCwd() {
        // With an error code, a failed change is ignored here instead of throwing out of a
        // destructor.
        std::error_code ec;
        fs::current_path(old_, ec);
    }
    // A copy would restore the folder a second time, at a moment nobody expects.
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    fs::path old_;
};

// chmod sets the mode exactly, whatever the umask is. The ASSERT only leaves this function; the
// calling test carries on.
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
    testsupport::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// True when the test process has no child at all, running or unreaped.
bool NoChildLeft() {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while a child still runs and a process id for one that ended
    // unreaped, which it then reaps. Only -1 with ECHILD means there is none.
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Looks at the folder itself, not at folders below it, and goes by the prefix that TempOutBase
// gives its names.
std::vector<std::string> OcrTempFiles(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("zorva_ocr_", 0) == 0) found.push_back(name);
    }
    return found;
}

// A final newline adds no empty last line, while empty lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------
// Pure functions

TEST(OcrBridge, PdfOutputBaseDropsOnlyAFinalPdfEnding) {
    // The engine adds ".pdf" to the base it is given, so an ending left in place would appear
    // twice. The ending is matched in any case and dropped only once.
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"out.pdf", "out"},
        {"/a/b/Report.PDF", "/a/b/Report"},
        {"scan.pDf", "scan"},
        {"out.pdf.pdf", "out.pdf"},
        {"notes.txt", "notes.txt"},        // the engine writes notes.txt.pdf
        {"dir.v2/page", "dir.v2/page"},    // the last dot is in a folder name
        {"dir.pdf/page", "dir.pdf/page"},  // ... even when it reads ".pdf"
        {"out.pdfx", "out.pdfx"},
        {"out.pd", "out.pd"},
        {"plain", "plain"},
        {".pdf", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OcrPdfOutBase(c.path), c.base) << c.path;
}

TEST(OcrBridge, ArgumentListsAndCommandLines) {
    EXPECT_EQ(OcrNormalizeLang(""), "eng");
    EXPECT_EQ(OcrNormalizeLang("deu+eng"), "deu+eng");
    EXPECT_EQ(OcrQuote("a \"b\" $c"), "\"a \"b\" $c\"");  // nothing is escaped

    using Argv = std::vector<std::string>;
    // The language pair is there even when none is given, with "eng" as the default. The data
    // folder pair appears only when a folder is given.
    EXPECT_EQ(OcrImageArgv("/e/tesseract", "/i/p.png", "/t/base", "", ""),
              (Argv{"/e/tesseract", "/i/p.png", "/t/base", "-l", "eng"}));
    EXPECT_EQ(OcrImageArgv("/e/tesseract", "/i/p.png", "/t/base", "fra", "/data"),
              (Argv{"/e/tesseract", "/i/p.png", "/t/base", "-l", "fra", "--tessdata-dir", "/data"}));

    EXPECT_EQ(OcrBuildImageCmd("/e/tess", "my pic.png", "/t/b", "", ""),
              "\"/e/tess\" \"my pic.png\" \"/t/b\" -l eng");
    EXPECT_EQ(OcrBuildImageCmd("/e/tess", "p.png", "/t/b", "deu", "/d d"),
              "\"/e/tess\" \"p.png\" \"/t/b\" -l deu --tessdata-dir \"/d d\"");
    // The word pdf must come last, after the optional data folder.
    EXPECT_EQ(OcrBuildPdfCmd("/e/tess", "p.png", "/t/b", "", ""),
              "\"/e/tess\" \"p.png\" \"/t/b\" -l eng pdf");
    EXPECT_EQ(OcrBuildPdfCmd("/e/tess", "p.png", "/t/b", "eng", "/d"),
              "\"/e/tess\" \"p.png\" \"/t/b\" -l eng --tessdata-dir \"/d\" pdf");
}

uint64_t Hex(const std::string& digits) {
    uint64_t v = 0;
    // from_chars stops quietly at the first character that is not a hex digit. Comparing the end
    // pointer makes sure that the whole string was used.
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == digits.data() + digits.size()) << digits;
    return v;
}

TEST(OcrBridge, TemporaryBaseFolderNameAndCounter) {
    const struct {
        std::optional<std::string> tmpdir;
        const char* folder;
    } cases[] = {
        {std::nullopt, "/tmp/"}, {"", "/tmp/"}, {"/x/y", "/x/y/"}, {"/x/y/", "/x/y/"}, {"rel", "rel/"},
    };
    // Three fixed-width fields, 32 digits together: process id, clock reading and counter. The
    // fixed widths let other tests cut out the counter as the last 8 digits.
    const std::regex name("zorva_ocr_([0-9a-f]{8})([0-9a-f]{16})([0-9a-f]{8})");
    for (const auto& c : cases) {
        ScopedEnv env("TMPDIR", c.tmpdir);
        const std::string first = TempOutBase();
        const std::string second = TempOutBase();
        SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
        // Fatal, because the lines below cut the folder off by its length and would otherwise
        // match the wrong text.
        ASSERT_EQ(first.rfind(c.folder, 0), 0u) << first;
        std::smatch a, b;
        const std::string nameA = first.substr(std::string(c.folder).size());
        const std::string nameB = second.substr(std::string(c.folder).size());
        ASSERT_TRUE(std::regex_match(nameA, a, name)) << first;
        ASSERT_TRUE(std::regex_match(nameB, b, name)) << second;
        EXPECT_EQ(Hex(a[1]), static_cast<uint64_t>(getpid()));
        EXPECT_LE(Hex(a[2]), Hex(b[2]));  // the monotonic clock
        // Exactly one apart, as nothing else takes a name between the two calls.
        EXPECT_EQ(Hex(a[3]) + 1, Hex(b[3]));
        EXPECT_NE(Hex(a[3]), 0u);  // the counter's first value is 1
    }
}

TEST(OcrBridge, TemporaryNamesDifferAcrossThreads) {
    constexpr int kThreads = 4, kEach = 200;
    // Sized before the threads start, so each thread appends to a vector of its own and no lock is
    // needed.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&names, t] {
            for (int i = 0; i < kEach; ++i) names[t].push_back(TempOutBase());
        });
    for (auto& th : threads) th.join();
    std::set<std::string> all;
    for (const auto& list : names) all.insert(list.begin(), list.end());
    // A set drops duplicates, so one repeated name among the 4 * 200 = 800 would make it smaller.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(OcrBridge, ReadAllBytesTakesRegularFilesWhole) {
    testsupport::TempDir dir;
    // The length is given because the constructor would otherwise stop at the zero byte. The line
    // endings and the 0xFF byte show that nothing is translated.
    const std::string bytes("a\r\n\0b\xff\n", 7);
    testsupport::WriteFile(dir.Path("text"), bytes);
    testsupport::WriteFile(dir.Path("empty"), "");
    fs::create_directory(dir.Path("folder"));
    ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);  // no writer: an open for reading would block

    const struct {
        const char* name;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"text", true, bytes}, {"empty", true, ""},    {"folder", false, ""},
        {"fifo", false, ""},   {"missing", false, ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so a failed read passes only if it empties the string.
        std::string out = "previous";
        EXPECT_EQ(OcrReadAllBytes(dir.Path(c.name), out), c.ok) << c.name;
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Finding the engine

// Folders of small programs: a/ holds tesseract and other (executable),
// b/tesseract is a folder, c/tool is not executable, d/tool is.
class OcrEngineSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // create_directory makes one level at a time, so "b" has to come before "b/tesseract".
        for (const char* sub : {"a", "b", "c", "d", "b/tesseract"}) fs::create_directory(Dir(sub));
        WriteScript(Dir("a/tesseract"), "exit 0");
        WriteScript(Dir("a/other"), "exit 0");
        // Readable but not executable, so it tells a search for programs from a search for files.
        WriteScript(Dir("c/tool"), "exit 0", 0644);
        WriteScript(Dir("d/tool"), "exit 0");
    }
    std::string Dir(const std::string& sub) const { return root_.Path(sub); }

    testsupport::TempDir root_;
};

TEST_F(OcrEngineSearch, PathSearch) {
    ScopedCwd cwd(Dir("a"));  // holds "tesseract", which no empty part may find
    const std::string a = Dir("a"), b = Dir("b"), c = Dir("c"), d = Dir("d");
    const struct {
        std::optional<std::string> path;
        std::string name, found;
    } cases[] = {
        {a, "tesseract", a + "/tesseract"},
        {b + ":" + a, "tesseract", a + "/tesseract"},  // a folder of that name is passed over
        {c + ":" + d, "tool", d + "/tool"},            // so is a file that may not run
        {a + "/", "tesseract", a + "//tesseract"},     // the part's own slash stays
        {"::" + a + ":", "tesseract", a + "/tesseract"},
        {":", "tesseract", ""},  // an empty part is not the current folder
        {"", "tesseract", ""},
        {std::nullopt, "tesseract", ""},
        {a, "missing", ""},
        {a, "", ""},
        // A name with a slash is checked where it stands.
        {std::nullopt, d + "/tool", d + "/tool"},
        {a, c + "/tool", ""},
        {a, b + "/tesseract", ""},
        {a, "./tesseract", "./tesseract"},
    };
    for (const auto& c : cases) {
        // An unset PATH and an empty one are separate rows, and neither may find anything for a
        // bare name.
        ScopedEnv env("PATH", c.path);
        EXPECT_EQ(SearchOnPath(c.name), c.found) << c.path.value_or("(unset)") << " " << c.name;
    }
}

TEST_F(OcrEngineSearch, EngineResolution) {
    // What an empty setting gives when PATH has no engine: the first fixed
    // location that holds a file, as this machine has them.
    std::string fixed;
    // Must list the same places in the same order as the engine lookup, or the row with an empty
    // setting compares against the wrong file. With none present, fixed stays empty and the lookup
    // has to return nothing.
    for (const char* candidate :
         {"/opt/homebrew/bin/tesseract", "/usr/local/bin/tesseract", "/opt/local/bin/tesseract"}) {
        std::error_code ec;
        if (fs::exists(candidate, ec) && !fs::is_directory(candidate, ec)) {
            fixed = candidate;
            break;
        }
    }
    const std::string a = Dir("a"), b = Dir("b"), c = Dir("c"), d = Dir("d");
    const struct {
        // A folder name below the fixture's root. It decides what a bare setting can find when
        // PATH has no match.
        const char* cwd;
        std::string path, setting, engine;
    } cases[] = {
        {"d", d + ":" + a, "", a + "/tesseract"},  // PATH before the fixed locations
        {"d", c, "", fixed},
        {"d", a, "zorva-no-such-engine", ""},  // a bare name not on PATH fails outright
        {"a", c + ":" + d, "tool", d + "/tool"},
        {"a", c, "other", "other"},               // found in the current folder, unchanged
        {"a", a, c + "/tool", c + "/tool"},       // existence is enough here
        {"a", a, b + "/tesseract", ""},           // a folder never
        {"b", a, "tesseract", a + "/tesseract"},  // nor a folder in the current one
        {"a", a, b, ""},
    };
    for (const auto& row : cases) {
        ScopedCwd cwd(Dir(row.cwd));
        ScopedEnv env("PATH", row.path);
        EXPECT_EQ(ZorvaOCRResolveEngine(row.setting), row.engine) << row.cwd << " " << row.setting;
    }
}

// ---------------------------------------------------------------------------
// Running the engine: fake engines as small shell programs

class OcrFakeEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The dot in "out.d" tests that an output path is not cut at a dot in a folder name.
        for (const char* sub : {"eng", "img", "tmp", "out", "out.d", "data"}) fs::create_directory(Path(sub));
        testsupport::WriteFile(Path("img/pic.png"), "not really an image");
    }
    // Runs after every test of this fixture, so failed runs are held to the same rule as good
    // ones: no temporary file and no child process may remain.
    void TearDown() override {
        EXPECT_TRUE(OcrTempFiles(Path("tmp")).empty());
        EXPECT_TRUE(NoChildLeft());
    }
    std::string Path(const std::string& sub) const { return root_.Path(sub); }
    // Calling it again with the same name replaces the script, which lets a table reuse one engine
    // path.
    std::string Engine(const std::string& name, const std::string& body) {
        WriteScript(Path("eng/" + name), body);
        return Path("eng/" + name);
    }

    testsupport::TempDir root_;
    // Declared after root_ because it needs the folder's path, and so destroyed before it. The
    // folder "tmp" itself is made later, in SetUp.
    std::optional<ScopedEnv> tmpdir_{std::in_place, "TMPDIR", root_.Path("tmp")};
};

// In these scripts $2 is the output base, to which the engine adds ".txt". A run that fails after
// writing must give no text at all, even though a partial file exists.
TEST_F(OcrFakeEngine, TextResults) {
    const struct {
        const char* what;
        const char* body;
        bool ok;
        const char* text;
        const char* why;
    } cases[] = {
        {"writes text", "printf 'Zorva 2718\\n' > \"$2.txt\"", true, "Zorva 2718\n", ""},
        {"empty text", ": > \"$2.txt\"", true, "", ""},
        {"exit 1 after writing", "printf partial > \"$2.txt\"; exit 1", false, "",
         "The OCR engine failed with exit status 1"},
        {"no text file", "exit 0", false, "", "The OCR engine wrote no text file"},
        {"killed", "printf partial > \"$2.txt\"; kill -KILL $$", false, "",
         "The OCR engine ended by signal 9"},
    };
    for (const auto& c : cases) {
        const std::string engine = Engine("fake", c.body);
        std::string text = "previous", why;
        EXPECT_EQ(ZorvaOCRImage(engine, "", Path("img/pic.png"), "", text, &why), c.ok) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        // Checked in every row as well as in TearDown, which could not tell which case left a
        // file.
        EXPECT_TRUE(OcrTempFiles(Path("tmp")).empty()) << c.what;
    }
}

// The child starts in the engine's folder; every path it receives is
// absolute against the caller's folder, and arrives as one argument
// whatever characters it holds.
TEST_F(OcrFakeEngine, ChildGetsAbsolutePathsInOrderAndStartsInEngineFolder) {
    // The script's own lines are the folder it started in, its path, the argument count and then
    // one argument per line. The first write truncates the log, so each run leaves only its own
    // record.
    const std::string log = Path("log");
    const std::string body = "log='" + log +
                             "'\n"
                             "pwd -P > \"$log\"\n"
                             "printf '%s\\n' \"$0\" \"$#\" \"$@\" >> \"$log\"\n"
                             ": > \"$2.txt\"";
    Engine("record", body);
    // A shell would split this name at the space and the semicolon and expand $HOME and the
    // backticks. It must arrive untouched.
    const std::string image = "img/my pic $HOME;`x`.png";
    testsupport::WriteFile(Path(image), "x");

    ScopedCwd cwd(root_.Path(""));
    const std::string here = fs::current_path().string();
    // The script prints its folder with pwd -P, which resolves symbolic links, so the expected
    // path has to be resolved too.
    const std::string engineFolder = fs::canonical(Path("eng")).string();
    const struct {
        std::optional<std::string> tmpdir;
        std::string dataDir, language;
        std::vector<std::string> tail;  // the arguments after the output base
    } cases[] = {
        {Path("tmp"), "", "", {"-l", "eng"}},
        {"tmp/", "data", "deu", {"-l", "deu", "--tessdata-dir", here + "/data"}},
    };
    for (const auto& c : cases) {
        // The second row gives a relative TMPDIR. The child runs in another folder, so the base
        // must be made absolute before it is passed on.
        ScopedEnv env("TMPDIR", c.tmpdir);
        std::string text, why;
        ASSERT_TRUE(ZorvaOCRImage("eng/record", c.dataDir, image, c.language, text, &why)) << why;
        const std::vector<std::string> got = Lines(testsupport::ReadFile(log));
        // Folder, program, count, image and output base are the five lines that must exist before
        // the tail can be taken from begin() + 5.
        ASSERT_GE(got.size(), 5u);
        EXPECT_EQ(got[0], engineFolder);
        EXPECT_EQ(got[1], here + "/eng/record");  // the program started, by its absolute path
        // The image and the output base come before the tail, so the rows expect 4 and 6.
        EXPECT_EQ(got[2], std::to_string(2 + c.tail.size()));
        EXPECT_EQ(got[3], here + "/" + image);
        EXPECT_TRUE(std::regex_match(got[4], std::regex(here + "/tmp/zorva_ocr_[0-9a-f]{32}"))) << got[4];
        EXPECT_EQ(std::vector<std::string>(got.begin() + 5, got.end()), c.tail);
    }
}

// The first script exits with 3 if "pdf" is not the last argument and with 4 if the base is not
// absolute, so a wrong call shows up as a distinct status in the reason.
TEST_F(OcrFakeEngine, SearchablePdf) {
    // Writes "<base>.pdf" when called with an absolute base and a final "pdf".
    const std::string writes = Engine("pdf",
                                      "for a; do last=$a; done\n"
                                      "[ \"$last\" = pdf ] || exit 3\n"
                                      "case \"$2\" in /*) ;; *) exit 4 ;; esac\n"
                                      "printf '%%PDF-1.4' > \"$2.pdf\"");
    const std::string silent = Engine("silent", "exit 0");
    const std::string fails = Engine("fails", "exit 2");
    ScopedCwd cwd(root_.Path(""));
    const std::string here = fs::current_path().string();
    const struct {
        std::string engine, output;
        bool ok;
        // The file that should exist afterwards, relative to the root. "out/Result.PDF" becomes
        // "out/Result.pdf" because the ending is dropped and the engine adds its own.
        std::string written, why;
    } cases[] = {
        {writes, "out/Result.PDF", true, "out/Result.pdf", ""},
        {writes, "out/notes.txt", true, "out/notes.txt.pdf", ""},
        {writes, "out.d/page", true, "out.d/page.pdf", ""},
        {silent, "out/none.pdf", false, "", "The OCR engine wrote no PDF file: " + here + "/out/none.pdf"},
        {fails, "out/fail.pdf", false, "", "The OCR engine failed with exit status 2"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(ZorvaOCRToPDF(c.engine, "", "img/pic.png", c.output, "", &why), c.ok) << c.output;
        EXPECT_EQ(why, c.why) << c.output;
        if (!c.written.empty()) {
            EXPECT_EQ(testsupport::ReadFile(c.written), "%PDF-1.4") << c.output;
        }
    }
}

// Each refusal must read the same from the text call and the PDF call. The file "noexec" exists,
// which is enough to be resolved as an engine, so it fails only when it is started, with the
// system's reason.
TEST_F(OcrFakeEngine, RefusalsBeforeTheRun) {
    const std::string engine = Engine("ok", ": > \"$2.txt\"");
    WriteScript(Path("eng/noexec"), ": > \"$2.txt\"", 0644);
    ScopedEnv path("PATH", Path("eng"));
    const struct {
        std::string engine, image, why;
    } cases[] = {
        {"zorva-no-such-engine", Path("img/pic.png"), "No OCR engine found: zorva-no-such-engine"},
        {engine, Path("img/missing.png"), "Image file not found: " + Path("img/missing.png")},
        {engine, Path("img"), "Image file not found: " + Path("img")},
        {engine, "", "No image file given"},
        {Path("eng/noexec"), Path("img/pic.png"),
         "Cannot start the OCR engine: " + Path("eng/noexec") + " (Permission denied)"},
    };
    for (const auto& c : cases) {
        std::string text = "previous", why;
        EXPECT_FALSE(ZorvaOCRImage(c.engine, "", c.image, "", text, &why)) << c.why;
        EXPECT_EQ(text, "");
        EXPECT_EQ(why, c.why);
        // Emptied so that the text call's message cannot stand in for a missing one from the PDF
        // call.
        why.clear();
        EXPECT_FALSE(ZorvaOCRToPDF(c.engine, "", c.image, Path("out/x.pdf"), "", &why)) << c.why;
        EXPECT_EQ(why, c.why);
    }
    // Only a recognition that reached the engine takes a temporary name.
    const std::string before = TempOutBase();
    std::string text;
    EXPECT_FALSE(ZorvaOCRImage(engine, "", Path("img/missing.png"), "", text));
    const std::string after = TempOutBase();
    // The counter moves by one between the two direct calls, so the refused recognition in between
    // took no name.
    EXPECT_EQ(Hex(before.substr(before.size() - 8)) + 1, Hex(after.substr(after.size() - 8)));
}

TEST_F(OcrFakeEngine, ExitStatusOfTheChild) {
    // Resolved because the "where" script compares it with the output of pwd -P.
    const std::string folder = fs::canonical(Path("eng")).string();
    const struct {
        std::vector<std::string> argv;
        std::string workDir;
        // The child's exit status from 0 to 255, or -1 when there is no program, it cannot start,
        // its folder is missing or a signal ended it.
        int32_t result;
    } cases[] = {
        {{}, "", -1},
        {{Path("eng/missing")}, "", -1},
        {{Engine("zero", "exit 0")}, "", 0},
        {{Engine("seven", "exit 7")}, "", 7},
        {{Engine("max", "exit 255")}, "", 255},
        {{Engine("term", "kill -TERM $$")}, "", -1},
        {{Engine("args", "[ \"$#\" = 2 ] && [ \"$1\" = 'a \"b\" $c' ] && [ \"$2\" = '' ] || exit 5"),
          "a \"b\" $c", ""},
         "",
         0},
        {{Engine("where", "[ \"$(pwd -P)\" = '" + folder + "' ] || exit 6")}, Path("eng"), 0},
        {{Engine("nowhere", "exit 0")}, Path("no-such-folder"), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunHiddenArgv(c.argv, c.workDir), c.result) << (c.argv.empty() ? "(none)" : c.argv[0]);
}

TEST_F(OcrFakeEngine, NeverEndingChildIsKilledAtTheLimitAndReaped) {
    // exec puts sleep in the shell's place, so the process that gets killed is the sleeper itself
    // and no grandchild lives on.
    const std::string engine = Engine("forever", "exec sleep 600");
    EXPECT_EQ(RunHiddenArgv({engine}, "", 500), -1);
    EXPECT_TRUE(NoChildLeft());
}

// Runs into the built-in limit and so takes two minutes. Its own suite name lets a test filter
// leave it out.
TEST(OcrBridgeSlow, NeverEndingEngineIsStoppedAfterTwoMinutes) {
    testsupport::TempDir root;
    fs::create_directory(root.Path("tmp"));
    ScopedEnv tmpdir("TMPDIR", root.Path("tmp"));
    WriteScript(root.Path("forever"), "exec sleep 600");
    testsupport::WriteFile(root.Path("pic.png"), "x");
    std::string text, why;
    EXPECT_FALSE(ZorvaOCRImage(root.Path("forever"), "", root.Path("pic.png"), "", text, &why));
    EXPECT_EQ(why, "The OCR engine was stopped after 120 s");
    EXPECT_TRUE(NoChildLeft());
    EXPECT_TRUE(OcrTempFiles(root.Path("tmp")).empty());
}

// ---------------------------------------------------------------------------
// The real engine

TEST(OcrBridge, RealEngineReadsRenderedWords) {
    // Both programs are needed: one draws the picture and the other reads it.
    if (SearchOnPath("tesseract").empty() || SearchOnPath("convert").empty())
        GTEST_SKIP() << "tesseract or ImageMagick is not installed";
    testsupport::TempDir dir;
    fs::create_directory(dir.Path("tmp"));
    ScopedEnv tmpdir("TMPDIR", dir.Path("tmp"));
    const std::string phrase = "Zorva reads 2718 words";
    const std::string image = dir.Path("words.png");
    const auto made = testsupport::RunTool(
        {"convert", "-density", "300", "-font", "DejaVu-Sans", "-pointsize", "24", "label:" + phrase, image});
    ASSERT_EQ(made.status, 0) << made.output;

    std::string text, why;
    // An empty engine setting takes the lookup through PATH, which the check above has shown to
    // hold tesseract.
    ASSERT_TRUE(ZorvaOCRImage("", "", image, "eng", text, &why)) << why;
    EXPECT_EQ(testsupport::SqueezeBlanks(text), phrase);
    EXPECT_TRUE(OcrTempFiles(dir.Path("tmp")).empty());

    ASSERT_TRUE(ZorvaOCRToPDF("", "", image, dir.Path("words.pdf"), "", &why)) << why;
    const auto extracted = testsupport::RunTool({"pdftotext", dir.Path("words.pdf"), "-"});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    // Searched for, not compared whole, because pdftotext may add page breaks around the words.
    EXPECT_NE(testsupport::SqueezeBlanks(extracted.output).find(phrase), std::string::npos)
        << extracted.output;
    EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace zorva
