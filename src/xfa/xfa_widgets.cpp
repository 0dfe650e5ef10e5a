/*
 * Turns laid-out XFA field boxes into interactive PDF form fields. A walk over the box tree
 * extends a dotted name prefix at containers, works out each field's value rectangle in bottom-up
 * page coordinates and hands both to the builder for its ui class. The builders add the field to
 * the shared document and give back a handle; zero or less means that no field was added, and the
 * walk does not count it. A field's name depends only on the prefix and the node, so the walk and
 * the radio button builder must form names by the same rule.
 */
#include "xfa/xfa_widgets.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "annotations/actions.h"
#include "document/doc.h"
#include "forms/field_choices.h"
#include "forms/field_font.h"
#include "forms/field_ops.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "text/doc_fonts.h"
#include "xfa/xfa_bind.h"
#include "xfa/xfa_page_coords.h"
#include "xfa/xfa_draw.h"

namespace zorva {

namespace {

// Field names, values, captions and options are PDF text strings: bytes
// where PDFDocEncoding holds the characters, else UTF-16BE, so that accented
// XFA text reaches a reader intact.
std::string PdfTextOf(std::string_view utf8) { return PdfTextFromUnicode(Utf8ToU16(utf8)); }

// Empty text and every other word count as false.
bool IsTrueFlag(std::string_view text) { return text == "1" || dstr::SameText(text, "true"); }

// Relies on declaration order: the ui classes must stay in one unbroken run from TextEdit to
// ImageEdit in TXfaClass, or a foreign class would be taken for a widget.
bool IsUiClass(TXfaClass cls) { return cls >= TXfaClass::TextEdit && cls <= TXfaClass::ImageEdit; }

// The view borrows the node's name, so it must not outlive the node. Unnamed nodes all share
// "Field".
std::string_view OwnName(const XfaNode* node) {
    return node && !node->name.empty() ? std::string_view(node->name) : std::string_view("Field");
}

// A refused value does not undo the field: it stays in the document and its handle is still
// returned.
int32_t SynthTextField(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                       const std::string& name, bool multiLine, double x, double y, double w, double h) {
    const double size = XfaFieldFontSize(node, h);
    // The new field's default appearance takes the document's font size.
    if (size > 0) doc.Part<DocFonts>().fontSize = size;
    FieldRefusal why;
    const int32_t handle = AddTextField(doc, PdfTextOf(name), multiLine, 0, x, y, w, h, 0, why);
    if (handle > 0) {
        FieldRefusal ignored;
        SetTextFieldValue(doc, static_cast<uint32_t>(handle), PdfTextOf(box.text), std::string(), 0, ignored);
    }
    return handle;
}

}  // namespace

// The first ui child of a widget class wins. Exclude doubles as the answer for no widget, given
// for a null node, a missing ui and a ui without such a child.
TXfaClass XfaFieldUiClass(const XfaNode* node) {
    if (!node || !node->ui) return TXfaClass::Exclude;
    for (const auto& child : node->ui->children)
        if (IsUiClass(child->cls)) return child->cls;
    return TXfaClass::Exclude;
}

// Only the direct parent counts; a button inside a subform within the group is no member.
bool XfaIsExclGroupMember(const XfaNode* node) {
    return node && node->parent && node->parent->cls == TXfaClass::ExclGroup;
}

// Adds no separator, so the prefix must already end with one: "form[0]." and a node named "Total"
// give "form[0].Total".
std::string XfaBuildQualifiedFieldName(std::string_view prefix, const XfaNode* node) {
    std::string out(prefix);
    out += OwnName(node);
    return out;
}

void XfaFieldValueRect(const XfaNode* node, const TXfaLayoutBox& box, double pageHeight,
                       const XfaRunSettings& run, double& x, double& y, double& w, double& h) {
    x = box.x;
    // The box measures y down from the page top, the field up from the bottom. On a 792pt page a
    // box with y 100 and h 20 gets its lower edge at 792 - 120 = 672.
    y = pageHeight - (box.y + box.h);
    w = box.w;
    h = box.h;
    if (!node || !node->caption) return;
    // Check buttons and push buttons keep the whole box, caption area included.
    if (node->ui &&
        (node->ui->FindChildCls(TXfaClass::CheckButton) || node->ui->FindChildCls(TXfaClass::Button)))
        return;
    if (dstr::SameText(node->caption->AttrOr("placement", "left"), "left")) {
        // The caption's reserve comes off the left side and the right edge stays: x 50, w 200 and
        // a reserve of 60 give x 110, w 140.
        const double r = XfaEffectiveReserve(node, run);
        x = box.x + r;
        w = box.w - r;
    } else {
        // y is already the lower edge, so halving the height leaves the value the lower half of
        // the box.
        h = box.h / 2;
    }
}

double XfaFieldFontSize(const XfaNode* node, double h) {
    double s = 10;
    if (node && node->font) {
        TXfaMeasure m;
        if (ParseMeasure(node->font->AttrOr("size", "10pt"), m)) s = m.ToPt(0);
    }
    // Leaves 4pt of the height free but never goes below 4pt. At the default 10pt, a height of 20
    // gives 10, a height of 12 gives 8, and a height of 6 gives 4 rather than 2.
    return std::max(4.0, std::min(h - 4, s));
}

int32_t SynthTextEditWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                            const std::string& name, double x, double y, double w, double h) {
    const XfaNode* edit = node && node->ui ? node->ui->FindChildCls(TXfaClass::TextEdit) : nullptr;
    // Without a textEdit child or a multiLine attribute the field has a single line.
    const bool multiLine = edit && IsTrueFlag(edit->AttrOr("multiLine", "0"));
    return SynthTextField(doc, box, node, name, multiLine, x, y, w, h);
}

