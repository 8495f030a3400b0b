// The selector's History and Import pages and "Save to file": the history
// of accepted systems kept in the registry, systems read from ".wkt" and
// ".prj" files and the current system appended to one.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/SystemFiles.h"
#include "coordsel/SystemHistory.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "guikit/WxText.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/RegistrySettings.h"

#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <exception>

namespace vantorel::coordsel {

namespace {

constexpr const char* kSystemFileWildcard =
    "WKT files(*.wkt)|*.wkt|PRJ files (*.prj) |*.prj|All Supported Files(*.prj, *.wkt)|*.prj;*.wkt";

using guikit::translatedUtf8;

// The preview of a chosen system: its grid prefix, then its indented WKT;
// a text GDAL does not read is shown as it stands.
wxString indentedSystemText(const wxString& text) {
    const std::string selectorText = text.utf8_string();
    OGRSpatialReference srs;
    const geokit::QuietGdal quiet;
    if (!readSystemText(srs, systemTextOf(selectorText)))
        return text;
    const wxString pretty = toPrettyWkt(srs);
    return pretty.empty() ? text : wxString::FromUTF8(gridPrefixOf(selectorText)) + pretty;
}

// A file dialog over system files.
platform::FileDialogRequest systemFileRequest(platform::FileDialogKind kind, const char* title, void* parent) {
    platform::FileDialogRequest request;
    request.kind = kind;
    request.title = translatedUtf8(title);
    request.filter = translatedUtf8(kSystemFileWildcard);
    request.parent = parent;
    return request;
}

// The path a file dialog's answer chose; empty when it was cancelled.
std::string chosenPath(const platform::FileDialogAnswer& answer) {
    return answer.accepted && !answer.paths.empty() ? answer.paths.front() : std::string();
}

} // namespace

void CoordinateSelectorDialog::LoadHistory() {
    toolkit::String value;
    // No history yet (the first use) leaves the list empty; the preview
    // stays empty until a system is chosen.
    if (!toolkit::readRegistryStringOr(value, kHistoryRegistryKey, kHistoryRegistryValue, toolkit::String()))
        return;
    history = parseHistoryValue(wxString::FromUTF8(value.c_str()));
    wxArrayString rows;
    for (const wxString& entry : history)
        rows.Add(historyRowText(entry));
    HistoryListBox->Set(rows);
}

bool CoordinateSelectorDialog::TransferDataFromWindow() {
    // Choices made in display mode are not recorded.
    if (displayMode || currentWkt.empty())
        return true;
    history.Insert(currentWkt, 0);
    const wxString value = composeHistoryValue(history, currentWkt);
    // A failed write keeps the previous value; OK still closes the dialog.
    toolkit::writeRegistryString(toolkit::String(value.utf8_string()), kHistoryRegistryKey, kHistoryRegistryValue);
    return true;
}

void CoordinateSelectorDialog::OnHistorySelect(wxCommandEvent&) {
    const int row = HistoryListBox->GetSelection();
    const wxArrayString& entries = displayMode ? displayHistory : history;
    if (row == wxNOT_FOUND || static_cast<size_t>(row) >= entries.size())
        return;
    currentWkt = entries[row];
    writePreview(indentedSystemText(currentWkt));
    offerChosenSystem(true);
    Layout();
}

void CoordinateSelectorDialog::BuildDisplayHistory() {
    HistoryListBox->Clear();
    // Built afresh, so that its entries stay beside the list's rows.
    displayHistory.Clear();
    for (const wxString& entry : history) {
        if (entry.empty() || !offeredInDisplayMode(entry))
            continue;
        displayHistory.Add(entry);
        HistoryListBox->Append(historyRowText(entry));
    }
}

void CoordinateSelectorDialog::OnBrowse(wxCommandEvent&) {
    const std::string path =
        chosenPath(platform::showFileDialog(systemFileRequest(platform::FileDialogKind::Open, "Select file", this)));
    if (path.empty())
        return;
    FileSelectResultsListBox->Clear();
    FileSelectTextCtrl->ChangeValue(wxString::FromUTF8(path));
    const std::vector<std::string> lines = readSystemFileLines(path);
    if (lines.size() == 1) {
        // One system: taken as the file holds it, line end and all.
        currentWkt = systemLineText(lines.front());
        writePreview(currentWkt);
        offerChosenSystem(false);
    } else if (lines.size() > 1) {
        wxArrayString rows;
        for (const std::string& line : lines)
            rows.Add(importRowText(line));
        FileSelectResultsListBox->Set(rows);
    }
    Layout();
}

void CoordinateSelectorDialog::OnImportResultSelect(wxCommandEvent&) {
    const int row = FileSelectResultsListBox->GetSelection();
    if (row == wxNOT_FOUND)
        return;
    currentWkt = importedSystemText(FileSelectResultsListBox->GetString(row));
    writePreview(indentedSystemText(currentWkt));
    offerChosenSystem(true);
    Layout();
}

void CoordinateSelectorDialog::SaveToFile(wxCommandEvent&) {
    platform::FileDialogRequest request = systemFileRequest(platform::FileDialogKind::Save, "Save file", this);
    request.confirmOverwrite = false;
    request.folder = wxGetHomeDir().utf8_string();
    request.fileName = translatedUtf8("save.wkt");
    const std::string path = chosenPath(platform::showFileDialog(request));
    if (path.empty())
        return;
    try {
        // An indented system would become several lines, each a broken
        // system to the Import page.
        appendSystemLine(path, savedLineOf(currentWkt));
    } catch (const std::exception& failure) {
        platform::MessageBoxRequest box;
        box.caption = translatedUtf8("Error");
        box.text = failure.what();
        box.buttons = platform::BoxButtons::Ok;
        box.icon = platform::BoxIcon::Error;
        box.parent = this;
        platform::showMessageBox(box);
    }
}

void CoordinateSelectorDialog::offerChosenSystem(bool disableOnFailure) {
    const bool passed = CheckWgs84Shift();
    if (passed)
        OkButton->Enable();
    else if (disableOnFailure)
        OkButton->Disable();
    showStatus(passed);
}

} // namespace vantorel::coordsel
