/*
 * Builds article threads: each bead joins the thread created last and takes the page current at
 * the call, so a thread must exist before its beads.
 */
#include "document/doc.h"
#include "document/page_extras.h"

namespace zorva {

int32_t PageExtras::CreateArticleThread(const std::string& title) {
    auto& threads = tables.threads;
    threads.push_back({title, {}});
    return static_cast<int32_t>(threads.size());
}

int32_t PageExtras::AddArticleBead(double x, double y, double width, double height) {
    auto& threads = tables.threads;
    // Bead numbers start at 1, so 0 means none was added.
    if (threads.empty()) return 0;
    auto& beads = threads.back().beads;
    beads.push_back({doc_.content.currentPage, x, y, width, height});
    return static_cast<int32_t>(beads.size());
}

}  // namespace zorva
