// Repairs that let merged pages keep a conformance claim: 1,000 imported
// pages sharing three non-embedded fonts, each page with a small LZW image,
// merged into a new document whose fonts are then embedded and whose LZW
// data is re-encoded with Flate before the save. Beside it the peer
// (ghostscript's pdfwrite, run as a child process) embeds the fonts of the
// same merged input. Counters give the output sizes and what was repaired.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "foundation/lzw.h"
#include "save/conformance.h"
#include "zorva.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawnp so that the child
// runs with this process's environment.
extern char** environ;

namespace {

// Sets the size of the input and is also the exact return value BM_MergeRepairSave expects from
// pdfImportPDFFile.
constexpr int kPages = 1000;
constexpr int kImageSide = 32;

// The merged input: a classic file whose pages all name the same three
// font objects (Helvetica, Times-Bold, Courier; none embedded).
std::string MergedInput() {
    // Object n is bodies[n - 1], so the order of the pushes must match the numbers used in the
    // references.
    std::vector<std::string> bodies;
    std::string kids;
    // Objects 1 catalog, 2 page tree, 3..5 fonts, then page, content and
    // image for every page.
    for (int p = 0; p < kPages; ++p) kids += std::to_string(6 + 3 * p) + " 0 R ";
    bodies.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>");
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    std::string pixels(static_cast<size_t>(kImageSide) * kImageSide, '\0');
    // The row number added to i * 7 keeps the rows from repeating: 7 * 256 is 0 modulo 256, so
    // without it the pattern would recur every 8 rows. Pixel 1 is 7 and pixel 32, the first of row
    // 1, is 224 + 1 = 225.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 7 + i / kImageSide) & 0xFF);
    // Encoded once, but written below as a separate image object for each page, so there are 1,000
    // LZW streams rather than one shared one.
    const std::string lzw = zorva::LzwEncode(pixels, 1);
    for (int p = 0; p < kPages; ++p) {
        // Each page takes three numbers in a row: page 0 is object 6 with content 7 and image 8,
        // and page 999 is object 3003, which makes 3005 objects in all. The Kids list above uses
        // the same formula, so both must change together.
        const int page = 6 + 3 * p;
        const std::string n = std::to_string(p + 1);
        const std::string content = "BT /F1 14 Tf 72 720 Td (Page " + n + " set in Helvetica) Tj ET\n" +
                                    "BT /F2 14 Tf 72 690 Td (Page " + n + " set in Times-Bold) Tj ET\n" +
                                    "BT /F3 11 Tf 72 660 Td (Page " + n + " set in Courier) Tj ET\n" +
                                    "q 100 0 0 100 72 500 cm /Im1 Do Q\n";
        bodies.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
            "/F2 4 0 R /F3 5 0 R >> /XObject << /Im1 " +
            std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
        // Length counts the content alone; the line break before endstream lies outside it.
        bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                         "\nendstream");
        bodies.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kImageSide) +
                         " /Height " + std::to_string(kImageSide) +
                         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /LZWDecode /Length " +
                         std::to_string(lzw.size()) + " >>\nstream\n" + lzw + "\nendstream");
    }
    // The four bytes above 127 in the second line are the customary mark that the file holds
    // binary data.
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the first digit of
        // its number.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    // The count includes object 0, the head of the free list, hence one more than the number of
    // bodies.
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (const size_t off : offsets) {
        // A cross-reference entry must be exactly 20 bytes, which the space before the line feed
        // completes. Even a 20-digit offset would need only 31 bytes with the terminator, so the
        // buffer suffices.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Each iteration merges the whole input, repairs the document in memory and saves it to the same
// path. The benchmark's own time covers all of that, while repair_s covers just the two repair
// calls.
void BM_MergeRepairSave(benchmark::State& state) {
    const std::string input = MergedInput();
    const std::string out = TempPath("zorva_bench_import_conform.pdf");
    int32_t fonts = 0, streams = 0;
    uint32_t added = 0;
    double repairSeconds = 0;
    for (auto _ : state) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, out.c_str());
        pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        if (pdfOpenImportBuffer(pdf, input.data(), static_cast<uint32_t>(input.size())) != 0 ||
            pdfImportPDFFile(pdf) != kPages) {
            state.SkipWithError("merge failed");
            pdfDeletePDF(pdf);
            break;
        }
        pdfCloseImportFile(pdf);
        // The repairs are called on the library's internal object behind the public handle, so
        // this benchmark needs the internal headers as well as zorva.h.
        zorva::TRuzuvAduDoc& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
        zorva::Conformance& conformance = doc.Part<zorva::Conformance>();
        // Read after the import and before the repairs, so that the difference below counts what
        // the repairs add and not the merged objects.
        const uint32_t before = doc.Part<zorva::ImportedObjects>().PoolSize();
        const auto start = std::chrono::steady_clock::now();
        fonts = conformance.EmbedImportedFontsH();
        streams = conformance.ReencodeImportedLZWH();
        repairSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        added = doc.Part<zorva::ImportedObjects>().PoolSize() - before;
        // The repairs have to come before this call, which writes the file; -1 is its success
        // value.
        if (pdfCloseFile(pdf) != -1) state.SkipWithError("save failed");
        pdfDeletePDF(pdf);
    }
    // The two repair counts and the added objects are those of the last iteration, not sums. Only
    // repair_s accumulates, and kAvgIterations divides it by the number of iterations.
    state.counters["fonts_repaired"] = fonts;
    state.counters["lzw_repaired"] = streams;
    state.counters["pool_objects_added"] = added;
    state.counters["repair_s"] = benchmark::Counter(repairSeconds, benchmark::Counter::kAvgIterations);
    // The error_code overloads do not throw, so a skipped run that left no file still reaches the
    // end of the function. The size has to be read before the file is removed.
    std::error_code ec;
    state.counters["out_bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
    state.counters["in_bytes"] = static_cast<double>(input.size());
    std::filesystem::remove(out, ec);
}

// ghostscript's pdfwrite embedding every font of the merged input.
void BM_MergeRepairSavePeer(benchmark::State& state) {
    // The input is written to disk once, outside the timed loop. The stream is a temporary, so it
    // is flushed and closed at the end of its statement, before gs starts.
    const std::string in = TempPath("zorva_bench_import_conform_in.pdf");
    const std::string out = TempPath("zorva_bench_import_conform_gs.pdf");
    { std::ofstream(in, std::ios::binary) << MergedInput(); }
    std::vector<std::string> args = {
        "gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-dEmbedAllFonts=true", "-o", out, in};
    // The pointers refer into the strings of args, which must outlive the loop and stay unchanged.
    // The list ends with a null pointer, as posix_spawnp requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The order of the tests matters: waitpid needs a pid from a successful spawn, and
        // WEXITSTATUS means something only after WIFEXITED. The wait also brings the child's whole
        // run into the measured real time.
        if (posix_spawnp(&pid, "gs", nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ghostscript failed or is missing");
            break;
        }
    }
    std::error_code ec;
    state.counters["out_bytes"] = static_cast<double>(std::filesystem::file_size(out, ec));
    std::filesystem::remove(in, ec);
    std::filesystem::remove(out, ec);
}

BENCHMARK(BM_MergeRepairSave)->Unit(benchmark::kMillisecond)->Iterations(3);
// The work happens in the child, so it shows in the real time and not in this process's CPU time.
BENCHMARK(BM_MergeRepairSavePeer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
