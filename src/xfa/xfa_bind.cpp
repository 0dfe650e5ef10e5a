// Data binding: bound elements, data paths, field values and display texts,
// and the instances of repeated subforms.
#include "xfa/xfa_bind.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/date_serial.h"
#include "foundation/date_text.h"
#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "xfa/xfa_picture.h"

namespace zorva {

namespace {

// Compares local names only, so a namespace prefix on a data element does not keep it from
// matching a template name.
bool NameIs(const XmlNode& element, std::string_view name) {
    return dstr::SameText(element.LocalName(), name);
}

// Day numbers of script dates count from the day before the first date
// serial, so the serial is one more.
DateSerial DayNumberToSerial(double day) { return day + 1; }

// The index between brackets of a path step: a base-10 number with optional
// leading blanks and sign and nothing after it, else -1. Numbers beyond the
// 32-bit range saturate, which keeps their sign and so their meaning.
int32_t StepIndex(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digitsStart = i;
    int64_t value = 0;
    constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once the value has reached kCap, further digits are read but no longer added. That keeps
        // any run of digits clear of 64-bit overflow, while i still moves on to the end for the
        // test below.
        if (value < kCap) value = value * 10 + (text[i] - '0');
    }
    // Texts such as "*", "" or "2x" end here, and XfaSomResolve then looks the step up by its name
    // alone.
    if (i == digitsStart || i != text.size()) return -1;
    if (value > kCap) value = kCap;
    if (negative) return static_cast<int32_t>(-value);
    // The negative cap fits in 32 bits but the positive one is one too large, so only the positive
    // side steps back by one.
    return static_cast<int32_t>(value == kCap ? kCap - 1 : value);
}

// Shared by the value, the display text and the public lookup, so that they agree on what a node
// is bound to. Nothing is remembered between calls.
XmlNode* BoundByMatch(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext) {
    switch (node.bindMatch) {
        case TXfaBindMatch::Once:
            // Once takes the first child of that name each time. Sibling records are therefore
            // told apart only by the caller passing each instance its own dataContext.
            return dataContext ? XfaFindChildByIndex(dataContext, node.name, 0) : nullptr;
        case TXfaBindMatch::None:
            return nullptr;
        case TXfaBindMatch::Global:
            return XfaFindLeafByName(dataRoot, node.name);
        case TXfaBindMatch::DataRef:
            return XfaSomResolve(dataRoot, node.bindRef);
    }
    // Reached when bindMatch holds a value that has no case above; such a node binds nothing.
    return nullptr;
}

}  // namespace

XmlNode* XfaDataRootOf(XmlNode* datasets) {
    if (!datasets) return nullptr;
    for (const auto& child : datasets->children) {
        if (NameIs(*child, "data")) return child.get();
    }
    // A datasets element without a data child serves as the root itself, so paths then start from
    // its direct children.
    return datasets;
}

