#pragma once

// The import stage of a page's render bundle: the resources of every
// imported source behind one document page (the page itself when it was
// imported, and the imported templates it places), kind by kind, then the
// names that clash with the records already in the bundle renamed with
// "_imp" and a number, in the records and in the imported part of the
// page content.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Bits of the import-resource mask: which kinds an import stage adds. The
// kinds are added in this order for each source; bits above 0x80 are not
// read.
inline constexpr uint32_t kImportFonts = 0x01;
inline constexpr uint32_t kImportImages = 0x02;
inline constexpr uint32_t kImportForms = 0x04;
inline constexpr uint32_t kImportExtGStates = 0x08;
inline constexpr uint32_t kImportShadings = 0x10;
inline constexpr uint32_t kImportColorSpaces = 0x20;
inline constexpr uint32_t kImportPatterns = 0x80;
inline constexpr uint32_t kImportAnnotAppearances = 0x40;
inline constexpr uint32_t kImportResourcesAll = 0xFF;

// The import page keys (render/assembly/import_page_keys.h) whose resources the
// document page at pageIndex draws: its own key when it is an imported
// page, then the key of each imported template its content places, once
// each, in the order the page names them. An authored page that places no
// imported template has none: its own index would name a page of the
// import file, which it never drew. Empty for an index outside the pages.
void RenderSourcePagesForH(const TRuzuvAduDoc& doc, int32_t pageIndex, std::vector<int32_t>& keys);

// Bytes at the start of the page's content that came from its source (the
// page is materialised first); 0 for a page not imported or an index
// outside the pages.
uint64_t ImportedContentLenH(TRuzuvAduDoc& doc, int32_t pageIndex);

// List sizes of a bundle at one moment: the records below them were there
// before.
struct BundleListSizes {
    size_t images = 0, forms = 0, gstates = 0, shadings = 0, colorSpaces = 0, fonts = 0, patterns = 0;
};
BundleListSizes ListSizesOf(const RenderBundle& bundle);

// Where the records of one source begin in each list.
struct ImportSourceMark {
    int32_t key = 0;
    BundleListSizes start;
};

// Renames every record the sources added (those at or after the first
// mark) whose name a record before its own source's mark holds in its
// namespace (images and forms share one): the records of the earlier
// stages and of the sources added before it. The new name is the old one,
// "_imp" and the smallest number no record of the bundle holds. Pairs go
// to bundle.AliasPairs with their source's key in AliasPairSources; each
// source's renames reach its own forms, soft masks and tiling cells, and
// the page's own source's reach the imported part of content (its first
// ImportedContentLenH bytes), whose new length goes to
// bundle.ImportedContentLen.
void ResolveImportedAliasClashes(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle,
                                 std::string& content, const std::vector<ImportSourceMark>& marks);

// Adds the resources of the sources behind the page (kinds chosen by mask)
// and resolves the clashes; nothing for a null document.
void AddImportPageResources(TRuzuvAduDoc* doc, int32_t pageIndex, uint32_t mask, RenderBundle& bundle,
                            std::string& content);

}  // namespace zorva
