#include "document/doc.h"

namespace zorva {

int32_t TRuzuvAduDoc::CreateArticleThread(const std::string& title) {
    auto& threads = content.pageExtras.threads;
    threads.push_back({title, {}});
    return static_cast<int32_t>(threads.size());
}

int32_t TRuzuvAduDoc::AddArticleBead(double x, double y, double width, double height) {
    auto& threads = content.pageExtras.threads;
    if (threads.empty()) return 0;
    auto& beads = threads.back().beads;
    beads.push_back({content.currentPage, x, y, width, height});
    return static_cast<int32_t>(beads.size());
}

}  // namespace zorva
