// The editor's Forms page in the embedded browser with the installed
// template: what the page shows and what it gives back, the Attach Forms
// and Detach Forms buttons with their dialogs, the form-name conflict
// question, the messages without forms, and the collaboration manager's
// locks (its stand-in on a loopback port).
#include "markuptools/editor/EditorForms.h"
#include "markuptools/editor/FormsLibrary.h"
#include "markuptools/editor/HtmlWindow.h"
#include "markuptools/editor/PinloreEditor.h"
#include "markuptools/tests/support/EditorFixture.h"
#include "markuptools/tests/support/FormsFixture.h"

#include "host/tests/ServeWindowEvents.h"
#include "platform/SpecialFolders.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/ProductInfo.h"
#include "twx/Twixie.h"
#include "twx/TwxConverter.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxStore.h"
#include "webkit/QmzClient.h"
#include "webkit/tests/FakeCollaborationManager.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/eventfilter.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/webview.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::testing;
namespace mt = vantorel::markuptools;
using markuptools_test::siteForm;
using vantorel::guikit::htmlWindow;
using vantorel::toolkit::String;
using vantorel::twx::TwxSchema;
using vantorel::twx::TwxSchemaData;
using vantorel::twx::TwxSchemaField;

void pressFormsButton(wxButton* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

std::string formFieldValue(const TwxSchemaData& record, const char* field, const char* group = "") {
    String value;
    record.getValueOr(String(group), String(field), value);
    return value.toStdString();
}

// Acts once on the next multiple-choice dialog, from inside its modal run.
// It waits for the dialog's initialisation rather than asking at every
// turn of wx's loop as whenModalDialogShown does: Detach Forms runs the
// page's script first, whose wait turns the loop without end while a
// question is posted again at each turn.
class NextChoiceDialog : public wxEventFilter {
public:
    explicit NextChoiceDialog(std::function<void(wxDialog&)> act) : act_(std::move(act)) {
        wxEvtHandler::AddFilter(this);
    }
    ~NextChoiceDialog() override { wxEvtHandler::RemoveFilter(this); }
    NextChoiceDialog(const NextChoiceDialog&) = delete;
    NextChoiceDialog& operator=(const NextChoiceDialog&) = delete;

    int FilterEvent(wxEvent& event) override {
        auto* dialog = dynamic_cast<wxMultiChoiceDialog*>(event.GetEventObject());
        if (armed_ && dialog && event.GetEventType() == wxEVT_INIT_DIALOG) {
            armed_ = false;
            dialog->CallAfter([this, dialog] { act_(*dialog); });
        }
        return Event_Skip;
    }
    // Whether a dialog came.
    bool came() const { return !armed_; }

private:
    std::function<void(wxDialog&)> act_;
    bool armed_ = true;
};

// The editor loaded by EditorTest, with a forms library and registry of the
// test's own and the form-name conflict question asked through the boxes.
class EditorFormsPageTest : public markuptools_test::EditorTest {
protected:
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("data"));
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        vantorel::twx::ensureDefaultConverters();
        vantorel::twx::setFormNameConflictResolver(&vantorel::twx::askFormNameConflict);
        ASSERT_NE(editor()->markupStore(), nullptr);
        ASSERT_NE(editor()->workingCopy(), nullptr);
        // The form window comes with the page's first showing.
        ASSERT_EQ(formWindow(), nullptr);
        editor()->notebook()->SetSelection(2);
        ASSERT_NE(formWindow(), nullptr);
    }
    void TearDown() override {
        vantorel::twx::setFormNameConflictResolver(nullptr);
        EditorTest::TearDown();
    }

    wxWindow* formsPanel() { return editor()->FindWindow(mt::editor_id::kFormsPanel); }
    htmlWindow* formWindow() {
        for (wxWindow* child : formsPanel()->GetChildren()) {
            if (auto* window = dynamic_cast<htmlWindow*>(child))
                return window;
        }
        return nullptr;
    }
    wxButton* button(const char* label) {
        for (wxWindow* child : formsPanel()->GetChildren()) {
            auto* found = dynamic_cast<wxButton*>(child);
            if (found && found->GetLabel() == label)
                return found;
        }
        return nullptr;
    }

    vantorel::twx::TwxStore& documentStore() { return *editor()->markupStore(); }
    vantorel::twx::Twixie& workingCopy() { return *editor()->workingCopy(); }

    // Serves events until the page written last has loaded.
    void waitForPage() {
        hosttest::waitUntil([this] { return formWindow()->host().pageLoaded(); });
    }
    // The form in the document store and a record of it in the working copy,
    // shown on a fresh page.
    TwxSchemaData& showRecord(const TwxSchema& form) {
        documentStore().addSchema(form, false);
        TwxSchemaData& record = *workingCopy().addSchemaData(form.id);
        editor()->fillFormsPage();
        waitForPage();
        return record;
    }
    // The result of a script expression in the page, as text.
    std::string evaluate(const std::string& expression) {
        wxLogNull quiet;
        wxString output;
        if (!formWindow()->host().browser()->RunScript(wxString::FromUTF8(expression), &output))
            return "<failed>";
        return output.utf8_string();
    }
    // What Apply reads: the page's results into the working copy.
    void readPage() { editor()->readFormResults(workingCopy(), editor()->formResults()); }

    // Answers the next multiple-choice dialog: expects its caption and
    // choices, checks the choices at those indices and presses OK (none:
    // Cancel).
    void answerChoices(const std::string& caption, const std::vector<std::string>& expected,
                       const std::vector<int>& checked) {
        nextDialog_ = std::make_unique<NextChoiceDialog>([=](wxDialog& shown) {
            auto* dialog = dynamic_cast<wxMultiChoiceDialog*>(&shown);
            ASSERT_NE(dialog, nullptr) << shown.GetTitle();
            EXPECT_EQ(shown.GetTitle().utf8_string(), caption);
            std::vector<std::string> choices;
            for (wxWindow* child : shown.GetChildren()) {
                if (auto* list = dynamic_cast<wxListBox*>(child)) {
                    for (const wxString& choice : list->GetStrings())
                        choices.push_back(choice.utf8_string());
                }
            }
            EXPECT_EQ(choices, expected);
            dialog->TransferDataFromWindow();
            EXPECT_TRUE(dialog->GetSelections().empty()) << "nothing comes checked";
            wxArrayInt chosen;
            for (int index : checked)
                chosen.Add(index);
            dialog->SetSelections(chosen);
            if (checked.empty()) {
                pressFormsButton(static_cast<wxButton*>(shown.FindWindow(wxID_CANCEL)));
                return;
            }
            pressFormsButton(static_cast<wxButton*>(shown.FindWindow(wxID_OK)));
        });
    }

    vt::TempFolder folder_{"editor-forms-page"};
    vt::ScopedEnv env_;
    std::unique_ptr<NextChoiceDialog> nextDialog_;
};

} // namespace

