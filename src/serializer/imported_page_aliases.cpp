// Authored resource names on imported pages: an alias the page's imported
// resources already use gets the first free name of its prefix, in the
// page's resources and in the authored part of its content only.

#include <set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Last number tried, inclusive, when a free name is sought for a prefix.
constexpr int kMaxAliasNumber = 99999;
// Writer notices: the document goes on being written.
constexpr int32_t kWriterNotice = 0x02000000;

// A null dictionary gives an empty set, so nothing counts as taken.
std::set<std::string> KeysOf(const IPdfDict* dict) {
    std::set<std::string> keys;
    if (dict)
        for (int32_t i = 0; i < dict->Count(); ++i) keys.insert(dict->KeyAt(i));
    return keys;
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    for (const std::string& s : list)
        if (s == name) return true;
    return false;
}

// Narrower than IsPdfBlank: NUL and form feed do not end a token here.
bool IsFontBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsPdfBlank(char c) {
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The dictionary under category in resources with a pool reference followed.
const IPdfDict* CategoryDict(const IPtr<IPdfObj>& value) {
    // The kind is checked before the cast, so a missing value or one of another kind gives null.
    // The raw pointer owns nothing and holds only while something else keeps the dictionary alive.
    return value && value->Kind() == PdfObjKind::Dict ? dynamic_cast<const IPdfDict*>(value.get()) : nullptr;
}

// "/old" -> "/new" where the name is followed by a font size and Tf.
void RenameFontSelections(std::string& text, const std::string& oldName, const std::string& newName) {
    const std::string pattern = "/" + oldName;
    const std::string replacement = "/" + newName;
    size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        size_t p = at + pattern.size();
        // The name has to end here: a search for "/F1" also stops at "/F10", where the next
        // character is '0' and the match is refused.
        bool matches = p == text.size() || IsFontBlank(text[p]);
        // Steps over blanks, one token taken as the size, and blanks again. In "/F1 12 Tf" p moves
        // from the blank after the name to the 'T'.
        if (matches) {
            while (p < text.size() && IsFontBlank(text[p])) ++p;
            while (p < text.size() && !IsFontBlank(text[p])) ++p;
            while (p < text.size() && IsFontBlank(text[p])) ++p;
            matches = p + 1 < text.size() && text[p] == 'T' && text[p + 1] == 'f';
        }
        if (matches) {
            text.replace(at, pattern.size(), replacement);
            // Goes on behind the new name, so text just written is not searched again.
            at += replacement.size();
        } else {
            at += pattern.size();
        }
    }
}

// "/old" -> "/new" where the name is an operand of one of the record's operators.
void RenameOperands(std::string& text, const AliasRewrite& r) {
    const std::string pattern = "/" + r.oldName;
    const std::string replacement = "/" + r.newName;
    size_t at = 0;
    while ((at = text.find(pattern, at)) != std::string::npos) {
        size_t p = at + pattern.size();
        bool matches = p == text.size() || IsPdfBlank(text[p]);
        if (matches) {
            // operandCount is the number of tokens between the name and its operator. With 0, as
            // in "/Im1 Do", the token right after the name is compared.
            for (int32_t k = 0; k < r.operandCount; ++k) {
                while (p < text.size() && IsPdfBlank(text[p])) ++p;
                while (p < text.size() && !IsPdfBlank(text[p])) ++p;
            }
            while (p < text.size() && IsPdfBlank(text[p])) ++p;
            size_t end = p;
            while (end < text.size() && !IsPdfBlank(text[end])) ++end;
            const std::string op = text.substr(p, end - p);
            // At the end of the text op is empty. Without the test for an empty secondOp, a record
            // with a single operator would match there.
            matches = op == r.firstOp || (!r.secondOp.empty() && op == r.secondOp);
        }
        if (matches) {
            text.replace(at, pattern.size(), replacement);
            at += replacement.size();
        } else {
            at += pattern.size();
        }
    }
}

// The dictionary with keys renamed by renames, in its order.
IPtr<IPdfDict> WithRenamedKeys(const IPdfDict& dict, const std::map<std::string, std::string>& renames) {
    IPtr<IPdfDict> out = PdfDict();
    for (int32_t i = 0; i < dict.Count(); ++i) {
        const std::string key = dict.KeyAt(i);
        const auto found = renames.find(key);
        out->Put(found == renames.end() ? key : found->second, dict.ValAt(i));
    }
    return out;
}

}  // namespace

