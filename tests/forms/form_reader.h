#pragma once

// What qpdf reads from a saved form: one line per widget of its acroform
// listing and the raw dictionaries of the objects a test asks about.

#include <map>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace formtest {

// Each widget: "fullname|type|flags|value|page|field object|widget object|AS|parent"
// (values and names as qpdf writes them, "u:" before decoded strings, a line
// feed as backslash and n), then
// "annots N: o1 o2 ..." for each page. Objects read "12 0 R".
constexpr const char* kAcroFormWalker = R"PY(
import json, re, subprocess, sys
def run(*args):
    out = subprocess.run(["qpdf", "--json=2"] + list(args) + [sys.argv[1]],
                         capture_output=True, check=True).stdout
    return json.loads(re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out))
form = run("--json-key=acroform")["acroform"]
for f in form["fields"]:
    a = f["annotation"]
    print("|".join(str(x).replace("\n", "\\n") for x in [f["fullname"], f["fieldtype"], f["fieldflags"], f["value"],
                                    f["pageposfrom1"], f["object"], a["object"], a["appearancestate"],
                                    f["parent"]]))
objs = run("--json-key=qpdf")["qpdf"][1]
def get(ref):
    v = objs["obj:" + ref]
    return v.get("value", v)
def leaves(ref):
    node = get(ref)
    if node.get("/Type") == "/Pages":
        for kid in node["/Kids"]:
            yield from leaves(kid)
    else:
        yield node
root = get(objs["trailer"]["value"]["/Root"])
for i, page in enumerate(leaves(root["/Pages"])):
    print("annots %d: %s" % (i + 1, " ".join(page.get("/Annots", []))))
)PY";

// The object ref's dictionary (or a stream's dictionary and data) as JSON
// text with sorted keys, references followed nowhere.
constexpr const char* kObjectDump = R"PY(
import json, re, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                      "--decode-level=generalized", sys.argv[1]], capture_output=True, check=True).stdout
objs = json.loads(re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out))["qpdf"][1]
v = objs["obj:" + sys.argv[2]]
if "stream" in v:
    import base64
    print(base64.b64decode(v["stream"]["data"]).decode("latin-1"), end="")
else:
    print(json.dumps(v["value"], sort_keys=True), end="")
)PY";

inline std::vector<std::string> AcroFormLines(const std::string& path) {
    return testsupport::SplitLines(testsupport::RunPython(kAcroFormWalker, {path}));
}

// One widget line split at its bars.
struct WidgetLine {
    std::string fullName, type, flags, value, page, field, widget, state, parent;
};

inline std::vector<WidgetLine> Widgets(const std::vector<std::string>& lines) {
    std::vector<WidgetLine> out;
    for (const std::string& line : lines) {
        if (line.rfind("annots ", 0) == 0) continue;
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            parts.push_back(line.substr(start, bar - start));
        parts.push_back(line.substr(start));
        if (parts.size() != 9) continue;
        out.push_back({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7], parts[8]});
    }
    return out;
}

// The object's dictionary as sorted JSON, or a stream's decoded data.
inline std::string ObjectText(const std::string& path, const std::string& ref) {
    return testsupport::RunPython(kObjectDump, {path, ref});
}

}  // namespace formtest
