#pragma once
// File names that come from a PDF (attachment names, embedded file names)
// are untrusted: a PDF must not choose where on disk its content lands.
// These helpers turn such a name into a plain file name inside a folder the
// caller chose. Every place that writes a file under a name read from a PDF
// goes through them. Never raise.

#include "toolkit/String.h"

namespace vantorel::pdflkit {

// The last path component of an untrusted name after every '\' became '/'
// ("../../x", "/abs/x" and "a\\b" give "x", "x" and "b"). Empty, meaning
// refused, when that component is "", "." or "..", or the name holds a zero
// byte.
toolkit::String safeFileName(const toolkit::String& untrusted);

// A path in folder for the untrusted name, or empty when safeFileName
// refuses it. prefix (the caller's own text, not sanitised) goes before the
// name. When an entry of that name exists already, " (2)", " (3)", ...
// is inserted before the extension until the name is free; empty when no
// free name turns up within 10000 tries.
toolkit::String uniqueFilePathIn(const toolkit::String& folder, const toolkit::String& prefix,
                                 const toolkit::String& untrusted);

} // namespace vantorel::pdflkit
