// The peer-to-peer share command on the GDAL-made map with markups: the
// recipients dialog (scripted as a user would answer it), the case that
// asks nothing, the additional-forms selector, and whole shares through the
// mail manager to aiosmtpd and to the manager's own peer server on
// 127.0.0.1, read back from aiosmtpd's envelope and mail and compared with
// cmp in the inbox.
#include "guikit/Dialogs.h"
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/P2pRecipientsDialog.h"
#include "markuptools/collaboration/PeerShareCommand.h"
#include "markuptools/collaboration/ShareJob.h"
#include "markuptools/tests/support/FormsFixture.h"
#include "markuptools/tests/support/GeoMarkupsFixture.h"
#include "markuptools/tests/support/RecipientText.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/Settings.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "toolkit/RegistrySettings.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxConverter.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/PeerRequestHandler.h"
#include "webkit/tests/SmtpTestServers.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::testing;
using vantorel::markuptools::EMailManager;
using vantorel::markuptools::P2pRecipientsDialog;
using vantorel::markuptools::PeerShareChoice;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;
using vt::runCommand;
using vt::shellQuoted;

std::vector<std::string> shareTexts(const vantorel::toolkit::StringVec& names) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < names.count(); ++i)
        out.push_back(names[i].toStdString());
    return out;
}

// The first list box among the window's descendants.
const wxListBox* shareListBoxOf(const wxWindow& window) {
    for (const wxWindow* child : window.GetChildren()) {
        if (const auto* list = dynamic_cast<const wxListBox*>(child))
            return list;
        if (const wxListBox* inner = shareListBoxOf(*child))
            return inner;
    }
    return nullptr;
}

// Presses the button as a click does.
void sharePress(wxWindow* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// What the recipients dialog should be given by the scripted user.
struct RecipientsAnswer {
    std::vector<int> groups;  // list indexes to select
    std::string additional;
    std::string comment;
    int result = wxID_OK;
};

class ShareWithPeersTest : public markuptools_test::GeoMarkupsTest {
protected:
    void SetUp() override {
        // The program's own temporary folder, not the suite's: the system
        // keeps the one it found first for the rest of the process.
        env_.set("TMPDIR", vt::processTemporaryFolder());
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + std::to_string(++round_)));
        ASSERT_NO_FATAL_FAILURE(GeoMarkupsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        contacts_ = folder().pathOf("contacts-" + std::to_string(round_) + ".csv");
        inbox_ = folder().pathOf("inbox-" + std::to_string(round_));
        UserPreferences& preferences = UserPreferences::instance();
        preferences.setRegistryString(UserPreferences::p2pExportContactsPath(), String(contacts_));
        preferences.setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(inbox_));
        preferences.setRegistryBool(UserPreferences::additionalRecipientComments(), true);
        preferences.setRegistryBool(UserPreferences::p2pExportPromptForAdditionalForms(), false);
        // Arrivals in the inbox are not announced: the popup is not tested here.
        preferences.setRegistryBool(UserPreferences::dismissImportNotifications(), true);
        preferences.setRegistryString(UserPreferences::twzRootName(), String());
        preferences.setRegistryBool(UserPreferences::includeGoogleKml(), false);
        preferences.setRegistryBool(UserPreferences::includeMapInTwz(), false);
        preferences.setRegistryInt(UserPreferences::specifiedMapFrame(), 1);
        preferences.hostEncoding = false;
        scoped_ = std::make_unique<platform::ScopedAnswerer>(answerer_);
    }
    void TearDown() override {
        manager_.reset();
        scoped_.reset();
        GeoMarkupsTest::TearDown();
    }

    void writeContacts(const std::string& text) const { ASSERT_TRUE(vt::writeFile(contacts_, text)); }

    // Answers the recipients dialog once it shows; what it listed goes to
    // listed_.
    void answerRecipients(RecipientsAnswer answer) {
        listed_.clear();
        vt::whenModalDialogShown([this, answer](wxDialog& shown) {
            auto* dialog = dynamic_cast<P2pRecipientsDialog*>(&shown);
            ASSERT_NE(dialog, nullptr) << shown.GetTitle();
            for (unsigned i = 0; i < dialog->groupList()->GetCount(); ++i) {
                listed_.push_back(dialog->groupList()->GetString(i).utf8_string());
                EXPECT_FALSE(dialog->groupList()->IsSelected(int(i))) << i;
            }
            for (const int index : answer.groups)
                dialog->groupList()->SetSelection(index);
            dialog->additionalText()->SetValue(wxString::FromUTF8(answer.additional));
            dialog->commentText()->SetValue(wxString::FromUTF8(answer.comment));
            dialog->EndModal(answer.result);
        });
    }

    // A manager whose default transport is the SMTP entry "Office" (aiosmtpd
    // at port), running its peer server on 127.0.0.1 at a port of the
    // system's choice.
    void startManager(int smtpPort) {
        const std::string xml =
            "<Collaboration><twxServer>127.0.0.1</twxServer><listenPort>0</listenPort>"
            "<email><default>Office</default><smtpcount>1</smtpcount>"
            "<smtp0 name=\"Office\"><server>127.0.0.1</server><port>" +
            std::to_string(smtpPort) +
            "</port><sendermail>share@example.org</sendermail></smtp0></email></Collaboration>";
        EMailManager::Timing timing;
        timing.arrivalWait = std::chrono::milliseconds(0);
        manager_ = std::make_unique<EMailManager>(vantorel::toolkit::Config("", "", "", "", xml), timing);
        ASSERT_NE(manager_->peerHandler(), nullptr);
        ASSERT_TRUE(manager_->peerHandler()->running());
        peerPort_ = manager_->peerHandler()->server()->listeningPort();
    }
    // Runs the command and waits for its sending thread.
    void share() {
        vantorel::markuptools::shareWithPeers(*manager_);
        ASSERT_NE(manager_->shareJob(), nullptr);
        manager_->shareJob()->finish();
    }
    // The packages the peer server stored in the inbox (not its folder of
    // uploads still arriving).
    std::vector<std::string> inboxFiles() const {
        std::vector<std::string> files;
        if (std::filesystem::is_directory(inbox_))
            for (const auto& entry : std::filesystem::directory_iterator(inbox_))
                if (entry.is_regular_file())
                    files.push_back(entry.path().string());
        return files;
    }

    platform::RecordingAnswerer answerer_;
    std::unique_ptr<platform::ScopedAnswerer> scoped_;
    std::unique_ptr<EMailManager> manager_;
    std::vector<std::string> listed_;
    std::string contacts_;
    std::string inbox_;
    int peerPort_ = 0;
    vt::ScopedEnv env_;
    static inline int round_ = 0;
};

