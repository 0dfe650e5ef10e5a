#pragma once

// Data binding of static XFA forms: template nodes find their elements in
// the datasets XML, and fields turn what they find (or their scripts, or
// their literal values) into values and display texts. Nothing is cached:
// every call reads the data tree as it is now, so data written by scripts
// shows up. Names of data elements compare with template names in ASCII
// case only. Walks over the data tree use explicit stacks, so any nesting
// depth the XML reader accepts is safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_script_seam.h"
#include "xfa/xfa_value.h"

namespace zorva {

// Nested calculate evaluations stop here with the null value, which ends
// fields whose calculate scripts read each other in a cycle.
inline constexpr int32_t kXfaMaxEvalDepth = 33;

// Instances without a record that one repeated subform may ask for. Real
// forms ask for a handful; an occur minimum of two billion would otherwise
// allocate and lay out that many empty instances.
inline constexpr int32_t kXfaMaxBlankOccurInstances = 1000;

// One instance of a repeatable subform.
struct TXfaOccurInstance {
    int32_t index = 0;        // 0-based instance number
    XmlNode* data = nullptr;  // the instance's record, borrowed; null without one
};

// The first child named "data" (any ASCII case) of the datasets element, else
// the datasets element itself; null for null.
XmlNode* XfaDataRootOf(XmlNode* datasets);

// The first leaf below `start` (depth first, document order) whose local name
// is `name`; an element with children never matches. Null when none.
XmlNode* XfaFindLeafByName(XmlNode* start, std::string_view name);

// The element a data path such as "$data.order.item[1].price" names, walked
// from `dataRoot` through direct children only; null when a step finds
// nothing. "$data", "$record", "$" and an empty rest name the root.
XmlNode* XfaSomResolve(XmlNode* dataRoot, std::string_view path);

// True when `text` begins with `prefix`, ASCII letters compared without case.
bool StartsWithCI(std::string_view text, std::string_view prefix);

// The n-th (0-based) child of `element` whose local name is `name`; null when
// there are fewer or `element` is null.
XmlNode* XfaFindChildByIndex(XmlNode* element, std::string_view name, int32_t n);

// The data element `node` binds to by its bind match: once looks among the
// children of `dataContext`, global searches leaves from `dataRoot`, dataRef
// resolves the bind reference, none binds nothing. Null when nothing binds.
XmlNode* XfaResolveBindNode(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext);

// The text of the first child of a `value` node when that child is a text,
// decimal, float, integer, boolean, date, dateTime or time node; "" otherwise.
std::string XfaLiteralValueText(const XfaNode* valueNode);

// Null for "", an integer or a float when the whole text is one (strictly:
// no blanks), else the text as a string.
TXfaValue XfaTextToValue(std::string_view text);

// The text a script value shows; "" for null and unknown kinds.
std::string XfaValueDisplayText(const TXfaValue& value);

// The field's value: its calculate script when scripts run, else its bound
// data, else its literal. Null at depth kXfaMaxEvalDepth or more. A FormCalc
// calculate error thrown by the script seam passes through.
TXfaValue XfaResolveFieldValue(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext, int32_t depth,
                               const XfaRunSettings& run);

// The field's text as shown: the calculated value, else the bound data's text
// as stored, else the literal as written; then formatted by the field's
// picture. `invalid` tells whether its validate script failed (false when
// scripts do not run). A FormCalc calculate error passes through.
std::string XfaResolveDisplayText(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext, bool& invalid,
                                  const XfaRunSettings& run);

// The instances of a repeatable subform: one per matching record of the data
// context (once binding), or per child a data reference ending in "name[*]"
// names (dataRef binding), limited by its occur max and raised to its
// occur initial (when there are none) and occur min; never more than the
// number of records or kXfaMaxBlankOccurInstances, whichever is larger.
std::vector<TXfaOccurInstance> XfaResolveOccurInstances(const XfaNode* node, XmlNode* dataRoot,
                                                        XmlNode* dataContext);

// Appends the topmost descendants of `element` whose local name is `name`,
// in document order; a match is not searched inside.
void CollectMatchingDescendants(XmlNode* element, std::string_view name, std::vector<XmlNode*>& out);

}  // namespace zorva
