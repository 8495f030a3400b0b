// Placeholder until the page is built: an empty panel.
#include "markuptools/PinloreEditor.h"

#include <wx/notebook.h>
#include <wx/panel.h>

namespace vantorel::markuptools {

wxPanel* PinloreEditor::buildFormsPage(wxNotebook* book) { return new wxPanel(book, editor_id::kFormsPanel); }
void PinloreEditor::fillFormsPage() {}
void PinloreEditor::readFormResults(twx::Twixie&, const toolkit::String&) {}
toolkit::String PinloreEditor::formResults() { return {}; }

} // namespace vantorel::markuptools