XmlNode* XfaFindLeafByName(XmlNode* start, std::string_view name) {
    if (!start) return nullptr;
    // The stack holds elements still to be looked at, the next one at the back. The start element
    // is a candidate too when it has no children.
    std::vector<XmlNode*> pending{start};
    while (!pending.empty()) {
        XmlNode* element = pending.back();
        pending.pop_back();
        if (element->children.empty()) {
            if (NameIs(*element, name)) return element;
            continue;
        }
        // Children go on in reverse so that the first child is popped first, which gives document
        // order and makes the first match the right one.
        for (auto it = element->children.rbegin(); it != element->children.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
    return nullptr;
}

bool StartsWithCI(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && dstr::SameText(text.substr(0, prefix.size()), prefix);
}

// Only children of the wanted name are counted. With children a, b, a, name "a" and n 1 give the
// third child.
XmlNode* XfaFindChildByIndex(XmlNode* element, std::string_view name, int32_t n) {
    if (!element || n < 0) return nullptr;
    int32_t count = 0;
    for (const auto& child : element->children) {
        if (!NameIs(*child, name)) continue;
        if (count == n) return child.get();
        ++count;
    }
    return nullptr;
}

XmlNode* XfaSomResolve(XmlNode* dataRoot, std::string_view path) {
    if (!dataRoot) return nullptr;
    const std::string trimmed = dstr::Trim(path);
    std::string_view rest = trimmed;
    if (rest.empty()) return nullptr;
    // The longer prefixes are tested before the bare "$". Otherwise "$data.order" would lose only
    // its "$" and look for a child named "data" under the root.
    if (StartsWithCI(rest, "$data")) {
        rest.remove_prefix(5);
    } else if (StartsWithCI(rest, "$record")) {
        rest.remove_prefix(7);
    } else if (rest.front() == '$') {
        rest.remove_prefix(1);
    }
    if (rest.empty()) return dataRoot;
    if (rest.front() == '.') rest.remove_prefix(1);
    if (rest.empty()) return dataRoot;

    // For "$data.order.item[1].price" the rest is "order.item[1].price". The steps are then the
    // child order, its second item by zero-based index, and that item's child price.
    XmlNode* current = dataRoot;
    size_t partStart = 0;
    while (partStart <= rest.size()) {
        size_t dot = rest.find('.', partStart);
        if (dot == std::string_view::npos) dot = rest.size();
        const std::string_view part = rest.substr(partStart, dot - partStart);
        // After the last step this is one past the end, which stops the loop. A trailing dot
        // leaves an empty last step that is skipped below.
        partStart = dot + 1;

        std::string_view name = part;
        int32_t index = -1;
        const size_t open = part.find('[');
        // Without a closing bracket the whole part, bracket included, stays the name to look for.
        if (open != std::string_view::npos) {
            const size_t close = part.find(']', open + 1);
            if (close != std::string_view::npos) {
                name = part.substr(0, open);
                index = StepIndex(part.substr(open + 1, close - open - 1));
            }
        }
        // Empty steps, as in "a..b", leave the current element as it is instead of failing the
        // path.
        if (name.empty()) continue;
        // A missing, negative or unreadable index ends up as a plain lookup by name. The null test
        // that follows has to come before the next step, because FindChild is called on current.
        current = index >= 0 ? XfaFindChildByIndex(current, name, index) : current->FindChild(name);
        if (!current) return nullptr;
    }
    return current;
}

XmlNode* XfaResolveBindNode(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext) {
    return node ? BoundByMatch(*node, dataRoot, dataContext) : nullptr;
}

std::string XfaLiteralValueText(const XfaNode* valueNode) {
    if (!valueNode || valueNode->children.empty()) return {};
    // Only the first child counts; a literal in a later child is not looked for.
    const XfaNode& first = *valueNode->children.front();
    switch (first.cls) {
        case TXfaClass::Text:
        case TXfaClass::Decimal:
        case TXfaClass::Float:
        case TXfaClass::Integer:
        case TXfaClass::Boolean:
        case TXfaClass::Date:
        case TXfaClass::DateTime:
        case TXfaClass::Time:
            return first.text;
        default:
            return {};
    }
}

TXfaValue XfaTextToValue(std::string_view text) {
    if (text.empty()) return XfaVNull();
    int64_t integer = 0;
    // The integer test comes first, so "12" becomes an integer and only texts like "12.5" go on to
    // the float test.
    if (TryStrToInt64(text, integer)) return XfaVInt(integer);
    double number = 0;
    if (TryStrToFloat(text, number)) return XfaVFloat(number);
    return XfaVStr(std::string(text));
}

std::string XfaValueDisplayText(const TXfaValue& value) {
    switch (value.kind) {
        case kXfaVNull:
            return {};
        case kXfaVInteger:
            return IntToStr(value.integer);
        case kXfaVFloat:
            return FloatToStrInv(value.number);
        case kXfaVString:
            return value.text;
        case kXfaVDate: {
            // Infinity equals its own truncation, so the finite test is what keeps it from passing
            // as a whole day. A whole day shows the date alone, a fraction adds the time.
            const bool whole = std::isfinite(value.number) && std::trunc(value.number) == value.number;
            return FormatDateTime(whole ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss",
                                  DayNumberToSerial(value.number));
        }
        case kXfaVTime:
            // Time values are milliseconds and the formatter takes fractions of a day: 43200000 /
            // 86400000 is 0.5, which shows as 12:00:00.
            return FormatDateTime("hh:nn:ss", value.number / 86400000.0);
        default:
            return {};
    }
}

// Script, data and literal are tried in that order. The evaluator receives depth + 1 and has to
// hand it on when it reads other fields, as that count is what ends a cycle.
TXfaValue XfaResolveFieldValue(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext, int32_t depth,
                               const XfaRunSettings& run) {
    if (!node || depth >= kXfaMaxEvalDepth) return XfaVNull();
    if (!node->calculateScript.empty() && run.RunsScripts()) {
        // A script of blanks alone gives null at once; neither the bound data nor the literal is
        // used in its place.
        if (dstr::Trim(node->calculateScript).empty()) return XfaVNull();
        TXfaValue calculated;
        if (run.scripts->EvaluateCalculate(*node, dataRoot, dataContext, depth + 1, calculated))
            return calculated;
        // A failed JavaScript calculation falls back to the data and the literal.
    }
    // A bound element wins even when its text is empty: the value is then null and the literal is
    // not consulted.
    if (const XmlNode* bound = BoundByMatch(*node, dataRoot, dataContext)) return XfaTextToValue(bound->text);
    const std::string literal = XfaLiteralValueText(node->value);
    return literal.empty() ? XfaVNull() : XfaTextToValue(literal);
}

std::string XfaResolveDisplayText(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext, bool& invalid,
                                  const XfaRunSettings& run) {
    invalid = false;
    if (!node) return {};
    std::string text;
    if (!node->calculateScript.empty() && run.RunsScripts()) {
        text = XfaValueDisplayText(XfaResolveFieldValue(node, dataRoot, dataContext, 0, run));
    } else if (const XmlNode* bound = BoundByMatch(*node, dataRoot, dataContext)) {
        // Taken as stored rather than through XfaTextToValue and back, so no conversion can change
        // how a number was written in the data.
        text = bound->text;
    } else {
        text = XfaLiteralValueText(node->value);
    }
    // The picture is applied to the text from whichever source it came, before validation. The
    // validate script gets the node and the data, not this formatted text.
    if (!node->picture.empty()) text = XfaFormatPicture(XfaParsePictureSpec(node->picture).first, text);
    if (!node->validateScript.empty() && run.RunsScripts() && !dstr::Trim(node->validateScript).empty()) {
        try {
            // The depth of 1 is the same that a calculate script started from this function gets.
            invalid = !run.scripts->EvaluateValidate(*node, dataRoot, dataContext, 1);
        } catch (...) {
            // A validate script that cannot run marks the field, never ends the run.
            invalid = true;
        }
    }
    return text;
}

namespace {

// A data reference ending in "name[*]" names every such child of what the
// rest resolves to: each one is the record of one instance.
void CollectEveryReferenced(XmlNode* dataRoot, std::string_view ref, std::vector<XmlNode*>& out) {
    const std::string trimmed = dstr::Trim(ref);
    std::string_view path = trimmed;
    if (path.size() < 4 || path.substr(path.size() - 3) != "[*]") return;
    // For "$data.order.item[*]" this leaves "$data.order.item"; the last dot then splits it into
    // the parent path "$data.order" and the name "item". A reference without a dot collects
    // nothing.
    path.remove_suffix(3);
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return;
    const std::string_view name = path.substr(dot + 1);
    XmlNode* parent = XfaSomResolve(dataRoot, path.substr(0, dot));
    if (!parent || name.empty()) return;
    for (const auto& child : parent->children)
        if (NameIs(*child, name)) out.push_back(child.get());
}

}  // namespace

// Records are gathered first, then the count is settled from the occur limits, then each instance
// is paired with the record of the same position.
std::vector<TXfaOccurInstance> XfaResolveOccurInstances(const XfaNode* node, XmlNode* dataRoot,
                                                        XmlNode* dataContext) {
    std::vector<TXfaOccurInstance> instances;
    if (!node) return instances;
    std::vector<XmlNode*> records;
    if (node->bindMatch == TXfaBindMatch::DataRef) CollectEveryReferenced(dataRoot, node->bindRef, records);
    if (dataContext && node->bindMatch == TXfaBindMatch::Once) {
        for (const auto& child : dataContext->children) {
            if (NameIs(*child, node->name)) records.push_back(child.get());
        }
        // Deeper elements are searched only when no direct child matches, so direct records are
        // never mixed with ones nested under some wrapper element.
        if (records.empty()) CollectMatchingDescendants(dataContext, node->name, records);
    }
    int64_t count = static_cast<int64_t>(records.size());
    // A negative occurMax sets no limit. With 5 records and a maximum of 3, the first 3 records in
    // order are kept.
    if (node->occurMax >= 0 && node->occurMax < count) count = node->occurMax;
    if (count == 0) count = node->occurInitial;
    // The minimum comes after the maximum and the initial count, so it wins over both. No records,
    // initial 1 and minimum 3 give 3 instances.
    if (count < node->occurMin) count = node->occurMin;
    if (count <= 0) return instances;
    // With 5 records and a minimum of two billion the count stops at 1000, while 2500 records
    // raise the cap to 2500 and none is lost to it.
    const int64_t blankCap =
        std::max<int64_t>(static_cast<int64_t>(records.size()), kXfaMaxBlankOccurInstances);
    count = std::min(count, blankCap);
    instances.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        TXfaOccurInstance instance;
        instance.index = static_cast<int32_t>(i);
        // Instances beyond the last record keep a null data pointer, so code that uses them must
        // expect that.
        if (i < static_cast<int64_t>(records.size())) instance.data = records[static_cast<size_t>(i)];
        instances.push_back(instance);
    }
    return instances;
}

void CollectMatchingDescendants(XmlNode* element, std::string_view name, std::vector<XmlNode*>& out) {
    if (!element) return;
    std::vector<XmlNode*> pending;
    // The walk starts from the children, so the element itself is never collected even when its
    // name matches.
    for (auto it = element->children.rbegin(); it != element->children.rend(); ++it)
        pending.push_back(it->get());
    while (!pending.empty()) {
        XmlNode* candidate = pending.back();
        pending.pop_back();
        if (NameIs(*candidate, name)) {
            out.push_back(candidate);
            // Leaving a match unexplored keeps an element of the same name inside a record from
            // becoming a second record beside it.
            continue;
        }
        for (auto it = candidate->children.rbegin(); it != candidate->children.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
}

}  // namespace zorva
