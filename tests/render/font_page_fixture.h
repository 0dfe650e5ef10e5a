#pragma once

// A one-page file whose page names its fonts, for the tests of fonts of
// imported pages: the page's /Font dictionary text is `fonts`, and further
// objects (font dictionaries, descriptors, programs) follow the page's.

#include <string>
#include <vector>

#include "reader/pdf_fixture.h"

namespace fontpage {

inline std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

struct FontPage {
    std::vector<std::string> objects;
    std::string fonts;
    // Appends one object, numbered from 5, and returns a reference to it.
    std::string Add(const std::string& body) {
        objects.push_back(body);
        return std::to_string(4 + objects.size()) + " 0 R";
    }
    std::string Bytes() const {
        std::vector<std::string> o = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << " +
                fonts + " >> >> >>",
            Stream("", "")};
        o.insert(o.end(), objects.begin(), objects.end());
        return fixture::BuildPdf(o).bytes;
    }
};

}  // namespace fontpage