int32_t SynthNumericEditWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                               const std::string& name, double x, double y, double w, double h) {
    return SynthTextField(doc, box, node, name, false, x, y, w, h);
}

int32_t SynthDateTimeEditWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                                const std::string& name, double x, double y, double w, double h) {
    return SynthTextField(doc, box, node, name, false, x, y, w, h);
}

int32_t SynthCheckButtonWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                               const std::string& name, double x, double y, double w, double h) {
    std::string onState;
    // The first item's text names the on state; without items it stays empty.
    if (node && node->items && !node->items->children.empty()) onState = node->items->children.front()->text;
    const bool checked = box.text == "1";
    FieldRefusal why;
    if (XfaIsExclGroupMember(node)) {
        // The group sits beside its buttons: the button's own name gives way
        // to the exclGroup's.
        std::string_view prefix = name;
        // With name "form[0].Yes" on button "Yes" in group "Answer", the prefix shrinks to
        // "form[0]." and the group name becomes "form[0].Answer". The members must arrive at the
        // same name to form one radio group. OwnName also covers unnamed buttons, whose names end
        // in "Field".
        if (dstr::EndsWith(prefix, OwnName(node))) prefix.remove_suffix(OwnName(node).size());
        const std::string group = XfaBuildQualifiedFieldName(prefix, node->parent);
        return AddRadioButton(doc, PdfTextOf(group), onState, checked, x, y, w, h, 0, why);
    }
    return AddCheckBox(doc, PdfTextOf(name), onState, checked, x, y, w, h, 0, why);
}

int32_t SynthChoiceListWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, const XfaNode* node,
                              const std::string& name, double x, double y, double w, double h) {
    if (!node || !node->ui) return 0;
    const XfaNode* list = node->ui->FindChildCls(TXfaClass::ChoiceList);
    const bool combo = list && IsTrueFlag(AnsiLowerCase(list->AttrOr("open", "0")));
    FieldRefusal why;
    const int32_t handle = AddChoiceField(doc, PdfTextOf(name), combo, false, x, y, w, h, why);
    // Without a field there is nothing to hang the options on, so every refusal becomes 0.
    if (handle <= 0) return 0;
    const uint32_t field = static_cast<uint32_t>(handle);
    // Set on the finished field through its handle, whereas text fields take their size from the
    // document before they are added.
    SetFieldFontSizeH(doc, field, XfaFieldFontSize(node, h));
    if (node->items)
        for (const auto& item : node->items->children) {
            // The same text is passed for both of an option's strings. Selection compares the raw
            // UTF-8 of item and box, before conversion; a refused option is passed over and the
            // rest still follow.
            const std::string text = PdfTextOf(item->text);
            FieldRefusal ignored;
            AddValToChoiceField(doc, field, text, text, item->text == box.text, ignored);
        }
    return handle;
}

