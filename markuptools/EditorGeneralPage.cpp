// Placeholder until the page is built: an empty panel.
#include "markuptools/PinloreEditor.h"

#include <wx/notebook.h>
#include <wx/panel.h>

namespace vantorel::markuptools {

wxPanel* PinloreEditor::buildGeneralPage(wxNotebook* book) { return new wxPanel(book, editor_id::kGeneralPanel); }
wxPanel* PinloreEditor::buildAttributesPage(wxNotebook* book) { return new wxPanel(book, editor_id::kAttributesPanel); }
void PinloreEditor::fillGeneralPage() {}
void PinloreEditor::fillAttributesPage() {}

} // namespace vantorel::markuptools
