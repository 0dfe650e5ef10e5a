// Header comment lines, article threads with their bead rings, and the
// document-part tree.

#include <functional>

#include "document/doc.h"
#include "document/embedded_files.h"
#include "document/page_extras.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Turns an origin and a size into the two corners of a PDF rectangle: x 10, y 20, width 100,
// height 50 gives [10 20 110 70].
IPtr<IPdfArray> RectArray(const ArticleBead& b) {
    IPtr<IPdfArray> r = PdfArray();
    for (double v : {b.x, b.y, b.x + b.width, b.y + b.height}) r->Add(PdfReal(v));
    return r;
}

}  // namespace

void DocSerializer::WriteHeaderComments() {
    // Every line of a comment gets its own '%', so a line break inside one
    // never puts plain bytes into the file head.
    for (const std::string& comment : doc_.Part<Attachments>().tables.headerComments) {
        size_t start = 0;
        // The test is <= so that an empty comment still enters the loop once and writes a bare "%"
        // line.
        while (start <= comment.size()) {
            const size_t end = comment.find_first_of("\r\n", start);
            const size_t stop = end == std::string::npos ? comment.size() : end;
            PdfWriteBytes(out_, "%" + comment.substr(start, stop - start) + "\n");
            if (end == std::string::npos) break;
            // CR LF counts as one break: "a\r\nb" gives "%a" and "%b", while "a\n\nb" gives an
            // empty "%" line between them.
            start = end + (comment.compare(end, 2, "\r\n") == 0 ? 2 : 1);
            // A break at the very end adds no further line: "a\n" writes just "%a".
            if (start == comment.size()) break;
        }
    }
}

// Reserves the numbers of threads and beads ahead of writing, since a thread names its first bead
// and beads name neighbours written after them. Both lists are appended to, so they must start
// empty for index t to mean the same thread here and in WriteThreads.
void DocSerializer::NumberThreads() {
    for (const ArticleThread& thread : doc_.Part<PageExtras>().tables.threads) {
        threadNums_.push_back(xref_.AllocObj());
        std::vector<uint32_t> beads;
        for (size_t i = 0; i < thread.beads.size(); ++i) beads.push_back(xref_.AllocObj());
        beadNums_.push_back(std::move(beads));
    }
}

void DocSerializer::WriteThreads() {
    const auto& threads = doc_.Part<PageExtras>().tables.threads;
    for (size_t t = 0; t < threads.size(); ++t) {
        const std::vector<uint32_t>& nums = beadNums_[t];
        IPtr<IPdfDict> thread = PdfDict();
        thread->Put("Type", PdfNameObj("Thread"));
        IPtr<IPdfDict> info = PdfDict();
        info->Put("Title", PdfLitStr(threads[t].title));
        thread->Put("I", info);
        // A thread without beads gets no /F, and the loop below then never runs, so the modulo by
        // n never sees zero.
        if (!nums.empty()) thread->Put("F", PdfRef(nums[0], 0));
        WriteObj(threadNums_[t], thread);
        const size_t n = nums.size();
        for (size_t i = 0; i < n; ++i) {
            const ArticleBead& b = threads[t].beads[i];
            IPtr<IPdfDict> bead = PdfDict();
            bead->Put("Type", PdfNameObj("Bead"));
            bead->Put("T", PdfRef(threadNums_[t], 0));
            // The beads form a closed ring. With three beads, bead 2 has next (2+1)%3 = 0 and bead
            // 0 has previous (0+3-1)%3 = 2; adding n first keeps the unsigned index from wrapping.
            // A single bead points to itself both ways.
            bead->Put("N", PdfRef(nums[(i + 1) % n], 0));
            bead->Put("V", PdfRef(nums[(i + n - 1) % n], 0));
            // A bead with a page out of range loses its /P but stays in the ring, because its
            // neighbours already refer to its number.
            if (b.page >= 0 && b.page < pageCount_) bead->Put("P", PdfRef(pageNums_[b.page], 0));
            bead->Put("R", RectArray(b));
            WriteObj(nums[i], bead);
        }
    }
}

