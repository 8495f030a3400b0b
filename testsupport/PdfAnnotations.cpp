/*
 * Gets the annotations of a PDF by piping qpdf's JSON through a small Python program and parsing
 * the lines it prints. A line "annot" opens a record and the key and value lines after it fill
 * that record, so their order alone ties a value to its annotation. The command's result is kept
 * beside the records, so a caller can tell a PDF without annotations from a failed run.
 */
#include "testsupport/PdfAnnotations.h"

#include <sstream>

namespace vantorel::testing {

namespace {

// Reads qpdf's JSON (version 2: objects keyed "obj:N G R", text strings
// "u:..."), following references, and prints "annot" before each
// annotation's tab-separated key and value lines.
const char* const kAnnotationsReader =
    "import json, sys\n"
    "objs = json.load(sys.stdin)['qpdf'][1]\n"
    "def val(x):\n"
    "    return objs['obj:' + x]['value'] if isinstance(x, str) and x.endswith(' R') else x\n"
    "def text(x):\n"
    "    x = val(x)\n"
    "    if isinstance(x, list): return ' '.join(text(i) for i in x)\n"
    "    if isinstance(x, (int, float)): return '%g' % x\n"
    "    if isinstance(x, dict): return '<<dictionary>>'\n"
    "    return x[2:] if x.startswith('u:') else x\n"
    "root = val(objs['trailer']['value']['/Root'])\n"
    "for number, page in enumerate(val(val(root['/Pages'])['/Kids']), 1):\n"
    "    for annot in val(val(page).get('/Annots', [])):\n"
    "        annot = val(annot)\n"
    "        print('annot')\n"
    "        print('page\\t%d' % number)\n"
    "        for key, value in annot.items():\n"
    "            if key != '/PXRW:Info': print(key[1:] + '\\t' + text(value))\n"
    "        for key, value in val(annot.get('/PXRW:Info', {})).items():\n"
    "            print('PXRW:Info' + key + '\\t' + text(value))\n";

} // namespace

PdfAnnotations pdfAnnotations(const std::string& pdf) {
    PdfAnnotations result;
    result.run = runCommand("qpdf --json --json-key=qpdf " + shellQuoted(pdf) + " | " + systemPython() + " -c " +
                            shellQuoted(kAnnotationsReader) + " 2>&1");
    std::istringstream lines(result.run.output);
    for (std::string line; std::getline(lines, line);) {
        // The marker has no tab, so it is not taken for a key line. Lines without a tab, or before
        // the first marker, are skipped. The split is at the first tab: "page\t2" stores "2" under
        // "page".
        if (line == "annot")
            result.annotations.emplace_back();
        else if (const std::size_t tab = line.find('\t'); tab != std::string::npos && !result.annotations.empty())
            result.annotations.back()[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return result;
}

} // namespace vantorel::testing
