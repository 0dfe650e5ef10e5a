#pragma once

// Small import files with pages and catalog entries for the tests of
// destinations, links and outlines.

#include <string>
#include <vector>

#include "reader/pdf_fixture.h"

namespace navtest {

// Objects: 1 catalog (with catalogEntries), 2 page tree, 3 .. 2 + n the
// pages (page i + 1 with pageEntries[i] where given), then more from 3 + n.
inline std::string NavFile(int n, const std::string& catalogEntries, const std::vector<std::string>& more,
                           const std::vector<std::string>& pageEntries = {}) {
    std::string kids;
    for (int i = 0; i < n; ++i) kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " /MediaBox [0 0 200 200] >>"};
    for (int i = 0; i < n; ++i)
        bodies.push_back("<< /Type /Page /Parent 2 0 R " +
                         (static_cast<size_t>(i) < pageEntries.size() ? pageEntries[i] : std::string()) +
                         " >>");
    bodies.insert(bodies.end(), more.begin(), more.end());
    return fixture::BuildPdf(bodies).bytes;
}

}  // namespace navtest
