/*
 * Checks who deletes what among layers, bookmarks, actions and hyperlinks, and what a ScriptAction
 * makes of the text it is given. The ownership tests put counted objects into a tree, list,
 * bookmark or record, destroy the holder and compare a shared counter with the expected number of
 * deaths. The script tests write files into a temporary folder and pass their paths, file
 * locations, loopback addresses or plain code to ScriptAction. Loading and setScript treat the
 * same location differently, so each has its own test.
 */
#include "geokit/Action.h"
#include "geokit/GeoDocBookmark.h"
#include "geokit/GeoHyperlink.h"
#include "geokit/Layer.h"

#include "toolkit/files/TempDir.h"
#include "testsupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace vantorel::geokit;
using vantorel::toolkit::TempDir;

namespace {

// Counts the destruction of every object derived from it.
struct Counted {
    explicit Counted(int& deaths) : deaths_(deaths) {}
    virtual ~Counted() { ++deaths_; }
    // A reference, since the number is read after the objects are gone; the int must outlive them.
    int& deaths_;
};

// The count rises only when the whole object is destroyed, so a delete through a Layer pointer
// depends on that base's virtual destructor.
struct CountedLayer : Layer, Counted {
    CountedLayer(const char* name, int& deaths) : Layer(name, true, false), Counted(deaths) {}
};

struct CountedAction : NavigationAction, Counted {
    explicit CountedAction(int& deaths) : NavigationAction("target"), Counted(deaths) {}
};

// Python's http.server over a folder on 127.0.0.1, on a port the system
// chooses; it stops when its standard input closes.
class FolderHttpServer : public vantorel::testing::LoopbackHttpServer {
public:
    explicit FolderHttpServer(const std::string& folder) : LoopbackHttpServer({"-c", program(), folder}) {}

private:
    // Binds the socket before printing the port, so a client that connects at once waits in the
    // queue instead of being refused. The flush matters because output to a pipe is buffered. The
    // main thread then blocks on standard input, and os._exit ends the process without waiting for
    // requests in progress. With -c, sys.argv[1] is the folder.
    static std::string program() {
        return "import functools, http.server, os, sys, threading\n"
               "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
               "handler.func.log_message = lambda *args: None\n"
               "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
               "print(server.server_address[1], flush=True)\n"
               "threading.Thread(target=server.serve_forever, daemon=True).start()\n"
               "sys.stdin.read()\n"
               "os._exit(0)\n";
    }
};

} // namespace

TEST(LayerTest, TreeOwnsItsSubLayers) {
    int deaths = 0;
    auto* root = new CountedLayer("", deaths);
    auto* child = new CountedLayer("roads", deaths);
    auto* grandChild = new CountedLayer("bridges", deaths);
    ASSERT_TRUE(child->addChild(grandChild));
    ASSERT_TRUE(root->addChild(child));
    EXPECT_EQ(grandChild->parent(), child);
    EXPECT_EQ(root->childCount(), 1u);
    EXPECT_EQ(child->name(), "roads");
    EXPECT_TRUE(child->visible());
    EXPECT_FALSE(child->flag());

    // A node that already has a parent, or carries another ownership flag,
    // is refused and nothing changes.
    CountedLayer other("other", deaths);
    EXPECT_FALSE(other.addChild(grandChild));
    EXPECT_EQ(grandChild->parent(), child);
    Layer unowned(LayerInfo{"unowned", false, true});
    // Only the node's ownership flag changes here; flag() is the layer's own value and is still
    // true below.
    unowned.propagateNodeFlag(false);
    EXPECT_FALSE(root->addChild(&unowned));
    EXPECT_EQ(root->childCount(), 1u);
    EXPECT_TRUE(unowned.flag());

    // Deleting the root takes child and grandChild with it, which makes three. The layer other is
    // still alive on the stack and is not counted yet.
    delete root;
    EXPECT_EQ(deaths, 3);
}

TEST(BookmarkTest, ChildrenAndActions) {
    int deaths = 0;
    {
        GeoDocBookmark root;
        EXPECT_TRUE(root.title().isEmpty());
        EXPECT_EQ(root.action(), nullptr);
        root.setTitle("Index");
        EXPECT_EQ(root.title(), "Index");

        GeoDocBookmark child;
        EXPECT_TRUE(root.addChild(&child));
        GeoDocBookmark otherParent;
        EXPECT_FALSE(otherParent.addChild(&child));
        GeoDocBookmark owning;
        // Gives this node the opposite ownership flag to root's, which is the reason for the
        // refusal; it has no parent.
        owning.propagateNodeFlag(true);
        EXPECT_FALSE(root.addChild(&owning));
        EXPECT_EQ(root.childCount(), 1u);

        // A replaced action is left to its holder; the last one is deleted
        // with the bookmark.
        CountedAction first(deaths);
        root.setAction(&first);
        // The heap action has to be set last: the bookmark deletes the action it holds at the end,
        // which must not be the stack object first.
        root.setAction(new CountedAction(deaths));
        EXPECT_NE(root.action(), &first);
        EXPECT_EQ(deaths, 0);
    }
    // The bookmark's action, then the stack action.
    EXPECT_EQ(deaths, 2);
}

TEST(ActionTest, KindsAndDefaults) {
    const NavigationAction plain("page");
    EXPECT_EQ(plain.kind(), kNavigationAction);
    EXPECT_EQ(plain.target(), "page");
    EXPECT_TRUE(plain.destination().isEmpty());
    EXPECT_EQ(plain.pageNumber(), -1);
    EXPECT_FALSE(plain.flag());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(plain.view()[i], 0.0);
    const double view[4] = {1, 2, 3.5, -4};
    const NavigationAction viewed("page", view);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viewed.view()[i], view[i]);

    // A chain: the following actions are children.
    NavigationAction head("a");
    ScriptAction next("app.alert(1);");
    EXPECT_EQ(next.kind(), kScriptAction);
    EXPECT_TRUE(head.addChild(&next));
    // Refused although the parent is the same one: having a parent is enough.
    EXPECT_FALSE(head.addChild(&next));
    EXPECT_EQ(next.parent(), &head);
}

