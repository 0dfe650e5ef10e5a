// A host program of the shared library, as an application would be, for
// bench_import's children: it loads the library with dlopen only when its
// task needs it, so that the same program doing nothing is the floor under
// the library's own memory.
//
//   import_host nothing                 exits at once
//   import_host load                    loads the library
//   import_host open <file>             loads it and imports page 1 of file
//   import_host merge <list> <out>      imports every file named in list (one
//                                       path a line) whole with the default
//                                       flags and saves the document to out;
//                                       prints "merge-times import_s=... save_s=..."
//   import_host render <list> <folder>  renders every page of every file named
//                                       in list at 150 dpi into BMPs in folder
//                                       (scripts/order-hot-code profiles it)

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "zorva.h"

namespace {

struct Library {
    decltype(&pdfNewPDF) newPdf = nullptr;
    decltype(&pdfCreateNewPDFA) create = nullptr;
    decltype(&pdfOpenImportFileA) openImport = nullptr;
    decltype(&pdfImportPage) importPage = nullptr;
    decltype(&pdfImportPDFFile) importFile = nullptr;
    decltype(&pdfCloseImportFile) closeImport = nullptr;
    decltype(&pdfCloseFile) close = nullptr;
    decltype(&pdfDeletePDF) deletePdf = nullptr;
    decltype(&pdfGetErrorMessage) error = nullptr;
    decltype(&pdfRenderPDFFileExA) render = nullptr;

    bool Load() {
        void* lib = dlopen(ZORVA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "%s\n", dlerror());
            return false;
        }
        bool ok = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            ok = ok && fn != nullptr;
        };
        get(newPdf, "pdfNewPDF");
        get(create, "pdfCreateNewPDFA");
        get(openImport, "pdfOpenImportFileA");
        get(importPage, "pdfImportPage");
        get(importFile, "pdfImportPDFFile");
        get(closeImport, "pdfCloseImportFile");
        get(close, "pdfCloseFile");
        get(deletePdf, "pdfDeletePDF");
        get(error, "pdfGetErrorMessage");
        get(render, "pdfRenderPDFFileExA");
        return ok;
    }
};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Open(const Library& z, const char* file) {
    void* pdf = z.newPdf();
    int rc = 1;
    if (pdf && z.create(pdf, "") && z.openImport(pdf, file, 0, nullptr) == 0 && z.importPage(pdf, 1) > 0)
        rc = 0;
    else if (pdf)
        std::fprintf(stderr, "%s: %s\n", file, z.error(pdf));
    if (pdf) z.deletePdf(pdf);
    return rc;
}

// A file that does not import is reported on stderr and left out, as the
// page count of the output shows; a save that fails fails the run.
int Merge(const Library& z, const char* list, const char* out) {
    void* pdf = z.newPdf();
    if (!pdf || z.create(pdf, out) != -1) {
        std::fprintf(stderr, "no document\n");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(list);
    for (std::string file; std::getline(in, file);) {
        if (file.empty()) continue;
        if (z.openImport(pdf, file.c_str(), 0, nullptr) != 0 || z.importFile(pdf) <= 0)
            std::fprintf(stderr, "%s: %s\n", file.c_str(), z.error(pdf));
        z.closeImport(pdf);
    }
    const double imported = Since(start);
    const auto saving = std::chrono::steady_clock::now();
    if (z.close(pdf) != -1) {
        std::fprintf(stderr, "%s\n", z.error(pdf));
        return 1;
    }
    const double saved = Since(saving);
    z.deletePdf(pdf);
    std::printf("merge-times import_s=%.6f save_s=%.6f\n", imported, saved);
    return 0;
}

// A file that does not open or render is reported on stderr and skipped.
int Render(const Library& z, const char* list, const char* folder) {
    std::ifstream in(list);
    int n = 0;
    for (std::string file; std::getline(in, file);) {
        if (file.empty()) continue;
        void* pdf = z.newPdf();
        if (!pdf) return 1;
        const std::string out = std::string(folder) + "/" + std::to_string(++n) + ".bmp";
        if (!z.create(pdf, "") || z.openImport(pdf, file.c_str(), 0, nullptr) != 0 ||
            z.render(pdf, out.c_str(), 150, 0, 0, 0, 0, 0) != -1)
            std::fprintf(stderr, "%s: %s\n", file.c_str(), z.error(pdf));
        z.deletePdf(pdf);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "nothing") == 0) return 0;
    Library z;
    if (argc < 2 || !z.Load()) return 2;
    if (std::strcmp(argv[1], "load") == 0) return 0;
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) return Open(z, argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "merge") == 0) return Merge(z, argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "render") == 0) return Render(z, argv[2], argv[3]);
    return 2;
}
