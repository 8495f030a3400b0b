// The editor's General page (name, subject, notes, created and modified
// times) and Attributes page (a read-only grid of every value of the markup,
// in sections under header rows that fold and unfold).
#include "markuptools/editor/EditorFields.h"
#include "markuptools/editor/PinloreEditor.h"

#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "twx/Twixie.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxException.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxTime.h"

#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

// The hidden row label that marks a header row.
const wxString kGeneralHeaderRowLabel = "HRow";
// The built-in record's form, which the built-in rows show already.
const char* const kGeneralBuiltInFormName = "Pinlore";
// Width of the Name and Subject texts and of the time lines, in pixels at
// 96 dots per inch.
constexpr int kGeneralTextWidth = 200;

// label followed by the local time of the ISO time stamp; none for a time
// before 1970, whose line keeps its text.
std::optional<wxString> generalTimeLine(const wxString& label, const String& timestamp) {
    const int64_t seconds = twx::timestampToTime(timestamp);
    if (seconds < 0)
        return std::nullopt;
    return label + guikit::wxFromString(formatLocalTime(seconds));
}

// The store's form of a record; null when the store lacks it.
const twx::TwxSchema* generalFormOf(const twx::TwxSchemaData& record, const twx::TwxStore* store) {
    if (!store)
        return nullptr;
    try {
        return store->getSchema(record.schemaUrl);
    } catch (const twx::TwxException&) {
        return nullptr;
    }
}

// A field of a form's section and the group it belongs to (empty: the
// form's own fields).
struct GeneralFormField {
    twx::TwxSchemaField field;
    String group;
};

// The form's fields in name order, then those of each group, the groups in
// display order. A base form the store lacks leaves the section empty.
std::vector<GeneralFormField> generalFormFields(const twx::TwxSchema& form) {
    std::vector<GeneralFormField> entries;
    try {
        for (twx::TwxSchemaField& field : sortedFields(form))
            entries.push_back({std::move(field), String()});
        for (const twx::TwxSchema& group : sortedGroups(form)) {
            for (twx::TwxSchemaField& field : sortedFields(group))
                entries.push_back({std::move(field), group.id});
        }
    } catch (const twx::TwxException&) {
        entries.clear();
    }
    return entries;
}

} // namespace

// ---- General page ------------------------------------------------------------