// Numbers are taken only when the tree has a root and a vtVersion. Otherwise dpartRootNum_ stays
// 0, which makes BuildDPartRoot nest the tree in place and WriteDParts and AddPageDPart do
// nothing.
void DocSerializer::NumberDParts() {
    const DPartTree& tree = doc_.Part<PageExtras>().tables.dparts;
    if (!tree.root || tree.vtVersion.empty()) return;
    dpartRootNum_ = xref_.AllocObj();
    dpartRootNodeNum_ = xref_.AllocObj();
    for (size_t i = 0; i < tree.nodes.size(); ++i)
        dpartNodeNums_.push_back(tree.Reachable(i) ? xref_.AllocObj() : 0);
}

// Gives null without a root, a reference when NumberDParts took numbers, and otherwise the whole
// tree as nested dictionaries.
IPtr<IPdfObj> DocSerializer::BuildDPartRoot() const {
    const DPartTree& tree = doc_.Part<PageExtras>().tables.dparts;
    if (!tree.root) return {};
    if (dpartRootNum_ != 0) return PdfRef(dpartRootNum_, 0);
    // Without the variable-data claim the tree is written in place; page
    // ranges still refer to page objects, the only form readers resolve.
    const auto& nodes = tree.nodes;
    // Parents are 1-based with 0 for the root, so the children of nodes[i] carry parent i + 1. The
    // scan looks at later nodes only; each recursion moves to a higher index and so must end,
    // whatever the parent links say.
    std::function<IPtr<IPdfDict>(size_t)> build = [&](size_t i) {
        IPtr<IPdfDict> node = PdfDict();
        node->Put("Type", PdfNameObj("DPart"));
        node->Put("DPM", PdfLitStr(nodes[i].dpm));
        IPtr<IPdfArray> kids = PdfArray();
        for (size_t k = i + 1; k < nodes.size(); ++k)
            if (!nodes[k].deleted && nodes[k].parent == static_cast<int32_t>(i + 1)) kids->Add(build(k));
        // Only a node without children gets a page range; /End is left out when the range is a
        // single page.
        if (kids->Count() > 0) {
            node->Put("DParts", kids);
        } else {
            if (nodes[i].firstPage >= 0 && nodes[i].firstPage < pageCount_)
                node->Put("Start", PdfRef(pageNums_[nodes[i].firstPage], 0));
            if (nodes[i].lastPage >= 0 && nodes[i].lastPage < pageCount_ &&
                nodes[i].lastPage != nodes[i].firstPage)
                node->Put("End", PdfRef(pageNums_[nodes[i].lastPage], 0));
        }
        return node;
    };
    IPtr<IPdfDict> root = PdfDict();
    root->Put("Type", PdfNameObj("DPartRoot"));
    IPtr<IPdfArray> names = PdfArray();
    for (const std::string& name : tree.nodeNames) names->Add(PdfLitStr(name));
    root->Put("NodeNameList", names);
    root->Put("RecordLevel", PdfInt(tree.recordLevel));
    IPtr<IPdfDict> rootNode = PdfDict();
    rootNode->Put("Type", PdfNameObj("DPart"));
    IPtr<IPdfArray> top = PdfArray();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!nodes[i].deleted && nodes[i].parent == 0) top->Add(build(i));
    rootNode->Put("DParts", top);
    root->Put("DPartRootNode", rootNode);
    return root;
}

