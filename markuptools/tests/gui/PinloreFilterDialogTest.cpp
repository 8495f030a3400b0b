// The markup filter dialog over a document whose markups are by alice, BOB,
// an empty author and the login name in other letters: the users it lists
// and checks, what OK and Apply hand to the filter, which time windows it
// accepts, and the controller's one modeless dialog.
#include "markuptools/filter/PinloreFilterDialog.h"

#include "host/GtkWindows.h"
#include "markuptools/tests/support/FilterFixture.h"
#include "platform/UserIdentity.h"
#include "plugin/tests/support/WxTestSession.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/datectrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace pf = vantorel::orvanta::PinloreFiltering;
using vantorel::toolkit::String;

// Swaps the case of ASCII letters only: "Bob7" becomes "bOB7". Digits and the bytes of non-ASCII
// letters stay as they are, so a login name without ASCII letters comes back unchanged.
std::string otherCase(std::string name) {
    for (char& c : name)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return name;
}

// Keeps the order of the users, so a comparison with an expected vector checks their order as well
// as their names.
std::vector<std::string> texts(const std::vector<String>& users) {
    std::vector<std::string> out;
    for (const String& user : users)
        out.push_back(user.toStdString());
    return out;
}

// A filter that keeps every settings record the dialog hands it.
class RecordingFilter : public pf::PinloreFilter {
public:
    using PinloreFilter::PinloreFilter;
    // The base applies the settings first, then a copy is kept, so the size of the record tells
    // how often OK and Apply handed something over.
    void setSettings(const pf::PinloreFilterSettings& settings) override {
        PinloreFilter::setSettings(settings);
        received.push_back(settings);
    }
    void onDialogCancelled() override { ++cancelled; }
    // Holds the dialog as its modeless one, as a controller does.
    void adopt(pf::PinloreFilterDialog* dialog) { dialog_ = dialog; }
    std::vector<pf::PinloreFilterSettings> received;
    int cancelled = 0;
};

// Local seconds since 1970 of a date and time.
std::int64_t localTime(int year, int month, int day, int hour, int minute) {
    // wxDateTime counts months from 0, hence month - 1: January, given as 1, becomes
    // wxDateTime::Jan. The fields are read in the machine's time zone, so the seconds for one date
    // differ from zone to zone.
    return std::int64_t(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Month(month - 1), year,
                                   static_cast<wxDateTime::wxDateTime_t>(hour),
                                   static_cast<wxDateTime::wxDateTime_t>(minute))
                            .GetTicks());
}

// Each test works on one filter and at most one fixture-owned dialog. The dialog is built on a
// reference to the filter, so the filter has to outlive it here.
class PinloreFilterDialogTest : public markuptools_test::FilterDocumentTest {
protected:
    void SetUp() override {
        FilterDocumentTest::SetUp();
        // A fatal assertion in the base's SetUp only returns from that function; without this
        // check the code below would go on with a document that may not be there.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        login_ = platform::userName();
        // An empty login name would fall together with the markup of the empty author, and the
        // "(mine)" and "empty" lines could not be told apart.
        ASSERT_FALSE(login_.empty());
        addMarkup(0, {"alice", "2024-01-10T10:00:00Z", {}});
        addMarkup(0, {"BOB", "2024-01-01T00:00:00Z", {}});
        addMarkup(1, {"", "2023-12-01T00:00:00Z", {}});
        // Same user as the login but spelled in the opposite case, so the tests can see that names
        // are matched regardless of case and listed in the login's spelling.
        addMarkup(1, {otherCase(login_), "2023-12-01T00:00:00Z", {}});
        filter_ = std::make_unique<RecordingFilter>(document());
    }
    // Goes from dependent to owner: the dialog refers to the filter and the filter was made from
    // the document, which the base takes down last.
    void TearDown() override {
        dialog_.reset();
        filter_.reset();
        FilterDocumentTest::TearDown();
    }

    // Replaces the dialog of an earlier call, so references to that one's controls are dead
    // afterwards. The dialog is never shown, and wx fills a dialog only when it is initialised for
    // showing, so the settings are transferred to the controls by hand.
    pf::PinloreFilterDialog& open(const pf::PinloreFilterSettings& settings) {
        dialog_.reset(new pf::PinloreFilterDialog(settings, nullptr, *filter_));
        dialog_->TransferDataToWindow();
        return *dialog_;
    }
    const pf::PinloreFilterDialog::Controls& controls() const { return dialog_->controls(); }

