#include "content/content_bbox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using zorva::BBoxRect;
using zorva::BBoxResources;
using zorva::BBoxResult;
using zorva::ScanContentBBox;

// Templates by name, each with its own canvas identity and content.
class FakeResources : public BBoxResources {
public:
    struct Tpl {
        std::array<double, 4> bbox;
        std::string content;
        bool hasCanvas = true;
    };
    std::map<std::string, Tpl> templates;
    std::map<std::string, int32_t> spaces;

    int32_t ColorSpaceKind(std::string_view name) const override {
        const auto it = spaces.find(std::string(name));
        return it == spaces.end() ? -1 : it->second;
    }
    bool FindTemplate(std::string_view name, Template& out) const override {
        const auto it = templates.find(std::string(name));
        if (it == templates.end()) return false;
        out.bbox = it->second.bbox;
        out.canvas = it->second.hasCanvas ? &it->second : nullptr;
        out.content = it->second.content;
        return true;
    }
};

const BBoxRect kPage{0, 0, 1000, 1000};

BBoxResult Scan(const std::string& content, const BBoxResources& res, int32_t editMark = 1) {
    BBoxResult r;
    ScanContentBBox(content, res, kPage, editMark, r);
    return r;
}

void ExpectBox(const BBoxResult& r, double x1, double y1, double x2, double y2, const std::string& what) {
    ASSERT_TRUE(r.found) << what;
    EXPECT_NEAR(r.box.x1, x1, 1e-9) << what;
    EXPECT_NEAR(r.box.y1, y1, 1e-9) << what;
    EXPECT_NEAR(r.box.x2, x2, 1e-9) << what;
    EXPECT_NEAR(r.box.y2, y2, 1e-9) << what;
}

TEST(ContentBBox, TemplatesAreClippedToTheirBox) {
    FakeResources res;
    res.templates["T"] = {{0, 0, 10, 10}, "0 0 100 100 re f"};
    ExpectBox(Scan("q 2 0 0 2 5 5 cm /T Do Q", res), 5, 5, 25, 25, "scaled template");
    res.templates["Small"] = {{0, 0, 10, 10}, "2 2 3 3 re f"};
    ExpectBox(Scan("/Small Do", res), 2, 2, 5, 5, "a template contributes what it paints");
    res.templates["Blank"] = {{0, 0, 10, 10}, ""};
    EXPECT_FALSE(Scan("/Blank Do", res).found) << "a canvas without content paints nothing";
    res.templates["NoCanvas"] = {{0, 0, 10, 10}, "", false};
    ExpectBox(Scan("/NoCanvas Do", res), 0, 0, 10, 10, "without a canvas the whole box counts");
}

TEST(ContentBBox, SelfDrawingTemplatesEndWithTheirWholeBox) {
    FakeResources res;
    // A draws itself shifted: the repeated one counts with its whole box
    // (cut by the outer one), which reaches down to y = 0.
    res.templates["A"] = {{0, 0, 100, 10}, "1 1 2 2 re f q 1 0 0 1 50 0 cm /A Do Q"};
    ExpectBox(Scan("/A Do", res), 1, 0, 100, 10, "direct cycle");
    // A chain deeper than the nesting limit: level k paints a unit square
    // and draws level k + 1 10 to the right; its box is 100 - k high. Eight
    // levels are entered; level 8 counts with its whole box, cut by level
    // 7's, so the top of the union tells how deep the interpreter went.
    for (int i = 0; i < 12; ++i)
        res.templates["L" + std::to_string(i)] = {
            {0, 0, 1000, 100.0 - i}, "q 1 0 0 1 10 0 cm /L" + std::to_string(i + 1) + " Do Q 0 0 1 1 re f"};
    res.templates["L12"] = {{0, 0, 1000, 88}, "0 0 1 1 re f"};
    ExpectBox(Scan("/L0 Do", res), 0, 0, 1000, 92, "depth limit");
}

