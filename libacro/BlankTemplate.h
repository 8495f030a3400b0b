#pragma once
// The blank-document template: "blank.pdf" of the install folder (the
// environment variable CARTELLE_DATA), opened once as a document without a
// view and kept for the process. The transient marks of the page views are
// built in its Cos document (libacro/Marks.h).
//
// Failure: a missing variable or a file the host cannot open leaves no
// template (the host's error is swallowed); nothing is reported. Ownership:
// the template holds the one reference to the document until
// closeBlankTemplate. Thread: the host's user-interface thread only; the
// process slot is not locked.

#include "host/Cos.h"
#include "host/PDDoc.h"

namespace vantorel::libacro {

// Opens the template when it is not open yet and CARTELLE_DATA is set. A
// call made while the variable is unset does nothing, so that a later call
// (once the install folder is known) still opens it; an attempt with the
// variable set is made only once. Answers whether the template is open.
bool openBlankTemplate();
// The template document and its Cos document; null while none is open.
host::PDDoc blankTemplateDoc();
host::CosDoc blankTemplateCosDoc();
// A number that changes each time the template is opened, so that objects
// made in an earlier template are known to be gone.
unsigned blankTemplateGeneration();
// Closes the template (at unload). The next openBlankTemplate may open it
// again.
void closeBlankTemplate();

} // namespace vantorel::libacro
