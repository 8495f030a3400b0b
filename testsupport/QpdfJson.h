#pragma once
// Reading a PDF file's objects as qpdf shows them in its JSON, through a
// short Python script: the oracle of what a writer put into a saved file.

#include "testsupport/Command.h"

#include <string>

namespace vantorel::testing {

// Runs the Python script over `qpdf --json` of the file. The script runs
// after lines that define:
//   objs      qpdf's objects by "obj:N 0 R"
//   deref(v)  v with references followed (a stream gives its dictionary)
//   text(v)   a string value without qpdf's "u:" prefix
//   catalog   the catalog's dictionary
//   page      the first page's dictionary
// qpdfOptions are further options of qpdf ("--json-stream-data=inline").
// The result is what the script printed; it is not ok when qpdf or python3
// is missing (its output then names the missing package) or the script
// fails.
CommandResult qpdfJson(const std::string& pdf, const std::string& script,
                       const std::string& qpdfOptions = std::string());

// The printed value of a Python expression over the same names, without
// its trailing line ends.
CommandResult qpdfJsonValue(const std::string& pdf, const std::string& expression);

} // namespace vantorel::testing
