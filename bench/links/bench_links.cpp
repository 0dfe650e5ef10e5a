// Pages full of links: every page gets 50 page links (destination types
// cycling through the views, targets spread over the document), and ten of
// them per page also carry a bound action (a GoTo, a URI or a Named action,
// as their own action or on an additional-actions event). Run with 2,000
// and 4,000 pages and saved to a file; when the writer finds an
// annotation's bindings in constant time, save_s grows no faster than the
// page count (the 4,000-page run stays within 2.2 times the 2,000-page one).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../support/bench_build_save.h"
#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "foundation/zorva_memory.h"
#include "zorva.h"

namespace {

constexpr int kLinksPerPage = 50;
constexpr int kBoundPerPage = 10;  // 20,000 bound actions on 2,000 pages

// Fills the open page with its links and binds actions to some of them, as
// the link creators and the action exports leave the tables.
void FillPage(zorva::TRuzuvAduDoc& doc, int page, int pages) {
    zorva::Annotations& annots = doc.Part<zorva::Annotations>();
    zorva::Actions& actions = doc.Part<zorva::Actions>();
    for (int i = 0; i < kLinksPerPage; ++i) {
        zorva::Annot link = zorva::NewAnnotRecord(doc, zorva::kAnnotLink, "");
        const double x = 20 + (i % 5) * 110, y = 20 + (i / 5) * 70;
        link.rect = {x, y, x + 100, y + 20};
        link.destPage = 1 + (page * 7 + i) % pages;
        link.destType = i % 8;
        link.destValues = {x, y, 0, 0};
        const uint32_t handle = annots.AddCreated(std::move(link));
        if (i % (kLinksPerPage / kBoundPerPage) != 0) continue;
        zorva::Action action;
        action.kind = i % 3 == 0 ? zorva::kActionGoTo : i % 3 == 1 ? zorva::kActionURI : zorva::kActionNamed;
        action.param1 = 1 + (page + i) % pages;
        action.param2 = 1;
        action.text = action.kind == zorva::kActionURI ? "https://example.org/p" + std::to_string(page)
                                                       : std::string("NextPage");
        actions.actions.push_back(std::move(action));
        const auto actionHandle = static_cast<uint32_t>(actions.actions.size());
        const int32_t event = i % 2 == 0 ? 3 : 4 + i % 5;
        actions.actionBindings.push_back({zorva::kActObjAnnot, handle, event, actionHandle});
    }
}

bool BuildPages(void* pdf, int pages) {
    zorva::TRuzuvAduDoc* doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    if (!doc) return false;
    // Room up front: moving a table of large records as it grows is not
    // what this measures.
    const auto links = static_cast<size_t>(pages) * kLinksPerPage;
    doc->Part<zorva::Annotations>().table.reserve(links);
    doc->Part<zorva::Actions>().actions.reserve(static_cast<size_t>(pages) * kBoundPerPage);
    doc->Part<zorva::Actions>().actionBindings.reserve(static_cast<size_t>(pages) * kBoundPerPage);
    for (int p = 0; p < pages; ++p) {
        if (pdfAppend(pdf) != -1) return false;
        FillPage(*doc, p, pages);
        if (pdfEndPage(pdf) != -1) return false;
    }
    return true;
}

void BM_LinkedPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const benchtiming::BuildSaveTimes t = benchtiming::TimeBuildAndSave(
        state, "bench_links", [pages](void* pdf) { return BuildPages(pdf, pages); });
    state.counters["build_s"] = t.buildSeconds;
    state.counters["save_s"] = t.saveSeconds;
    state.counters["s_per_1k_links"] = (t.buildSeconds + t.saveSeconds) / (pages * kLinksPerPage / 1000.0);
}

BENCHMARK(BM_LinkedPages)->Arg(2000)->Arg(4000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
