// Document-level scripts. Changing or renaming an entry that is not there,
// an empty new name and a missing out pointer are refused with a message; a
// read by a name or handle that finds no script is a lookup answered with
// null, and says nothing. A script run that fails answers its error text
// and also reports it.

#include <string>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc_scripts.h"
#include "document/named_dests.h"
#include "forms/js_run.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

DocScripts& Scripts(TRuzuvAduDoc& doc) { return doc.Part<DocScripts>(); }

// Script text: 8-bit as given. UTF-16 keeps one byte per unit while every
// unit fits in a byte; a script with any unit beyond becomes a PDF text
// string (FE FF, then each unit high byte first), so that string literals
// beyond Latin-1 survive into the saved file.
std::string ScriptText(const char* text) { return NarrowText(text); }
std::string ScriptText(const uint16_t* text) {
    const std::u16string units = U16FromHost(text);
    for (char16_t unit : units)
        if (unit > 0xFF) return PdfTextBEFromU16(units);
    return WideToNarrow(units);
}

template <class Text>
int32_t AddScript(void* pdf, const char* name, const Text* script, bool isUnicode,
                  const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            return Scripts(doc).AddJavaScript(NarrowText(name), ScriptText(script), isUnicode);
        },
        exportName);
}

template <class Text>
int32_t ChangeScript(void* pdf, uint32_t handle, const Text* script, bool isUnicode,
                     const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            DocScripts& scripts = Scripts(doc);
            if (!scripts.IsValidHandle(handle)) return BadHandle(doc, OperationName(exportName));
            return ApiBool(scripts.ChangeJSScript(handle, ScriptText(script), isUnicode));
        },
        exportName);
}

// Names stay bytes: the W form narrows each unit to its low byte.
template <class Text>
int32_t ChangeName(void* pdf, uint32_t handle, const Text* name,
                   const char* exportName = __builtin_FUNCTION()) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            DocScripts& scripts = Scripts(doc);
            const std::string_view op = OperationName(exportName);
            if (!scripts.IsValidHandle(handle)) return BadHandle(doc, op);
            const std::string newName = NarrowText(name);
            if (newName.empty()) return NullString(doc, op);
            return ApiBool(scripts.ChangeJSName(handle, newName));
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfAddJavaScriptA(void* pdf, const char* name, const char* script) {
    return AddScript(pdf, name, script, false);
}

ZORVA_API int32_t pdfAddJavaScriptW(void* pdf, const char* name, const uint16_t* script) {
    return AddScript(pdf, name, script, true);
}

ZORVA_API int32_t pdfChangeJavaScriptA(void* pdf, uint32_t handle, const char* script) {
    return ChangeScript(pdf, handle, script, false);
}

ZORVA_API int32_t pdfChangeJavaScriptW(void* pdf, uint32_t handle, const uint16_t* script) {
    return ChangeScript(pdf, handle, script, true);
}

ZORVA_API int32_t pdfChangeJavaScriptNameA(void* pdf, uint32_t handle, const char* name) {
    return ChangeName(pdf, handle, name);
}

ZORVA_API int32_t pdfChangeJavaScriptNameW(void* pdf, uint32_t handle, const uint16_t* name) {
    return ChangeName(pdf, handle, name);
}

ZORVA_API void pdfDeleteJavaScripts(void* pdf) {
    WithDocVoid(pdf, [](TRuzuvAduDoc& doc) { Scripts(doc).DeleteAllJavaScripts(); });
}

ZORVA_API int32_t pdfGetJavaScriptCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return Scripts(doc).Count(); });
}

ZORVA_API const char* pdfGetJavaScriptEx(void* pdf, const char* name, int32_t* length, int32_t* unicode) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        if (!length || !unicode) return BadValue(doc, "GetJavaScriptEx", static_cast<const char*>(nullptr));
        *length = 0;
        *unicode = 0;
        DocScripts& scripts = Scripts(doc);
        bool isUnicode = false;
        // Bytes, not C text: a script kept as UTF-16BE holds zero bytes.
        const std::string script = scripts.GetJSScriptByName(NarrowText(name), isUnicode);
        if (script.empty()) return nullptr;
        *length = CheckedCast<int32_t>(script.size());
        *unicode = isUnicode ? -1 : 0;
        return scripts.scriptBuffer.c_str();
    });
}

ZORVA_API const char* pdfGetJavaScriptName(void* pdf, uint32_t handle, int32_t* length, int32_t* unicode) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        if (!length || !unicode) return BadValue(doc, "GetJavaScriptName", static_cast<const char*>(nullptr));
        *length = 0;
        *unicode = 0;
        DocScripts& scripts = Scripts(doc);
        bool isUnicode = false;
        const std::string name = scripts.GetJSNameByHandle(handle, isUnicode);
        if (name.empty()) return nullptr;
        *length = CheckedCast<int32_t>(name.size());
        return scripts.nameBuffer.c_str();
    });
}

ZORVA_API const char* pdfExecuteJavaScriptA(void* pdf, const char* script, const char* fieldsJson) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        JsRun& run = doc.Part<JsRun>();
        if (!run.RunJavaScript(NarrowText(script), NarrowText(fieldsJson))) {
            // The host gets the error text as the result and in the channel.
            constexpr std::string_view kMark = "JSERROR: ";
            std::string_view reason = run.result;
            if (reason.substr(0, kMark.size()) == kMark) reason.remove_prefix(kMark.size());
            Refuse(doc, kErrGeneral, kErrClassArgument, "ExecuteJavaScript", reason);
        }
        return run.result.empty() ? nullptr : run.result.c_str();
    });
}

ZORVA_API const char* pdfGetJSConsole(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [](TRuzuvAduDoc& doc) -> const char* {
        const std::string& console = doc.Part<JsRun>().console;
        return console.empty() ? nullptr : console.c_str();
    });
}

ZORVA_API const char* pdfGetJSFields(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<JsRun>().JSFieldsPtr(); });
}
