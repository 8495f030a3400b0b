// Received packages over the GDAL-made UTM map opened in the host: the
// comment a package carries, the notification popup with its queue and its
// "Suppress Notifications" box, the import check, the import of a package
// with the retry of failed moves, and the Inbox dialog. Packages are written
// by the markup store; boxes are scripted; timers are fired directly.
#include "host/AVDoc.h"
#include "host/PDDoc.h"
#include "markuptools/collaboration/EmailNotificationFrame.h"
#include "markuptools/collaboration/EmailView.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/collaboration/PackageReadingWorker.h"
#include "markuptools/collaboration/ReceivedPackages.h"
#include "markuptools/filter/PinloreFilter.h"
#include "markuptools/tests/support/ImportFixtures.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ZipFixtures.h"
#include "twx/TwxArchive.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace received_packages_test {

namespace fs = std::filesystem;
namespace mt = vantorel::markuptools;
namespace vt = vantorel::testing;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;

// Inside the map (UTM 33 N, 500000..506000 E, 5000000..5004000 N).
const std::vector<markuptools_test::LonLat> kInside = {{15.01, 45.16}, {15.03, 45.17}};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

void toggle(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

class ReceivedPackagesTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(NotificationsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        const std::string round = std::to_string(++rounds_);
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + round));
        inbox_ = folder().pathOf("inbox-" + round);
        history_ = folder().pathOf("history-" + round);
        fs::create_directories(inbox_);
        fs::create_directories(history_);
        preferences().setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(inbox_.c_str()));
        preferences().setRegistryString(UserPreferences::p2pImportHistoryDirectory(), String(history_.c_str()));
        setDismissed(false);
        vantorel::orvanta::PinloreFiltering::PinloreFilterFactory::instance();
        scoped_ = std::make_unique<platform::ScopedAnswerer>(answers_);
    }
    void TearDown() override {
        mt::closeReceivedPackageWindows();
        mt::retryPendingInboxOperations();
        wxTheApp->ProcessIdle();
        scoped_.reset();
        NotificationsTest::TearDown();
    }

    static UserPreferences& preferences() { return UserPreferences::instance(); }
    static void setDismissed(bool value) {
        preferences().setRegistryBool(UserPreferences::dismissImportNotifications(), value);
    }

    // A package of two points in the folder, with the comment as its
    // description; its path.
    static std::string writePackage(const std::string& folder, const std::string& name, const std::string& comment) {
        auto store = markuptools_test::pointStore(kInside);
        store->setDescription(String(comment.c_str()));
        const std::string path = folder + "/" + name;
        std::string error;
        EXPECT_TRUE(markuptools_test::writeStore(*store, path, error)) << error;
        return path;
    }

    std::string inboxPackage(const std::string& name, const std::string& comment = "a comment") {
        return writePackage(inbox_, name, comment);
    }

    static mt::InboxItem itemFor(const std::string& path, const std::string& comment = std::string()) {
        mt::InboxItem item{String(path.c_str())};
        item.setComment(String(comment.c_str()));
        return item;
    }

    // The map's copy in a new view, cached as a geo document.
    host::AVDoc openMapCopy() {
        const std::string copy = folder().pathOf("map-" + std::to_string(rounds_) + ".pdf");
        fs::copy_file(mapPath(), copy, fs::copy_options::overwrite_existing);
        return openMap(copy);
    }

    static mt::EmailNotificationFrame& popup() { return *mt::receivedPackagePopup(); }
    static std::string shownFile() { return popup().fileLabel()->GetLabelText().utf8_string(); }
    static std::string shownComment() { return popup().commentText()->GetValue().utf8_string(); }
    // What a popup timer's end does: the popup closes.
    static void timeOut() { popup().timer().Notify(); }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& box : answers_.boxes())
            texts.push_back(box.caption + ": " + box.text);
        return texts;
    }

    vt::ScopedEnv env_;
    std::string inbox_;
    std::string history_;
    platform::RecordingAnswerer answers_;
    std::unique_ptr<platform::ScopedAnswerer> scoped_;
    static inline int rounds_ = 0;
};