void DocSerializer::WriteDParts() {
    if (dpartRootNum_ == 0) return;
    const DPartTree& tree = doc_.Part<PageExtras>().tables.dparts;
    const auto& nodes = tree.nodes;
    // A node numbered 0 by NumberDParts is skipped here, so no reference to an unwritten object
    // gets into a child list.
    const auto childrenOf = [&](int32_t parent) {
        IPtr<IPdfArray> inner = PdfArray();
        for (size_t k = 0; k < nodes.size(); ++k)
            if (dpartNodeNums_[k] != 0 && nodes[k].parent == parent) inner->Add(PdfRef(dpartNodeNums_[k], 0));
        return inner;
    };
    // In this form /DParts is an array of arrays; all children go into one inner array.
    const auto wrapped = [](const IPtr<IPdfArray>& inner) {
        IPtr<IPdfArray> outer = PdfArray();
        outer->Add(inner);
        return outer;
    };
    // Levels: 2 plus the parent links up to the top; at least one name.
    size_t levels = 1;
    // A node directly under the root has depth 2, its child 3. The bound on depth stops the walk
    // if the parent links form a loop.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (dpartNodeNums_[i] == 0) continue;
        size_t depth = 2;
        for (int32_t p = nodes[i].parent; p > 0 && depth <= nodes.size() + 1; p = nodes[p - 1].parent)
            ++depth;
        levels = std::max(levels, depth);
    }
    IPtr<IPdfDict> root = PdfDict();
    root->Put("Type", PdfNameObj("DPartRoot"));
    IPtr<IPdfArray> names = PdfArray();
    // One name per level: with three levels and one given name the list is that name, Level2,
    // Level3. Given names beyond the deepest level are dropped.
    for (size_t k = 0; k < levels; ++k)
        names->Add(
            PdfNameObj(k < tree.nodeNames.size() ? tree.nodeNames[k] : "Level" + std::to_string(k + 1)));
    root->Put("NodeNameList", names);
    if (tree.recordLevel > 0) root->Put("RecordLevel", PdfInt(tree.recordLevel));
    root->Put("DPartRootNode", PdfRef(dpartRootNodeNum_, 0));
    WriteObj(dpartRootNum_, root);

    IPtr<IPdfDict> rootNode = PdfDict();
    rootNode->Put("Type", PdfNameObj("DPart"));
    rootNode->Put("Parent", PdfRef(dpartRootNum_, 0));
    rootNode->Put("DParts", wrapped(childrenOf(0)));
    WriteObj(dpartRootNodeNum_, rootNode);

    for (size_t i = 0; i < nodes.size(); ++i) {
        if (dpartNodeNums_[i] == 0) continue;
        const DPartNode& n = nodes[i];
        IPtr<IPdfDict> node = PdfDict();
        node->Put("Type", PdfNameObj("DPart"));
        // Subtracting 1 turns the 1-based parent into an index; parent 0 means the root node,
        // which has its own number.
        node->Put("Parent", PdfRef(n.parent > 0 ? dpartNodeNums_[n.parent - 1] : dpartRootNodeNum_, 0));
        if (!n.dpm.empty()) node->Put("DPM", PdfLitStr(n.dpm));
        IPtr<IPdfArray> kids = childrenOf(static_cast<int32_t>(i + 1));
        if (kids->Count() > 0) {
            node->Put("DParts", wrapped(kids));
        } else {
            if (n.firstPage >= 0 && n.firstPage < pageCount_)
                node->Put("Start", PdfRef(pageNums_[n.firstPage], 0));
            if (n.lastPage >= 0 && n.lastPage < pageCount_ && n.lastPage != n.firstPage)
                node->Put("End", PdfRef(pageNums_[n.lastPage], 0));
        }
        WriteObj(dpartNodeNums_[i], node);
    }
}

// Links a page to the first childless node, in table order, whose range holds it, both ends
// included: a range of 3 to 5 takes pages 3, 4 and 5. NumberDParts must have run before.
void DocSerializer::AddPageDPart(int32_t index, const IPtr<IPdfDict>& dict) const {
    if (dpartRootNum_ == 0) return;
    const auto& nodes = doc_.Part<PageExtras>().tables.dparts.nodes;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (dpartNodeNums_[i] == 0 || nodes[i].firstPage > index || nodes[i].lastPage < index) continue;
        bool hasChild = false;
        for (size_t k = 0; k < nodes.size() && !hasChild; ++k)
            hasChild = !nodes[k].deleted && nodes[k].parent == static_cast<int32_t>(i + 1);
        // Nodes with children are written without a page range, so a page must name the leaf below
        // them.
        if (hasChild) continue;
        dict->Put("DPart", PdfRef(dpartNodeNums_[i], 0));
        return;
    }
}

}  // namespace zorva
