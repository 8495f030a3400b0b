/*
 * Pipes qpdf's JSON form of a PDF into Python, whose program is kPreamble followed by the caller's
 * script. qpdfJsonValue takes the same path with its expression wrapped in a print call.
 */
#include "testsupport/QpdfJson.h"

namespace vantorel::testing {

namespace {

// deref loops because a referenced value may itself be a reference: "3 0 R" is looked up as "obj:3
// 0 R".
const char* const kPreamble =
    "import json, sys\n"
    "objs = json.load(sys.stdin)['qpdf'][1]\n"
    "def deref(v):\n"
    "    while isinstance(v, str) and v.endswith(' R'):\n"
    "        e = objs['obj:' + v]\n"
    "        v = e['value'] if 'value' in e else e['stream']['dict']\n"
    "    return v\n"
    "text = lambda v: v[2:] if isinstance(v, str) and v.startswith('u:') else v\n"
    "catalog = [e['value'] for e in objs.values() if isinstance(e.get('value'), dict) and "
    "e['value'].get('/Type') == '/Catalog'][0]\n"
    "page = deref(deref(deref(catalog['/Pages'])['/Kids'])[0])\n";

} // namespace

CommandResult qpdfJson(const std::string& pdf, const std::string& script, const std::string& qpdfOptions) {
    CommandResult result = runCommand("qpdf --json --json-output " + qpdfOptions + " " + shellQuoted(pdf) +
                                      " | " + systemPython() + " -c " + shellQuoted(std::string(kPreamble) + script));
    // Tools are looked for only after a failure, so a successful run pays nothing for the check.
    for (const std::string& tool : {std::string("qpdf"), systemPython()}) {
        if (!result.ok() && !toolAvailable(tool))
            result.output += missingTool(tool);
    }
    return result;
}

CommandResult qpdfJsonValue(const std::string& pdf, const std::string& expression) {
    CommandResult result = qpdfJson(pdf, "print(" + expression + ")\n");
    // Strips every trailing newline, including any that belong to the printed value.
    while (!result.output.empty() && result.output.back() == '\n')
        result.output.pop_back();
    return result;
}

} // namespace vantorel::testing