wxPanel* PinloreEditor::buildGeneralPage(wxNotebook* book) {
    auto* panel = new wxPanel(book, editor_id::kGeneralPanel);
    const int textWidth = int(kGeneralTextWidth * libacro::screenScaleX());

    auto* texts = new wxFlexGridSizer(2, 4, 2);
    texts->AddGrowableCol(1);
    nameText_ = new wxTextCtrl(panel, editor_id::kNameText, wxEmptyString, wxDefaultPosition, wxSize(textWidth, -1));
    subjectText_ =
        new wxTextCtrl(panel, editor_id::kSubjectText, wxEmptyString, wxDefaultPosition, wxSize(textWidth, -1));
    texts->Add(new wxStaticText(panel, wxID_ANY, _("Name:")), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(nameText_, 1, wxEXPAND);
    texts->Add(new wxStaticText(panel, wxID_ANY, _("Subject:")), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(subjectText_, 1, wxEXPAND);

    auto* notesBox = new wxStaticBoxSizer(wxVERTICAL, panel, _("Notes"));
    notesText_ = new wxTextCtrl(notesBox->GetStaticBox(), editor_id::kNotesText, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxTE_MULTILINE);
    notesBox->Add(notesText_, 1, wxEXPAND);

    auto* times = new wxFlexGridSizer(2, 0, 4);
    createdLine_ = new guikit::zvqStaticText(textWidth, panel, wxID_ANY, wxEmptyString);
    modifiedLine_ = new guikit::zvqStaticText(textWidth, panel, wxID_ANY, wxEmptyString);
    times->Add(createdLine_);
    times->Add(modifiedLine_);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(texts, 0, wxEXPAND | wxALL, 2);
    top->Add(notesBox, 1, wxEXPAND | wxALL, 2);
    top->Add(times, 0, wxEXPAND | wxALL, 2);
    panel->SetSizer(top);
    return panel;
}

void PinloreEditor::fillGeneralPage() {
    if (!workingCopy_)
        return;
    // ChangeValue raises no text-changed event: filling is no edit.
    nameText_->ChangeValue(guikit::wxFromString(workingCopy_->getName()));
    subjectText_->ChangeValue(guikit::wxFromString(workingCopy_->getSnippet()));
    notesText_->ChangeValue(guikit::wxFromString(workingCopy_->getDescription()));
    if (const auto line = generalTimeLine(_("Created: "), workingCopy_->getTimestamp()))
        createdLine_->SetLabel(*line);
    if (const auto line = generalTimeLine(_("Modified: "), workingCopy_->getModifiedTimestamp()))
        modifiedLine_->SetLabel(*line);
    nameText_->GetParent()->Layout();
}

// ---- Attributes page ---------------------------------------------------------

wxPanel* PinloreEditor::buildAttributesPage(wxNotebook* book) {
    auto* panel = new wxPanel(book, editor_id::kAttributesPanel);
    attributeGrid_ = new wxGrid(panel, editor_id::kAttributeGrid, wxDefaultPosition, wxDefaultSize,
                                wxSUNKEN_BORDER | wxALWAYS_SHOW_SB | wxHSCROLL | wxVSCROLL);
    attributeGrid_->CreateGrid(0, 2, wxGrid::wxGridSelectRows);
    attributeGrid_->SetRowLabelSize(0);
    attributeGrid_->SetColLabelSize(0);
    // Folded rows have the height 0.
    attributeGrid_->SetRowMinimalAcceptableHeight(0);
    attributeGrid_->EnableEditing(false);
    attributeGrid_->SetToolTip(_("Click the header row to expand/collapse."));
    attributeGrid_->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &PinloreEditor::OnAttributeCellLeftClick, this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(attributeGrid_, 1, wxEXPAND);
    panel->SetSizer(top);
    return panel;
}

void PinloreEditor::fillAttributesPage() {
    if (!workingCopy_)
        return;
    const twx::Twixie& markup = *workingCopy_;
    attributeGrid_->EnableEditing(false);
    attributeGrid_->BeginBatch();
    if (const int rows = attributeGrid_->GetNumberRows(); rows > 0)
        attributeGrid_->DeleteRows(0, rows);

    addHeaderRow(String(_("Pinlore").utf8_string()));
    addValueRow(String(_("Created").utf8_string()), formatIsoTimestamp(markup.getTimestamp()));
    addValueRow(String(_("Modified").utf8_string()), formatIsoTimestamp(markup.getModifiedTimestamp()));
    addValueRow(String(_("Creator").utf8_string()), markup.getUser());
    const auto& revisions = markup.revisions();
    if (revisions.count() > 0) {
        const String& lastUser = revisions.at(revisions.count() - 1)->getUser();
        if (!lastUser.isEmpty())
            addValueRow(String(_("Last Modified By").utf8_string()), lastUser);
    }

    for (const twx::TwxSchemaField* field : markup.ownSchema().fields())
        addFieldRow(*field, markup.findValue(field->getName()));

    const std::unique_ptr<twx::TwxCollection<twx::TwxSchemaData>> records(markup.getAllSchemaData());
    for (const twx::TwxSchemaData* record : *records)
        addFormRows(*record);

    attributeGrid_->AutoSizeColumns(true);
    attributeGrid_->EndBatch();
}

void PinloreEditor::addFormRows(const twx::TwxSchemaData& record) {
    const twx::TwxSchema* form = generalFormOf(record, workingCopy_->store());
    if (!form) {
        // The store lacks the record's form: the section shows the form's
        // id, so the data is seen to exist, and no values without fields.
        addHeaderRow(record.schemaId);
        return;
    }
    if (form->name == kGeneralBuiltInFormName)
        return;
    addHeaderRow(form->name);
    String value;
    for (const GeneralFormField& entry : generalFormFields(*form)) {
        record.getValueOr(entry.group, entry.field.getName(), value);
        addFieldRow(entry.field, value);
    }
}

void PinloreEditor::addHeaderRow(const String& title) {
    const int row = attributeGrid_->GetNumberRows();
    attributeGrid_->AppendRows(1);
    attributeGrid_->SetRowLabelValue(row, kGeneralHeaderRowLabel);
    attributeGrid_->SetCellSize(row, 0, 1, 2);
    attributeGrid_->SetCellValue(row, 0, guikit::wxFromString(title));
    attributeGrid_->SetReadOnly(row, 0);
    attributeGrid_->SetReadOnly(row, 1);
    attributeGrid_->SetCellBackgroundColour(row, 0, wxSystemSettings::GetColour(wxSYS_COLOUR_SCROLLBAR));
    attributeGrid_->SetRowSize(row, int(attributeGrid_->GetDefaultRowSize() * 1.1));
}

void PinloreEditor::addValueRow(const String& label, const String& value) {
    const int row = attributeGrid_->GetNumberRows();
    attributeGrid_->AppendRows(1);
    attributeGrid_->SetCellValue(row, 0, guikit::wxFromString(label));
    attributeGrid_->SetCellValue(row, 1, guikit::wxFromString(value));
}

void PinloreEditor::addFieldRow(const twx::TwxSchemaField& field, const String& value) {
    addValueRow(unescapeText(field.getDisplayName()), value);
}

bool PinloreEditor::isHeaderRow(int row) const {
    return attributeGrid_->GetRowLabelValue(row) == kGeneralHeaderRowLabel;
}

void PinloreEditor::OnAttributeCellLeftClick(wxGridEvent& event) {
    if (isHeaderRow(event.GetRow()))
        toggleSection(event.GetRow());
    event.Skip();
}

void PinloreEditor::toggleSection(int headerRow) {
    const int rows = attributeGrid_->GetNumberRows();
    if (headerRow < 0 || headerRow + 1 >= rows)
        return;
    const bool fold = attributeGrid_->GetRowSize(headerRow + 1) != 0;
    const int height = fold ? 0 : attributeGrid_->GetDefaultRowSize();
    for (int row = headerRow + 1; row < rows && !isHeaderRow(row); ++row)
        attributeGrid_->SetRowSize(row, height);
    attributeGrid_->ForceRefresh();
}

} // namespace vantorel::markuptools
