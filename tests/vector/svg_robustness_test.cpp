#include <gtest/gtest.h>
#include <pthread.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "vector/svg/svg_converter.h"

// Hostile SVG text: the converter gives a result or false, never a crash,
// never a number PDF cannot read, and bounded work. Runs in the sanitizer
// build as well.

namespace {

using zorva::SvgConverter;
using zorva::SvgResourceCallbacks;
using namespace std::string_literals;

std::string Svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>";
}

// "use" of a group holding three nested groups and the next "use", to the
// given number of levels.
std::string ChainedUsesOfDepth(int levels) {
    std::string defs = "<defs>";
    for (int k = 1; k <= levels; ++k) {
        defs += "<g id=\"l" + std::to_string(k) + "\"><g><g><g><rect width=\"1\" height=\"1\"/>";
        if (k < levels) defs += "<use href=\"#l" + std::to_string(k + 1) + "\"/>";
        defs += "</g></g></g></g>";
    }
    return Svg(defs + "</defs><use href=\"#l1\"/>");
}

// True when every blank-separated word of the content is an operator or a
// plain number a content stream can hold.
bool ContentNumbersAreSound(const std::string& out, std::string& bad) {
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find_first_of(" \n", at);
        const std::string word = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (word.empty()) continue;
        const char c = word[0];
        if (c != '-' && (c < '0' || c > '9')) continue;  // an operator, a name or "["
        char* stop = nullptr;
        const double v = std::strtod(word.c_str(), &stop);
        if (*stop != '\0' && *stop != ']') {
            bad = word;
            return false;
        }
        if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) {
            bad = word;
            return false;
        }
    }
    return true;
}

void ExpectResultOrFalse(const std::string& svg, const char* name) {
    SCOPED_TRACE(name);
    std::string out = "stale";
    bool cut = false;
    const bool ok = zorva::SVGToPDF(svg, 0, 0, 100, 100, "F1", SvgResourceCallbacks{}, out, &cut);
    if (!ok) {
        EXPECT_TRUE(out.empty());
        return;
    }
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.compare(0, 10, "q\n0 j 0 J\n"), 0);
    EXPECT_EQ(out.substr(out.size() - 2), "Q\n");
    std::string bad;
    EXPECT_TRUE(ContentNumbersAreSound(out, bad)) << bad;
}

TEST(SvgRobustness, UnterminatedTagsAndQuotes) {
    struct Case {
        const char* name;
        std::string svg;
    } cases[] = {
        {"root without '>'", "<svg viewBox=\"0 0 10 10\""},
        {"bare <svg", "<svg"},
        {"open root", "<svg viewBox=\"0 0 10 10\">"},
        {"unterminated child tag", "<svg viewBox=\"0 0 10 10\"><rect width=\"5\" height=\"5\""},
        {"unterminated quote", "<svg viewBox=\"0 0 10 10\"><rect width=\"5\" height=\"5/></svg>"},
        {"unterminated single quote", "<svg viewBox='0 0 10 10'><rect width='5' fill='red/><g></svg>"},
        {"unterminated path data", "<svg viewBox=\"0 0 10 10\"><path d=\"M0 0 L5 5 A3 3 0 1 1"},
        {"unterminated comment", "<svg viewBox=\"0 0 10 10\"><!-- <rect width=\"5\" height=\"5\"/>"},
        {"unterminated style",
         "<svg viewBox=\"0 0 10 10\"><rect width=\"5\" height=\"5\" style=\"fill:red;stroke:"},
        {"unclosed groups",
         "<svg viewBox=\"0 0 10 10\"><g><g><g opacity=\"0.5\"><rect width=\"5\" height=\"5\"/>"},
        {"stray closing tags",
         "<svg viewBox=\"0 0 10 10\"></g></g><rect width=\"5\" height=\"5\"/></svg></svg>"},
        {"unterminated use", "<svg viewBox=\"0 0 10 10\"><use href=\"#"},
        {"unterminated nested svg", "<svg viewBox=\"0 0 10 10\"><svg width=\"5\" viewBox=\"0 0 1"},
        {"lone '<'", "<svg viewBox=\"0 0 10 10\"><<<<rect <"},
        {"zero bytes", "<svg viewBox=\"0 0 10 10\"><rect width=\"5\0\" height=\"5\"/>\0</svg>"s},
    };
    for (const Case& c : cases) ExpectResultOrFalse(c.svg, c.name);
}