// A package's comment is its store's description; a file no importer reads
// (garbage, missing) answers false and leaves the comment alone.
TEST_F(ReceivedPackagesTest, ReadsThePackagesDescription) {
    struct Case {
        const char* name;
        std::string path;
        bool read;
        std::string comment;
    };
    const Case cases[] = {
        {"package", inboxPackage("survey.twz", "Mill pond, north bank"), true, "Mill pond, north bank"},
        {"package without comment", inboxPackage("plain.twz", ""), true, ""},
        {"garbage", folder().write("inbox-garbage/broken.twz", "not a package"), false, "unchanged"},
        {"missing", inbox_ + "/missing.twz", false, "unchanged"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        String comment("unchanged");
        EXPECT_EQ(mt::readReceivedPackage(String(k.path.c_str()), comment), k.read);
        EXPECT_EQ(comment.toStdString(), k.comment);
        // The reading itself says why not, naming the file.
        const mt::PackageReading reading = mt::readPackage(String(k.path.c_str()));
        EXPECT_EQ(reading.readable, k.read);
        EXPECT_EQ(reading.failure.toStdString().find(k.path) != std::string::npos, !k.read)
            << reading.failure.toStdString();
    }
}

// Items of a batch are read when they come to be shown; whatever the reader
// answers or throws, a package it cannot read shows why, and View (import)
// is off for it.
TEST_F(ReceivedPackagesTest, EveryReadFailureIsAnnouncedAsUnreadable) {
    struct Case {
        std::string name;
        std::string shown;
        bool viewable;
    };
    const std::string unreadable = "This package cannot be read: ";
    const std::vector<Case> cases = {
        {"fine.twz", "fine", true},
        {"refused.twz", unreadable + "refused " + inbox_ + "/refused.twz", false},
        {"throws.twz", unreadable + "bad zip: " + inbox_ + "/throws.twz", false},
        {"throws-other.twz", unreadable + "The package cannot be read: " + inbox_ + "/throws-other.twz", false},
    };
    std::vector<mt::InboxItem> items;
    for (const Case& k : cases)
        items.emplace_back(String((inbox_ + "/" + k.name).c_str()));
    mt::announceReceivedPackages(items, [](const String& path) {
        const std::string name = fs::path(path.toStdString()).filename().string();
        if (name == "throws.twz")
            throw std::runtime_error("bad zip");
        if (name == "throws-other.twz")
            throw 42;
        if (name == "refused.twz")
            return mt::PackageReading{false, String(), String("refused ") + path};
        return mt::PackageReading{true, String("fine"), String()};
    });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(markuptools_test::awaitPackageReadings());
        ASSERT_TRUE(mt::receivedPackageShowing());
        EXPECT_EQ(shownFile(), k.name);
        EXPECT_EQ(shownComment(), k.shown);
        EXPECT_EQ(popup().viewButton()->IsEnabled(), k.viewable);
        EXPECT_EQ(popup().item().unreadable(), !k.viewable);
        timeOut();
    }
    EXPECT_FALSE(mt::receivedPackageShowing());
}

