// What an opened file holds once every object was resolved, counted by the
// heap itself: the bytes of every live block, allocator rounding included.
// Object streams pack small objects tightly; the objects parsed from them
// must not cost many times the text they came from.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/oracle.h"

namespace {

std::atomic<int64_t> gLiveBytes{0};

void* CountedAlloc(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    gLiveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void CountedFree(void* p) noexcept {
    if (!p) return;
    gLiveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace {

using zorva::PdfSourceDoc;

std::string Obj(int num, const std::string& body) {
    return std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
}

std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Objects 1-3 plain (catalog, pages, one page), object 4 an unfiltered
// object stream of the members numbered from 5, and a cross-reference
// stream (/W [1 4 4]) for all of them.
std::string ObjStmFile(const std::vector<std::string>& members) {
    std::string header, body;
    for (size_t i = 0; i < members.size(); ++i) {
        header += std::to_string(5 + i) + " " + std::to_string(body.size()) + " ";
        body += members[i] + "\n";
    }
    std::string bytes = "%PDF-1.5\n";
    std::string rows;
    const auto row = [&rows](int type, uint32_t a, uint32_t b) { fixture::AppendXRefRow(rows, type, a, b); };
    row(0, 0, 65535);
    const std::string plain[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"};
    for (int n = 1; n <= 3; ++n) {
        row(1, static_cast<uint32_t>(bytes.size()), 0);
        bytes += Obj(n, plain[n - 1]);
    }
    const int count = static_cast<int>(members.size());
    row(1, static_cast<uint32_t>(bytes.size()), 0);
    bytes += Obj(
        4, Stream("/Type /ObjStm /N " + std::to_string(count) + " /First " + std::to_string(header.size()),
                  header + body));
    for (int i = 0; i < count; ++i) row(2, 4, static_cast<uint32_t>(i));
    const int xrefNum = 5 + count;
    const size_t xrefAt = bytes.size();
    row(1, static_cast<uint32_t>(xrefAt), 0);
    bytes +=
        Obj(xrefNum,
            Stream("/Type /XRef /Size " + std::to_string(xrefNum + 1) + " /W [1 4 4] /Root 1 0 R", rows));
    return bytes + "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
}

// The text's tokens, one space apart, so that layouts compare equal.
std::string Tokens(const std::string& text) {
    std::string spaced;
    for (char ch : text) {
        if (ch == '[' || ch == ']') {
            spaced += ' ';
            spaced += ch;
            spaced += ' ';
        } else {
            spaced += ch == '\n' ? ' ' : ch;
        }
    }
    std::string out;
    for (size_t i = 0; i < spaced.size(); ++i)
        if (spaced[i] != ' ' || (!out.empty() && out.back() != ' ')) out += spaced[i];
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

TEST(HeldMemory, ObjectsOfObjectStreamsCostAFewTimesTheirText) {
    // Every object stays cached for the life of the document, so what one
    // member costs is what a file of them costs. Parsed as a heap block per
    // value, with a 40-byte entry per key and grown arrays, members took
    // nine to thirteen times their text.
    const int count = 20000;
    const struct {
        const char* name;
        std::string (*member)(int i);
    } cases[] = {
        {"annotations",
         [](int i) {
             const std::string x = std::to_string(i % 500);
             return "<< /Type /Annot /Subtype /Square /Rect [" + x + " " + x + " " +
                    std::to_string(i % 500 + 10) + " 40] /C [1 0 0] /Border [0 0 1] /F 4 /P 3 0 R /NM (a" +
                    std::to_string(i) + ") >>";
         }},
        {"widths",
         [](int i) { return "[" + std::to_string(i % 7) + " 250 333 500 500 833 778 180 333 333 500]"; }},
        {"font descriptors",
         [](int i) {
             return "<< /Type /FontDescriptor /FontName /ABCDEF+Font" + std::to_string(i) +
                    " /Flags 32 /FontBBox [-168 -218 1000 898] /ItalicAngle 0 /Ascent 683 /Descent -217 "
                    "/CapHeight 662 /StemV 84 /FontFile2 3 0 R >>";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> members;
        for (int i = 0; i < count; ++i) members.push_back(c.member(i));
        const std::string file = ObjStmFile(members);
        members.clear();
        members.shrink_to_fit();

        testsupport::TempDir dir;
        testsupport::WriteFile(dir.Path("members.pdf"), file);
        const auto checked = testsupport::RunTool({"qpdf", "--check", dir.Path("members.pdf")});
        ASSERT_EQ(checked.status, 0) << checked.output;

        const int64_t before = gLiveBytes.load();
        PdfSourceDoc doc(fixture::Mem(file), "", false);
        ASSERT_TRUE(doc.usable);
        int resolved = 0;
        for (int n = 5; n < 5 + count; ++n) resolved += doc.Resolve(static_cast<uint32_t>(n)) ? 1 : 0;
        EXPECT_EQ(resolved, count);
        // What the document holds with every object cached, beside the copy
        // of the file it reads from.
        const int64_t held = gLiveBytes.load() - before - static_cast<int64_t>(file.size());
        EXPECT_LT(held, 8 * static_cast<int64_t>(file.size()))
            << "held " << held << " bytes for " << file.size();
        // Held compactly, the members still write back as they were written.
        for (int i : {0, 1, count - 1}) {
            zorva::IPtr<zorva::IPdfStream> out = zorva::NewMemoryStream();
            doc.Resolve(static_cast<uint32_t>(5 + i))->WritePdf(out);
            std::string text(static_cast<size_t>(out->Size()), '\0');
            out->Seek(0, zorva::SeekOrigin::Begin);
            out->Read(text.data(), text.size());
            EXPECT_EQ(Tokens(text), Tokens(c.member(i)));
        }
    }
}

}  // namespace