TEST(SvgRobustness, HugeNumbersAndNaNInTransforms) {
    const char* transforms[] = {
        "scale(1e308) rotate(1e308) translate(-1e308 1e308)",
        "scale(1e308) scale(1e308)",
        "matrix(nan nan nan nan nan nan)",
        "matrix(1e308 1e308 1e308 1e308 1e308 1e308) matrix(-1e308 1 1 -1e308 0 0)",
        "rotate(NaN) translate(inf -inf)",
        "scale(1e-320) scale(1e320)",
        "translate(111111111111111111111111111111111111111111111111111111111111111111111111111111111111)",
        "rotate(90 1e308 -1e308) scale(0)",
    };
    for (const char* t : transforms) {
        const std::string tr = t;
        ExpectResultOrFalse(Svg("<g transform=\"" + tr +
                                "\"><rect width=\"5\" height=\"5\" stroke=\"black\" "
                                "stroke-dasharray=\"1 2\" rx=\"1e308\"/><circle r=\"3\"/>"
                                "<path d=\"M0 0 A5 5 0 1 1 10 0 Q1e308 1 2 2\"/></g>"),
                            t);
        ExpectResultOrFalse(Svg("<defs><symbol id=\"s\" viewBox=\"0 0 1e-300 1e-300\"><rect width=\"1\" "
                                "height=\"1\"/></symbol></defs><use href=\"#s\" transform=\"" +
                                tr + "\" width=\"1e308\"/>"),
                            t);
        ExpectResultOrFalse(Svg("<svg transform=\"" + tr +
                                "\" x=\"1e308\" width=\"1e308\" height=\"1e-308\" "
                                "viewBox=\"0 0 1e-308 1e308\"><line x2=\"1e308\"/></svg>"),
                            t);
    }
    ExpectResultOrFalse(
        Svg("<path stroke=\"black\" stroke-width=\"1e308\" stroke-dasharray=\"1e308 1e308\" "
            "stroke-dashoffset=\"-1e308\" d=\"M1e308 1e308 A1e308 1e-308 1e308 1 1 -1e308 5\"/>"),
        "huge path numbers");
    ExpectResultOrFalse("<svg viewBox=\"0 0 1e308 1e-308\"><rect width=\"1e308\" height=\"1\"/></svg>",
                        "huge root viewBox");
}

// Nesting far beyond the depth limit costs no stack: the converter skips
// what lies too deep. Run in a child, where an overflow would only kill it.
TEST(SvgRobustness, HundredThousandNestedGroups) {
    const struct {
        const char* open;
        const char* close;
    } kinds[] = {{"<g>", "</g>"}, {"<x>", "</x>"}, {"<a>", "</a>"}, {"<svg>", "</svg>"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.open);
        std::string svg = "<svg viewBox=\"0 0 100 100\">";
        svg.reserve(1000000);
        for (int i = 0; i < 100000; ++i) svg += kind.open;
        svg += "<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>";
        for (int i = 0; i < 100000; ++i) svg += kind.close;
        svg += "</svg>";
        const int result = testsupport::RunInChild(
            [&] {
                std::string out;
                if (!zorva::SVGToPDF(svg, 0, 0, 100, 100, "F1", SvgResourceCallbacks{}, out)) return 1;
                // The rectangle lies far too deep to be drawn.
                if (out.find("1.000 98.000 m\n") != std::string::npos) return 2;
                return out.compare(0, 10, "q\n0 j 0 J\n") == 0 ? 0 : 3;
            },
            [] { testsupport::LimitAddressSpaceAbove(rlim_t{2} << 30); });
        EXPECT_EQ(result, 0);
    }
}

