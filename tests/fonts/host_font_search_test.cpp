// Candidate names, their order and the folders searched for host fonts.

#include "fonts/host_font_search.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace {

using namespace zorva;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The file holds the single byte "x" and is no font, so the hits expected in the tests below can
// come only from a file's name and folder. Parent folders are made first because some cases place
// files several levels deep.
void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteFile(path, "x");
}

struct SearchCase {
    const char* label;
    std::vector<const char*> files;  // relative to the temp folder
    std::vector<const char*> folders;
    const char* family;
    int style;
    const char* expected;  // relative path, "" for no hit
};

// Within a folder the styled name is tried before the regular one, and a folder is finished before
// the next. Style 3 for Arial looks for arialbi.ttf, but folder a holds just arial.ttf, and that
// wins over the exact arialbi.ttf in b. Subfolders wait until the direct level of both folders has
// failed, so b/myserif.otf beats a/x/y/myserif.ttf.
TEST(HostFontSearch, SearchPathCandidates) {
    const SearchCase cases[] = {
        {"styled file first", {"a/arial.ttf", "a/arialbi.ttf"}, {"a"}, "arial", 3, "a/arialbi.ttf"},
        {"regular fallback before a later folder",
         {"a/arial.ttf", "b/arialbi.ttf"},
         {"a", "b"},
         "Arial",
         3,
         "a/arial.ttf"},
        {"names matched ignoring case", {"a/arialn.ttf"}, {"a"}, "ARIAL NARROW", 0, "a/arialn.ttf"},
        {"extension order", {"a/ARIALN.otf", "a/arialn.ttc"}, {"a"}, "Arial Narrow", 0, "a/ARIALN.otf"},
        {"family without a row", {"a/lucidaconsole.ttc"}, {"a"}, "Lucida Console", 0, "a/lucidaconsole.ttc"},
        {"subfolders after every direct folder",
         {"a/x/y/myserif.ttf", "b/myserif.otf"},
         {"a", "b"},
         "My Serif",
         0,
         "b/myserif.otf"},
        {"recursive pass", {"a/x/y/myserif.ttf"}, {"a"}, "My Serif", 2, "a/x/y/myserif.ttf"},
        {"nothing", {"a/other.ttf"}, {"a"}, "My Serif", 0, ""},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case keeps the files of one case from answering the next.
        TempDir dir;
        for (const char* f : c.files) Touch(dir.Path(f));
        std::vector<std::string> folders;
        for (const char* f : c.folders) folders.push_back(dir.Path(f));
        const std::string found = FindFontInSearchPaths(folders, c.family, c.style);
        // An expected "" must stay empty, as joining it to the temp folder would no longer mean
        // "no hit".
        EXPECT_EQ(found, *c.expected ? dir.Path(c.expected) : "");
    }
}

TEST(HostFontSearch, SeparatorsAndEmptyInput) {
    TempDir dir;
    Touch(dir.Path("f/verdana.ttf"));
    // A folder given with its closing slash must not gain a second one; both spellings lead to the
    // same path.
    EXPECT_EQ(FindFontInSearchPaths({dir.Path("f") + "/"}, "Verdana", 0), dir.Path("f") + "/verdana.ttf");
    EXPECT_EQ(FindFontInSearchPaths({dir.Path("f")}, "Verdana", 0), dir.Path("f") + "/verdana.ttf");
    EXPECT_EQ(FindFontInSearchPaths({}, "Verdana", 0), "");
    EXPECT_EQ(FindFontInSearchPaths({dir.Path("f")}, "", 0), "");
}

// The system folders: WINDIR's font folder first when set (an empty value
// counts as unset), then the host's own font folders.
TEST(HostFontSearch, SystemFolders) {
    TempDir dir;
    Touch(dir.Path("win/Fonts/Tahoma.TTF"));
    ::setenv("WINDIR", dir.Path("win").c_str(), 1);
    // Style 1 has no styled file here, so the regular one answers, with the spelling it has on
    // disk.
    EXPECT_EQ(FindSystemFontPath("Tahoma", 1), dir.Path("win/Fonts/Tahoma.TTF"));
    ::setenv("WINDIR", "", 1);
    // The file still exists in the temp folder; the empty variable alone hides it. This holds only
    // on a host without Tahoma.
    EXPECT_EQ(FindSystemFontPath("Tahoma", 0), "");
    ::unsetenv("WINDIR");
    const std::string dejavu = FindSystemFontPath("DejaVu Sans", 0);
    EXPECT_EQ(fs::path(dejavu).filename(), "DejaVuSans.ttf");
    // OpenType files count too, after the TrueType names.
    EXPECT_EQ(fs::path(FindSystemFontPath("Nimbus Sans-Regular", 0)).filename(), "NimbusSans-Regular.otf");
}

}  // namespace