// Gives colliding aliases new names, changes resources to match and notes the renames in
// pageRenames_. RewriteAuthoredContent reads them from there, so it has to run afterwards, or the
// content would still use the old names.
void DocSerializer::RenameAuthoredAliases(const TRuzuvAduPage& page, const IPtr<IPdfDict>& imported,
                                          IPdfDict& resources) {
    // Most imported pages have nothing authored: no record for them.
    const bool authored =
        !page.fontAliases.empty() || !page.imageAliases.empty() || !page.psAliases.empty() ||
        !page.templateAliases.empty() || !page.ocgAliases.empty() || !page.colorSpaceAliases.empty() ||
        !page.shadingAliases.empty() || !page.patternAliases.empty() || !page.extGStateAliases.empty();
    if (!authored) return;
    // The key is the page's address, so the content step must be given the same page object to
    // find this record.
    PageRenames& renames = pageRenames_[&page];

    // Fonts: the name follows a font selection, so it has a rule of its own.
    const IPdfDict* importedFonts = CategoryDict(ResolvePooled(imported->Get("Font")));
    // Without an imported font dictionary nothing can collide, and the authored fonts stay as they
    // are.
    if (importedFonts) {
        const std::set<std::string> taken = KeysOf(importedFonts);
        const IPtr<IPdfObj> fontValue = resources.Get("Font");
        const IPdfDict* authored = CategoryDict(fontValue);
        // Rebuilt from page.fontAliases under the final names; a key that is not in that list does
        // not carry over.
        IPtr<IPdfDict> fonts = PdfDict();
        std::set<std::string> handedOut;
        for (const std::string& alias : page.fontAliases) {
            std::string name = alias;
            if (taken.count(alias)) {
                name.clear();
                // A candidate must miss the imported names, the page's own aliases and the names
                // handed out in this loop. With F1 and F2 imported and F1 and F3 authored, F1
                // fails on 1 to 3 and becomes F4.
                for (int k = 1; k <= kMaxAliasNumber && name.empty(); ++k) {
                    std::string candidate = "F" + std::to_string(k);
                    if (!taken.count(candidate) && !Contains(page.fontAliases, candidate) &&
                        !handedOut.count(candidate))
                        name = std::move(candidate);
                }
                if (name.empty()) {
                    doc_.RaiseErrorSimple(0, kWriterNotice,
                                          "Internal: authored font alias \"" + alias +
                                              "\" collides with an imported page's resources and no free name "
                                              "was available; keeping the imported font.");
                    // Skipping the Put leaves the authored font out of the new dictionary, so the
                    // name stays with the imported font.
                    continue;
                }
                handedOut.insert(name);
                renames.fonts[alias] = name;
            }
            if (authored && authored->HasKey(alias)) fonts->Put(name, authored->Get(alias));
        }
        if (fonts->Count() > 0)
            resources.Put("Font", fonts);
        else
            resources.Drop("Font");
    }

    struct AliasList {
        const std::vector<std::string>* aliases;
        const char* prefix;  // null: "OM" or "OC" after the alias's own start
    };
    // The lists of a category share one resource dictionary and therefore one set of names. The
    // operators are those that take such a name in the content.
    struct Category {
        const char* key;
        std::vector<AliasList> lists;
        const char* firstOp;
        const char* secondOp;
    };
    // Takes the vector by reference, so the pointer leads to the page's own list and not to a copy
    // that would be gone after the call.
    const auto list = [](const std::vector<std::string>& names) { return &names; };
    const Category categories[] = {
        {"XObject",
         {{list(page.imageAliases), "Im"},
          {list(page.templateAliases), "Tpl"},
          {list(page.psAliases), "ZPS"}},
         "Do",
         nullptr},
        {"ColorSpace", {{list(page.colorSpaceAliases), "CS"}}, "cs", "CS"},
        {"ExtGState", {{list(page.extGStateAliases), "GS"}}, "gs", nullptr},
        {"Shading", {{list(page.shadingAliases), "SH"}}, "sh", nullptr},
        {"Pattern", {{list(page.patternAliases), "Pt"}}, "scn", "SCN"},
        {"Properties", {{list(page.ocgAliases), nullptr}}, "BDC", nullptr},
    };
    for (const Category& c : categories) {
        std::vector<std::string> pageAliases;
        // Gathered over all lists before any renaming: a new image name must also miss the aliases
        // of templates, as both are keys of XObject.
        for (const AliasList& l : c.lists) pageAliases.insert(pageAliases.end(), l.aliases->begin(), l.aliases->end());
        std::map<std::string, std::string> keyRenames;
        for (const AliasList& l : c.lists) {
            for (const std::string& alias : *l.aliases) {
                // rfind from position 0 tests the start only: "OM3" keeps the prefix OM, anything
                // else gets OC.
                const std::string prefix = l.prefix ? l.prefix : (alias.rfind("OM", 0) == 0 ? "OM" : "OC");
                std::string name =
                    RewriteAuthoredAliases(page, imported, c.key, prefix, alias, c.firstOp, c.secondOp, pageAliases);
                // The same name back means there was no collision or no free name; either way the
                // key stays.
                if (name != alias) keyRenames[alias] = std::move(name);
            }
        }
        if (keyRenames.empty()) continue;
        if (const IPdfDict* authored = CategoryDict(resources.Get(c.key)))
            resources.Put(c.key, WithRenamedKeys(*authored, keyRenames));
    }
}

