// The peer-to-peer share end to end between two hostrun sessions over the
// staged plug-ins. The sharer's "Collaboration" configuration names aiosmtpd
// as its default mail server; its contacts file puts a mail contact and the
// peer in one group. The peer is a second hostrun with its own registry,
// inbox and peer server on 127.0.0.1. The sharer runs the collaboration
// menu's share item, picks the group and types a comment in the recipients
// dialog; aiosmtpd receives the mail with the package, the peer's inbox the
// same bytes (cmp), and the peer's popup announces the package.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/LoopbackHttpServer.h"
#include "webkit/tests/SmtpTestServers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace peer_share_hostrun_test {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;

// The sample map with two markups on its first page.
void writeMapWithMarkups(const std::string& path) {
    hr::writeSampleMapWith(path, [](host::CosDoc cos) {
        return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1), hr::markupAnnot(cos, "alice", 1, 2)};
    });
}

bool writePreference(const char* name, const std::string& value) {
    return vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, String(name), String(value));
}

// A peer hostrun running in the background, its output read line by line.
class PeerRun {
public:
    explicit PeerRun(const std::string& command) : pipe_(popen(command.c_str(), "r")) {}
    ~PeerRun() { finish(); }
    PeerRun(const PeerRun&) = delete;
    PeerRun& operator=(const PeerRun&) = delete;