    // A click on a button or radio button, as wx delivers it.
    void click(wxWindow* control, wxEventType type) {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        // A made-up event does not change the control the way a real click does, so the radio
        // button is set first; otherwise the handler would still read the old choice.
        if (auto* radio = dynamic_cast<wxRadioButton*>(control))
            radio->SetValue(true);
        // Runs the handlers before it returns, so a test can check their effect on the next line.
        control->GetEventHandler()->ProcessEvent(event);
    }
    void press(wxButton* button) { click(button, wxEVT_BUTTON); }

    // Renders each line as its check mark and its text, such as "[x] BOB", so a single comparison
    // covers order, label and state.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (unsigned i = 0; i < controls().users->GetCount(); ++i)
            out.push_back(std::string(controls().users->IsChecked(i) ? "[x] " : "[ ] ") +
                          controls().users->GetString(i).utf8_string());
        return out;
    }

    bool okEnabled() const { return controls().ok->IsEnabled(); }
    bool applyEnabled() const { return controls().apply->IsEnabled(); }

    std::string login_;
    std::unique_ptr<RecordingFilter> filter_;
    std::unique_ptr<pf::PinloreFilterDialog> dialog_;
};

TEST_F(PinloreFilterDialogTest, NoAuthorFilterListsEveryUserCheckedAndOkGivesThemAll) {
    open(pf::PinloreFilterSettings{});
    // The login name's other spelling is the "(mine)" line; the empty
    // author reads "empty".
    EXPECT_EQ(lines(), (std::vector<std::string>{"[x] " + login_ + " (mine)", "[x] empty", "[x] BOB", "[x] alice"}));
    EXPECT_TRUE(okEnabled());
    EXPECT_TRUE(applyEnabled());
    press(controls().ok);
    ASSERT_EQ(filter_->received.size(), 1u);
    const pf::PinloreFilterSettings& got = filter_->received[0];
    // The names come back in list order without their decoration: no "(mine)", and "" for the line
    // labelled "empty". BOB stands before alice, so the order is not an alphabetical one that
    // ignores case.
    EXPECT_EQ(texts(got.users), (std::vector<std::string>{login_, "", "BOB", "alice"}));
    EXPECT_FALSE(got.hideAll);
    // Zero stands for "no bound" in both time fields.
    EXPECT_EQ(got.after, 0);
    EXPECT_EQ(got.before, 0);
}

