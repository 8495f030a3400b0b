#include "markuptools/filter/PinloreFilterDialog.h"

#include "guikit/DefaultButton.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "libacro/WindowHelpers.h"
#include "libacro/WindowPlacement.h"
#include "markuptools/filter/FilterMarkups.h"
#include "platform/UserIdentity.h"
#include "plugin/UserPreferences.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <ctime>

namespace vantorel::orvanta::PinloreFiltering {

namespace {

using guikit::translatedText;

// Both sides are upper-cased before comparing, so "bob" and "BOB" count as one user.
bool pfdSameUser(const std::string& a, const std::string& b) {
    return asciiUpper(toolkit::String(a)) == asciiUpper(toolkit::String(b));
}

bool pfdHoldsUser(const std::vector<toolkit::String>& users, const std::string& name) {
    return holdsNameIgnoringCase(users, toolkit::String(name));
}

// A time of day shown in a field.
wxString pfdTwelveHour(const wxDateTime& time) { return time.Format("%I:%M %p"); }

// Seconds since 1970 UTC as the local date and time.
wxDateTime pfdLocal(std::int64_t seconds) {
    const std::time_t value = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&value, &local);
    return wxDateTime(local);
}

// Fills in the pairs when the settings hold no time bound.
wxDateTime pfdTodayAt(int hour, int minute, int second) {
    wxDateTime today = wxDateTime::Today();
    today.SetHour(hour);
    today.SetMinute(minute);
    today.SetSecond(second);
    return today;
}

// GetFromPoint answers wxNOT_FOUND for a point that lies on none of the connected displays.
bool pfdOnScreen(const wxPoint& point) { return wxDisplay::GetFromPoint(point) != wxNOT_FOUND; }

} // namespace

