// The selector's History and Import pages and "Save to file": the history
// of accepted systems kept in the registry, systems read from ".wkt" and
// ".prj" files and the current system appended to one.
#include "coordsel/CoordinateSelectorDialog.h"

namespace vantorel::coordsel {

// Records nothing yet: the history arrives with its page.
bool CoordinateSelectorDialog::TransferDataFromWindow() {
    return true;
}

} // namespace vantorel::coordsel