// A list value of a and "b,c" shows two chosen values and goes back as it
// was; the apostrophe in the form's name shows as one; check boxes and
// radio buttons keep their values; an emptied text field is stored empty.
TEST_F(EditorFormsPageTest, PageShowsAndReturnsTheFormsValues) {
    documentStore().addSchema(siteForm(), false);
    TwxSchemaData& record = *workingCopy().addSchemaData(String("site"));
    ASSERT_TRUE(record.setValue({0, String("Alpha")}, String("name")));
    ASSERT_TRUE(record.setValue({0, String("a,\"b,c\"")}, String("kinds")));
    ASSERT_TRUE(record.setValue({0, String("1")}, String("done")));
    ASSERT_TRUE(record.setValue({0, String("y")}, String("mode")));
    ASSERT_TRUE(record.setGroupValue(String("details"), String("note"), {0, String("N1")}));
    editor()->fillFormsPage();
    waitForPage();

    EXPECT_EQ(evaluate("document.querySelector('h1').textContent"), "Site O'Neil");
    EXPECT_EQ(evaluate("Array.from(document.getElementById('kinds').selectedOptions).map(o => o.value).join('|')"),
              "a|b,c");
    EXPECT_EQ(evaluate("document.querySelector('h2').textContent"), "Details & more");
    EXPECT_EQ(evaluate("document.getElementById('name').value = ''; 'emptied'"), "emptied");

    readPage();
    EXPECT_EQ(formFieldValue(record, "name"), "");
    EXPECT_EQ(formFieldValue(record, "kinds"), "a,\"b,c\"");
    EXPECT_EQ(formFieldValue(record, "done"), "1");
    EXPECT_EQ(formFieldValue(record, "mode"), "y");
    EXPECT_EQ(formFieldValue(record, "note", "details"), "N1");
}

