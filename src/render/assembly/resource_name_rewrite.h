#pragma once

// Content that brings its own resource dictionary (an imported page, a form
// with private resources, an annotation appearance) is drawn against the
// bundle's single namespace per kind, so its resource names are rewritten in
// the content text to the names its records were entered under. Both
// rewriters work on the text without parsing it into operators, and leave
// strings, comments and inline image data as they are.

#include <map>
#include <string>
#include <string_view>

namespace zorva {

// The text with every name that decodes to oldName (both names given without
// the slash and without '#' escapes) written as /newName; other names, and
// names that merely start with oldName, are copied unchanged.
std::string ReplaceFormRefH(std::string_view text, std::string_view oldName, std::string_view newName);

// The text with the last name before each Tf, gs and Do operator renamed
// through the font, graphics-state and XObject map respectively (keys are
// decoded names). Numbers may stand between the name and the operator; any
// other token ends the name's reach. With all maps empty, a copy of the text.
std::string RemapAPResourceNamesH(std::string_view text, const std::map<std::string, std::string>& fonts,
                                  const std::map<std::string, std::string>& gstates,
                                  const std::map<std::string, std::string>& xobjects);

}  // namespace zorva