// The dialog lists the groups in file order with none selected; OK gives
// the chosen groups' contacts, each typed address once whatever separates
// them (no empty address, none with a line break), a typed peer, and the
// comment. Cancel ends the command.
TEST_F(ShareWithPeersTest, DialogGivesChosenGroupsTypedAddressesAndComment) {
    writeContacts("Ann, ann@example.org, Survey\n"
                  "Bob, http://10.0.0.2:8080, survey\n"
                  "Cy, mapi://cy@example.org, \"Field, Survey\"\n");
    PeerShareChoice choice;
    answerRecipients({{0, 2}, "a@x, b@y\nc@z\r\n\td@w;; http://127.0.0.1:8080 ", "Gate is open"});
    ASSERT_TRUE(vantorel::markuptools::choosePeerShare(choice));
    EXPECT_EQ(listed_, (std::vector<std::string>{"Survey", "survey", "Field"}));
    EXPECT_EQ(markuptools_test::describeRecipients(choice.groups), (std::vector<std::string>{
                                            "default: Ann <ann@example.org>",
                                            "default: a@x <a@x>",
                                            "default: b@y <b@y>",
                                            "default: c@z <c@z>",
                                            "default: d@w <d@w>",
                                            "http: 127.0.0.1:8080 <127.0.0.1:8080>",
                                            "mapi: Cy <cy@example.org>",
                                        }));
    EXPECT_EQ(choice.comment.toStdString(), "Gate is open");
    EXPECT_EQ(choice.additionalForms.count(), 0u);

    PeerShareChoice cancelled;
    answerRecipients({{0}, "a@x", "no", wxID_CANCEL});
    EXPECT_FALSE(vantorel::markuptools::choosePeerShare(cancelled));
    EXPECT_TRUE(answerer_.boxes().empty());
}