// Returns alias itself when the imported resources do not use it or no number is free. Otherwise
// it records the rename for the content and returns the new name; the caller changes the resource
// key. With Im1 and Im2 imported and Im1 and Im3 authored, Im1 becomes Im4.
std::string DocSerializer::RewriteAuthoredAliases(const TRuzuvAduPage& page, const IPtr<IPdfDict>& imported,
                                                  const std::string& category, const std::string& prefix,
                                                  const std::string& alias, const char* firstOp,
                                                  const char* secondOp, const std::vector<std::string>& pageAliases) {
    if (!page.imported || !imported) return alias;
    const IPdfDict* names = CategoryDict(ResolvePooled(imported->Get(category)));
    if (!names || !names->HasKey(alias)) return alias;
    // Looked up once per candidate: a hostile file may bring many names.
    const std::set<std::string> taken = KeysOf(names);
    std::vector<AliasRewrite>& records = pageRenames_[&page].others;
    for (int k = 1; k <= kMaxAliasNumber; ++k) {
        std::string candidate = prefix + std::to_string(k);
        if (taken.count(candidate) || Contains(pageAliases, candidate)) continue;
        bool given = false;
        // The records of the page's non-font categories share this list, so a name given in one
        // category is not given again in another.
        for (const AliasRewrite& r : records) given = given || r.newName == candidate;
        if (given) continue;
        // The 0 says that the operator follows the name directly. A null secondOp is stored as an
        // empty string, which RenameOperands takes as no second operator.
        records.push_back({alias, candidate, firstOp, secondOp ? secondOp : "", 0});
        return candidate;
    }
    doc_.RaiseErrorSimple(0, kWriterNotice,
                          "Internal: authored /" + category + " alias \"" + alias +
                              "\" collides with the imported page's and no free name was found");
    return alias;
}

std::string DocSerializer::RewriteAuthoredContent(const TRuzuvAduPage& page, std::string bytes) const {
    // find is used so that asking about a page without renames adds no record.
    const auto found = pageRenames_.find(&page);
    if (found == pageRenames_.end()) return bytes;
    const PageRenames& renames = found->second;
    if (renames.fonts.empty() && renames.others.empty()) return bytes;
    // The imported part names the imported resources; only what was drawn
    // after it uses the new names.
    const size_t split = page.importedContentLength < bytes.size() ? static_cast<size_t>(page.importedContentLength)
                                                                     : bytes.size();
    // When the imported length reaches the end of bytes, this part is empty and nothing is
    // renamed.
    std::string authored = bytes.substr(split);
    // The renames run one after another over the same text without chaining: a new name is never
    // one of the page's aliases in its category, so no later rename there can pick it up.
    for (const auto& [oldName, newName] : renames.fonts) RenameFontSelections(authored, oldName, newName);
    for (const AliasRewrite& r : renames.others) RenameOperands(authored, r);
    bytes.resize(split);
    return bytes + authored;
}

}  // namespace zorva
