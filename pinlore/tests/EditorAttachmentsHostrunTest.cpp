// The markup editor's Attachments page driven by a hostrun script over geo
// and pinlore. The sample map carries its markup store in its catalog: one
// markup, tied to a Square annotation, with two attachments whose names come
// from someone else's package ("../../x" and an absolute path) and a web
// link. A click opens the editor; activating the link's row hands the link
// to hostrun's shell-open recorder ("shell open: ..."), activating
// "../../x" opens a file named for its last component, and Save All into
// the chosen folder writes every file inside it. A stand-in `xdg-open` first
// on PATH records any program started for an open: none may be while a
// script runs.
#include "pinlore/tests/HostrunSampleMap.h"

#include "host/Stream.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/String.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;
namespace hr = pinlore_hostrun_test;
namespace twx = vantorel::twx;

const char* const kMarkupId = "TWXUUID-0F17E500-0000-4000-8000-000000000001";
const char* const kLink = "http://127.0.0.1:8123/x";

// An attachment of the stored markup: its name, where the store keeps its
// resource and the resource's bytes.
struct StoredAttachment {
    std::string name;
    std::string location;
    std::string bytes;
};

// The store file of one markup (kMarkupId) with the attachments and kLink,
// written by the store's own writer; the resources' bytes stay out of it
// and travel as the PDF's embedded files.
std::string storeFileBytes(const std::string& path, const std::vector<StoredAttachment>& attachments,
                           Problems& problems) {
    twx::TwxStore store;
    twx::Twixie* markup = twx::Twixie::create(&store, true);
    markup->setIdText(String(kMarkupId));
    markup->setGeometry(new twx::TwxPoint(15.05, 48.7));
    for (const StoredAttachment& attachment : attachments) {
        auto* data = new unsigned char[attachment.bytes.size()];
        std::memcpy(data, attachment.bytes.data(), attachment.bytes.size());
        problems.check("resource " + attachment.location + " added",
                       store.addResource(new twx::TwxResource(String(attachment.location.c_str()), String("image/png"),
                                                              data, uint32_t(attachment.bytes.size()))));
        markup->addAttachment(twx::TwxRef(String(attachment.location.c_str()), String()))->name =
            String(attachment.name.c_str());
    }
    twx::appendText(markup->links(), String(kLink));
    problems.check("markup stored", store.provider().getOrCreateCollection("embedded")->append(markup));
    twx::TwxExporter::Opts options =
        twx::TwxExporter::Opts::forTarget("twx", String(path.c_str()), vantorel::toolkit::Path());
    options.includeResources = false;
    twx::TwxXmlConverter writer;
    problems.check("store file written", writer.exportStore(options, store));
    return vantorel::testing::readFile(path);
}

host::CosObj streamOf(host::CosDoc cos, const std::string& bytes) {
    host::ReadStream source = host::streamOpenMemory(bytes);
    const host::CosObj stream = host::cosNewStream(cos, source, -1, host::StreamData::Decoded, host::CosObj());
    host::streamClose(source);
    return stream;
}

// The catalog's dictionary under key, made when it has none.
host::CosObj catalogDict(host::CosDoc cos, host::CosObj parent, const char* key) {
    host::CosObj dict = host::cosDictGet(parent, key);
    if (host::cosType(dict) != host::CosType::Dict) {
        dict = host::cosNewDict(cos, false);
        host::cosDictPut(parent, key, dict);
    }
    return dict;
}

// The store in the catalog's "PXRW:Info" record, the resources in its
// "EmbeddedFiles" names, and the Square annotation of the markup at page
// rectangle 50 50 90 90.
void writeMapWithStore(const std::string& path, const std::string& storeBytes,
                       const std::vector<StoredAttachment>& attachments) {
    hr::writeSampleMapWith(path, [&](host::CosDoc cos) {
        const host::CosObj catalog = host::cosDocRoot(cos);
        host::cosDictPut(catalogDict(cos, catalog, "PXRW:Info"), "TWX", streamOf(cos, storeBytes));
        const host::CosObj names = host::cosNewArray(cos, false);
        for (const StoredAttachment& attachment : attachments) {
            const host::CosObj ef = host::cosNewDict(cos, false);
            host::cosDictPut(ef, "F", streamOf(cos, attachment.bytes));
            const host::CosObj spec = host::cosNewDict(cos, false);
            host::cosDictPut(spec, "Type", host::cosNewName(cos, false, host::atomFromString("Filespec")));
            host::cosDictPut(spec, "EF", ef);
            host::cosArrayAppend(names, host::cosNewString(cos, false, attachment.location));
            host::cosArrayAppend(names, spec);
        }
        const host::CosObj tree = host::cosNewDict(cos, false);
        host::cosDictPut(tree, "Names", names);
        host::cosDictPut(catalogDict(cos, catalog, "Names"), "EmbeddedFiles", tree);
        return std::vector<host::CosObj>{hr::markupAnnot(cos, "alice", 0, 1)};
    });
}

