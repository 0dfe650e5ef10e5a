// Every JPEG image XObject of the corpus, as `pdfimages -list` finds them,
// decodes to pixels of the size pdfimages gives when the file is the open
// import file: images of a page's own resources through the page image
// getters, images drawn by its forms and annotation appearances through
// the same decoder over the forms' resources. Inline images are judged by the page renders. An image
// that `pdfimages -png` cannot decode either is an exception, printed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "images/page_render_seam.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/render_hooks.h"
#include "render/image_xobject.h"
#include "support/corpus.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// One row of the listing. Pages count from 1 here, while DecodePage takes them from 0. The object
// number is the key that ties a row to a decoded image, so a row without one is of no use.
struct Listed {
    int page = 0;
    int index = 0;  // pdfimages' running number
    int width = 0, height = 0;
    uint32_t objNum = 0;
};

// The JPEG image XObjects of pdfimages' list. pdfimages never finishes
// listing one corpus file, so a listing that does not end is cut off and
// counts as empty.
std::vector<Listed> JpegXObjects(const std::string& path) {
    std::vector<Listed> rows;
    const testsupport::ToolResult list = testsupport::RunTool({"timeout", "20", "pdfimages", "-list", path});
    for (const std::string& line : testsupport::SplitLines(list.output)) {
        // An inline image has no object number to look it up by, so its row is dropped before the
        // columns are read.
        if (line.find("[inline]") != std::string::npos) continue;
        std::istringstream in(line);
        std::vector<std::string> t;
        for (std::string word; in >> word;) t.push_back(word);
        // page num type width height color comp bpc enc interp object gen ...
        if (t.size() < 12 || t[8] != "jpeg" || t[2] != "image") continue;
        // The size test above makes t[10] safe to read. The header goes out there as well, since
        // its ninth word is "enc" and not "jpeg", and so do soft masks, whose type is not "image".
        Listed row;
        row.page = std::atoi(t[0].c_str());
        row.index = std::atoi(t[1].c_str());
        row.width = std::atoi(t[3].c_str());
        row.height = std::atoi(t[4].c_str());
        row.objNum = static_cast<uint32_t>(std::strtoul(t[10].c_str(), nullptr, 10));
        // atoi and strtoul give 0 for text that is not a number, so this also drops rows whose
        // columns did not parse.
        if (row.page > 0 && row.objNum > 0) rows.push_back(row);
    }
    return rows;
}

// What the decoder gave for one object. fullPixels holds when the buffer has exactly one byte per
// component of each pixel: 10 x 4 with 3 components needs 120 bytes.
struct Decoded {
    int width = 0, height = 0;
    bool fullPixels = false;
};

// Images of the forms under xobjects, decoded through the form's own
// resources, a form visited once.
void DecodeFormImages(const zorva::PdfImpRes& ctx, const zorva::IPtr<zorva::IPdfDict>& xobjects, int depth,
                      std::set<const void*>& seen, std::map<uint32_t, Decoded>& out) {
    // The set holds addresses of XObject dictionaries, not of forms. When a form's resources list
    // the form itself, the second descent finds the same dictionary and stops; the depth limit
    // ends the walk where the addresses differ.
    if (!xobjects || depth > 12 || !seen.insert(xobjects.get()).second) return;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        zorva::IPtr<zorva::IPdfStreamObj> form = ctx.DRStream(xobjects->ValAt(i));
        if (!form || zorva::PdfGetName(ctx.DRKey(form, "Subtype")) != "Form") continue;
        zorva::IPtr<zorva::IPdfDict> inner = ctx.DRKeyDict(ctx.DRKeyDict(form, "Resources"), "XObject");
        // A form without XObjects of its own is passed over; the page's resources are not tried in
        // their place.
        if (!inner) continue;
        const int32_t count = zorva::CountXObjectImages(ctx, inner);
        for (int32_t k = 0; k < count; ++k) {
            zorva::RImage img;
            uint32_t objNum = 0;
            // Object number 0 could match no listed row. An object reached twice just overwrites
            // its entry.
            if (zorva::ExtractImageFromXObjectDict(ctx, inner, k, img, &objNum) && objNum != 0)
                out[objNum] = {
                    img.Width, img.Height,
                    img.Pixels.size() == size_t(img.Width) * size_t(img.Height) * size_t(img.Components)};
        }
        // The images of inner were taken above; this call looks only into the forms inner holds.
        DecodeFormImages(ctx, inner, depth + 1, seen, out);
    }
}