std::string ReadFuzzSeed(const std::string& name) {
    std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/fuzz/svg/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "defs" of `levels` groups of ten "use" of the level below, over `leaf`.
std::string UseFanOut(const std::string& leaf, int levels) {
    std::string defs = "<defs>" + leaf;
    for (int level = 1; level <= levels; ++level) {
        defs += "<g id=\"l" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) defs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        defs += "</g>";
    }
    return defs + "</defs>";
}

std::string PolygonPoints(int count) {
    std::string points;
    for (int i = 0; i < count; ++i) points += std::to_string(i % 97) + "," + std::to_string(i % 89) + " ";
    return points;
}

// Kilobytes of nested "use", markers, clip paths or pattern tiles multiply
// to millions of drawings inside the element budget: whatever is drawn a
// second time counts against the reuse budget, which ends each drawing
// early. Each runs in a child with a memory cap and a CPU-time cap far
// above what the budget allows, so that a regression fails, not hangs.
TEST(SvgRobustness, HostileFanOutStopsAtTheReuseBudget) {
    std::string markerChain = "<defs>";
    for (int level = 1; level <= 5; ++level) {
        const std::string next = "url(#m" + std::to_string(level + 1) + ")";
        markerChain += "<marker id=\"m" + std::to_string(level) +
                       "\" markerWidth=\"4\" markerHeight=\"4\" overflow=\"visible\"><polyline stroke=\"black\" "
                       "points=\"" + PolygonPoints(20) + "\"" +
                       (level < 5 ? " marker-start=\"" + next + "\" marker-mid=\"" + next + "\" marker-end=\"" +
                                        next + "\""
                                  : std::string()) +
                       "/></marker>";
    }
    markerChain += "</defs><line x2=\"50\" stroke=\"black\" marker-start=\"url(#m1)\"/>";
    std::string sharedClip = "<defs><clipPath id=\"c\"><polygon points=\"" + PolygonPoints(5000) +
                             "\"/></clipPath></defs>";
    for (int i = 0; i < 2000; ++i) sharedClip += "<rect width=\"9\" height=\"9\" clip-path=\"url(#c)\"/>";
    const struct {
        const char* name;
        std::string svg;
        bool cut;  // the budget must end it (the seeds of the fuzz corpus may end sooner)
    } cases[] = {
        {"use of use, ten million squares", Svg(UseFanOut("<rect id=\"l0\" width=\"1\" height=\"1\"/>", 7) + "<use href=\"#l7\"/>"), true},
        {"use of a long path",
         Svg(UseFanOut("<polygon id=\"l0\" points=\"" + PolygonPoints(300) + "\"/>", 4) + "<use href=\"#l4\"/>"),
         true},
        {"markers of markers", Svg(markerChain), true},
        {"use inside a clip path",
         Svg(UseFanOut("<rect id=\"l0\" width=\"1\" height=\"1\"/>", 7) +
             "<clipPath id=\"c\"><use href=\"#l7\"/></clipPath><rect width=\"9\" height=\"9\" "
             "clip-path=\"url(#c)\"/>"),
         true},
        {"one clip path for many elements", Svg(sharedClip), true},
        {"pattern tiles",
         Svg("<defs><pattern id=\"p\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\"><polygon "
             "points=\"" + PolygonPoints(5000) + "\"/></pattern></defs><rect width=\"100\" height=\"100\" "
             "fill=\"url(#p)\"/><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/>"),
         true},
        {"seed oom-marker-fanout.svg", ReadFuzzSeed("oom-marker-fanout.svg"), false},
        {"seed timeout-marker-cycle.svg", ReadFuzzSeed("timeout-marker-cycle.svg"), false},
        {"seed clip_fanout.svg", ReadFuzzSeed("clip_fanout.svg"), false},
        {"seed slow-use-fanout-a.svg", ReadFuzzSeed("slow-use-fanout-a.svg"), false},
        {"seed slow-use-fanout-b.svg", ReadFuzzSeed("slow-use-fanout-b.svg"), false},
        {"seed slow-use-fanout-c.svg", ReadFuzzSeed("slow-use-fanout-c.svg"), false},
    };
    SvgResourceCallbacks services;
    services.groupService = [](const std::string&, double, double, double, double, double, int32_t) {
        return std::string("/Fm1 Do\n");
    };
    services.tilingService = [](const std::string&, double, double) { return std::string("P1"); };
    services.softMaskService = [](const std::string&, double, double, double, double) { return std::string("M1"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.svg.empty());
        const int result = testsupport::RunInChild(
            [&] {
                SvgConverter conv;
                conv.services = services;
                std::string out;
                if (!conv.Run(c.svg, 0, 0, 100, 100, out)) return 1;
                if (out.size() < 2 || out.substr(out.size() - 2) != "Q\n") return 2;
                // The budget is checked between elements and path commands:
                // one element's numbers may pass it.
                if (conv.reuseWork > zorva::kMaxSvgReuseWork + 20000) return 3;
                if (c.cut && conv.cutReason != zorva::SvgCut::Reuse) return 4;
                if (c.cut && !conv.elementBudgetCut) return 5;
                return 0;
            },
            [] {
                testsupport::LimitAddressSpaceAbove(rlim_t{1} << 30);
                const rlimit cpu{120, 120};
                setrlimit(RLIMIT_CPU, &cpu);
            });
        EXPECT_EQ(result, 0);
    }
}

