// Numbers of the graphics resources, the resource dictionaries that name
// them, and the page's separation info.

#include <string>

#include "document/color_space_table.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/page.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Adds alias -> reference for every alias that a table entry carries with a
// number; the sub-dictionary only when something was found.
template <class Entries>
void AddNamed(IPdfDict& resources, const char* key, const std::vector<std::string>& aliases,
              const Entries& entries, const std::vector<uint32_t>& nums) {
    // nums runs parallel to entries. The first entry that has both the alias and a number wins;
    // one without a number is passed over and the search goes on. An alias that matches nothing is
    // left out.
    IPtr<IPdfDict> dict = PdfDict();
    for (const std::string& alias : aliases) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].alias != alias || nums[i] == 0) continue;
            dict->Put(alias, PdfRef(nums[i], 0));
            break;
        }
    }
    if (dict->Count() > 0) resources.Put(key, dict);
}

}  // namespace

// Allocates all numbers before anything is written, so that objects can name each other in any
// order. Each list runs parallel to its table, and every later lookup depends on that.
void DocSerializer::NumberGraphics() {
    const GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    gsNums_.clear();
    gsFunctionNums_.clear();
    for (const ExtGStateEntry& e : g.extGStates) {
        gsNums_.push_back(xref_.AllocObj());
        std::array<uint32_t, 3> fn{0, 0, 0};
        const std::vector<uint8_t>* samples[] = {&e.transferFunction, &e.blackGenFunction,
                                                 &e.undercolorFunction};
        // A sampled function needs two samples to span its domain. With 256 transfer bytes, one
        // black-generation byte and no undercolour bytes, fn becomes {n, 0, 0}, and
        // WriteExtGStates falls back to the modes for the last two.
        for (size_t k = 0; k < 3; ++k)
            if (samples[k]->size() >= 2) fn[k] = xref_.AllocObj();
        gsFunctionNums_.push_back(fn);
    }
    shadingNums_.clear();
    for (size_t i = 0; i < g.shadings.size(); ++i) shadingNums_.push_back(xref_.AllocObj());
    patternNums_.clear();
    for (size_t i = 0; i < g.patterns.size(); ++i) patternNums_.push_back(xref_.AllocObj());
    // Deleted templates are written too: pages that show them still name them.
    templateNums_.clear();
    // A template that is not authored gets 0 instead of being skipped, which keeps the indexes in
    // step.
    for (const TemplateEntry& t : g.templates) templateNums_.push_back(t.authored ? xref_.AllocObj() : 0);
}

// 0 means no object to refer to. The index goes into templateNums_ unchecked, so this may be
// called only after NumberGraphics.
uint32_t DocSerializer::TemplateNum(int32_t handle) const {
    const int32_t index = doc_.Part<GraphicsResources>().FindTemplateAnyH(handle);
    return index < 0 ? 0 : templateNums_[index];
}

void DocSerializer::WriteStream(uint32_t num, const IPtr<IPdfStreamObj>& stream, const std::string& data,
                                bool compress) {
    const int level = doc_.output.compressionLevel;
    // Empty data and level 0 are written as they are and get no /Filter, which would otherwise
    // promise a coding the bytes do not have.
    if (compress && level > 0 && !data.empty()) {
        stream->Put("Filter", PdfNameObj("FlateDecode"));
        StartCompression(stream, data, level);
        WriteObj(num, stream);
        return;
    }
    stream->SetData(data.data(), data.size());
    WriteObj(num, stream);
}

void DocSerializer::AddGraphicsResources(const TRuzuvAduPage& page, IPdfDict& resources) const {
    const GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    // Must come before AddImageResources: this puts in a new /XObject dictionary, while that one
    // adds to the dictionary it finds. The other way round, the images would be lost.
    AddNamed(resources, "XObject", page.templateAliases, g.templates, templateNums_);
    // Every state has a number, so none is checked for 0. Unlike AddNamed, this writes the
    // dictionary even when no alias matched.
    if (!page.extGStateAliases.empty()) {
        IPtr<IPdfDict> states = PdfDict();
        for (const std::string& alias : page.extGStateAliases)
            for (size_t i = 0; i < g.extGStates.size(); ++i)
                if (g.extGStates[i].alias == alias) {
                    states->Put(alias, PdfRef(gsNums_[i], 0));
                    break;
                }
        resources.Put("ExtGState", states);
    }
    AddNamed(resources, "Shading", page.shadingAliases, g.shadings, shadingNums_);
    AddNamed(resources, "Pattern", page.patternAliases, g.patterns, patternNums_);
}

void DocSerializer::AddPageSeparationInfo(int32_t index, const TRuzuvAduPage& page,
                                          const IPtr<IPdfDict>& dict) const {
    // Handles start at 1; 0 or less means the page has no separation info.
    if (page.separationInfo <= 0) return;
    const int32_t cs = doc_.Part<GraphicsResources>().FindCSByHandle(page.separationInfo);
    // A colour space without a number is not written, so the page must not name it.
    if (cs < 0 || csNums_[cs] == 0) return;
    const ColorSpaceEntry& e = doc_.Part<GraphicsResources>().colorSpaces.entries[cs];
    // Removing the separation info takes it off the pages; the space itself stays.
    if (e.kind != kCsSeparation || e.removed) return;
    IPtr<IPdfDict> info = PdfDict();
    IPtr<IPdfArray> pages = PdfArray();
    // Each page gets its own dictionary that lists just that page, so pageNums_ must be filled by
    // now.
    pages->Add(PdfRef(pageNums_[index], 0));
    info->Put("Pages", pages);
    info->Put("DeviceColorant", PdfNameObj(e.separationName));
    info->Put("ColorSpace", PdfRef(csNums_[cs], 0));
    dict->Put("SeparationInfo", info);
}

}  // namespace zorva