    // Reads until a line holds the text; false at the end of the output.
    bool readUntil(const std::string& text) {
        char line[4096];
        while (pipe_ && std::fgets(line, sizeof line, pipe_)) {
            output_ += line;
            if (std::string(line).find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // Reads the rest and waits for the program; its exit status.
    int finish() {
        if (!pipe_)
            return status_;
        readUntil(std::string(1, '\0'));
        const int status = pclose(pipe_);
        pipe_ = nullptr;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    const std::string& output() const { return output_; }

private:
    FILE* pipe_;
    std::string output_;
    int status_ = -1;
};

TEST(PeerShareHostrun, AGroupChosenInTheDialogGetsTheMailAndThePeerThePackage) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        writeMapWithMarkups(session.folder.pathOf("map.pdf"));
        const vantorel::webkit::smtptest::AiosmtpdServer smtp("plain", "");
        int peerPort = 0;
        {
            const vantorel::testing::RefusingLoopbackPort free;
            peerPort = free.port();
        }
        problems.check("a port for the peer", peerPort > 0);

        // The peer: its inbox in its own copy of the registry, its own
        // plug-ins folder whose configuration runs the peer server.
        const std::string peerInbox = session.folder.pathOf("peer-inbox");
        problems.check("peer inbox preference", writePreference("P2PImportInboxDirectory", peerInbox));
        problems.check("peer registry copied", runCommand("cp -r " + shellQuoted(session.folder.pathOf("registry")) +
                                                          " " + shellQuoted(session.folder.pathOf("peer-registry")))
                                                   .ok());
        const std::string peerPlugins = session.folder.pathOf("peer-plug-ins");
        session.folder.write("peer-plug-ins/plotwise/Collaboration.xml",
                             "<Collaboration><twxServer>127.0.0.1</twxServer><listenPort>" + std::to_string(peerPort) +
                                 "</listenPort></Collaboration>");
        session.folder.write("peer-plug-ins/pinlore/.keep", "");
        problems.check("geo and pinlore linked for the peer",
                       symlink(VANTOREL_TEST_GEO_MODULE, (peerPlugins + "/plotwise/geo.api").c_str()) == 0 &&
                           symlink(VANTOREL_TEST_PINLORE_MODULE, (peerPlugins + "/pinlore/pinlore.api").c_str()) == 0);

        // The sharer: aiosmtpd as the default transport, a contacts file with
        // the group "Field" (the mail contact and the peer) and another group.
        session.folder.write("plug-ins/plotwise/Collaboration.xml",
                             "<Collaboration><email><default>Office</default><smtpcount>1</smtpcount>"
                             "<smtp0 name=\"Office\"><server>127.0.0.1</server><port>" +
                                 std::to_string(smtp.port()) +
                                 "</port><sendermail>share@example.org</sendermail></smtp0></email></Collaboration>");
        const std::string contacts = session.folder.write(
            "Contacts.csv", "# the survey team\n"
                            "Ann Archer, ann@example.org, Field\n"
                            "Peer, http://127.0.0.1:" + std::to_string(peerPort) + ", Field\n"
                            "Out, out@example.org, Office\n");
        problems.check("sharer preferences",
                       writePreference("P2PExportContactsPath", contacts) &&
                           writePreference("P2PImportInboxDirectory", session.folder.pathOf("sharer-inbox")));

        const std::string peerScript = session.folder.write("peer.hostrun",
                                                            "echo peer-ready\n"
                                                            "wait-window \"Peer-to-peer Notification\" 60000\n"
                                                            // The popup shows at once and fills in the
                                                            // package's comment once it has been read.
                                                            "wait-for windows 60000 \"Look at the well\"\n"
                                                            "show windows\n");
        PeerRun peer("VANTOREL_REGISTRY_DIR=" + shellQuoted(session.folder.pathOf("peer-registry")) +
                     " XDG_DATA_HOME=" + shellQuoted(session.folder.pathOf("peer-data")) + " " +
                     shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " + shellQuoted(peerPlugins) +
                     " --language en-US " + shellQuoted(peerScript) + " 2>&1");
        problems.check("the peer started", peer.readUntil("peer-ready"));

        // The sharer writes its package below its own temporary folder.
        const std::string sharerTmp = session.folder.pathOf("sharer-tmp");
        std::filesystem::create_directories(sharerTmp);
        setenv("TMPDIR", sharerTmp.c_str(), 1);
        const std::string script = session.folder.write("share.hostrun",
                                                        "open $SCRIPT_DIR/map.pdf\n"
                                                        "menu PXRW:P2PC\n"
                                                        "show windows\n"
                                                        "answer Field in \"Peer-to-peer Recipients\"\n"
                                                        "fill \"Peer-to-peer Recipients\" 2 Look at the well\n"
                                                        "answer OK in \"Peer-to-peer Recipients\"\n");
        const vantorel::testing::CommandResult run = hr::runHostScript(session, script);
        problems.equal("sharer exit status\n" + run.output, run.status, 0);
        problems.equal("peer exit status\n" + peer.output(), peer.finish(), 0);
        const auto shows = [&run](const std::string& text) { return run.output.find(text) != std::string::npos; };
        problems.check("the recipients dialog with its boxes\n" + run.output,
                       shows("window \"Peer-to-peer Recipients\"") && shows("label \"Additional Recipients\""));

        std::vector<std::string> packages;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sharerTmp))
            if (entry.path().extension() == ".twz")
                packages.push_back(entry.path().string());
        problems.equal("packages written", packages.size(), 1u);
        std::vector<std::string> received;
        for (const auto& entry : std::filesystem::directory_iterator(peerInbox))
            if (entry.is_regular_file())
                received.push_back(entry.path().string());
        problems.equal("packages the peer received", received.size(), 1u);
        if (packages.size() != 1 || received.size() != 1)
            return;
        const std::string package = packages[0];
        const std::string name = std::filesystem::path(package).filename().string();
        problems.check("the peer's inbox holds the same bytes",
                       runCommand("cmp " + shellQuoted(package) + " " + shellQuoted(received[0])).ok());

        // Only the chosen group's mail contact, with the package and the comment.
        problems.check("envelope to Ann only: " + smtp.envelope(),
                       smtp.envelope().find("\"to\": [\"ann@example.org\"]") != std::string::npos);
        const std::string facts = vantorel::webkit::smtptest::mailFacts(smtp.mail(), package);
        problems.check("the package attached\n" + facts,
                       facts.find("attachment: application/twz " + name + "\n") != std::string::npos &&
                           facts.find("attachment-equal: True") != std::string::npos);
        problems.check("the comment is the mail's text\n" + facts,
                       facts.find("text: \"Look at the well\\r\\n") != std::string::npos);

        // The peer's popup announces the package under the name it was
        // stored by, with its comment. The sender stamps the uploaded name
        // afresh, so it may be a second later than the sharer's own file.
        const std::string& peerOut = peer.output();
        const std::string receivedName = std::filesystem::path(received[0]).filename().string();
        problems.check("the peer's popup\n" + peerOut,
                       peerOut.find("window \"Peer-to-peer Notification\"") != std::string::npos &&
                           peerOut.find("label \"" + receivedName + "\"") != std::string::npos &&
                           peerOut.find("field \"Look at the well\"") != std::string::npos);
    });
}

} // namespace peer_share_hostrun_test
