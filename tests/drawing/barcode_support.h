#pragma once

// The module patterns another encoder (the zint command-line tool) makes
// for the same data: one string of '1' and '0' per row, each cut after its
// last dark module, since the dump pads rows to whole bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace testsupport {

inline bool ZintAvailable() {
    static const bool found = RunTool({"zint", "--version"}).status == 0;
    if (!found && UnderCi()) ADD_FAILURE() << "zint is missing; scripts/setup installs it";
    return found;
}

// Rows of `zint -b symbology --dump -d data` plus any further options; empty
// when zint refuses the data.
inline std::vector<std::string> ZintRows(int symbology, const std::string& data,
                                         const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {"zint", "-b", std::to_string(symbology), "--dump", "--esc", "-d", data};
    argv.insert(argv.end(), options.begin(), options.end());
    const ToolResult r = RunTool(argv);
    std::vector<std::string> rows;
    if (r.status != 0) return rows;
    for (const std::string& line : SplitLines(r.output + "\n")) {
        // Warnings share the stream; a row is hexadecimal digits and blanks only.
        if (line.empty() || line.find_first_not_of("0123456789ABCDEF ") != std::string::npos) continue;
        std::string bits;
        for (char c : line) {
            int v = -1;
            if (c >= '0' && c <= '9') v = c - '0';
            if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
            if (v < 0) continue;
            for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
        }
        const size_t last = bits.find_last_of('1');
        if (last == std::string::npos) continue;
        rows.push_back(bits.substr(0, last + 1));
    }
    return rows;
}

}  // namespace testsupport
