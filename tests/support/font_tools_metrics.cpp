/*
 * Runs a short fontTools script in a separate Python process and parses the numbers it prints into
 * the metrics struct.
 */
#include "support/font_tools_metrics.h"

#include <sstream>

#include "support/oracle.h"

namespace testsupport {

FontToolsFaceMetrics FontToolsMetrics(const std::string& program, const std::u16string& text) {
    std::ostringstream codes;
    // Each UTF-16 unit is passed as a decimal number, so "AB" becomes "65 66 ".
    for (char16_t u : text) codes << static_cast<int>(u) << ' ';
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n"
        "print(f['head'].unitsPerEm, f['hhea'].ascent)\n"
        "cmap = f.getBestCmap()\n"
        "for u in sys.argv[2].split():\n"
        "    g = cmap[int(u)]\n"
        "    print(f['vmtx'].metrics[g][0], f['hmtx'].metrics[g][0])\n";
    std::istringstream in(RunTool({"/usr/bin/python3", "-c", script, program, codes.str()}).output);
    FontToolsFaceMetrics m;
    in >> m.unitsPerEm >> m.ascender;
    // Stops at the first pair that cannot be read, so without output both vectors stay empty.
    for (long h = 0, w = 0; in >> h >> w;) {
        m.advanceHeights.push_back(h);
        m.advanceWidths.push_back(w);
    }
    return m;
}

}  // namespace testsupport