// Drawn once, a "use" target costs nothing against the reuse budget: a
// drawing kept whole in "defs" and shown through one "use" draws all of it.
TEST(SvgRobustness, ContentShownOnceIsNotCountedAsReuse) {
    std::string defs = "<defs><g id=\"all\">";
    for (int i = 0; i < 3000; ++i)
        defs += "<polygon points=\"" + PolygonPoints(400 + i % 7) + "\"/>";
    defs += "</g></defs><use href=\"#all\"/>";
    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run(Svg(defs), 0, 0, 100, 100, out));
    EXPECT_EQ(conv.reuseWork, 0);
    EXPECT_FALSE(conv.elementBudgetCut);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'f'), 3000) << "one fill per polygon";
}

// A start tag of megabytes (here 9 MiB of path data) is left out without
// reading it, its neighbours drawn; the conversion says so.
TEST(SvgRobustness, OverlongStartTagsAreLeftOut) {
    std::string d = "M0 0";
    while (d.size() < (size_t{9} << 20)) d += " L1 2 3 4 5 6 7 8";
    const struct {
        const char* name;
        std::string svg;
        bool drawn;  // a root that long leaves nothing to draw
    } cases[] = {
        {"path", Svg("<rect width=\"5\" height=\"5\"/><path d=\"" + d + "\"/><circle r=\"3\"/>"), true},
        {"polyline", Svg("<rect width=\"5\" height=\"5\"/><polyline points=\"" + d.substr(1) + "\"/><circle r=\"3\"/>"),
         true},
        {"transform of a group",
         Svg("<rect width=\"5\" height=\"5\"/><g transform=\"" + std::string(9 << 20, ' ') +
             "scale(2)\"><circle r=\"3\"/></g>"),
         true},
        {"root", "<svg viewBox=\"0 0 100 100\" data=\"" + d + "\"><rect width=\"5\" height=\"5\"/></svg>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SvgConverter conv;
        std::string out;
        ASSERT_EQ(conv.Run(c.svg, 0, 0, 100, 100, out), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(conv.cutReason, zorva::SvgCut::LongTag);
        EXPECT_LT(out.size(), 4000u);
        EXPECT_NE(out.find("0.000 100.000 m\n5.000 100.000 l\n"), std::string::npos) << "the square";
        EXPECT_NE(out.find("3.000 100.000 m\n"), std::string::npos) << "the circle, at scale 1";
    }
}

// A marker drawing lines with that same marker at both ends doubles at
// every level: the depth limit and the element budget bound it.
TEST(SvgRobustness, SelfReferencingMarkers) {
    const std::string svg =
        Svg("<defs><marker id=\"m\" markerWidth=\"4\" markerHeight=\"4\" markerUnits=\"userSpaceOnUse\" "
            "overflow=\"visible\"><line x2=\"3\" stroke=\"none\" marker-start=\"url(#m)\" "
            "marker-end=\"url(#m)\"/>"
            "</marker></defs>"
            "<line x1=\"10\" y1=\"10\" x2=\"50\" y2=\"10\" stroke=\"black\" marker-start=\"url(#m)\" "
            "marker-end=\"url(#m)\"/>");
    SvgConverter conv;
    std::string out;
    ASSERT_TRUE(conv.Run(svg, 0, 0, 100, 100, out));
    // Inside its own content the marker is unusable: each end of the outer
    // line gets it once, and its line places nothing.
    EXPECT_FALSE(conv.elementBudgetCut);
    EXPECT_EQ(conv.renderDepth, 0);
    EXPECT_TRUE(conv.serverChain.empty());
    std::string bad;
    EXPECT_TRUE(ContentNumbersAreSound(out, bad)) << bad;
    EXPECT_LT(out.size(), 2000u) << out;
}

// Hosts call from threads whose stacks are smaller than a main thread's:
// drawings nested to the depth limit, in each recursive form, fit in 1 MiB
// (more in the sanitizer build, whose frames are larger).
TEST(SvgRobustness, DeepestNestingFitsAThreadStack) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr size_t kStack = size_t{8} << 20;
#else
    constexpr size_t kStack = size_t{1} << 20;
#endif
    auto nested = [](const std::string& open, const std::string& close) {
        std::string body;
        for (int i = 0; i < 300; ++i) body += open;
        body += "<rect width=\"1\" height=\"1\"/>";
        for (int i = 0; i < 300; ++i) body += close;
        return Svg(body);
    };
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {
        {"groups", nested("<g opacity=\"0.5\" transform=\"translate(1)\">", "</g>")},
        {"nested svg", nested("<svg width=\"50\" height=\"50\" viewBox=\"0 0 10 10\">", "</svg>")},
        {"unknown elements", nested("<x>", "</x>")},
        {"use chains", ChainedUsesOfDepth(40)},
        {"markers in markers",
         Svg("<defs><marker id=\"m\" markerWidth=\"4\" markerHeight=\"4\" markerUnits=\"userSpaceOnUse\">"
             "<line x2=\"3\" stroke=\"black\" marker-end=\"url(#m)\"/></marker></defs>"
             "<line x2=\"5\" stroke=\"black\" marker-end=\"url(#m)\"/>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = testsupport::RunInChild([&] {
            struct Job {
                const std::string* svg;
                bool ok = false;
            } job{&c.svg};
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, kStack);
            pthread_t thread;
            const auto run = [](void* arg) -> void* {
                auto* j = static_cast<Job*>(arg);
                std::string out;
                SvgResourceCallbacks services;
                services.groupService = [](const std::string& content, double, double, double, double, double,
                                           int32_t) { return content; };
                j->ok = zorva::SVGToPDF(*j->svg, 0, 0, 100, 100, "F1", services, out);
                return nullptr;
            };
            if (pthread_create(&thread, &attr, run, &job) != 0) return 2;
            pthread_join(thread, nullptr);
            return job.ok ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