// OK with no recipient (no group chosen, only separators typed) is refused
// with a box over the dialog, which stays open; once a group is chosen OK
// ends it with that group's contact.
TEST_F(ShareWithPeersTest, OkWithoutARecipientIsRefusedAndTheDialogStays) {
    writeContacts("Ann, ann@example.org, Survey\n");
    bool stayed = false;
    std::size_t boxesWhileOpen = 0;
    vt::whenModalDialogShown([&](wxDialog& shown) {
        auto* dialog = dynamic_cast<P2pRecipientsDialog*>(&shown);
        ASSERT_NE(dialog, nullptr) << shown.GetTitle();
        dialog->additionalText()->SetValue(" ,;\n");
        sharePress(dialog->FindWindow(wxID_OK));
        stayed = dialog->IsModal();
        boxesWhileOpen = answerer_.boxes().size();
        dialog->groupList()->SetSelection(0);
        sharePress(dialog->FindWindow(wxID_OK));
    });
    PeerShareChoice choice;
    ASSERT_TRUE(vantorel::markuptools::choosePeerShare(choice));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxesWhileOpen, 1u);
    EXPECT_NE(answerer_.boxes()[0].text.find("Additional Recipients"), std::string::npos) << answerer_.boxes()[0].text;
    EXPECT_NE(answerer_.boxes()[0].parent, nullptr);
    EXPECT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(markuptools_test::describeRecipients(choice.groups),
              (std::vector<std::string>{"default: Ann <ann@example.org>"}));
}

TEST(SplitRecipientList, EverySeparatorSplitsAndEmptyPiecesGo) {
    using vantorel::markuptools::splitRecipientList;
    const auto strings = [](const std::vector<String>& addresses) {
        std::vector<std::string> out;
        for (const String& address : addresses)
            out.push_back(address.toStdString());
        return out;
    };
    EXPECT_EQ(strings(splitRecipientList("a@x;b@y")), (std::vector<std::string>{"a@x", "b@y"}));
    EXPECT_EQ(strings(splitRecipientList("a@x, b@y\nc@z")), (std::vector<std::string>{"a@x", "b@y", "c@z"}));
    EXPECT_EQ(strings(splitRecipientList(" ,;\r\n\t ")), std::vector<std::string>{});
    EXPECT_EQ(strings(splitRecipientList(wxString::FromUTF8("zoë@example.org\thttp://h:1"))),
              (std::vector<std::string>{"zoë@example.org", "http://h:1"}));
}

// Without AdditionalRecipientComments and with one group the command asks
// nothing and has no comment; with two groups it asks.
TEST_F(ShareWithPeersTest, OneGroupWithoutCommentsAsksNothing) {
    UserPreferences::instance().setRegistryBool(UserPreferences::additionalRecipientComments(), false);
    writeContacts("Ann, ann@example.org, Team\nBob, http://10.0.0.2:8080, Team\n");
    bool asked = false;
    vt::whenModalDialogShown([&asked](wxDialog& shown) {
        asked = true;
        shown.EndModal(wxID_CANCEL);
    });
    PeerShareChoice choice;
    choice.comment = String("left over");
    ASSERT_TRUE(vantorel::markuptools::choosePeerShare(choice));
    EXPECT_FALSE(asked);
    EXPECT_EQ(markuptools_test::describeRecipients(choice.groups),
              (std::vector<std::string>{"default: Ann <ann@example.org>", "http: Bob <10.0.0.2:8080>"}));
    EXPECT_TRUE(choice.comment.isEmpty());

    // Two groups: the dialog asks (the waiting answer cancels it).
    writeContacts("Ann, ann@example.org, Team\nBob, http://10.0.0.2:8080, Other\n");
    PeerShareChoice two;
    EXPECT_FALSE(vantorel::markuptools::choosePeerShare(two));
    EXPECT_TRUE(asked);
}