// A display name made of markup is text on the page: no element comes of
// it and its script never runs.
TEST_F(EditorFormsPageTest, DisplayNameMarkupIsNotInjected) {
    const std::string hostile = "<img src=x onerror=\"document.title='x'\">";
    TwxSchema form(String("#hostile"));
    form.name = String("Hostile");
    form.addField(markuptools_test::makeFormField("f", hostile.c_str(), TwxSchemaField::kEntry));
    form.addField(markuptools_test::makeFormField("g", hostile.c_str(), TwxSchemaField::kListBox, "p,q"));
    showRecord(form);
    EXPECT_EQ(evaluate("document.getElementsByTagName('img').length"), "0");
    EXPECT_EQ(evaluate("Array.from(document.querySelectorAll('label')).map(l => l.textContent).join('|')"),
              hostile + "|" + hostile);
    // A round trip to the page lets any error handler have run.
    EXPECT_EQ(evaluate("'settled'"), "settled");
    EXPECT_EQ(evaluate("document.title"), "Pinlore forms");
}

// A library form that the document holds with another definition asks the
// conflict question; Cancel keeps the document's form and attaches it all
// the same, on the page too. Of two library forms of one name the later
// is attached.
TEST_F(EditorFormsPageTest, AttachAsksTheConflictQuestionAndAttachesTheLaterOfOneName) {
    TwxSchema documents = siteForm("site", "Site");
    documents.addField(markuptools_test::makeFormField("documentsOwn", "Own", TwxSchemaField::kEntry));
    documentStore().addSchema(documents, false);
    markuptools_test::writeFormsLibrary(
        {siteForm("site", "Site"), siteForm("insp-a", "Inspection"), siteForm("insp-b", "Inspection")});
    markuptools_test::registerLibraryForms("site,insp-a,insp-b");
    waitForPage();
    ASSERT_FALSE(editor()->isModified());

    answerer().clear();
    answerer().queueBoxAnswer(platform::BoxAnswer::Cancel);
    answerChoices("Attach Forms", {"Inspection", "Inspection", "Site"}, {2});
    pressFormsButton(button("Attach Forms"));
    EXPECT_TRUE(nextDialog_->came());
    ASSERT_EQ(answerer().boxes().size(), 1u);
    EXPECT_EQ(answerer().boxes()[0].caption, "Form Name Conflict");
    EXPECT_TRUE(documentStore().getSchema(String("site"))->hasField(String("documentsOwn")))
        << "Cancel keeps the document's form";
    std::vector<std::string> attached;
    for (const TwxSchemaData* record : workingCopy().schemaData())
        attached.push_back(record->schemaId.toStdString());
    EXPECT_EQ(attached.back(), "site");
    EXPECT_TRUE(editor()->isModified());
    waitForPage();
    EXPECT_EQ(evaluate("document.querySelectorAll('h1').length"), "1");
    EXPECT_EQ(evaluate("document.querySelector('h1').textContent"), "Site");

    answerChoices("Attach Forms", {"Inspection", "Inspection", "Site"}, {0});
    pressFormsButton(button("Attach Forms"));
    EXPECT_TRUE(nextDialog_->came());
    EXPECT_EQ(workingCopy().schemaData().itemAt(workingCopy().schemaData().count() - 1)->schemaId.toStdString(),
              "insp-b");
    EXPECT_EQ(answerer().boxes().size(), 1u) << "no further question";
}

// Values typed into the page but not applied yet stay when attaching and
// detaching rebuild the page.
TEST_F(EditorFormsPageTest, TypedValuesSurviveAttachingAndDetaching) {
    TwxSchemaData& record = showRecord(siteForm("own", "Own"));
    markuptools_test::writeFormsLibrary({siteForm("site", "Site")});
    markuptools_test::registerLibraryForms("site");
    EXPECT_EQ(evaluate("document.getElementById('name').value = 'typed'; 'typed'"), "typed");

    answerChoices("Attach Forms", {"Site"}, {0});
    pressFormsButton(button("Attach Forms"));
    EXPECT_TRUE(nextDialog_->came());
    EXPECT_EQ(formFieldValue(record, "name"), "typed");
    waitForPage();
    EXPECT_EQ(evaluate("document.getElementById('name').value"), "typed");

    EXPECT_EQ(evaluate("document.getElementById('name').value = 'again'; 'again'"), "again");
    answerChoices("Detach Forms", {"Own", "Site"}, {1});
    pressFormsButton(button("Detach Forms"));
    EXPECT_TRUE(nextDialog_->came());
    EXPECT_EQ(formFieldValue(record, "name"), "again");
    waitForPage();
    EXPECT_EQ(evaluate("document.querySelectorAll('h1').length"), "1");
    EXPECT_EQ(evaluate("document.getElementById('name').value"), "again");
}