std::string listing(const std::string& folder) {
    return runCommand("cd " + shellQuoted(folder) + " && find . | LC_ALL=C sort").output;
}

TEST(EditorAttachmentsHostrun, ALinkGoesToTheShellRecorderAndSaveAllWritesInsideTheChosenFolder) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        // The chosen folder sits two levels below the watched one, where
        // "../../x" and the absolute name would land.
        const std::string watched = session.folder.pathOf("a");
        session.folder.write("a/b/chosen/.keep", "");
        const std::vector<StoredAttachment> attachments = {{"../../x", "R1.png", "first bytes"},
                                                           {watched + "/abs-x", "R2.png", "second bytes"}};
        writeMapWithStore(session.folder.pathOf("map.pdf"),
                          storeFileBytes(session.folder.pathOf("store.twx"), attachments, problems), attachments);
        // The desktop's opener, were it started, would note its target here.
        const std::string started = session.folder.pathOf("xdg-open-started");
        const std::string opener = session.folder.write(
            "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + shellQuoted(started) + "\n");
        problems.check("stand-in xdg-open executable", runCommand("chmod +x " + shellQuoted(opener)).ok());
        const std::string before = listing(watched);

        const std::string script = session.folder.write(
            "attachments.hostrun", std::string("open $SCRIPT_DIR/map.pdf\n"
                                               "tool Hand\n"
                                               "click 70 70\n"
                                               "show windows\n"
                                               "activate-item \"Pinlore Editor\" \"Linked | ") +
                                       kLink +
                                       "\"\n"
                                       "activate-item \"Pinlore Editor\" \"Attached | ../../x\"\n"
                                       "choose $SCRIPT_DIR/a/b/chosen\n"
                                       "press \"Pinlore Editor\" \"Save All...\"\n");
        const vantorel::testing::CommandResult run =
            hr::runHostScript(session, script, "PATH=" + shellQuoted(session.folder.pathOf("bin")) + ":\"$PATH\"");
        problems.equal("exit status\n" + run.output, run.status, 0);

        // The link went to the recorder unasked (a web address), and the
        // attachment was written for opening under its last name component.
        const std::size_t linkActivated = run.output.find("> activate-item \"Pinlore Editor\" \"Linked");
        problems.check("link opened through the shell recorder\n" + run.output,
                       linkActivated != std::string::npos &&
                           run.output.find(std::string("\n  shell open: ") + kLink + "\n", linkActivated) !=
                               std::string::npos);
        const std::size_t opened = run.output.find("\n  shell open: /", linkActivated);
        const std::size_t openedEnd = run.output.find('\n', opened + 1);
        const std::string target =
            opened == std::string::npos ? "" : run.output.substr(opened + 15, openedEnd - opened - 15);
        problems.check("attachment opened as x.png: " + target + "\n" + run.output,
                       target.size() > 6 && target.substr(target.size() - 6) == "/x.png" &&
                           target.rfind(watched, 0) != 0);
        problems.check("no program started for an open: " + vantorel::testing::readFile(started),
                       access(started.c_str(), F_OK) != 0);

        // Save All wrote inside the chosen folder only.
        const std::string chosen = watched + "/b/chosen";
        problems.equal("chosen folder", runCommand("cd " + shellQuoted(chosen) + " && LC_ALL=C ls -A").output,
                       std::string(".keep\nabs-x\nhttp___127.0.0.1_8123_x.url\nx\n"));
        problems.equal("x", vantorel::testing::readFile(chosen + "/x"), std::string("first bytes"));
        problems.equal("abs-x", vantorel::testing::readFile(chosen + "/abs-x"), std::string("second bytes"));
        problems.equal("shortcut", vantorel::testing::readFile(chosen + "/http___127.0.0.1_8123_x.url"),
                       "[InternetShortcut]\nURL=" + std::string(kLink) + "\n");
        problems.equal("watched folder", listing(watched),
                       before + "./b/chosen/abs-x\n./b/chosen/http___127.0.0.1_8123_x.url\n./b/chosen/x\n");
    });
}

} // namespace
