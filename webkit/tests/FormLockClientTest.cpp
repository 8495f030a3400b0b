// The form-lock client between the GUI event hub and a stand-in collaboration
// manager: documents are opened in the host's viewer over the shell's
// notifications, their stores get markups that use forms, and the manager's
// log shows which lock requests went out, in order.
#include "webkit/FormLockClient.h"

#include "host/Driver.h"
#include "plugin/Events.h"
#include "plugin/tests/NotificationsFixture.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "webkit/QmzClient.h"
#include "webkit/tests/FakeCollaborationManager.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::toolkit::String;
using vantorel::webkit::Client;
namespace ev = vantorel::orvanta::Events;
namespace twx = vantorel::twx;

class FormLockClientTest : public plugin_test::NotificationsTest {
protected:
    // A copy of the map opened in a view.
    host::AVDoc openCopy(const std::string& name) {
        const std::string path = folder().pathOf(name);
        std::filesystem::copy_file(mapPath(), path, std::filesystem::copy_options::overwrite_existing);
        return openMap(path);
    }
    // Adds a markup to the view's store that uses the forms (none: a markup
    // without forms).
    static void addMarkup(host::AVDoc view, const std::vector<std::string>& forms) {
        auto* geoDoc = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
        ASSERT_NE(geoDoc, nullptr);
        auto* store = static_cast<twx::TwxStore*>(geoDoc->properties().find(String("__TWX_STORE")));
        ASSERT_NE(store, nullptr);
        std::unique_ptr<twx::Twixie> markup(twx::Twixie::create(store, false));
        for (const std::string& form : forms) {
            store->createSchema(String(form), String(), true);
            markup->addSchemaData(String(form));
        }
        store->provider().getOrCreateCollection(String("locks"))->append(markup.release());
    }
    static void raise(vantorel::toolkit::EventArgs&& event,
                      vantorel::toolkit::Subject& hub = ev::GUIEventDispatcher::instance()) {
        hub.notifyAll(&event);
    }
    static host::PDDoc docOf(host::AVDoc view) { return host::avDocGetPDDoc(view); }
    // The logged requests other than the polls.
    static std::vector<std::string> lockRequests(const webkit_test::FakeManager& manager) {
        std::vector<std::string> locks;
        for (const std::string& line : manager.requests()) {
            if (line.rfind("/IsRunning", 0) != 0)
                locks.push_back(line);
        }
        return locks;
    }
    static vantorel::qmzkit::QmzClientOpts fastPolls() {
        vantorel::qmzkit::QmzClientOpts opts;
        opts.pollInterval = std::chrono::milliseconds(5);
        return opts;
    }
};

TEST_F(FormLockClientTest, ARunningManagerLocksEachMarkupsFormsOnOpenAndUnlocksThemOnClose) {
    webkit_test::FakeManager manager;
    vantorel::qmzkit::QmzClient qmz(webkit_test::qmzConfig(true, manager.server.port()), fastPolls());
    manager.waitForPolls(2);
    ASSERT_TRUE(qmz.running());
    // Opened before the client attaches, so that its store can be filled
    // before the client sees it open.
    const host::AVDoc view = openCopy("three.pdf");
    Client client(qmz, ev::GUIEventDispatcher::instance());
    for (int i = 0; i < 3; ++i)
        addMarkup(view, {"survey"});
    addMarkup(view, {});
    addMarkup(view, {"crew", "tools"});
    const std::vector<std::string> locks = {"/LockForm\tform=survey", "/LockForm\tform=survey",
                                            "/LockForm\tform=survey", "/LockForm\tform=crew",
                                            "/LockForm\tform=tools"};
    raise(ev::DocOpenEvent(docOf(view)));
    EXPECT_EQ(lockRequests(manager), locks);
    EXPECT_EQ(client.documents(), std::vector<host::PDDoc>{docOf(view)});

    // The viewer's close raises the close event.
    host::driver::close(view);
    std::vector<std::string> all = locks;
    for (const char* form : {"survey", "survey", "survey", "crew", "tools"})
        all.push_back(std::string("/UnlockForm\tform=") + form);
    EXPECT_EQ(lockRequests(manager), all);
    EXPECT_TRUE(client.documents().empty());
}

TEST_F(FormLockClientTest, AStoppedManagerGetsNothingAndOnStartTheOpenDocumentsLockInOpeningOrder) {
    webkit_test::FakeManager manager({"--running-from", "0"});
    vantorel::qmzkit::QmzClient qmz(webkit_test::qmzConfig(true, manager.server.port()), fastPolls());
    const host::AVDoc first = openCopy("first.pdf");
    const host::AVDoc second = openCopy("second.pdf");
    addMarkup(first, {"alpha"});
    addMarkup(second, {"beta"});
    // An application object, as the host has, to queue the start notice on
    // (made after the viewer's windows, which expect none or a full one).
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    // The document events come from a hub of the test's own: the shell's
    // windows on the real one expect the host's full application object.
    vantorel::toolkit::Subject hub;
    Client client(qmz, hub);

    // The first document is opened twice and closed once: it stays, once,
    // behind the second.
    raise(ev::DocOpenEvent(docOf(first)), hub);
    raise(ev::DocOpenEvent(docOf(second)), hub);
    raise(ev::DocOpenEvent(docOf(first)), hub);
    raise(ev::DocCloseEvent(docOf(first)), hub);
    EXPECT_EQ(client.documents(), (std::vector<host::PDDoc>{docOf(second), docOf(first)}));
    EXPECT_TRUE(lockRequests(manager).empty());

    // Two polls after the start the notice has been queued; only the
    // user-interface thread's turn sends the locks.
    const int polls = std::stoi(manager.ask("/Start"));
    manager.waitForPolls(polls + 2);
    ASSERT_TRUE(qmz.running());
    EXPECT_TRUE(lockRequests(manager).empty());
    client.ProcessPendingEvents();
    EXPECT_EQ(lockRequests(manager), (std::vector<std::string>{"/LockForm\tform=beta", "/LockForm\tform=alpha"}));
}

} // namespace
