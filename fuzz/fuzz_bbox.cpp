// Measures arbitrary bytes as page content. Template A has the input as its
// content and B a fixed one that draws A, so "Do" descends and meets cycles.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/content_bbox.h"

namespace {

// Answers the scanner's resource lookups from the name alone, so the input's bytes steer which
// kinds, templates and shadings it meets.
class LoopResources : public zorva::BBoxResources {
public:
    explicit LoopResources(std::string_view content) : content_(content) {}
    int32_t ColorSpaceKind(std::string_view name) const override {
        return static_cast<int32_t>(name.size() % 4);
    }
    bool FindTemplate(std::string_view name, Template& out) const override {
        if (name != "A" && name != "B") return false;
        out.bbox = {0, 0, 100, 100};
        out.matrix = {0.5, 0, 0, 0.5, 10, 10};
        // Each name gets the same address on every lookup and the two differ, so the pointer can
        // identify a template; the ints' values are never read here.
        out.canvas = name == "A" ? &tagA_ : &tagB_;
        // B draws itself after A: its scale of 2 cancels the matrix's 0.5, so each nested B keeps
        // its size and shifts by 20 units rather than shrinking away.
        out.content =
            name == "A" ? content_ : std::string_view("/A Do 0 0 1 1 re f q 2 0 0 2 0 0 cm /B Do Q");
        return true;
    }
    bool FindShading(std::string_view name, int32_t& type, std::vector<double>& coords) const override {
        if (name.empty()) return false;
        type = name.front() == 'R' ? 3 : 2;
        // Zero to seven equal coordinates, whatever the type: "R1" gives type 3 with two, fewer
        // than the six a radial shading needs.
        coords.assign(name.size() % 8, 5.0);
        return true;
    }

private:
    // Not owned: the fuzzer's input must outlive this object.
    std::string_view content_;
    int tagA_ = 0, tagB_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    LoopResources resources(content);
    zorva::BBoxResult result;
    const int32_t mark = size > 0 ? data[0] : 1;
    zorva::ScanContentBBox(content, resources, {0, 0, 612, 792}, mark, result);
    return 0;
}