TEST_F(PinloreFilterDialogTest, CheckedLinesMapBackToNames) {
    struct Case {
        const char* name;
        std::vector<String> users;
        bool hideAll;
        std::vector<std::string> shown;
        std::vector<std::string> given;  // users after OK
        bool hidesAll;
    };
    // What OK returns is the spelling of the list, not of the settings: "ALICE" checks the alice
    // line and comes back as "alice".
    const Case cases[] = {
        {"users held in other letters are checked", {String("ALICE"), String(otherCase(login_))}, false,
         {"[x] " + login_ + " (mine)", "[ ] empty", "[ ] BOB", "[x] alice"}, {login_, "alice"}, false},
        {"the empty author only", {String("")}, false,
         {"[ ] " + login_ + " (mine)", "[x] empty", "[ ] BOB", "[ ] alice"}, {""}, false},
        {"hideAll with no users checks nothing", {}, true,
         {"[ ] " + login_ + " (mine)", "[ ] empty", "[ ] BOB", "[ ] alice"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::PinloreFilterSettings settings;
        settings.users = c.users;
        // An empty user list is ambiguous without this flag: with false it checks every line, as
        // in the test above, with true it checks none.
        settings.hideAll = c.hideAll;
        open(settings);
        EXPECT_EQ(lines(), c.shown);
        // The cases share one filter, so the record is emptied to let the size check below count
        // this case's OK alone.
        filter_->received.clear();
        press(controls().ok);
        ASSERT_EQ(filter_->received.size(), 1u);
        EXPECT_EQ(texts(filter_->received[0].users), c.given);
        EXPECT_EQ(filter_->received[0].hideAll, c.hidesAll);
    }
}

TEST_F(PinloreFilterDialogTest, SelectionButtonsAndNothingCheckedHidesAll) {
    pf::PinloreFilterSettings settings;
    settings.users = {String("BOB")};
    open(settings);
    press(controls().invertSelection);
    EXPECT_EQ(lines(), (std::vector<std::string>{"[x] " + login_ + " (mine)", "[x] empty", "[ ] BOB", "[x] alice"}));
    press(controls().selectAll);
    EXPECT_EQ(lines(), (std::vector<std::string>{"[x] " + login_ + " (mine)", "[x] empty", "[x] BOB", "[x] alice"}));
    press(controls().clearSelection);
    press(controls().ok);
    ASSERT_EQ(filter_->received.size(), 1u);
    // The flag must accompany the empty list, since an empty list alone would mean that no author
    // is filtered.
    EXPECT_TRUE(filter_->received[0].hideAll);
    EXPECT_TRUE(filter_->received[0].users.empty());
}

TEST_F(PinloreFilterDialogTest, TimeWindowsThatDoNotParseOrRunBackwardsDisableOkAndApply) {
    struct Case {
        const char* name;
        // A pointer to member lets the table name a radio button before any dialog exists; it is
        // applied to the controls of the dialog opened for the case.
        wxRadioButton* pf::PinloreFilterDialog::Controls::*radio;
        const char* startTime;
        const char* endTime;
        int endDay;  // day of January 2024 the end picker shows; the start shows the 10th
        bool valid;
    };
    // Only the fields the chosen radio button uses count: "before" accepts "x" as start time. Date
    // and time are compared together, so 10:00 AM on the 10th to 09:00 AM on the 11th is valid
    // while the same times on one day run backwards; equal bounds pass. Times are read with or
    // without AM/PM.
    const Case cases[] = {
        {"no date ignores the fields", &pf::PinloreFilterDialog::Controls::noDate, "25:99", "x", 10, true},
        {"between, start before end", &pf::PinloreFilterDialog::Controls::between, "10:00 AM", "09:00 AM", 11, true},
        {"between, equal", &pf::PinloreFilterDialog::Controls::between, "10:00", "10:00", 10, true},
        {"between, start after end", &pf::PinloreFilterDialog::Controls::between, "10:00 AM", "09:00 AM", 10,
         false},
        {"before, 25:99", &pf::PinloreFilterDialog::Controls::before, "10:00", "25:99", 10, false},
        {"before, whole time", &pf::PinloreFilterDialog::Controls::before, "x", "23:15", 10, true},
        {"after, 10:00x", &pf::PinloreFilterDialog::Controls::after, "10:00x", "10:00", 10, false},
        {"after, empty", &pf::PinloreFilterDialog::Controls::after, "", "10:00", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(pf::PinloreFilterSettings{});
        const auto& ctl = controls();
        // The dates are set ahead of the click and the time texts, so the validation set off by
        // the last text change sees all four values of the case.
        ctl.startDate->SetValue(wxDateTime(10, wxDateTime::Jan, 2024));
        ctl.endDate->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(c.endDay), wxDateTime::Jan, 2024));
        click(ctl.*(c.radio), wxEVT_RADIOBUTTON);
        ctl.startTime->SetValue(c.startTime);  // each change validates
        ctl.endTime->SetValue(c.endTime);
        EXPECT_EQ(okEnabled(), c.valid);
        EXPECT_EQ(applyEnabled(), c.valid);
    }
}

TEST_F(PinloreFilterDialogTest, TimeBoundsShowAndComeBackThroughApply) {
    pf::PinloreFilterSettings settings;
    // Both bounds lie on whole minutes, the finest the time fields show, so they can come back
    // through Apply equal to the second. 17:45 is shown as "05:45 PM".
    settings.after = localTime(2024, 1, 10, 9, 30);
    settings.before = localTime(2024, 2, 1, 17, 45);
    settings.includeModified = true;
    open(settings);
    const auto& ctl = controls();
    EXPECT_TRUE(ctl.between->GetValue());
    EXPECT_EQ(ctl.startTime->GetValue(), "09:30 AM");
    EXPECT_EQ(ctl.endTime->GetValue(), "05:45 PM");
    EXPECT_EQ(ctl.endDate->GetValue().FormatISODate(), "2024-02-01");
    EXPECT_TRUE(ctl.startTime->IsEnabled());
    EXPECT_TRUE(ctl.endTime->IsEnabled());

    press(ctl.apply);
    ASSERT_EQ(filter_->received.size(), 1u);
    EXPECT_EQ(filter_->received[0].after, settings.after);
    EXPECT_EQ(filter_->received[0].before, settings.before);
    EXPECT_TRUE(filter_->received[0].includeModified);
    // Apply waits for the next change; OK is there at once.
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(okEnabled());
    ctl.endTime->SetValue("06:00 PM");
    EXPECT_TRUE(applyEnabled());

    // "Modified after" keeps only the start bound.
    click(ctl.after, wxEVT_RADIOBUTTON);
    EXPECT_FALSE(ctl.endTime->IsEnabled());
    press(ctl.apply);
    ASSERT_EQ(filter_->received.size(), 2u);
    EXPECT_EQ(filter_->received[1].after, settings.after);
    // The end field still holds the 06:00 PM typed above; being disabled, it must not leak into
    // the settings.
    EXPECT_EQ(filter_->received[1].before, 0);
}

TEST_F(PinloreFilterDialogTest, NoBoundsShowTodayWithBothPairsDisabled) {
    open(pf::PinloreFilterSettings{});
    const auto& ctl = controls();
    EXPECT_TRUE(ctl.noDate->GetValue());
    EXPECT_EQ(ctl.startTime->GetValue(), "12:00 AM");
    EXPECT_EQ(ctl.endTime->GetValue(), "11:59 PM");
    EXPECT_EQ(ctl.startDate->GetValue().FormatISODate(), wxDateTime::Today().FormatISODate());
    // The casts give the braced list one element type, which the loop needs; the pickers and text
    // fields have different pointer types.
    for (wxWindow* window : {static_cast<wxWindow*>(ctl.startDate), static_cast<wxWindow*>(ctl.startTime),
                             static_cast<wxWindow*>(ctl.endDate), static_cast<wxWindow*>(ctl.endTime)})
        EXPECT_FALSE(window->IsEnabled());
}

TEST_F(PinloreFilterDialogTest, CancelTellsTheFilterAndHandsNothing) {
    open(pf::PinloreFilterSettings{});
    // Makes a change worth handing over, so the empty record below shows that Cancel dropped it.
    press(controls().clearSelection);
    press(controls().cancel);
    EXPECT_EQ(filter_->cancelled, 1);
    EXPECT_TRUE(filter_->received.empty());
}

// The controller's dialog is modeless and one: opening again raises it; OK
// destroys it and the controller forgets it.
TEST_F(PinloreFilterDialogTest, TheControllersDialogIsOneAndGoesOnOk) {
    pf::PinloreFilterController* owner = controller();
    ASSERT_NE(owner, nullptr);
    owner->showDialog();
    pf::PinloreFilterDialog* first = owner->dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetTitle(), "Pinlores View");
    owner->showDialog();
    EXPECT_EQ(owner->dialog(), first);

    // With nothing checked, OK must yield hideAll, which the controller's settings then show as
    // proof that the dialog's choice reached it.
    press(first->controls().clearSelection);
    press(first->controls().ok);
    EXPECT_EQ(owner->dialog(), nullptr);
    EXPECT_TRUE(owner->getSettings().hideAll);
    // Lets wx carry out the pending deletion of the closed dialog while the document is still
    // open.
    host::windowsServeEvents();
}

// OK and Cancel of a modeless dialog leave it to wx to delete when idle;
// its filter may go first (the document closed meanwhile).
TEST_F(PinloreFilterDialogTest, AModelessDialogThatEndedOutlivesItsFilter) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Held by a plain pointer on purpose: wx deletes this dialog after it ends, and an owner
        // such as dialog_ would delete it a second time.
        auto* dialog = new pf::PinloreFilterDialog(pf::PinloreFilterSettings{}, nullptr, *filter_);
        // Without this the filter would hold no dialog from the start, and the null check after
        // the press would prove nothing.
        filter_->adopt(dialog);
        dialog->Show();
        press(ok ? dialog->controls().ok : dialog->controls().cancel);
        EXPECT_EQ(filter_->dialog(), nullptr);
        // Destroys the filter the ended dialog was built on while that dialog still waits for
        // deletion, and supplies the one the next round uses.
        filter_ = std::make_unique<RecordingFilter>(document());
        // The dialog is deleted here, after its filter, so its destruction must not reach back to
        // the filter.
        host::windowsServeEvents();
    }
}

} // namespace
