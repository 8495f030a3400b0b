#pragma once
// The names the content and appearance code uses, looked up once and kept
// for the life of the process (host user-interface thread only).

#include "host/Atom.h"

namespace vantorel::pdflkit {

struct PdfAtoms {
    host::Atom type, subtype, form, bbox, resources, ap, n, r, d, contents, length, xobject,
        filter, flateDecode, name;
};

const PdfAtoms& pdfAtoms();

} // namespace vantorel::pdflkit
