// Placeholder until the page is built: an empty panel.
#include "markuptools/PinloreEditor.h"

#include <wx/notebook.h>
#include <wx/panel.h>

namespace vantorel::markuptools {

wxPanel* PinloreEditor::buildGeometryPage(wxNotebook* book) { return new wxPanel(book, editor_id::kGeometryPanel); }
void PinloreEditor::fillGeometryPage() {}

} // namespace vantorel::markuptools
