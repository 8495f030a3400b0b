// Every window of the markup tools fits its contents and the (virtual)
// screen when it shows, opened as a person opens it over the markups map:
// the markup editor, the received-packages window and popup, and the
// dialogs of export, import, the markups view and peer-to-peer sharing.
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "libacro/HostLookups.h"
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/EmailNotificationFrame.h"
#include "markuptools/collaboration/EmailView.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/collaboration/P2pRecipientsDialog.h"
#include "markuptools/collaboration/PeerContacts.h"
#include "markuptools/collaboration/ReceivedPackages.h"
#include "markuptools/editor/PinloreEditor.h"
#include "markuptools/exchange/ExportAnnotations.h"
#include "markuptools/exchange/ExportOptionsDialogs.h"
#include "markuptools/exchange/ImportAnnotations.h"
#include "markuptools/exchange/ImportAnnotationsDlg.h"
#include "markuptools/exchange/SelectAnnotationsDlg.h"
#include "markuptools/tests/support/EditorFixture.h"
#include "plugin/tests/support/WindowFit.h"
#include "twx/TwxImportReport.h"

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace {

namespace mt = vantorel::markuptools;
namespace testing_ = vantorel::testing;
using vantorel::toolkit::String;

// Opens the windows of the markup tools one after another and has a shared helper measure each
// against its contents and the screen. Modeless windows are described by a lambda that opens the
// window and returns it, modal dialogs by a lambda that runs the dialog and comes back when it has
// ended. The received-package windows are reached through static functions rather than owned by
// the fixture, so TearDown has to close them itself.
class MarkupWindowsFit : public markuptools_test::EditorTest {
protected:
    void TearDown() override {
        // Order matters: the windows are closed first, then events are served so that work queued
        // by the closing can run while the fixture's document still stands, and only then does the
        // base class tear down.
        mt::closeReceivedPackageWindows();
        host::windowsServeEvents();
        EditorTest::TearDown();
    }
    std::string path(const char* name) const { return folder().pathOf(name); }
};

TEST_F(MarkupWindowsFit, EachWindowLiesOnTheScreenAtItsContentsSize) {
    const std::vector<testing_::WindowOpening> windows = {
        {"Pinlore Editor",
         [this]() -> wxTopLevelWindow* {
             // A click of the Hand tool on the loaded markup.
             const host::AVDevPoint at = centreOf(100, 100);
             // Goes through the host's click handling rather than calling the editor, so the
             // window measured is the one a click on the markup brings up.
             host::driver::click(view(), at.x, at.y);
             return editor();
         }},
        {"Inbox",
         []() -> wxTopLevelWindow* {
             mt::showReceivedPackagesDialog();
             return mt::EmailView::current();
         },
         true},
        {"Peer-to-peer Notification",
         [this]() -> wxTopLevelWindow* {
             // Only the path is made up here; the test writes no package file under that name.
             mt::showReceivedPackageNotification(mt::InboxItem(String(path("arrived.twz").c_str())));
             return mt::receivedPackagePopup();
         },
         true},
    };
    testing_::expectEachFitsScreen(windows);
}

TEST_F(MarkupWindowsFit, EachModalDialogLiesOnTheScreenAtItsContentsSize) {
    // The page and the form list are captured by reference, so both must stay alive until the
    // helper at the end of the test has run the last lambda.
    const host::PDPage page = vantorel::libacro::activePDPage();
    mt::PackageFormLists forms;
    // One named form gives the package options dialog a list entry to lay out.
    forms.names.Add("Site inspection");
    const std::vector<testing_::ModalOpening> dialogs = {
        // What the export runs once its target file is chosen.
        {"Select Annotation Types (export)", [&] { mt::ExportAnnotations(page).selectionDialog()->run(true, false); }},
        {"Pinlores View", [&] { mt::ExportAnnotations(page).filter().showDialog(); }},
        {"Export options (shapefile)", [] { mt::showShapefileOptions(nullptr, nullptr); }},
        {"Export options (package)", [&] { mt::showPackageOptions(nullptr, &forms); }},
        {"Features (import)",
         [] {
             mt::ImportAnnotations command;
             // Coordinate system and mapframe are set by hand because no file is loaded here that
             // could supply them before the dialog runs.
             command.setCoordSysText(String("EPSG:32633"));
             command.setMapframeIndex(0);
             command.optionsDialog()->run(String(""));
         }},
        {"Features (import that left routes out)",
         [] {
             mt::ImportAnnotations command;
             command.setCoordSysText(String("EPSG:32633"));
             command.setMapframeIndex(0);
             vantorel::twx::TwxImportReport report;
             for (int line : {4, 12})
                 report.leftOut(String("route not imported"), String("routes not imported"), line);
             report.leftOut(String("track with joined segments"), String("tracks with joined segments"), 5);
             command.setImportReport(report);
             command.optionsDialog()->run(String(""));
         },
         [](wxTopLevelWindow& shown) {
             // A dialog with this notice hidden could fit just as well, so the check makes sure
             // that the layout being measured is the one that includes it.
             auto* dialog = dynamic_cast<ImportAnnotationsDlg*>(&shown);
             ASSERT_NE(dialog, nullptr);
             EXPECT_TRUE(dialog->controls().leftOut->IsShown());
         }},
        {"Peer-to-peer Recipients",
         [this] {
             // The contact list is read from a path in the test's own folder, where this test puts
             // no file, so the dialog does not depend on the contacts of the person running it.
             const mt::ContactsList contacts(String(path("contacts.txt").c_str()), 0);
             mt::RecipientGroups groups;
             String comment;
             mt::chooseRecipients(contacts, groups, comment);
         }},
    };
    testing_::expectEachModalFitsScreen(dialogs);
}

} // namespace
