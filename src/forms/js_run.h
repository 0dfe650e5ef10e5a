#pragma once

// The texts of a document's last script run, which the host reads back
// through pointers that stay valid until the next run.

#include <string>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

class JsRun final : public DocComponent {
public:
    explicit JsRun(TRuzuvAduDoc&) {}
    // The texts of a run are the host's answers, not the document's
    // content: a reset keeps them, so pointers already handed out stay valid.

    // Runs script against the fields JSON and keeps the three texts.
    bool RunJavaScript(const std::string& script, const std::string& fieldsJson);
    // The field values of the last run, or null before any run.
    const char* JSFieldsPtr() const { return fields.empty() ? nullptr : fields.c_str(); }

    std::string result;   // completion value, or "JSERROR: " and why
    std::string fields;   // field values as JSON
    std::string console;  // console lines joined by line feeds
};

}  // namespace zorva