int32_t SynthButtonWidget(TRuzuvAduDoc& doc, const TXfaLayoutBox& /*box*/, const XfaNode* node,
                          const std::string& name, double x, double y, double w, double h) {
    // The face text comes from the caption's literal value, not from the laid-out box; without a
    // caption it is empty.
    const std::string caption =
        node && node->caption ? XfaLiteralValueText(node->caption->value) : std::string();
    FieldRefusal why;
    const int32_t handle = AddPushButton(doc, PdfTextOf(name), PdfTextOf(caption), x, y, w, h, why);
    if (handle <= 0 || !node) return handle;
    Actions& actions = doc.Part<Actions>();
    const auto bind = [&](uint32_t action) {
        // An action that could not be made has no positive number and is left unattached.
        if (action > 0) actions.AddActionToObj(4, 3, action, static_cast<uint32_t>(handle));
    };
    // Only events directly under the field are looked at. One click event may hold several scripts
    // and submits, and each gets its own action, in document order.
    for (const auto& event : node->children) {
        if (event->cls != TXfaClass::Event || !dstr::SameText(event->AttrOr("activity", ""), "click"))
            continue;
        for (const auto& child : event->children) {
            if (child->cls == TXfaClass::Script) {
                // Blank scripts and those marked with another language, such as FormCalc, get no
                // action.
                if (!dstr::SameText(child->AttrOr("contentType", "application/x-javascript"),
                                    "application/x-javascript") ||
                    dstr::Trim(child->text).empty())
                    continue;
                bind(actions.AddActionRec(kActionJavaScript, 0, 0, {0, 0, 0, 0}, child->text));
            } else if (dstr::SameText(child->localName, "submit")) {
                const std::string target = child->AttrOr("target", "");
                // A submit without a target is passed over; the event's other children still
                // count.
                if (target.empty()) continue;
                const std::string format = child->AttrOr("format", "");
                const int32_t flags = dstr::SameText(format, "pdf")                                    ? 0x100
                                      : dstr::SameText(format, "xml") || dstr::SameText(format, "xdp") ? 0x20
                                                                                                       : 0;
                bind(actions.AddActionRec(kActionSubmitForm, flags, 0, {0, 0, 0, 0}, target));
            }
        }
    }
    return handle;
}

int32_t XfaSynthesizeWidgets(TRuzuvAduDoc& doc, const TXfaLayoutBox& box, double pageHeight,
                             std::string_view prefix, const XfaRunSettings& run) {
    // Must live through the whole walk, as the rectangles passed to the builders measure y up from
    // the page's lower edge.
    BottomUpCoords coords(doc);
    int32_t count = 0;
    // An explicit stack, so deeply nested boxes cost no call frames. The box pointers are borrowed
    // and need the tree to stay unchanged during the walk.
    std::vector<std::pair<const TXfaLayoutBox*, std::string>> pending;
    pending.emplace_back(&box, std::string(prefix));
    while (!pending.empty()) {
        // Moved out before the pop destroys the entry; the pushes below may also reallocate the
        // stack, so no reference into it may be kept.
        auto [at, path] = std::move(pending.back());
        pending.pop_back();
        const XfaNode* node = at->node;
        if (at->kind == kXfaBoxField && node && node->ui) {
            const TXfaClass ui = XfaFieldUiClass(node);
            // Image fields get no widget, but their child boxes are still walked.
            if (ui != TXfaClass::Exclude && ui != TXfaClass::ImageEdit) {
                const std::string name = XfaBuildQualifiedFieldName(path, node);
                double x = 0, y = 0, w = 0, h = 0;
                XfaFieldValueRect(node, *at, pageHeight, run, x, y, w, h);
                int32_t handle = 0;
                switch (ui) {
                    case TXfaClass::TextEdit:
                        handle = SynthTextEditWidget(doc, *at, node, name, x, y, w, h);
                        break;
                    case TXfaClass::NumericEdit:
                        handle = SynthNumericEditWidget(doc, *at, node, name, x, y, w, h);
                        break;
                    case TXfaClass::DateTimeEdit:
                        handle = SynthDateTimeEditWidget(doc, *at, node, name, x, y, w, h);
                        break;
                    case TXfaClass::CheckButton:
                        handle = SynthCheckButtonWidget(doc, *at, node, name, x, y, w, h);
                        break;
                    case TXfaClass::ChoiceList:
                        handle = SynthChoiceListWidget(doc, *at, node, name, x, y, w, h);
                        break;
                    // Takes every ui class in the widget range that has no case above, not just
                    // Button.
                    default:
                        handle = SynthButtonWidget(doc, *at, node, name, x, y, w, h);
                        break;
                }
                if (handle > 0) ++count;
            }
        }
        // Runs after the field's own name is built, so an occurrence shows only in the names of
        // descendants: "form" with occurrence 0 makes "form[0].", an unnamed box "item[0].". A
        // negative occurrence adds no level, and the children keep the path of this box.
        if (at->occurrence >= 0) {
            path += node && !node->name.empty() ? node->name : std::string("item");
            path += "[" + std::to_string(at->occurrence) + "].";
        }
        // Pushed last to first, so that the stack yields the first child first and fields are
        // added in document order.
        for (auto it = at->children.rbegin(); it != at->children.rend(); ++it)
            pending.emplace_back(&*it, path);
    }
    return count;
}

}  // namespace zorva