// Results of both routes share one map keyed by object number. The forms come second, so an image
// reached both ways keeps the result from the form.
std::map<uint32_t, Decoded> DecodePage(zorva::TRuzuvAduDoc& doc, int32_t pageIndex) {
    std::map<uint32_t, Decoded> out;
    const int32_t count = zorva::render_seam::GetImportPageImageCountH(doc, pageIndex);
    for (int32_t i = 0; i < count; ++i) {
        zorva::PageImage img;
        uint32_t objNum = 0;
        if (zorva::render_seam::GetImportPageImageH(doc, pageIndex, i, img, objNum) && objNum != 0)
            out[objNum] = {
                img.width, img.height,
                img.pixels.size() == size_t(img.width) * size_t(img.height) * size_t(img.components)};
    }
    zorva::WithImportPageResources(doc, pageIndex, [&](const zorva::ImportPageResources* found) {
        if (!found) return;
        const zorva::PdfImpRes& ctx = found->context;
        // Shared by both walks below, so a dictionary met through the page's forms is not walked
        // again for an annotation.
        std::set<const void*> seen;
        DecodeFormImages(ctx, ctx.DRKeyDict(found->resources, "XObject"), 0, seen, out);
        // Annotation appearances are forms too.
        zorva::PdfSourceDoc* source = zorva::ImportStateOf(doc).ctx.source.get();
        zorva::IPtr<zorva::IPdfDict> page = source ? source->GetPage(pageIndex) : nullptr;
        zorva::IPtr<zorva::IPdfArray> annots = page ? ctx.DRArr(page->Get("Annots")) : nullptr;
        // DecodeFormImages expects a dictionary of forms, so the appearances are gathered into a
        // made-up one. Names follow its count, A0, then A1, so none replaces another.
        zorva::IPtr<zorva::IPdfDict> appearances = zorva::PdfDict();
        for (int32_t i = 0; annots && i < annots->Count(); ++i) {
            zorva::IPtr<zorva::IPdfDict> ap = ctx.DRKeyDict(ctx.DRDict(annots->Items(i)), "AP");
            zorva::IPtr<zorva::IPdfObj> normal = ap ? ap->Get("N") : nullptr;
            if (ctx.DRStream(normal)) {
                appearances->Put("A" + std::to_string(appearances->Count()), normal);
            } else if (zorva::IPtr<zorva::IPdfDict> states = ctx.DRDict(normal)) {
                // A normal appearance may be a dictionary of states, as for a check box. Each
                // state is gathered, not just the one /AS selects.
                for (int32_t k = 0; k < states->Count(); ++k)
                    appearances->Put("A" + std::to_string(appearances->Count()), states->ValAt(k));
            }
        }
        DecodeFormImages(ctx, appearances, 0, seen, out);
    });
    return out;
}

// True when pdfimages complains while writing the page's images as PNG.
bool PopplerCannotDecode(const std::string& path, int page, const std::string& folder) {
    const testsupport::ToolResult r =
        testsupport::RunTool({"timeout", "60", "pdfimages", "-png", "-f", std::to_string(page), "-l",
                              std::to_string(page), path, folder + "/x"});
    // A run stopped by timeout ends with a nonzero status too, and so counts as not decodable.
    return r.status != 0 || r.output.find("Error") != std::string::npos;
}

TEST(ImageCorpusDct, EveryJpegXObjectDecodes) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    if (!std::filesystem::exists("/usr/bin/pdfimages")) GTEST_SKIP() << "no pdfimages";
    zorva::EnsureRenderer();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf")
            files.push_back(entry.path().string());
    // Directory iteration has no fixed order; sorting keeps the printed figures and failures
    // comparable between runs.
    std::sort(files.begin(), files.end());

    testsupport::TempDir scratch;
    int checked = 0;
    for (const std::string& path : files) {
        const std::vector<Listed> rows = JpegXObjects(path);
        if (rows.empty()) continue;
        SCOPED_TRACE(path);
        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        // Success is -1 from the call above but 0 from this one.
        ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(pdf);
        zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
        std::map<int, std::map<uint32_t, Decoded>> pages;
        for (const Listed& row : rows) {
            // A page is decoded once, at its first row, and later rows read the stored map.
            if (!pages.count(row.page)) pages[row.page] = DecodePage(doc, row.page - 1);
            const std::map<uint32_t, Decoded>& decoded = pages[row.page];
            const auto it = decoded.find(row.objNum);
            const bool ok = it != decoded.end() && it->second.fullPixels && it->second.width == row.width &&
                            it->second.height == row.height;
            ++checked;
            if (ok) continue;
            // Asked only after a mismatch, as it starts a process that decodes the whole page. An
            // exception still counts as checked.
            if (PopplerCannotDecode(path, row.page, scratch.Path(""))) {
                std::printf(
                    "[ exception] %s page %d image %d (object %u): pdfimages cannot decode it either\n",
                    path.c_str(), row.page, row.index, row.objNum);
                continue;
            }
            // This does not end the test, so the remaining images are still compared and reported.
            ADD_FAILURE() << "page " << row.page << " image " << row.index << " (object " << row.objNum
                          << ", " << row.width << " x " << row.height << ") "
                          << (it == decoded.end() ? "was not decoded"
                                                  : "decoded to " + std::to_string(it->second.width) + " x " +
                                                        std::to_string(it->second.height));
        }
        pdfDeletePDF(pdf);
    }
    std::printf("[ figures  ] %d JPEG image XObjects checked\n", checked);
    // Without this the test would pass when every listing came back empty.
    EXPECT_GT(checked, 0);
}

}  // namespace