TEST(ContentBBox, Tokens) {
    FakeResources res;
    struct Case {
        const char* content;
        double x1, y1, x2, y2;
    };
    // Text without a known font: n bytes are n half ems wide.
    const Case cases[] = {
        {"BT /F 10 Tf (a\\)b\\051c) Tj ET 0 0 1 1 re f", 0, 0, 25, 10},  // escapes: five bytes
        {"BT /F 10 Tf <616263 6> Tj ET 0 0 1 1 re f", 0, 0, 20, 10},     // odd digit padded: four bytes
        {"BT /F 10 Tf (a(b)c) Tj ET 0 0 1 1 re f", 0, 0, 25, 10},        // nested parentheses kept
        {"BT /F 10 Tf (ab\\\ncd) Tj ET 0 0 1 1 re f", 0, 0, 20, 10},     // escaped line break dropped
        {"% 0 0 500 500 re f\n 0 0 1 1 re f", 0, 0, 1, 1},               // comment
        {"<< /A 1 >> 0 0 1 1 re f", 0, 0, 1, 1},                         // dictionary skipped
        {"BT /F 10 Tf 2 Tz 100 Tz 20 TL 0 100 Td T* (ab) ' ET 0 0 1 1 re f", 0, 0, 10, 70},
        {"BT /F 10 Tf 1 2 (ab) \" ET 0 0 1 1 re f", 0, 0, 12, 10},  // char spacing 2
        {"BT /F 10 Tf 1 0 0 1 100 200 Tm (a) Tj ET 0 0 1 1 re f", 0, 0, 105, 210},
        {"0 0 1 1 re +5 5 1 1 re f", 0, 0, 6, 6},  // a leading plus is a number
        {"1 0 0 1 5 5 cm 0 0 1 1 re f", 5, 5, 6, 6},
        {"0 0 1 1 re 5 5 1e2 1 re f", 0, 0, 105, 6},
        {"0 0 1 1 re 5 5 inf 1 re f", 0, 0, 1, 1},  // inf is an operator: the second re lacks operands
    };
    for (const Case& c : cases) ExpectBox(Scan(c.content, res), c.x1, c.y1, c.x2, c.y2, c.content);
}

TEST(ContentBBox, ColourSpacesDecideWhite) {
    FakeResources res;
    res.spaces["CS3"] = 1;
    EXPECT_FALSE(Scan("/CS3 cs 1 1 1 sc 0 0 5 5 re f", res).found) << "white in an RGB space";
    EXPECT_TRUE(Scan("/CS3 cs 1 1 0.9 sc 0 0 5 5 re f", res).found);
    EXPECT_FALSE(Scan("/DeviceCMYK cs 0 0 0 0 scn 0 0 5 5 re f", res).found);
    EXPECT_TRUE(Scan("/Pattern cs /P1 scn 0 0 5 5 re f", res).found) << "patterns are never white";
    EXPECT_TRUE(Scan("/Other cs 1 scn 0 0 5 5 re f", res).found) << "unknown spaces are never white";
    EXPECT_FALSE(Scan("1 1 1 RG 0 0 5 5 re S", res).found);
    EXPECT_FALSE(Scan("0 0 0 0 K 0 0 5 5 re s", res).found);
    EXPECT_TRUE(Scan("0 0 0 0 K 0 0 5 5 re b", res).found) << "the fill is black";
}

TEST(ContentBBox, MalformedContentIsHarmless) {
    FakeResources res;
    const char* inputs[] = {
        "(",
        "<",
        "<<",
        "/",
        "\\",
        "(\\",
        "(\\0",
        "<a",
        "[",
        "]",
        "Q Q Q cm re f",
        "W n",
        "1 2 3 4 5 6 7 8 9 cm",
        "BT [(a) 1 (b)",
        "q q q q",
        ")))",
        "%",
        "1e999999 0 1 1 re f",
        "Tr",
        "1e300 0 0 1e300 0 0 cm 0 0 1e300 1 re f",
    };
    for (const char* in : inputs) {
        BBoxResult r;
        ScanContentBBox(in, res, kPage, 1, r);
    }
    std::string nested(100000, '[');
    nested += std::string(100000, '(');
    BBoxResult r;
    ScanContentBBox(nested, res, kPage, 1, r);
    EXPECT_FALSE(r.found);
}

}  // namespace
