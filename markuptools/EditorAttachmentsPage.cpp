// Placeholder until the page is built: an empty panel.
#include "markuptools/PinloreEditor.h"

#include <wx/notebook.h>
#include <wx/panel.h>

namespace vantorel::markuptools {

wxPanel* PinloreEditor::buildAttachmentsPage(wxNotebook* book) { return new wxPanel(book, editor_id::kAttachmentsPanel); }
void PinloreEditor::fillAttachmentsPage() {}

} // namespace vantorel::markuptools
