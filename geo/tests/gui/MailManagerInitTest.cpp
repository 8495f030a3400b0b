// Initialisation and the collaboration mail manager: the geo module's entry
// and phases run in the test program itself (the slot of the service table
// is reached only from inside the module), in a child process of its own
// (initialisation starts wx), in the world of GeoModuleSession.h.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/AVToolbar.h"
#include "host/PlugIn.h"
#include "plugin/ShellServices.h"
#include "toolkit/Config.h"
#include "toolkit/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Walks the module through its life cycle by hand: PlugInMain fills a HandshakeData, whose
// exportTables, importReplaceAndRegister, initialise and unload are then called in that order.
// Between the handshake and exportTables each test puts its own lambdas into the start and stop
// slots of ShellServices::instance(), and these count their calls in the shared `mail`. One test
// makes the start throw and expects the later steps to run all the same; the other reads a setting
// from the configuration it is handed. Both then compare the stop count after unload.
extern "C" bool PlugInMain(std::uint32_t handshakeVersion, host::ExtensionId extension, host::HandshakeData* data);

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::plugin::ShellServices;

const char* const kMailFailure = "The mail server settings could not be read.";

struct MailCalls {
    int started = 0;
    int stopped = 0;
};

// At namespace scope so that lambdas without captures can count in it. The expected counts of 0
// and 1 hold because each test body runs in its own child process and so starts from zero.
MailCalls mail;

// Caption and text must both match exactly, so an Error box with another text adds nothing, and a
// result of 1 also rules out the same box shown twice.
int boxesCaptioned(const platform::RecordingAnswerer& answerer, const std::string& caption, const std::string& text) {
    int count = 0;
    for (const platform::MessageBoxRequest& box : answerer.boxes())
        count += box.caption == caption && box.text == text ? 1 : 0;
    return count;
}

TEST(MailManagerInit, AFailingMailManagerIsShownAsErrorAndInitialisationGoesOn) {
    inChild([](Problems& problems) {
        Session session(World(), problems);
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        // Filled after the handshake's wiring, before initialisation.
        auto failing = [](const vantorel::toolkit::Config&) {
            // Counted before the throw, or the failed attempt would leave no trace.
            ++mail.started;
            throw vantorel::common::AdHocException(kMailFailure);
        };
        // The extension's id is this variable's address; static keeps it valid until the process
        // ends.
        static char extension = 0;
        host::HandshakeData data;
        problems.check("handshake", PlugInMain(host::PlugInHandshakeVersion, host::ExtensionId{&extension}, &data));
        ShellServices::instance().startMailManager = failing;
        ShellServices::instance().stopMailManager = [] { ++mail.stopped; };
        problems.check("export", data.exportTables());
        problems.check("import", data.importReplaceAndRegister());
        problems.check("initialise answers true", data.initialise());
        problems.equal("mail manager asked", std::to_string(mail.started), "1");
        problems.equal("boxes captioned Error", std::to_string(boxesCaptioned(answerer, "Error", kMailFailure)), "1");
        // The steps after the mail manager ran: the tools and the log line.
        problems.check("toolbar", bool(host::avAppGetToolBarByName("PXRW:GISBar")));
        problems.check("log has Initialized Plugin", session.log().find("Initialized Plugin") != std::string::npos);
        problems.check("unload", data.unload());
        // The stop slot is filled, yet must stay uncalled, since the start threw and left nothing
        // to stop.
        problems.equal("no mail manager to stop", std::to_string(mail.stopped), "0");
    });
}

TEST(MailManagerInit, AMailManagerMadeAtInitialisationIsStoppedAtUnload) {
    inChild([](Problems& problems) {
        Session session(World(), problems);
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scoped(answerer);
        // The configuration comes from the plug-in folder.
        session.folder.write("plug-ins/plotwise/Collaboration.xml",
                             "<Collaboration><Mail><server>mail.example.org</server></Mail></Collaboration>");
        std::string server;
        static char extension = 0;
        host::HandshakeData data;
        problems.check("handshake", PlugInMain(host::PlugInHandshakeVersion, host::ExtensionId{&extension}, &data));
        ShellServices::instance().startMailManager = [&server](const vantorel::toolkit::Config& collaboration) {
            ++mail.started;
            vantorel::toolkit::String value;
            // The path starts below the root element: Mail/server in the file written above gives
            // mail.example.org.
            collaboration.getString("Mail/server", value);
            server = value.toStdString();
        };
        ShellServices::instance().stopMailManager = [] { ++mail.stopped; };
        data.exportTables();
        data.importReplaceAndRegister();
        data.initialise();
        problems.equal("mail manager made", std::to_string(mail.started), "1");
        problems.equal("its configuration", server, "mail.example.org");
        for (const platform::MessageBoxRequest& box : answerer.boxes())
            problems.check("no Error box: " + box.text, box.caption != "Error");
        // Read on both sides of unload, 0 and then 1, to pin the stop to that call.
        problems.equal("stopped before unload", std::to_string(mail.stopped), "0");
        data.unload();
        problems.equal("stopped at unload", std::to_string(mail.stopped), "1");
    });
}

} // namespace