// An upload of some 400 KB whose store expands to 33 MiB of markups is
// announced, through the product's own reading, as unreadable for its size
// (the store is not read), with View off; one whose store breaks after its
// comment shows the comment, as only the store's start is read.
TEST_F(ReceivedPackagesTest, TheAnnouncementReadsOnlyWhatThePopupShows) {
    const std::string large = inbox_ + "/large.twz";
    const auto written = vt::writeZipWithPython(large, vt::largeStoreEntry("large.twx", 33, "Large survey"));
    ASSERT_TRUE(written.ok()) << written.output;
    const std::string broken = inbox_ + "/broken.twz";
    const auto cut = vt::writeZipWithPython(broken, vt::largeStoreEntry("broken.twx", 1, "Mill pond", true));
    ASSERT_TRUE(cut.ok()) << cut.output;
    mt::announceReceivedPackages({mt::InboxItem{String(large.c_str())}, mt::InboxItem{String(broken.c_str())}});
    ASSERT_TRUE(mt::receivedPackageShowing());
    EXPECT_EQ(shownFile(), "large.twz");
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    const std::string shown = shownComment();
    EXPECT_EQ(shown.rfind("This package cannot be read: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("more than the 33554432 a store may hold"), std::string::npos) << shown;
    EXPECT_FALSE(popup().viewButton()->IsEnabled());
    timeOut();
    ASSERT_TRUE(mt::receivedPackageShowing());
    EXPECT_EQ(shownFile(), "broken.twz");
    EXPECT_EQ(shownComment(), "Reading the package...");
    EXPECT_FALSE(popup().viewButton()->IsEnabled());
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    EXPECT_EQ(shownComment(), "Mill pond");
    EXPECT_TRUE(popup().viewButton()->IsEnabled());
    timeOut();
}

// The longest turn of the user-interface thread among the calls it was
// given to run.
class UiTurns {
public:
    template <class Call>
    void run(Call&& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        longest_ = std::max(longest_, std::chrono::steady_clock::now() - start);
    }
    std::chrono::milliseconds longest() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_);
    }

private:
    std::chrono::steady_clock::duration longest_{};
};

