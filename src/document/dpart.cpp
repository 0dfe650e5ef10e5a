/*
 * Keeps the tree of document parts as a flat list in which a node's handle is its position plus
 * one. The root has to be created before nodes are added. Deletion only marks a node, so the other
 * handles stay valid.
 */
#include "document/page_extras.h"

namespace zorva {

bool DPartTree::Reachable(size_t index) const {
    // Parents always precede their children, so the walk ends within the list.
    size_t steps = 0;
    for (size_t i = index; i < nodes.size() && steps <= nodes.size(); ++steps) {
        if (nodes[i].deleted) return false;
        // A parent of 0 or less means the node hangs directly on the root.
        if (nodes[i].parent <= 0) return true;
        i = static_cast<size_t>(nodes[i].parent - 1);
    }
    return false;
}

bool PageExtras::CreateDPartRootH(const std::vector<std::string>& names, int32_t recordLevel) {
    DPartTree& tree = tables.dparts;
    if (tree.root) return false;
    tree.root = true;
    tree.nodeNames = names;
    tree.recordLevel = recordLevel;
    tree.nodes.clear();
    return true;
}

uint32_t PageExtras::AddDPartNodeH(int32_t parent, int32_t firstPage, int32_t lastPage,
                                   const std::string& dpm) {
    DPartTree& tree = tables.dparts;
    if (!tree.root) return 0;
    // A parent must already be in the list, which gives the parent-first order Reachable relies
    // on.
    if (parent != 0 && (parent < 1 || parent > static_cast<int32_t>(tree.nodes.size()))) return 0;
    tree.nodes.push_back({parent, firstPage, lastPage, dpm, false});
    return static_cast<uint32_t>(tree.nodes.size());
}

bool PageExtras::DeleteDPartNodeH(int32_t node) {
    auto& nodes = tables.dparts.nodes;
    if (node < 1 || node > static_cast<int32_t>(nodes.size()) || nodes[node - 1].deleted) return false;
    nodes[node - 1].deleted = true;
    return true;
}

}  // namespace zorva
