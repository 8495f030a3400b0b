#pragma once
// PDF files opened and saved through the host, and read again as geo
// documents: the round trip of the tests of what a save writes.

#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"

#include <string>

namespace pdfgeo_test {

// The file opened through the host; the caller closes it.
inline ::host::PDDoc openHost(const std::string& file) {
    ::host::Path path = ::host::pathFromText(::host::defaultFileSys(), file);
    ::host::PDDoc doc = ::host::pdDocOpen(path);
    ::host::defaultFileSys().releasePath(path);
    return doc;
}

// Saves the document as the file (a full save).
inline void saveHost(::host::PDDoc doc, const std::string& file) {
    ::host::Path path = ::host::pathFromText(::host::defaultFileSys(), file);
    ::host::pdDocSave(doc, path);
    ::host::defaultFileSys().releasePath(path);
}

// Options that read the file at the path as a geo document of its own.
inline vantorel::acrokit::PdflGeoDocOpts optsForPath(const std::string& path) {
    vantorel::acrokit::PdflGeoDocOpts opts;
    opts.path = vantorel::toolkit::String(path);
    return opts;
}

} // namespace pdfgeo_test
