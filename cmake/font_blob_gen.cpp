// Build-time helper: deflates one font program (zlib format) and writes it as
// a C++ source defining `unsigned char <SYMBOL>[]` and `size_t <SYMBOL>_SIZE`
// in namespace zorva. Usage: font_blob_gen <font file> <symbol> <output.cpp>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <font file> <symbol> <output.cpp>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> raw((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return 1;
    if (raw.empty()) {
        std::fprintf(stderr, "font_blob_gen: cannot read %s\n", argv[1]);
        return 1;
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return 1;
    packed.resize(packedSize);

    const std::string symbol = argv[2];
    std::string text = "// Generated from " + std::string(argv[1]) + "; do not edit.\n#include <cstddef>\n\n";
    text += "namespace zorva {\n\nextern const unsigned char " + symbol + "[];\nextern const size_t " +
            symbol + "_SIZE;\n\n";
    text += "const unsigned char " + symbol + "[] =\n";
    // Three-digit octal escapes cannot run into the following character.
    static const char kOct[] = "01234567";
    for (size_t i = 0; i < packed.size(); i += 64) {
        text += "    \"";
        for (size_t k = i; k < packed.size() && k < i + 64; ++k) {
            const unsigned b = packed[k];
            text += '\\';
            text += kOct[(b >> 6) & 7];
            text += kOct[(b >> 3) & 7];
            text += kOct[b & 7];
        }
        text += "\"\n";
    }
    text += "    ;\nconst size_t " + symbol + "_SIZE = " + std::to_string(packed.size()) +
            ";\n\n}  // namespace zorva\n";

    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text;
    return out.good() ? 0 : 1;
}
