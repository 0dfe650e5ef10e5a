// Both content-text renamers over arbitrary bytes. The first two lines give
// an old and a new name, the rest is the text. The renamers must end on any
// input, copy the text unchanged when nothing can be renamed, and write each
// new name so that it reads back as one whole name.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "render/assembly/resource_name_rewrite.h"

namespace {

std::string_view TakeLine(std::string_view& in) {
    const size_t end = in.find('\n');
    const std::string_view line = in.substr(0, end);
    in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string oldName(TakeLine(in));
    const std::string newName(TakeLine(in));
    const std::string_view text = in;

    const std::string replaced = zorva::ReplaceFormRefH(text, oldName, newName);
    if (text.find('/') == std::string_view::npos && replaced != text) std::abort();

    if (zorva::RemapAPResourceNamesH(text, {}, {}, {}) != text) std::abort();
    const std::map<std::string, std::string> names{{oldName, newName}};
    const std::string remapped = zorva::RemapAPResourceNamesH(text, names, names, names);
    if (text.find('/') == std::string_view::npos && remapped != text) std::abort();

    // A renamed name followed by an operator renames back through the same
    // rewriter, whatever bytes the new name holds.
    const std::string there = zorva::ReplaceFormRefH("/Q Do", "Q", newName);
    if (zorva::ReplaceFormRefH(there, newName, "Q") != "/Q Do") std::abort();
    return 0;
}
