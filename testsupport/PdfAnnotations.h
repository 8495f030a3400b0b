#pragma once
// The annotations of a PDF file as qpdf --json shows them (qpdf and
// python3 are the oracle): one record per annotation, pages in order and
// each page's /Annots in order.

#include "testsupport/Command.h"

#include <map>
#include <string>
#include <vector>

namespace vantorel::testing {

// One annotation: "page" its page (from 1), then each key without its slash
// and its value as text: names with their slash, text strings as their
// text, numbers as %g, arrays joined by spaces, dictionaries (such as the
// page "P" refers to) as "<<dictionary>>". The entries of its
// "PXRW:Info" record are keyed "PXRW:Info/KEY".
using PdfAnnotation = std::map<std::string, std::string>;

struct PdfAnnotations {
    // How qpdf and the reader ended (a missing program gives a failed run).
    CommandResult run;
    std::vector<PdfAnnotation> annotations;
};

PdfAnnotations pdfAnnotations(const std::string& pdf);

} // namespace vantorel::testing
