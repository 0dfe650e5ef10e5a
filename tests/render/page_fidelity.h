#pragma once

// One-page files judged whole: the engine opens the file as import file and
// renders it with pdfRenderPDFFileExA, two independent readers render the
// same file, and the engine's picture must meet the fidelity rule.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace pagefidelity {

// A one-page file of w x h points whose page has the content and the
// resources (the text inside << >>); the resources may name the extra
// objects, numbered from 5 on.
inline std::string OnePage(double w, double h, const std::string& content, const std::string& resources,
                           const std::vector<std::string>& extra) {
    char box[96];
    std::snprintf(box, sizeof box, "[0 0 %g %g]", w, h);
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box +
                                            " /Contents 4 0 R /Resources << " + resources + " >> >>",
                                        testsupport::StreamObj("", content)};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return testsupport::BuildPdf(objects);
}

// Renders the file at dpi by the engine and both readers and checks the
// fidelity rule; the figures are printed.
inline void JudgeFile(const std::string& label, const std::string& pdf, int dpi) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(path, pdf);
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, static_cast<uint32_t>(dpi))) << label;
    testsupport::Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << label;
    testsupport::ExpectMeetsReaders(label, path, dpi, ours);
}

}  // namespace pagefidelity