// The active document is taken once, here, so placeDialog and storePosition measure against the
// same view even if another document becomes active while the dialog is open.
PinloreFilterDialog::PinloreFilterDialog(const PinloreFilterSettings& settings, wxWindow* parent, PinloreFilter& filter)
    : wxDialog(parent, wxID_ANY, translatedText("Pinlores View"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      settings_(settings),
      filter_(filter),
      documentView_(host::avAppGetActiveDoc()) {
    // Controls come first: SetSizerAndFit gives the dialog its final size, which it should have
    // before it is placed.
    buildControls();
    placeDialog();
}

// A released dialog is deleted when wx is idle, possibly after its filter
// went with its document: it must not look at the filter then.
PinloreFilterDialog::~PinloreFilterDialog() {
    // The order of the test matters: released_ is checked first so that filter_ is not touched
    // when it may be gone. The second half leaves the filter's slot alone when it holds a
    // different dialog or none.
    if (!released_ && filter_.dialog() == this)
        filter_.forgetDialog();
}

void PinloreFilterDialog::buildControls() {
    Controls& c = controls_;
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Controls inside a static box are created as children of the box itself, as wx asks for, and
    // not of the dialog.
    auto* userBox = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Filter by user"));
    c.users = new wxCheckListBox(userBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(240, 160), 0,
                                 nullptr, wxLB_SINGLE);
    userBox->Add(c.users, 1, wxEXPAND | wxALL, 5);
    auto* userButtons = new wxBoxSizer(wxVERTICAL);
    c.selectAll = new wxButton(userBox->GetStaticBox(), wxID_ANY, translatedText("Select all"));
    c.clearSelection = new wxButton(userBox->GetStaticBox(), wxID_ANY, translatedText("Clear selection"));
    c.invertSelection = new wxButton(userBox->GetStaticBox(), wxID_ANY, translatedText("Invert selection"));
    for (wxButton* button : {c.selectAll, c.clearSelection, c.invertSelection})
        userButtons->Add(button, 0, wxEXPAND | wxBOTTOM, 5);
    userBox->Add(userButtons, 0, wxALL, 5);
    top->Add(userBox, 1, wxEXPAND | wxALL, 5);

    c.includeModified = new wxCheckBox(this, wxID_ANY, translatedText("Include Modified"));
    top->Add(c.includeModified, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* timeBox = new wxStaticBoxSizer(wxVERTICAL, this, translatedText("Filter by modification time"));
    wxWindow* box = timeBox->GetStaticBox();
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new group; the three radio buttons created after it join it, so wx keeps
    // a single one of the four selected. Creation order therefore matters.
    c.noDate = new wxRadioButton(box, wxID_ANY, translatedText("No filter by date"), wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    c.before = new wxRadioButton(box, wxID_ANY, translatedText("Modified before"));
    c.after = new wxRadioButton(box, wxID_ANY, translatedText("Modified after"));
    c.between = new wxRadioButton(box, wxID_ANY, translatedText("Modified between"));
    for (wxRadioButton* radio : {c.noDate, c.before, c.after, c.between})
        radios->Add(radio, 0, wxRIGHT, 8);
    timeBox->Add(radios, 0, wxALL, 5);

    // Four columns and eight windows give two rows, start above end. Columns 1 and 3, counted from
    // zero, hold the pickers and time fields and take up the extra width.
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    grid->AddGrowableCol(1);
    grid->AddGrowableCol(3);
    const auto datePicker = [box] {
        return new wxDatePickerCtrl(box, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                    wxDP_DROPDOWN | wxDP_SHOWCENTURY, wxDefaultValidator, "datectrl");
    };
    c.startDateLabel = new wxStaticText(box, wxID_ANY, translatedText("Start date"));
    c.startDate = datePicker();
    c.startTimeLabel = new wxStaticText(box, wxID_ANY, translatedText("Start time"));
    c.startTime = new wxTextCtrl(box, wxID_ANY);
    c.endDateLabel = new wxStaticText(box, wxID_ANY, translatedText("End date"));
    c.endDate = datePicker();
    c.endTimeLabel = new wxStaticText(box, wxID_ANY, translatedText("End time"));
    c.endTime = new wxTextCtrl(box, wxID_ANY);
    // The casts give the list one element type, since labels, pickers and text fields differ.
    // Labels keep their natural size; the others are stretched to their cell.
    for (wxWindow* window : {static_cast<wxWindow*>(c.startDateLabel), static_cast<wxWindow*>(c.startDate),
                             static_cast<wxWindow*>(c.startTimeLabel), static_cast<wxWindow*>(c.startTime),
                             static_cast<wxWindow*>(c.endDateLabel), static_cast<wxWindow*>(c.endDate),
                             static_cast<wxWindow*>(c.endTimeLabel), static_cast<wxWindow*>(c.endTime)})
        grid->Add(window, 0, wxALIGN_CENTER_VERTICAL | (dynamic_cast<wxStaticText*>(window) ? 0 : wxEXPAND));
    timeBox->Add(grid, 0, wxEXPAND | wxALL, 5);
    top->Add(timeBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* buttons = new wxStdDialogButtonSizer();
    c.ok = new wxButton(this, wxID_OK);
    c.apply = new wxButton(this, wxID_APPLY);
    c.cancel = new wxButton(this, wxID_CANCEL);
    buttons->AddButton(c.ok);
    buttons->AddButton(c.apply);
    buttons->AddButton(c.cancel);
    // Realize arranges the buttons in the platform's usual order and has to follow the last
    // AddButton.
    buttons->Realize();
    guikit::useDefaultButton(*this, c.ok);
    top->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);

    // Handlers added with Bind run before wxDialog's own, so each handler decides through
    // event.Skip() whether wx's default action follows. The bindings come last because they need
    // the controls to exist.
    Bind(wxEVT_CLOSE_WINDOW, &PinloreFilterDialog::onClose, this);
    Bind(wxEVT_BUTTON, &PinloreFilterDialog::onCancel, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &PinloreFilterDialog::onApply, this, wxID_APPLY);
    Bind(wxEVT_BUTTON, &PinloreFilterDialog::onOK, this, wxID_OK);
    c.users->Bind(wxEVT_CHECKLISTBOX, &PinloreFilterDialog::onControlChanged, this);
    c.selectAll->Bind(wxEVT_BUTTON, &PinloreFilterDialog::onSelectAll, this);
    c.clearSelection->Bind(wxEVT_BUTTON, &PinloreFilterDialog::onClearSelection, this);
    c.invertSelection->Bind(wxEVT_BUTTON, &PinloreFilterDialog::onInvertSelection, this);
    c.noDate->Bind(wxEVT_RADIOBUTTON, &PinloreFilterDialog::onNoDateFilter, this);
    c.before->Bind(wxEVT_RADIOBUTTON, &PinloreFilterDialog::onModifiedBefore, this);
    c.after->Bind(wxEVT_RADIOBUTTON, &PinloreFilterDialog::onModifiedAfter, this);
    c.between->Bind(wxEVT_RADIOBUTTON, &PinloreFilterDialog::onModifiedBetween, this);
    c.startDate->Bind(wxEVT_DATE_CHANGED, &PinloreFilterDialog::onDateChanged, this);
    c.endDate->Bind(wxEVT_DATE_CHANGED, &PinloreFilterDialog::onDateChanged, this);
    c.startTime->Bind(wxEVT_TEXT, &PinloreFilterDialog::onControlChanged, this);
    c.endTime->Bind(wxEVT_TEXT, &PinloreFilterDialog::onControlChanged, this);
    c.includeModified->Bind(wxEVT_CHECKBOX, &PinloreFilterDialog::onControlChanged, this);
}

// The stored position is relative to the page view's top-left; the place
// is kept clear of the viewer's bars and the other floating windows.
void PinloreFilterDialog::placeDialog() {
    libacro::placeFloatingWindow(this, documentView_,
                                 libacro::rememberedOffset(plugin::UserPreferences::positionQvmDisplayLeft().value(),
                                                           plugin::UserPreferences::positionQvmDisplayTop().value()));
}

void PinloreFilterDialog::storePosition() {
    host::AVDevRect frame;
    // Without a view frame there is nothing to measure from, and a hidden dialog's place is not
    // recorded; the earlier stored position then stays.
    if (!libacro::hostFrameOfView(documentView_, frame) || !IsShown())
        return;
    const wxPoint corner = GetScreenPosition();
    if (!pfdOnScreen(corner))
        return;
    plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    // Stored as an offset from the view: with the view's left edge at 300 and the dialog at 340,
    // the value is 40.
    preferences.setRegistryInt(plugin::UserPreferences::positionQvmDisplayLeft(), corner.x - frame.left);
    preferences.setRegistryInt(plugin::UserPreferences::positionQvmDisplayTop(), corner.y - frame.top);
}

namespace {

// Which date-and-time pairs take input.
void pfdEnablePairs(const PinloreFilterDialog::Controls& c, bool start, bool end) {
    for (wxWindow* window : {static_cast<wxWindow*>(c.startDateLabel), static_cast<wxWindow*>(c.startDate),
                             static_cast<wxWindow*>(c.startTimeLabel), static_cast<wxWindow*>(c.startTime)})
        window->Enable(start);
    for (wxWindow* window : {static_cast<wxWindow*>(c.endDateLabel), static_cast<wxWindow*>(c.endDate),
                             static_cast<wxWindow*>(c.endTimeLabel), static_cast<wxWindow*>(c.endTime)})
        window->Enable(end);
}

// Neither SetValue nor ChangeValue sends a change event, so filling a pair does not set off
// validateControls halfway through.
void pfdShowPair(wxDatePickerCtrl* date, wxTextCtrl* time, const wxDateTime& value) {
    date->SetValue(value);
    time->ChangeValue(pfdTwelveHour(value));
}

// The pair's time in seconds since 1970 UTC: the date from the picker, the
// time of day from the field, which must hold a whole time and nothing else.
bool pfdParsePair(const wxDatePickerCtrl* date, const wxTextCtrl* time, std::int64_t& seconds) {
    const wxString text = time->GetValue();
    wxDateTime parsed;
    wxString::const_iterator end;
    // ParseTime stops at the first character it cannot use, so the end check is what refuses
    // trailing text: "10:30 AM" passes, "10:30 AM x" does not.
    if (!parsed.ParseTime(text, &end) || end != text.end())
        return false;
    const wxDateTime day = date->GetValue();
    if (!day.IsValid())
        return false;
    // tm counts years from 1900, so 2024 becomes 124, while wx months already start at 0 as tm_mon
    // does. Just the time of day is taken from the parsed text; its date part is ignored.
    std::tm local{};
    local.tm_year = day.GetYear() - 1900;
    local.tm_mon = static_cast<int>(day.GetMonth());
    local.tm_mday = day.GetDay();
    local.tm_hour = parsed.GetHour();
    local.tm_min = parsed.GetMinute();
    local.tm_sec = parsed.GetSecond();
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // date.
    local.tm_isdst = -1;
    const std::time_t value = std::mktime(&local);
    if (value == static_cast<std::time_t>(-1))
        return false;
    // Written on success alone; after a failure the caller's value is unchanged.
    seconds = static_cast<std::int64_t>(value);
    return true;
}

} // namespace

bool PinloreFilterDialog::TransferDataToWindow() {
    const Controls& c = controls_;
    // An empty user list has two meanings, told apart by hideAll: without it there is no author
    // filter and each line is ticked, with it no line is.
    const bool all = !settings_.hideAll && settings_.users.empty();
    const std::string login = platform::userName();
    c.users->Clear();
    c.users->Append(wxString::FromUTF8(login) + " " + translatedText("(mine)"));
    c.users->Check(0, all || pfdHoldsUser(settings_.users, login));
    for (const toolkit::String& user : filter_.collectDocumentUsers()) {
        const std::string name = user.toStdString();
        const wxString line = name.empty() ? translatedText("empty") : guikit::wxFromString(user);
        if (pfdSameUser(name, login) || c.users->FindString(line, false) != wxNOT_FOUND)
            continue;
        const int index = c.users->Append(line);
        c.users->Check(static_cast<unsigned>(index), all || pfdHoldsUser(settings_.users, name));
    }

    const std::int64_t after = settings_.after;
    const std::int64_t before = settings_.before;
    // Setting a radio button from code sends no event, so each branch enables the matching pairs
    // itself. With no bound stored, the disabled pairs are preset to the whole of today, which
    // makes a later switch to "Modified between" start from a valid window.
    if (after == 0 && before == 0) {
        c.noDate->SetValue(true);
        pfdShowPair(c.startDate, c.startTime, pfdTodayAt(0, 0, 0));
        pfdShowPair(c.endDate, c.endTime, pfdTodayAt(23, 59, 59));
        pfdEnablePairs(c, false, false);
    } else if (after == 0) {
        c.before->SetValue(true);
        // The unused start pair gets the same moment as the end pair, so switching to "Modified
        // between" begins with start equal to end, which validateControls accepts.
        pfdShowPair(c.startDate, c.startTime, pfdLocal(before));
        pfdShowPair(c.endDate, c.endTime, pfdLocal(before));
        pfdEnablePairs(c, false, true);
    } else if (before == 0) {
        c.after->SetValue(true);
        pfdShowPair(c.startDate, c.startTime, pfdLocal(after));
        pfdShowPair(c.endDate, c.endTime, pfdLocal(after));
        pfdEnablePairs(c, true, false);
    } else {
        c.between->SetValue(true);
        pfdShowPair(c.startDate, c.startTime, pfdLocal(after));
        pfdShowPair(c.endDate, c.endTime, pfdLocal(before));
        pfdEnablePairs(c, true, true);
    }
    c.includeModified->SetValue(settings_.includeModified);
    c.ok->Enable();
    c.apply->Enable();
    return true;
}

// Parses the pairs the chosen radio button uses and ignores the rest, so leftover text in a
// disabled field does not block OK. "No filter by date" is valid as it stands, and equal start and
// end times are accepted. The user list plays no part: ticking nobody is a valid choice.
bool PinloreFilterDialog::validateControls() {
    const Controls& c = controls_;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool valid = true;
    if (c.before->GetValue())
        valid = pfdParsePair(c.endDate, c.endTime, end);
    else if (c.after->GetValue())
        valid = pfdParsePair(c.startDate, c.startTime, start);
    else if (c.between->GetValue())
        valid = pfdParsePair(c.startDate, c.startTime, start) && pfdParsePair(c.endDate, c.endTime, end) &&
                start <= end;
    c.ok->Enable(valid);
    c.apply->Enable(valid);
    return valid;
}

void PinloreFilterDialog::transferToFilter() {
    const Controls& c = controls_;
    // Apply stays disabled until some control changes and validateControls runs again. The
    // ChangeValue calls below send no text event, so they do not re-enable it.
    c.ok->Disable();
    c.apply->Disable();

    const wxString emptyLine = translatedText("empty");
    settings_.users.clear();
    bool anyChecked = false;
    for (unsigned line = 0; line < c.users->GetCount(); ++line) {
        if (!c.users->IsChecked(line))
            continue;
        anyChecked = true;
        const wxString text = c.users->GetString(line);
        const std::string name =
            line == 0 ? platform::userName() : (text == emptyLine ? std::string() : text.utf8_string());
        if (!pfdHoldsUser(settings_.users, name))
            settings_.users.push_back(toolkit::String(name));
    }
    // Keeps "nobody ticked" apart from "no author filter", as both leave the list empty. Ticking
    // all lines stores each name rather than an empty list.
    settings_.hideAll = !anyChecked;

    // Both bounds start at 0, so one that the chosen radio button does not use, or whose pair
    // fails to parse, ends up as no bound.
    settings_.after = 0;
    settings_.before = 0;
    const bool useEnd = c.before->GetValue() || c.between->GetValue();
    const bool useStart = c.after->GetValue() || c.between->GetValue();
    std::int64_t seconds = 0;
    if (useEnd && pfdParsePair(c.endDate, c.endTime, seconds)) {
        settings_.before = seconds;
        // Shows the time as it was understood: an entry of "13:30" comes back as "01:30 PM".
        c.endTime->ChangeValue(pfdTwelveHour(pfdLocal(seconds)));
    }
    if (useStart && pfdParsePair(c.startDate, c.startTime, seconds)) {
        settings_.after = seconds;
        c.startTime->ChangeValue(pfdLocal(seconds).FormatTime());
    }
    settings_.includeModified = c.includeModified->GetValue();
    // Handed over last, once users, bounds and the modified flag are all in place.
    filter_.setSettings(settings_);
}

// A modeless dialog is the filter's: it leaves the filter and destroys
// itself (wx deletes it when idle).
void PinloreFilterDialog::releaseModeless() {
    // Once the filter has forgotten the dialog this test fails, so a second call does not destroy
    // it twice. Setting released_ before Destroy keeps the later destructor away from the filter.
    if (filter_.dialog() != this)
        return;
    filter_.forgetDialog();
    released_ = true;
    Destroy();
}

void PinloreFilterDialog::onClose(wxCloseEvent& event) {
    storePosition();
    if (IsModal()) {
        event.Skip();  // wx's default close answers Cancel and ends the run
        return;
    }
    releaseModeless();
}

void PinloreFilterDialog::onCancel(wxCommandEvent& event) {
    storePosition();
    // Has to come before releaseModeless, after which the dialog may no longer use the filter.
    filter_.onDialogCancelled();
    if (IsModal()) {
        event.Skip();
        return;
    }
    // The event is not skipped on this path, so wx's own Cancel handling does not run on a dialog
    // that is already being destroyed.
    releaseModeless();
}

void PinloreFilterDialog::onApply(wxCommandEvent& event) {
    transferToFilter();
    // transferToFilter disabled both buttons; OK comes back so the user can still close with it,
    // while Apply waits for the next change.
    controls_.ok->Enable();
    event.Skip();
}

void PinloreFilterDialog::onOK(wxCommandEvent& event) {
    transferToFilter();
    if (IsModal()) {
        // Stored before the event goes on, because wx's default handling hides the dialog and
        // storePosition skips a hidden one.
        storePosition();
        event.Skip();  // wx's default OK ends the run with wxID_OK
        return;
    }
    // Sends a close event, so onClose stores the position and releases the dialog; doing either
    // here as well would repeat it.
    Close(true);
}

void PinloreFilterDialog::onControlChanged(wxCommandEvent& event) {
    // Ticking a user cannot change the validity of the times, but the call is still needed to
    // enable Apply again after an earlier Apply.
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onDateChanged(wxDateEvent& event) {
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onSelectAll(wxCommandEvent& event) {
    // Check sends no wxEVT_CHECKLISTBOX, so onControlChanged is not reached and validateControls
    // has to be called directly.
    for (unsigned line = 0; line < controls_.users->GetCount(); ++line)
        controls_.users->Check(line, true);
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onClearSelection(wxCommandEvent& event) {
    // Applying this state sets hideAll, since no line is ticked.
    for (unsigned line = 0; line < controls_.users->GetCount(); ++line)
        controls_.users->Check(line, false);
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onInvertSelection(wxCommandEvent& event) {
    for (unsigned line = 0; line < controls_.users->GetCount(); ++line)
        controls_.users->Check(line, !controls_.users->IsChecked(line));
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onNoDateFilter(wxCommandEvent& event) {
    // The validation that follows enables OK and Apply even if the time fields hold unreadable
    // text.
    pfdEnablePairs(controls_, false, false);
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onModifiedBefore(wxCommandEvent& event) {
    // The "before" bound is read from the end pair, so that is the one left open for input.
    pfdEnablePairs(controls_, false, true);
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onModifiedAfter(wxCommandEvent& event) {
    // The "after" bound is read from the start pair.
    pfdEnablePairs(controls_, true, false);
    validateControls();
    event.Skip();
}

void PinloreFilterDialog::onModifiedBetween(wxCommandEvent& event) {
    // Both pairs now count, so OK and Apply go off if the start lies after the end.
    pfdEnablePairs(controls_, true, true);
    validateControls();
    event.Skip();
}

} // namespace vantorel::orvanta::PinloreFiltering
