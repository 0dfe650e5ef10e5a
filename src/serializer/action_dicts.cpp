/*
 * Turns one stored action, picked by its index, into a PDF action dictionary. BuildActionDict
 * chooses the entries by the action's kind, and the helpers write destinations, field names and
 * layer lists. Field lists and layer lists sit in tables beside the actions and are found by the
 * same index. Page and layer object numbers are only read here, so they must be assigned before
 * the call. A null result means there is no action to write, and the caller has to allow for it.
 */
#include "serializer/action_dicts.h"

#include <algorithm>
#include <cmath>

#include "annotations/actions.h"
#include "document/doc.h"
#include "document/optional_content.h"
#include "forms/form_fields.h"

namespace zorva {

namespace {

constexpr uint32_t kOcMembershipFirst = 1000001;

IPtr<IPdfDict> ActionHead(const char* type) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Action"));
    dict->Put("S", PdfNameObj(type));
    return dict;
}

// Takes the leading entries of action.values; count must stay within that array, and the callers
// here ask for at most four.
void AddReals(IPdfArray& array, const Action& action, int count) {
    for (int k = 0; k < count; ++k) array.Add(PdfReal(action.values[static_cast<size_t>(k)]));
}

// The view of a destination in this document: the same numbering as page
// links use, every unknown type a left/top/zoom view.
void AddLocalView(IPdfArray& dest, const Action& action) {
    struct View {
        const char* name;
        // How many leading entries of action.values follow the name in the destination.
        int values;
    };
    static const View kViews[] = {{"XYZ", 3},  {"Fit", 0},  {"FitH", 1},  {"FitV", 1},
                                  {"FitR", 4}, {"FitB", 0}, {"FitBH", 1}, {"FitBV", 1}};
    // The range test keeps the index inside the table. A param2 of 4 gives FitR with four numbers,
    // while 0 or 8 gives XYZ with three.
    const View& view = action.param2 >= 1 && action.param2 <= 7 ? kViews[action.param2] : kViews[0];
    dest.Add(PdfNameObj(view.name));
    AddReals(dest, action, view.values);
}

// A page of another file is a plain page number; only the views a remote
// action can be made with are told apart.
IPtr<IPdfArray> RemoteDestination(const Action& action) {
    IPtr<IPdfArray> dest = PdfArray();
    // Written as it stands, with negative numbers raised to 0, since PDF counts the pages of a
    // remote file from 0.
    dest->Add(PdfInt(action.param1 > 0 ? action.param1 : 0));
    // Only 1, 2 and 5 mean the same as in AddLocalView. A param2 of 4, FitR there, becomes XYZ
    // with three numbers here.
    switch (action.param2) {
        case 1:
            dest->Add(PdfNameObj("Fit"));
            break;
        case 2:
            dest->Add(PdfNameObj("FitH"));
            AddReals(*dest, action, 1);
            break;
        case 5:
            dest->Add(PdfNameObj("FitB"));
            break;
        default:
            dest->Add(PdfNameObj("XYZ"));
            AddReals(*dest, action, 3);
            break;
    }
    return dest;
}

// A negative index turns into a huge size_t and fails the bounds test, so it gives null like one
// past the end. The pointer refers into the table and holds only while the table is not changed.
const std::vector<int32_t>* FieldListOf(const Actions& actions, int32_t index) {
    const auto at = static_cast<size_t>(index);
    return at < actions.actionFieldLists.size() ? &actions.actionFieldLists[at] : nullptr;
}

// The names of the listed fields that still resolve, in list order.
void AddFieldNames(TRuzuvAduDoc& doc, const std::vector<int32_t>* fields, IPdfArray& names) {
    // No list is treated like an empty one. Repeated handles are not filtered and give repeated
    // names.
    if (!fields) return;
    for (int32_t field : *fields)
        if (std::string name = FieldNameOfHandle(doc, field); !name.empty()) names.Add(PdfLitStr(name));
}

// Layer handles 1..999999 are groups, from 1000001 membership dictionaries;
// a handle without a written object is left out, its list's name is not.
void AddStateList(const OptionalContentTables& oc, const char* name, const std::vector<uint32_t>& handles,
                  IPdfArray& state) {
    // The array is flat: a name applies to the references after it until the next name, as in /ON
    // 12 0 R 15 0 R /OFF 13 0 R. An empty list must therefore not leave its name behind.
    if (handles.empty()) return;
    state.Add(PdfNameObj(name));
    for (uint32_t h : handles) {
        uint32_t num = 0;
        // Handle 1 is groups[0] and handle 1000001 is memberships[0]; 1000000 belongs to neither
        // range. Handles past the end of their table keep num at 0 and are dropped.
        if (h >= 1 && h < kOcMembershipFirst - 1 && h <= oc.groups.size())
            num = oc.groups[h - 1].objNum;
        else if (h >= kOcMembershipFirst && h < 0x80000000u && h - kOcMembershipFirst < oc.memberships.size())
            num = oc.memberships[h - kOcMembershipFirst].objNum;
        if (num != 0) state.Add(PdfRef(num, 0));
    }
}

const char* MovieOperation(double value) {
    // Truncated toward zero; values no int can hold play like any other.
    if (!(std::fabs(value) < 2147483648.0)) return "Play";
    switch (static_cast<int32_t>(value)) {
        case 1:
            return "Stop";
        case 2:
            return "Pause";
        case 3:
            return "Resume";
        default:
            return "Play";
    }
}

}  // namespace

