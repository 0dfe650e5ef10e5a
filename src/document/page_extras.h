#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

struct ArticleBead {
    int32_t page = -1;  // page index when it was added; -1 for none
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct ArticleThread {
    std::string title;
    std::vector<ArticleBead> beads;
};

struct DPartNode {
    int32_t parent = 0;  // 0 top level, else the parent's node number
    int32_t firstPage = 0;
    int32_t lastPage = 0;
    std::string dpm;
    bool deleted = false;
};

struct DPartTree {
    bool root = false;
    std::vector<std::string> nodeNames;
    int32_t recordLevel = 0;
    std::vector<DPartNode> nodes;
    // The variable-data claim ("PDF/VT-1" and the like) that selects the
    // indirect form; set by the conformance settings.
    std::string vtVersion;
    // Whether node i lies under no deleted node, so some tree array holds it.
    bool Reachable(size_t index) const;
};

// Per-page and document extras: article threads, document parts and the
// buffers of the LGI text queries.
struct PageExtraTables {
    std::vector<ArticleThread> threads;
    DPartTree dparts;
    std::string lgiBuf;
    std::u16string lgiBufW;
};

}  // namespace zorva
