#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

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

// Per-page and document extras: article threads, document parts, the LGI
// dictionaries and the buffers of the LGI text queries.
struct PageExtraTables {
    std::vector<ArticleThread> threads;
    DPartTree dparts;
    // LGI dictionaries by page index
    std::map<int, std::vector<std::string>> lgiDicts;
    // The texts of lgiDicts that read as dictionaries, by page index, as the
    // save's preparation left them for the writer; texts that do not read
    // are missing here.
    std::map<int, std::vector<IPtr<IPdfObj>>> lgiParsed;
    std::string lgiBuf;
    std::u16string lgiBufW;
};

// Article threads, LGI dictionaries and document parts of the document being
// built; a reset starts without any.
class PageExtras final : public DocComponent {
public:
    explicit PageExtras(TRuzuvAduDoc& doc);
    void OnReset() override;

    int32_t CreateArticleThread(const std::string& title);
    // A bead on the current page of the last thread: its number, 0 without a thread.
    int32_t AddArticleBead(double x, double y, double width, double height);
    int32_t AddLGIDictH(const std::string& text);
    const char* GetLGIDictContentA(int32_t index);
    const char16_t* GetLGIDictContentW(int32_t index);
    bool DeleteLGIDictH(int32_t index);
    bool CreateDPartRootH(const std::vector<std::string>& names, int32_t recordLevel);
    uint32_t AddDPartNodeH(int32_t parent, int32_t firstPage, int32_t lastPage, const std::string& dpm);
    bool DeleteDPartNodeH(int32_t node);

    PageExtraTables tables;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
