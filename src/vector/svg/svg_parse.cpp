#include "vector/svg/svg_parse.h"

namespace zorva {

std::vector<SvgNode> ParseSvgTree(std::string_view, size_t) { return {}; }
bool GetAttr(std::string_view, std::string_view, std::string& value) {
    value.clear();
    return false;
}
void ParseNums(std::string_view, std::vector<double>& numbers, std::string& commands) {
    numbers.clear();
    commands.clear();
}
double AttrF(std::string_view, std::string_view, double def) { return def; }
bool IsSvgDefTag(std::string_view) { return false; }

}  // namespace zorva