// With P2PExportPromptForAdditionalForms the selector offers the registered
// library forms the document does not use (A and C; the document uses B),
// none selected; OK adds the chosen ones, Cancel none.
TEST_F(ShareWithPeersTest, AdditionalFormsOfferOnlyFormsTheDocumentDoesNotUse) {
    markuptools_test::writeFormsLibrary({vantorel::twx::TwxSchema(String("#A")), vantorel::twx::TwxSchema(String("#B")),
                                         vantorel::twx::TwxSchema(String("#C"))});
    ASSERT_NO_FATAL_FAILURE(markuptools_test::registerLibraryForms("A,B,C"));
    addSampleMarkups();
    store().addSchema(vantorel::twx::TwxSchema(String("#B")), false);
    std::unique_ptr<vantorel::twx::TwixieCollection> all(store().getAllTwixies());
    ASSERT_GT(all->count(), 0u);
    all->itemAt(0)->addSchemaData(String("B"));

    // One group without comments: the selector is the only window asking.
    UserPreferences::instance().setRegistryBool(UserPreferences::additionalRecipientComments(), false);
    UserPreferences::instance().setRegistryBool(UserPreferences::p2pExportPromptForAdditionalForms(), true);
    writeContacts("Ann, ann@example.org, Team\n");
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        SCOPED_TRACE(answer);
        std::vector<std::string> offered;
        std::string caption;
        vt::whenModalDialogShown([&](wxDialog& shown) {
            auto* selector = dynamic_cast<vantorel::guikit::MultiChoiceDialog*>(&shown);
            ASSERT_NE(selector, nullptr) << shown.GetTitle();
            caption = selector->GetTitle().utf8_string();
            const wxListBox* list = shareListBoxOf(*selector);
            ASSERT_NE(list, nullptr);
            for (unsigned i = 0; i < list->GetCount(); ++i)
                offered.push_back(list->GetString(i).utf8_string());
            EXPECT_TRUE(selector->GetSelections().empty());
            selector->SetSelections(wxArrayInt(1, 1));
            if (answer == wxID_OK)
                sharePress(selector->FindWindow(wxID_OK));
            else
                selector->EndModal(answer);
        });
        PeerShareChoice choice;
        ASSERT_TRUE(vantorel::markuptools::choosePeerShare(choice));
        EXPECT_EQ(caption, "Form Selector");
        EXPECT_EQ(offered, (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(shareTexts(choice.additionalForms), answer == wxID_OK ? std::vector<std::string>{"C"}
                                                                   : std::vector<std::string>{});
    }
}

// A whole share without the dialog: one group of a mail contact on the
// configured server and a peer, which is the manager's own server. The mail
// goes to the contact only, without a comment; the peer's inbox receives
// the package byte for byte.
TEST_F(ShareWithPeersTest, OneGroupSharesByMailAndToThePeer) {
    addSampleMarkups();
    const vantorel::webkit::smtptest::AiosmtpdServer smtp("plain", "");
    ASSERT_NO_FATAL_FAILURE(startManager(smtp.port()));
    UserPreferences::instance().setRegistryBool(UserPreferences::additionalRecipientComments(), false);
    writeContacts("Ann, Office://ann@example.org, Team\nPeer, http://127.0.0.1:" + std::to_string(peerPort_) +
                  ", Team\n");
    ASSERT_NO_FATAL_FAILURE(share());
    const std::string package = manager_->shareJob()->packagePath().toStdString();
    EXPECT_NE(smtp.envelope().find("\"to\": [\"ann@example.org\"]"), std::string::npos) << smtp.envelope();
    const std::string facts = vantorel::webkit::smtptest::mailFacts(smtp.mail(), package);
    EXPECT_NE(facts.find("attachment-equal: True"), std::string::npos) << facts;
    EXPECT_NE(facts.find("text: \"This message was generated"), std::string::npos) << facts;
    const auto stored = inboxFiles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(runCommand("cmp " + shellQuoted(package) + " " + shellQuoted(stored[0])).ok());
    EXPECT_TRUE(answerer_.boxes().empty()) << answerer_.boxes()[0].text;
}

// Addresses typed over several lines and after ", " reach the server as
// three recipients of one mail, none empty, and the comment is its text;
// "http://127.0.0.1:P" typed in the box is a peer.
TEST_F(ShareWithPeersTest, TypedAddressesReachTheServerAsOneMail) {
    addSampleMarkups();
    const vantorel::webkit::smtptest::AiosmtpdServer smtp("plain", "");
    ASSERT_NO_FATAL_FAILURE(startManager(smtp.port()));
    answerRecipients({{}, "a@example.org, b@example.org\nc@example.org\nhttp://127.0.0.1:" +
                              std::to_string(peerPort_),
                      "Look at the well"});
    ASSERT_NO_FATAL_FAILURE(share());
    EXPECT_TRUE(listed_.empty()) << "no contacts file: no groups";
    EXPECT_NE(smtp.envelope().find("\"to\": [\"a@example.org\", \"b@example.org\", \"c@example.org\"]"),
              std::string::npos)
        << smtp.envelope();
    const std::string facts = vantorel::webkit::smtptest::mailFacts(smtp.mail());
    EXPECT_NE(facts.find("text: \"Look at the well\\r\\n\\r\\nThis message was generated"), std::string::npos)
        << facts;
    EXPECT_EQ(inboxFiles().size(), 1u);
    EXPECT_TRUE(answerer_.boxes().empty()) << answerer_.boxes()[0].text;
}

} // namespace