std::string FieldNameOfHandle(TRuzuvAduDoc& doc, int32_t fieldHandle) {
    // Tested before the cast, which would turn a negative handle into a large positive one. The
    // empty result is what the callers here take as a sign to skip the field.
    if (fieldHandle <= 0) return {};
    const IPtr<IPdfDict> field = doc.Part<FormFields>().ResolveFieldDictH(static_cast<uint32_t>(fieldHandle));
    return field ? PdfGetStr(field->Get("T")) : std::string();
}

IPtr<IPdfDict> BuildActionDict(TRuzuvAduDoc& doc, int32_t index,
                               const std::vector<uint32_t>& pageObjectNumbers, int32_t pageCount) {
    Actions& actions = doc.Part<Actions>();
    if (index < 0 || static_cast<size_t>(index) >= actions.actions.size()) return nullptr;
    const Action& action = actions.actions[static_cast<size_t>(index)];
    // Several kinds use the first value as a yes or no flag: new window for Launch and GoToE, hide
    // or show for Hide, exclude for ResetForm.
    const bool firstValueSet = action.values[0] != 0;
    IPtr<IPdfDict> dict;
    switch (action.kind) {
        case kActionGoTo: {
            dict = ActionHead("GoTo");
            // Made from a named destination: the name is the target.
            if (!action.destName.empty()) {
                // The name is written without checking that it exists, and the page number is not
                // looked at.
                dict->Put("D", PdfLitStr(action.destName));
                break;
            }
            // A page must lie within both the page count and the recorded object numbers. With
            // pageCount 5 and 3 numbers, page 4 is refused, which keeps the lookup below in
            // bounds; pages count from 1, so page 3 reads entry 2.
            const int64_t pages =
                std::min<int64_t>(pageCount, static_cast<int64_t>(pageObjectNumbers.size()));
            // A destination needs a page of this document; without one the
            // owner gets no action at all.
            if (action.param1 < 1 || action.param1 > pages) return nullptr;
            IPtr<IPdfArray> dest = PdfArray();
            dest->Add(PdfRef(pageObjectNumbers[static_cast<size_t>(action.param1) - 1], 0));
            AddLocalView(*dest, action);
            dict->Put("D", dest);
            break;
        }
        case kActionJavaScript:
            dict = ActionHead("JavaScript");
            dict->Put("JS", PdfLitStr(action.text));
            break;
        case kActionNamed:
            dict = ActionHead("Named");
            dict->Put("N", PdfNameObj(action.text));
            break;
        case kActionURI:
            dict = ActionHead("URI");
            dict->Put("URI", PdfLitStr(action.text));
            break;
        case kActionGoToR:
            dict = ActionHead("GoToR");
            if (!action.text.empty()) dict->Put("F", PdfLitStr(action.text));
            if (!action.destName.empty())
                dict->Put("D", PdfLitStr(action.destName));
            else
                dict->Put("D", RemoteDestination(action));
            break;
        case kActionLaunch:
            dict = ActionHead("Launch");
            if (!action.text.empty()) dict->Put("F", PdfLitStr(action.text));
            // Written only when set; a missing NewWindow leaves the choice to the viewer, which is
            // not the same as false.
            if (firstValueSet) dict->Put("NewWindow", PdfBool(true));
            break;
        case kActionHide: {
            dict = ActionHead("Hide");
            // True hides the targets and false shows them, so the entry is written in both cases.
            dict->Put("H", PdfBool(firstValueSet));
            IPtr<IPdfArray> targets = PdfArray();
            // The field in param1 comes first, then those of the list. A field named in both
            // places appears twice.
            if (std::string first = FieldNameOfHandle(doc, action.param1); !first.empty())
                targets->Add(PdfLitStr(first));
            AddFieldNames(doc, FieldListOf(actions, index), *targets);
            // A single target is written as a plain string and several as an array; with none that
            // resolves, T is left out.
            if (targets->Count() == 1)
                dict->Put("T", targets->Items(0));
            else if (targets->Count() > 1)
                dict->Put("T", targets);
            break;
        }
        case kActionSubmitForm: {
            dict = ActionHead("SubmitForm");
            // The address goes into a file specification of type URL, not directly into F as a
            // string.
            IPtr<IPdfDict> url = PdfDict();
            url->Put("FS", PdfNameObj("URL"));
            url->Put("F", PdfLitStr(action.text));
            dict->Put("F", url);
            IPtr<IPdfArray> fields = PdfArray();
            AddFieldNames(doc, FieldListOf(actions, index), *fields);
            // PDF reads a missing Fields entry as the whole form, so leaving it out differs from
            // writing an empty array.
            if (fields->Count() > 0) dict->Put("Fields", fields);
            if (action.param1 != 0) dict->Put("Flags", PdfInt(action.param1));
            break;
        }
        case kActionResetForm: {
            dict = ActionHead("ResetForm");
            IPtr<IPdfArray> fields = PdfArray();
            AddFieldNames(doc, FieldListOf(actions, index), *fields);
            if (fields->Count() > 0) dict->Put("Fields", fields);
            // Flag value 1 turns the list around: all fields except the listed ones are reset.
            if (firstValueSet) dict->Put("Flags", PdfInt(1));
            break;
        }
        case kActionImportData:
            dict = ActionHead("ImportData");
            if (!action.text.empty()) dict->Put("F", PdfLitStr(action.text));
            break;
        case kActionGoToE:
            dict = ActionHead("GoToE");
            if (!action.text.empty()) {
                // The target's R of C means a child, a file embedded in the current document, and
                // N is the name it is embedded under.
                IPtr<IPdfDict> target = PdfDict();
                target->Put("R", PdfNameObj("C"));
                target->Put("N", PdfLitStr(action.text));
                dict->Put("T", target);
            }
            if (!action.destName.empty())
                dict->Put("D", PdfLitStr(action.destName));
            else
                dict->Put("D", PdfInt(action.param1));
            if (firstValueSet) dict->Put("NewWindow", PdfBool(true));
            break;
        case kActionSetOCGState: {
            dict = ActionHead("SetOCGState");
            IPtr<IPdfArray> state = PdfArray();
            // The layer table may be shorter than the action table; State is then still written,
            // as an empty array.
            if (static_cast<size_t>(index) < actions.ocgStateActions.size()) {
                const OcgStateAction& lists = actions.ocgStateActions[static_cast<size_t>(index)];
                const OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
                // Viewers apply the state array from left to right, so for a layer in more than
                // one list the later one has the last word: Toggle after OFF after ON.
                AddStateList(oc, "ON", lists.onList, *state);
                AddStateList(oc, "OFF", lists.offList, *state);
                AddStateList(oc, "Toggle", lists.toggleList, *state);
            }
            dict->Put("State", state);
            break;
        }
        case kActionMovie:
            dict = ActionHead("Movie");
            if (!action.text.empty()) dict->Put("T", PdfLitStr(action.text));
            dict->Put("Operation", PdfNameObj(MovieOperation(action.values[0])));
            break;
        case kActionGoTo3DView:
            dict = ActionHead("GoTo3DView");
            dict->Put("TA", PdfLitStr(action.text));
            dict->Put("V", PdfInt(action.param2));
            break;
        // A kind without a case gives no dictionary, like an index out of range.
        default:
            return nullptr;
    }
    return dict;
}

}  // namespace zorva