// Without library forms Attach Forms, and without attached forms Detach
// Forms, says so and asks nothing else.
TEST_F(EditorFormsPageTest, WithoutFormsTheButtonsSaySo) {
    const struct {
        const char* button;
        const char* text;
    } cases[] = {
        {"Attach Forms", "There are no forms available for attachment to this Pinlore."},
        {"Detach Forms", "There are no forms available for detachment from this Pinlore."},
    };
    waitForPage();
    for (const auto& c : cases) {
        answerer().clear();
        pressFormsButton(button(c.button));
        ASSERT_EQ(answerer().boxes().size(), 1u) << c.button;
        EXPECT_EQ(answerer().boxes()[0].caption, c.button);
        EXPECT_EQ(answerer().boxes()[0].text, c.text);
        EXPECT_EQ(answerer().boxes()[0].parent, static_cast<void*>(editor()));
    }
    EXPECT_FALSE(editor()->isModified());
}

namespace {

// The same with the collaboration manager's stand-in running, configured
// for the process-wide client before that client is first made.
class EditorFormsLockTest : public EditorFormsPageTest {
protected:
    // The configuration goes where the client reads it once the fixture
    // has set up the user's folders.
    void SetUp() override {
        EditorFormsPageTest::SetUp();
        if (HasFatalFailure())
            return;
        // The client is made once a process: when an earlier test of this
        // program made it, the test runs again in a program of its own.
        madeAlready_ = vantorel::qmzkit::QmzClient::existing() != nullptr && !vantorel::testing::runningAlone();
        if (madeAlready_)
            return;
        ASSERT_EQ(vantorel::qmzkit::QmzClient::existing(), nullptr) << "the client was made already";
        const std::string folder = platform::specialFolderPath(platform::SpecialFolder::LocalAppData) + "/" +
                                   vantorel::toolkit::ProductInfo::company().toStdString() + "/" +
                                   vantorel::qmzkit::QmzClient::kProductName;
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/CollaborationManager.xml")
            << "<CollaborationManager><ipc><enabled>True</enabled><port>" << manager_.server.port()
            << "</port></ipc></CollaborationManager>";
    }

    // The manager's requests but its polls and favourite-forms questions.
    std::vector<std::string> formRequests() {
        std::vector<std::string> kept;
        for (const std::string& line : manager_.requests()) {
            if (line.rfind("/IsRunning", 0) != 0 && line.rfind("/FavoriteForms", 0) != 0)
                kept.push_back(line);
        }
        return kept;
    }

    // Whether the test runs again alone instead (see SetUp).
    bool runAgainAlone() const {
        if (!madeAlready_)
            return false;
        const std::string failure = vantorel::testing::failureOfTestAlone(
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + std::string(".") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        EXPECT_TRUE(failure.empty()) << failure;
        return true;
    }

    webkit_test::FakeManager manager_{{"--body", "/FavoriteForms=site"}};
    bool madeAlready_ = false;
};

} // namespace

// One lock for an attached form, one unlock for a detached one.
TEST_F(EditorFormsLockTest, AttachLocksAndDetachUnlocks) {
    if (runAgainAlone())
        return;
    markuptools_test::writeFormsLibrary({siteForm("site", "Site")});
    markuptools_test::registerLibraryForms("site");
    vantorel::qmzkit::QmzClient& client = vantorel::qmzkit::QmzClient::instance();
    ASSERT_TRUE(client.polling());
    manager_.waitForPolls(2);
    ASSERT_TRUE(client.running());
    waitForPage();

    answerChoices("Attach Forms", {"Site"}, {0});
    pressFormsButton(button("Attach Forms"));
    EXPECT_TRUE(nextDialog_->came());
    EXPECT_EQ(formRequests(), (std::vector<std::string>{"/LockForm\tform=site"}));
    waitForPage();

    answerChoices("Detach Forms", {"Site"}, {0});
    pressFormsButton(button("Detach Forms"));
    EXPECT_TRUE(nextDialog_->came());
    EXPECT_EQ(formRequests(), (std::vector<std::string>{"/LockForm\tform=site", "/UnlockForm\tform=site"}));
    EXPECT_EQ(mt::attachedFormIds(workingCopy()).count(), 0u);
    waitForPage();
    EXPECT_EQ(evaluate("document.querySelectorAll('h1').length"), "0");
}
