/*
 * Hands a script run to ZorvaRunJS, which overwrites the three kept texts.
 */
#include "forms/js_run.h"

#include "forms/js_runner.h"

namespace zorva {

bool JsRun::RunJavaScript(const std::string& script, const std::string& fieldsJson) {
    return ZorvaRunJS(script, fieldsJson, result, fields, console);
}

}  // namespace zorva
