// CFF programs rebuilt as CID-keyed subsets of a character collection, each
// kept glyph under a CID of its own: fontTools reads the collection, the
// CIDs and the outlines back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/cff_builder.h"
#include "fonts/cff_subset.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using namespace cfftest;

const std::string kRmoveto(1, '\x15');
const std::string kRlineto(1, '\x05');
const std::string kEndchar(1, '\x0e');
const std::string kCallsubr(1, '\x0a');
const std::string kReturn(1, '\x0b');

std::string Box(int x, int y, int side) {
    return N(x) + N(y) + kRmoveto + N(side) + N(0) + N(0) + N(side) + N(-side) + N(0) + kRlineto + kEndchar;
}

// For each glyph of the source listed as "gid:cid", the subset's glyph of
// that CID draws the same outline; then the collection's ROS.
const char kCheck[] = R"(
import io, sys
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen
def load(path):
    c = CFFFontSet()
    c.decompile(io.BytesIO(open(path, 'rb').read()), None)
    return c[c.fontNames[0]]
src, sub = load(sys.argv[1]), load(sys.argv[2])
order = src.charset
for pair in sys.argv[3:]:
    gid, cid = map(int, pair.split(':'))
    name = 'cid%05d' % cid if cid else '.notdef'
    if name not in sub.CharStrings:
        print('missing', name); continue
    a, b = RecordingPen(), RecordingPen()
    src.CharStrings[order[gid]].draw(a)
    sub.CharStrings[name].draw(b)
    print(name, 'same' if a.value == b.value else 'differs')
print(sub.ROS, len(sub.charset), sub.charset[0])
)";

struct Source {
    const char* name;
    std::string program;
};

TEST(CidCffSubset, GlyphsCarryTheirCollectionCids) {
    // A name-keyed program with a local subroutine, and a CID-keyed one
    // whose two font DICTs each have one.
    CffSpec named;
    named.strings = {"a", "b", "c"};
    named.charset = Charset0({391, 392, 393});
    named.localSubrs = {N(0) + N(40) + N(-40) + N(0) + kRlineto + kReturn};
    named.charStrings = {kEndchar, Box(10, 10, 50), N(20) + N(20) + kRmoveto + N(-107) + kCallsubr + kEndchar,
                         Box(30, 0, 200)};
    CffSpec cid;
    cid.cid = true;
    cid.charset = Charset0({5, 6, 7});
    cid.charStrings = named.charStrings;
    cid.fds = {{"", "", named.localSubrs}, {"", "", {N(0) + N(90) + kRlineto + kReturn}}};
    cid.charStrings[3] = N(5) + N(5) + kRmoveto + N(-107) + kCallsubr + kEndchar;
    cid.fdSelect = std::string("\0\0\0\0\1", 5);
    const Source sources[] = {{"name-keyed", Build(named)}, {"CID-keyed", Build(cid)}};
    const std::vector<CFFCIDGlyph> wanted = {{1200, 2}, {17, 3}, {633, 2}};

    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const std::string out = RebuildCFFSubsetAsCID(s.program, wanted, "Adobe", "Japan1", 6);
        ASSERT_FALSE(out.empty());
        testsupport::TempDir dir;
        testsupport::WriteFile(dir.Path("src.cff"), s.program);
        testsupport::WriteFile(dir.Path("sub.cff"), out);
        const auto check = testsupport::RunTool({"/usr/bin/python3", "-c", kCheck, dir.Path("src.cff"),
                                                 dir.Path("sub.cff"), "0:0", "2:1200", "3:17", "2:633"});
        ASSERT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(testsupport::SplitLines(check.output),
                  (std::vector<std::string>{".notdef same", "cid01200 same", "cid00017 same", "cid00633 same",
                                            "('Adobe', 'Japan1', 6) 4 .notdef"}));
    }
}

}  // namespace