// No package holds up the user-interface thread. The tester's package of
// 9 999 store candidates of 50 KiB whose CRCs are broken (some 2 MB; 488 MiB
// to inflate) and a package whose store root is written `<kml:kml>` are
// announced and listed in the Inbox; the thread then only serves the
// deliveries of the readings, and none of its turns takes half a second.
// The first is announced unreadable for the bytes its store's search would
// read (as its import refuses it), the second with its comment (as its
// import reads it).
TEST_F(ReceivedPackagesTest, NoPackageHoldsUpTheUserInterfaceThread) {
    const std::string damaged = inbox_ + "/damaged.twz";
    const auto written = vt::writeZipWithPython(damaged, vt::storeCandidateEntries(9999, 50));
    ASSERT_TRUE(written.ok()) << written.output;
    const auto flipped = vt::breakEntryCrcs(damaged, "c");
    ASSERT_TRUE(flipped.ok()) << flipped.output;
    const std::string prefixed = inbox_ + "/prefixed.twz";
    const auto kml = vt::writeZipWithPython(
        prefixed, "    z.writestr('prefixed.kml', '<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\">"
                  "<kml:Document><kml:ExtendedData><kml:SchemaData schemaUrl=\"#twx/store/1.2\">"
                  "<kml:SimpleData name=\"description\">Prefixed survey</kml:SimpleData></kml:SchemaData>"
                  "</kml:ExtendedData></kml:Document></kml:kml>')\n");
    ASSERT_TRUE(kml.ok()) << kml.output;

    UiTurns turns;
    turns.run([&] {
        mt::announceReceivedPackages({mt::InboxItem{String(damaged.c_str())}, mt::InboxItem{String(prefixed.c_str())}});
    });
    turns.run([] { mt::showReceivedPackagesDialog(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto pending = [] {
        return !popup().item().commentLoaded() || mt::EmailView::current()->commentsPending();
    };
    while (pending() && std::chrono::steady_clock::now() < deadline) {
        // The thread is idle while the worker reads.
        mt::packageReadingWorker().waitUntilRead(std::chrono::milliseconds(20));
        turns.run([] { wxTheApp->ProcessPendingEvents(); });
    }
    ASSERT_FALSE(pending());
    EXPECT_LT(turns.longest().count(), 500);

    const std::string refusal = "more than the " + std::to_string(vantorel::twx::ZipTwxArchive::kMaxStoreSize) +
                                " bytes a store may hold";
    EXPECT_EQ(shownFile(), "damaged.twz");
    EXPECT_NE(shownComment().find(refusal), std::string::npos) << shownComment();
    EXPECT_FALSE(popup().viewButton()->IsEnabled());
    const mt::EmailView& inbox = *mt::EmailView::current();
    const std::vector<std::string> comments = {inbox.inboxList()->GetItemText(0, 1).utf8_string(),
                                               inbox.inboxList()->GetItemText(1, 1).utf8_string()};
    EXPECT_NE(comments[0].find(refusal), std::string::npos) << comments[0];
    EXPECT_EQ(comments[1], "Prefixed survey");

    turns.run([] { timeOut(); });
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    EXPECT_EQ(shownFile(), "prefixed.twz");
    EXPECT_EQ(shownComment(), "Prefixed survey");
    EXPECT_TRUE(popup().viewButton()->IsEnabled());
}

// The popup shows the first arrival with its comment for 15 seconds, one
// shot; three arrivals meanwhile wait and come in arrival order, each when
// the previous popup closed. A package that could not be read shows with an
// empty comment.
TEST_F(ReceivedPackagesTest, ArrivalsWhileThePopupShowsComeInOrder) {
    mt::announceReceivedPackage(itemFor(inbox_ + "/first.twz", "first comment"));
    ASSERT_NE(mt::receivedPackagePopup(), nullptr);
    EXPECT_TRUE(popup().IsShown());
    EXPECT_TRUE(mt::receivedPackageShowing());
    EXPECT_EQ(popup().GetTitle(), "Peer-to-peer Notification");
    EXPECT_EQ(shownFile(), "first.twz");
    EXPECT_EQ(shownComment(), "first comment");
    EXPECT_TRUE(popup().timer().IsRunning());
    EXPECT_TRUE(popup().timer().IsOneShot());
    EXPECT_EQ(popup().timer().GetInterval(), 15000);

    for (const char* name : {"second.twz", "third.twz", "fourth.twz"})
        mt::announceReceivedPackage(itemFor(inbox_ + "/" + name, std::string("comment of ") + name));
    mt::announceReceivedPackage(itemFor(inbox_ + "/unreadable.twz"));
    EXPECT_EQ(mt::queuedReceivedPackages().size(), 4u);
    EXPECT_EQ(shownFile(), "first.twz");

    for (const char* name : {"second.twz", "third.twz", "fourth.twz"}) {
        timeOut();
        EXPECT_TRUE(popup().IsShown());
        EXPECT_EQ(shownFile(), name);
        EXPECT_EQ(shownComment(), std::string("comment of ") + name);
    }
    // Closed by the user this time.
    popup().Close();
    EXPECT_EQ(shownFile(), "unreadable.twz");
    EXPECT_EQ(shownComment(), "");
    timeOut();
    EXPECT_FALSE(popup().IsShown());
    EXPECT_FALSE(mt::receivedPackageShowing());
    EXPECT_FALSE(popup().timer().IsRunning());
    EXPECT_TRUE(mt::queuedReceivedPackages().empty());
}

// Suppressed notifications: nothing is shown or queued while no popup
// shows. Turned on in a showing popup, the popup stays; arrivals are still
// queued but not shown when it closes; they show once notifications are
// allowed again and a popup closes.
TEST_F(ReceivedPackagesTest, SuppressedNotificationsShowNothingButArrivalsDuringAPopupWait) {
    setDismissed(true);
    mt::announceReceivedPackage(itemFor(inbox_ + "/quiet.twz"));
    EXPECT_FALSE(mt::receivedPackageShowing());
    EXPECT_TRUE(mt::queuedReceivedPackages().empty());
    EXPECT_TRUE(mt::receivedPackagePopup() == nullptr || !popup().IsShown());

    setDismissed(false);
    mt::announceReceivedPackage(itemFor(inbox_ + "/shown.twz"));
    ASSERT_TRUE(popup().IsShown());
    EXPECT_FALSE(popup().suppressBox()->GetValue());
    toggle(popup().suppressBox(), true);
    EXPECT_TRUE(UserPreferences::dismissImportNotifications().value());
    EXPECT_TRUE(popup().IsShown());

    mt::announceReceivedPackage(itemFor(inbox_ + "/waiting.twz"));
    ASSERT_EQ(mt::queuedReceivedPackages().size(), 1u);
    timeOut();
    EXPECT_FALSE(popup().IsShown());
    EXPECT_FALSE(mt::receivedPackageShowing());
    EXPECT_EQ(mt::queuedReceivedPackages().size(), 1u);

    setDismissed(false);
    mt::announceReceivedPackage(itemFor(inbox_ + "/next.twz"));
    EXPECT_EQ(shownFile(), "next.twz");
    EXPECT_FALSE(popup().suppressBox()->GetValue());
    timeOut();
    EXPECT_EQ(shownFile(), "waiting.twz");
}

// The popup is 300 wide (wider where its texts want more) and as high as
// the work area's proportions make it, one pixel from the work area's right
// and bottom edges; the file label shows at most 32 characters of the name,
// an '&' among them as written.
TEST_F(ReceivedPackagesTest, PopupSitsInTheWorkAreasCorner) {
    const std::string longName = "a-package&name-longer-than-thirty-two-characters.twz";
    mt::announceReceivedPackage(itemFor(inbox_ + "/" + longName));
    const wxRect area = wxDisplay(0u).GetClientArea();
    ASSERT_GT(area.width, 0);
    const int height = 300 * area.height / area.width;
    popup().InvalidateBestSize();
    const int width = std::max(300, popup().GetBestSize().x);
    EXPECT_EQ(popup().GetSize(), wxSize(width, height));
    EXPECT_EQ(popup().GetPosition(), wxPoint(area.x + area.width - width - 1, area.y + area.height - height - 1));
    EXPECT_EQ(shownFile(), longName.substr(0, 32));
}

// The import check's three refusals, each in one box captioned
// "Peer-to-peer": no document, a document whose security forbids
// annotations (qpdf --encrypt --annotate=n), a page without map frame.
TEST_F(ReceivedPackagesTest, ImportCheckTellsWhyNot) {
    const std::string encrypted = folder().pathOf("encrypted-" + std::to_string(rounds_) + ".pdf");
    const vt::CommandResult made =
        vt::runCommand("qpdf --encrypt '' owner 256 --annotate=n -- " + vt::shellQuoted(mapPath()) + " " +
                       vt::shellQuoted(encrypted) + " 2>&1");
    ASSERT_TRUE(made.ok()) << made.output << vt::missingTool("qpdf");
    const std::string plain = pdfgeo_test::writePdf(folder(), "plain.pdf", plugin_test::kPlainPage);
    struct Case {
        const char* name;
        std::string document;
        std::string refusal;
    };
    const Case cases[] = {
        {"no document", "", "There is no open document."},
        {"annotations forbidden", encrypted, "The document is not enabled for commenting in Adobe Reader."},
        {"no map frame", plain, "The current page is not GeoRegistered."},
        {"georegistered map", mapPath(), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        answers_.clear();
        const host::AVDoc view = k.document.empty() ? host::AVDoc() : openMap(k.document);
        EXPECT_EQ(mt::checkImportTarget(), k.refusal.empty());
        const std::vector<std::string> expected =
            k.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Peer-to-peer: " + k.refusal};
        EXPECT_EQ(boxTexts(), expected);
        if (view)
            host::driver::close(view);
    }
}

// Import with the options dialog answered OK: the markups reach the page and
// the package moves to History. A package whose name History already holds
// stays in the inbox: its move failed, was tried once more at the end of the
// import and is then left; History keeps its own file.
TEST_F(ReceivedPackagesTest, ImportMovesThePackageToHistoryOrLeavesItAfterOneRetry) {
    const host::AVDoc view = openMapCopy();
    const host::PDPage page = host::pdDocAcquirePage(host::avDocGetPDDoc(view), 0);
    const int before = host::pdPageAnnotCount(page);
    const auto importWithOk = [](mt::InboxItem& item) {
        vt::whenModalDialogShown([](wxDialog& shown) { shown.EndModal(wxID_OK); });
        item.import();
    };

    mt::InboxItem fresh(String(inboxPackage("fresh.twz").c_str()));
    importWithOk(fresh);
    EXPECT_EQ(host::pdPageAnnotCount(page), before + 2);
    EXPECT_FALSE(fs::exists(inbox_ + "/fresh.twz"));
    EXPECT_TRUE(fs::exists(history_ + "/fresh.twz"));

    const std::string known = inboxPackage("known.twz");
    const std::string older = writePackage(history_, "known.twz", "older");
    const std::string olderBytes = readFile(older);
    mt::InboxItem item(String(known.c_str()));
    importWithOk(item);
    EXPECT_EQ(host::pdPageAnnotCount(page), before + 4);
    EXPECT_TRUE(fs::exists(known));
    EXPECT_EQ(readFile(older), olderBytes);
    EXPECT_TRUE(mt::pendingMoves().empty());
    EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
    host::pdPageRelease(page);
}

// Refused for want of a document, the import imports nothing and says why;
// the pending moves and deletions are still tried once more.
TEST_F(ReceivedPackagesTest, RefusedImportStillRetriesPendingOperations) {
    const std::string stuck = inboxPackage("stuck.twz");
    writePackage(history_, "stuck.twz", "older");
    mt::InboxItem blocked(String(stuck.c_str()));
    ASSERT_FALSE(blocked.moveToHistory());
    mt::queuePendingMove(blocked);
    fs::remove(history_ + "/stuck.twz");

    mt::InboxItem item(String(inboxPackage("other.twz").c_str()));
    item.import();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Peer-to-peer: There is no open document."});
    EXPECT_TRUE(fs::exists(inbox_ + "/other.twz"));
    EXPECT_FALSE(fs::exists(stuck));
    EXPECT_TRUE(fs::exists(history_ + "/stuck.twz"));
    EXPECT_TRUE(mt::pendingMoves().empty());
}

// "View" in the popup imports the package shown and leaves the popup open.
TEST_F(ReceivedPackagesTest, PopupViewImportsTheShownPackage) {
    openMapCopy();
    const std::string path = inboxPackage("shown.twz", "look at this");
    mt::announceReceivedPackage(itemFor(path, "look at this"));
    vt::whenModalDialogShown([](wxDialog& shown) { shown.EndModal(wxID_OK); });
    click(popup().viewButton());
    EXPECT_TRUE(fs::exists(history_ + "/shown.twz"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(popup().IsShown());
}

class EmailViewTest : public ReceivedPackagesTest {
protected:
    static mt::EmailView& dialog() { return *mt::EmailView::current(); }
    static std::vector<std::string> rows(wxListCtrl* list, int column) {
        std::vector<std::string> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetItemText(row, column).utf8_string());
        return texts;
    }
    static void select(wxListCtrl* list, long row) {
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent event(wxEVT_LIST_ITEM_SELECTED, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = row;
        list->GetEventHandler()->ProcessEvent(event);
    }
    static void showPage(int page) {
        dialog().notebook()->SetSelection(size_t(page));
        wxBookCtrlEvent event(wxEVT_NOTEBOOK_PAGE_CHANGED, dialog().notebook()->GetId(), page);
        event.SetEventObject(dialog().notebook());
        dialog().notebook()->GetEventHandler()->ProcessEvent(event);
    }
    static bool buttonsEnabled() {
        EXPECT_EQ(dialog().viewButton()->IsEnabled(), dialog().deleteButton()->IsEnabled());
        return dialog().viewButton()->IsEnabled();
    }
};

// The lists hold the ".twz" files of each folder, any case, nothing else,
// at once; their comments come once the worker has read them.
TEST_F(EmailViewTest, ListsPackagesAtOnceAndTheirCommentsOnceRead) {
    inboxPackage("a.twz", "comment a");
    inboxPackage("B.TWZ", "comment B");
    folder().write("inbox-" + std::to_string(rounds_) + "/c.twx", "store");
    folder().write("inbox-" + std::to_string(rounds_) + "/d.txt", "text");
    writePackage(history_, "e.twz", "comment e");
    mt::showReceivedPackagesDialog();
    ASSERT_NE(mt::EmailView::current(), nullptr);
    EXPECT_EQ(dialog().GetTitle(), "Inbox");
    EXPECT_TRUE(dialog().IsShown());
    EXPECT_EQ(rows(dialog().inboxList(), 0), (std::vector<std::string>{"B.TWZ", "a.twz"}));
    EXPECT_EQ(rows(dialog().historyList(), 0), std::vector<std::string>{"e.twz"});
    EXPECT_EQ(rows(dialog().inboxList(), 1), (std::vector<std::string>{"", ""}));

    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    EXPECT_EQ(rows(dialog().inboxList(), 1), (std::vector<std::string>{"comment B", "comment a"}));
    EXPECT_EQ(rows(dialog().historyList(), 1), std::vector<std::string>{"comment e"});
    EXPECT_FALSE(dialog().commentsPending());
}

// A file that is no package and a package whose store is broken XML are
// listed as unreadable with the reason, among readable ones, and can be
// deleted like any other.
TEST_F(EmailViewTest, AnUnreadablePackageIsListedWithTheReasonAndCanBeDeleted) {
    ASSERT_TRUE(vt::toolAvailable(vt::systemPython())) << vt::missingTool(vt::systemPython());
    const std::string broken = folder().write("inbox-" + std::to_string(rounds_) + "/broken.twz", "not a package");
    inboxPackage("good.twz", "readable");
    const std::string malformed = inbox_ + "/malformed.twz";
    const auto zipped = vt::runCommand(
        vt::systemPython() + " -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"w\").writestr(\"malformed.twx\", "
        "\"<twx><Document><Placemark><name>x</Document>\")' " +
        vt::shellQuoted(malformed));
    ASSERT_TRUE(zipped.ok()) << zipped.output;
    mt::showReceivedPackagesDialog();
    ASSERT_TRUE(markuptools_test::awaitPackageReadings());
    const std::vector<std::string> comments = rows(dialog().inboxList(), 1);
    ASSERT_EQ(rows(dialog().inboxList(), 0), (std::vector<std::string>{"broken.twz", "good.twz", "malformed.twz"}));
    EXPECT_EQ(comments[1], "readable");
    for (const auto& [row, path] : {std::pair<size_t, std::string>{0, broken}, {2, malformed}}) {
        EXPECT_EQ(comments[row].rfind("Unreadable: ", 0), 0u) << comments[row];
        EXPECT_NE(comments[row].find(path), std::string::npos) << comments[row];
    }

    select(dialog().inboxList(), 0);
    answers_.queueBoxAnswer(platform::BoxAnswer::Yes);
    click(dialog().deleteButton());
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_EQ(rows(dialog().inboxList(), 0), (std::vector<std::string>{"good.twz", "malformed.twz"}));
}

// View and Delete follow the selection of the page shown; a second opening
// raises the open dialog instead of making another.
TEST_F(EmailViewTest, ViewAndDeleteFollowTheSelectionPerPage) {
    inboxPackage("a.twz");
    writePackage(history_, "e.twz", "e");
    mt::showReceivedPackagesDialog();
    mt::EmailView* first = mt::EmailView::current();
    EXPECT_FALSE(buttonsEnabled());
    select(dialog().inboxList(), 0);
    EXPECT_TRUE(buttonsEnabled());
    showPage(1);
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_EQ(dialog().selectedItem(), nullptr);
    select(dialog().historyList(), 0);
    EXPECT_TRUE(buttonsEnabled());
    ASSERT_NE(dialog().selectedItem(), nullptr);
    EXPECT_TRUE(dialog().selectedItem()->inHistory());
    showPage(0);
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_FALSE(dialog().selectedItem()->inHistory());

    vantorel::plugin::ShellServices::instance().showReceivedPackages = &mt::showReceivedPackagesDialog;
    vantorel::plugin::ShellServices::instance().showReceivedPackages();
    EXPECT_EQ(mt::EmailView::current(), first);
}

// Delete asks first (No is the default); Yes deletes the file and lists
// afresh, No keeps it.
TEST_F(EmailViewTest, DeleteAsksAndDeletesOnYes) {
    const std::string path = inboxPackage("a.twz");
    mt::showReceivedPackagesDialog();
    select(dialog().inboxList(), 0);
    answers_.queueBoxAnswer(platform::BoxAnswer::No);
    click(dialog().deleteButton());
    EXPECT_TRUE(fs::exists(path));
    ASSERT_EQ(answers_.boxes().size(), 1u);
    const platform::MessageBoxRequest& box = answers_.boxes().front();
    EXPECT_EQ(box.caption, "Delete Message");
    EXPECT_EQ(box.text, "Are you sure you want to delete '" + path + "'?");
    EXPECT_EQ(box.buttons, platform::BoxButtons::YesNo);
    EXPECT_EQ(box.defaultButton, 1);

    answers_.queueBoxAnswer(platform::BoxAnswer::Yes);
    click(dialog().deleteButton());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(dialog().inboxList()->GetItemCount(), 0);
    EXPECT_FALSE(buttonsEnabled());
}

// View imports the selected package into the open map and lists afresh:
// the package is now on the History page.
TEST_F(EmailViewTest, ViewImportsTheSelectedPackage) {
    openMapCopy();
    inboxPackage("a.twz");
    mt::showReceivedPackagesDialog();
    select(dialog().inboxList(), 0);
    vt::whenModalDialogShown([](wxDialog& shown) { shown.EndModal(wxID_OK); });
    click(dialog().viewButton());
    EXPECT_EQ(rows(dialog().inboxList(), 0), std::vector<std::string>{});
    EXPECT_EQ(rows(dialog().historyList(), 0), std::vector<std::string>{"a.twz"});
}

// The first opening fits the dialog and makes that its minimum size; a
// later opening takes the place and size it had when it was closed.
// "Suppress Notifications" shows and stores the preference.
TEST_F(EmailViewTest, RemembersItsPlaceAndSize) {
    setDismissed(true);
    mt::showReceivedPackagesDialog();
    EXPECT_TRUE(dialog().suppressBox()->GetValue());
    toggle(dialog().suppressBox(), false);
    EXPECT_FALSE(UserPreferences::dismissImportNotifications().value());
    const wxSize minimum = dialog().GetMinSize();
    EXPECT_GT(minimum.x, 0);
    const wxRect moved(40, 50, minimum.x + 60, minimum.y + 30);
    dialog().SetSize(moved);
    const wxRect closed = dialog().GetRect();
    click(static_cast<wxButton*>(dialog().FindWindow(wxID_CANCEL)));
    EXPECT_EQ(mt::EmailView::current(), nullptr);
    wxTheApp->ProcessIdle();

    mt::showReceivedPackagesDialog();
    EXPECT_EQ(dialog().GetMinSize(), minimum);
    EXPECT_EQ(dialog().GetSize(), closed.GetSize());
}

} // namespace received_packages_test