TEST(ActionTest, ViewStateLeavesItsLayersAlone) {
    int deaths = 0;
    CountedLayer a("a", deaths), b("b", deaths), c("c", deaths);
    LayerList on, off, toggled;
    on.append(&a);
    off.append(&b);
    toggled.append(&c);
    // Layer a is in two lists, so an action that deleted its layers would also destroy it twice.
    toggled.append(&a);
    auto* action = new ViewStateAction(on, off, toggled);
    EXPECT_EQ(action->kind(), kViewStateAction);
    EXPECT_EQ(action->layersOn()[0], &a);
    EXPECT_EQ(action->layersOff()[0], &b);
    EXPECT_EQ(action->layersToggled().count(), 2u);
    delete action;
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(ViewStateAction().layersOn().isEmpty());
}

TEST(ActionTest, HyperlinkDeletesBothActions) {
    int deaths = 0;
    GeoHyperlinkRecord record;
    // The two rectangles differ in both index and value, so swapping them would show.
    record.rect1[2] = 10;
    record.rect2[3] = -5;
    record.text1 = "http://127.0.0.1/";
    record.text2 = "tip";
    record.value = 7;
    record.action1 = new CountedAction(deaths);
    record.action2 = new CountedAction(deaths);
    auto* link = new GeoHyperlink(record);
    EXPECT_EQ(link->rect1()[2], 10.0);
    EXPECT_EQ(link->rect2()[3], -5.0);
    EXPECT_EQ(link->text1(), "http://127.0.0.1/");
    EXPECT_EQ(link->text2(), "tip");
    EXPECT_EQ(link->value(), 7);
    EXPECT_EQ(link->action1(), record.action1);
    // The record still holds both pointers afterwards, now dangling; only the counter may be read
    // from here on.
    delete link;
    EXPECT_EQ(deaths, 2);
}

TEST(ScriptActionTest, LoadsFromLocalFilesOrKeepsTheText) {
    TempDir folder;
    // File names are appended without a separator, so the path has to end in one.
    const std::string dir = folder.path().c_str();
    // Each temporary stream closes at the end of its statement, so the contents are on disk before
    // an action reads them.
    std::ofstream(dir + "script.js") << "var s = \"h\xC3\xA9llo\";\nconsole.log(s);\n";
    std::ofstream(dir + "broken.js") << "bad \xFF\xFE bytes";
    std::ofstream(dir + "empty.js");

    struct Case {
        std::string text;
        std::string script;
    };
    // Text that leads to no readable file is kept as the script, as with absent.js. A file that
    // exists decides the result even when it yields nothing: broken.js is not valid UTF-8 and
    // empty.js has no bytes, and both give an empty script, not their path.
    const Case cases[] = {
        {dir + "script.js", "var s = \"h\xC3\xA9llo\";\nconsole.log(s);\n"},
        {"file://" + dir + "script.js", "var s = \"h\xC3\xA9llo\";\nconsole.log(s);\n"},
        {"var a = {b: 1};", "var a = {b: 1};"},
        {"javascript:go()", "javascript:go()"},
        {"\\\\server/share/absent.js", "\\\\server/share/absent.js"},
        {"this.print();", "this.print();"},
        {dir + "absent.js", dir + "absent.js"},
        {dir + "broken.js", ""},
        {dir + "empty.js", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptAction action(c.text.c_str());
        EXPECT_STREQ(action.script().c_str(), c.script.c_str());
    }
    ScriptAction reloaded("first");
    reloaded.loadScript((dir + "script.js").c_str());
    // Characters, not bytes: the first line has 17 with its newline and the second 16, while the
    // file holds 34 bytes because the accented letter takes two.
    EXPECT_EQ(reloaded.script().length(), 33u);
}

TEST(ScriptActionTest, SetScriptKeepsALocationAsText) {
    TempDir folder;
    const std::string file = std::string(folder.path().c_str()) + "script.js";
    // The file must exist: a missing one would come back as its own path even if setScript tried
    // to load it, and the test would prove nothing.
    std::ofstream(file) << "app.alert(\"from the file\");\n";
    const std::string texts[] = {file, "file://" + file, "https://127.0.0.1:1/remote.js", "var a = 1;"};
    for (const std::string& text : texts) {
        ScriptAction action("");
        action.setScript(text.c_str());
        EXPECT_EQ(action.script().toStdString(), text);
    }
}

TEST(ScriptActionTest, DownloadsNetworkLocations) {
    TempDir folder;
    const std::string dir = folder.path().c_str();
    std::ofstream(dir + "remote.js") << "app.alert(\"from the server\");\n";
    FolderHttpServer server(dir);
    ASSERT_GT(server.port(), 0);

    EXPECT_EQ(ScriptAction(server.url("/remote.js").c_str()).script(), "app.alert(\"from the server\");\n");
    // Nothing fetched: no connection, or a scheme the downloader does not
    // fetch.
    const vantorel::testing::RefusingLoopbackPort closed;
    ASSERT_NE(closed.port(), 0);
    // Unlike a missing local file, a failed download leaves the script empty instead of keeping
    // the address as text.
    EXPECT_TRUE(ScriptAction(closed.url("/remote.js").c_str()).script().isEmpty());
    EXPECT_TRUE(ScriptAction("https://127.0.0.1:1/remote.js").script().isEmpty());
}
