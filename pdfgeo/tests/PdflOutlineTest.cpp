// Bookmarks and actions of hand-made PDFs read through PdflGeoDoc: the
// outline's titles and pages against qpdf's outline listing, the named
// destination against pdfinfo, every supported action type, chains of
// "Next" actions, and hostile chains and destinations.
#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/PDBookmark.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflActions.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoDocBookmark.h"
#include "pdfgeo/PdflLayer.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using acrokit::PdflGeoDoc;
using acrokit::PdflGeoDocOpts;
namespace vt = vantorel::testing;

// Generation 0 fits each object here, since the file is written once from scratch.
std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// An outline item: its title, its /A action text (none when empty) and its
// children.
struct Item {
    // Goes between parentheses as it stands, so it must be valid inside a PDF literal string. The
    // tests also look bookmarks up by it, so it must be unique in the outline.
    std::string title;
    // Any PDF text that can follow a key: a dictionary written in place, or a reference such as
    // "11 0 R" to an action stored as its own object.
    std::string action;
    std::vector<Item> kids;
    // Stays 0 until place() hands out the object number; links() and fill() need the real one.
    int number = 0;
};

// Objects 1 to 5: catalog, pages, three pages; 6 the outline root. Further
// objects are reserved as the cases need them.
class OutlinePdf {
public:
    // The named destination points at object 4, the second page, which the model reports as page 1
    // because it counts from 0. The /FitR numbers are left, bottom, right, top.
    OutlinePdf() : objects_(6) {
        objects_[0] = "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /Dests << /Chapter [4 0 R /FitR 10 20 300 400] >> >>";
        objects_[1] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
        for (int page = 2; page < 5; ++page)
            objects_[page] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    }

    // Returns the new object's number, which is the list's size after the push: the first object
    // added to the six fixed ones is 7.
    int add(const std::string& text) {
        objects_.push_back(text);
        return static_cast<int>(objects_.size());
    }
    // Hands out a number before the text is known, for objects that refer to themselves or to
    // later ones. The text must follow through set() before write().
    int reserve() { return add(std::string()); }
    // The number counts from 1, the vector from 0. It must be one of the fixed six or one that
    // add() or reserve() has returned.
    void set(int number, const std::string& text) { objects_[number - 1] = text; }

    // Numbers the whole tree first and writes the texts afterwards, because an item's /First,
    // /Last and /Next name objects that come later. The numbers are stored in the caller's items,
    // so the list cannot be const. Objects added after this call are not in the file.
    std::string write(const vt::TempFolder& folder, std::vector<Item>& items) {
        place(items);
        objects_[5] = "<< /Type /Outlines" + links(items) + " >>";
        fill(items, 6);
        return pdfgeo_test::writePdf(folder, "outline.pdf", objects_);
    }

private:
    // A parent gets its number before its children. With the eight objects SetUp adds first (7 to
    // 14), "Navigation" becomes 15, its six children 16 to 21, and "Scripts" 22.
    void place(std::vector<Item>& items) {
        for (Item& item : items) {
            item.number = reserve();
            place(item.kids);
        }
    }
    // An item without children gets none of these keys. front() and back() also need the list to
    // be non-empty.
    static std::string links(const std::vector<Item>& kids) {
        if (kids.empty())
            return std::string();
        return " /First " + ref(kids.front().number) + " /Last " + ref(kids.back().number) + " /Count " +
               std::to_string(kids.size());
    }
    // Writes one level of siblings and then each one's children. "Scripts" (22), for example, gets
    // /Parent 6, /First 23, /Last 26, /Prev 15 and /Next 27; the first sibling has no /Prev and
    // the last no /Next.
    void fill(const std::vector<Item>& items, int parent) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            std::string text = "<< /Title (" + item.title + ") /Parent " + ref(parent) + links(item.kids);
            if (i > 0)
                text += " /Prev " + ref(items[i - 1].number);
            if (i + 1 < items.size())
                text += " /Next " + ref(items[i + 1].number);
            if (!item.action.empty())
                text += " /A " + item.action;
            set(item.number, text + " >>");
            fill(item.kids, item.number);
        }
    }

    // The object with number n is at index n - 1.
    std::vector<std::string> objects_;
};

std::string layerNames(const geokit::LayerList& layers) {
    std::string names;
    for (const geokit::Layer* layer : layers)
        names += (names.empty() ? "" : ",") + layer->name().toStdString();
    return names;
}

// One line for an action tree: the kind and what was read, then the
// children in brackets.
std::string describe(const geokit::Action* action) {
    if (!action)
        return "none";
    std::ostringstream out;
    if (const auto* nav = dynamic_cast<const geokit::NavigationAction*>(action)) {
        // The fields are target, destination, page, view and flag, split by '|'. In
        // "nav(||1|10,400,300,20|0)" both texts are empty, the page is the second one counted from
        // 0, and the view runs left, top, right, bottom. A page of -1 means that none was found.
        out << "nav(" << nav->target().toStdString() << "|" << nav->destination().toStdString() << "|"
            << nav->pageNumber() << "|" << nav->view()[0] << "," << nav->view()[1] << "," << nav->view()[2] << ","
            << nav->view()[3] << "|" << nav->flag() << ")";
    } else if (const auto* script = dynamic_cast<const geokit::ScriptAction*>(action)) {
        out << "js(" << script->script().toStdString() << ")";
    } else if (const auto* state = dynamic_cast<const geokit::ViewStateAction*>(action)) {
        out << "ocg(on:" << layerNames(state->layersOn()) << ";off:" << layerNames(state->layersOff())
            << ";toggle:" << layerNames(state->layersToggled()) << ")";
    }
    // The children are the actions chained by /Next, so a chain of single actions nests, as in
    // X[Y[Z]], while an array of two gives two entries in one pair of brackets.
    if (action->childCount() > 0) {
        out << "[";
        for (uint32_t i = 0; i < action->childCount(); ++i)
            out << (i ? " " : "") << describe(action->child(i));
        out << "]";
    }
    return out.str();
}

// Host bookmarks by title, depth-first from the outline root.
void collectHostBookmarks(host::PDBookmark bookmark, std::map<std::string, host::PDBookmark>& found) {
    for (host::PDBookmark child = host::pdBookmarkFirstChild(bookmark); host::pdBookmarkIsValid(child);
         child = host::pdBookmarkNextSibling(child)) {
        host::TextObj title = host::textNew();
        host::pdBookmarkGetTitle(child, title);
        // The title is copied into the map's key before the host text is destroyed. A repeated
        // title would replace the earlier bookmark.
        found[host::textUtf8(title)] = child;
        host::textDestroy(title);
        collectHostBookmarks(child, found);
    }
}

// "depth|title" of the model's outline, depth-first.
void outlineLines(const geokit::GeoDocBookmark& bookmark, int depth, std::vector<std::string>& lines) {
    // The root itself gives no line; its children carry the depth passed in, 0 in the tests, which
    // matches the depth the qpdf script starts from.
    for (uint32_t i = 0; i < bookmark.childCount(); ++i) {
        const geokit::GeoDocBookmark* child = bookmark.child(i);
        lines.push_back(std::to_string(depth) + "|" + child->title().toStdString());
        outlineLines(*child, depth + 1, lines);
    }
}

// Both texts are compared with whole log lines, so they must match the loader's wording exactly.
const char* const kUnsupportedType = "An unsupported action type could not be loaded.";
const char* const kCycleSkipped = "A chained action that refers back to its own chain was skipped.";

// Keeps the bare messages of every entry logged while it lives.
class Messages {
public:
    // The old level is read in the initializer list, before the body changes it.
    Messages() : savedLevel_(toolkit::Logger::root()->level()) {
        toolkit::Logger::root()->setLevel(toolkit::kLogEverything);
    }
    // Runs before the members are destroyed, so the level is back before the writer goes.
    ~Messages() { toolkit::Logger::root()->setLevel(savedLevel_); }
    std::vector<std::string> lines() { return writer_->lines(); }

private:
    int32_t savedLevel_;
    toolkit::Registered<toolkit::CollectingWriter> writer_{new toolkit::CollectingWriter()};
};

class PdflOutline : public ::testing::Test {
protected:
    void SetUp() override {
        // The path of this real file serves as the text of the "JS string" action, to show that
        // the loader keeps the text and does not read the file it names.
        scriptFile_ = folder_.write("local.js", "app.alert(\"read from disk\");");
        const int ocgA = pdf_.add("<< /Type /OCG /Name (A) >>");
        const int ocgB = pdf_.add("<< /Type /OCG /Name (B) >>");
        const int ocgC = pdf_.add("<< /Type /OCG /Name (C) >>");
        const int jsStream = pdf_.add(pdfgeo_test::streamObject("", "var fromStream = 1;"));
        // The number has to exist before the text can refer to it, hence reserve() and then set().
        const int self = pdf_.reserve();
        pdf_.set(self, "<< /S /Named /N /Self /Next " + ref(self) + " >>");
        // A loop of three, X to Y to Z and back to X. Y gives its /Next as an array and the others
        // as a plain reference, so the loop is followed through both forms.
        const int x = pdf_.reserve(), y = pdf_.reserve(), z = pdf_.reserve();
        pdf_.set(x, "<< /S /Named /N /X /Next " + ref(y) + " >>");
        pdf_.set(y, "<< /S /Named /N /Y /Next [" + ref(z) + "] >>");
        pdf_.set(z, "<< /S /Named /N /Z /Next " + ref(x) + " >>");

        // Built after the objects above because the action texts contain their numbers. The four
        // headings have no action of their own. Object 99 in "Missing page" lies beyond the 35
        // objects written, so the reference leads nowhere.
        items_ = {
            {"Navigation",
             "",
             {{"GoTo FitR", "<< /S /GoTo /D /Chapter >>", {}},
              {"GoTo XYZ", "<< /S /GoTo /D [5 0 R /XYZ 50 60 0] >>", {}},
              {"GoToR", "<< /S /GoToR /F (other.pdf) /D [4 /Fit] /NewWindow true >>", {}},
              {"Launch", "<< /S /Launch /F (tool) /NewWindow false >>", {}},
              {"URI", "<< /S /URI /URI (https://example.org/map) >>", {}},
              {"Named", "<< /S /Named /N /NextPage >>", {}}}},
            {"Scripts",
             "",
             {{"JS string", "<< /S /JavaScript /JS (" + scriptFile_ + ") >>", {}},
              {"JS stream", "<< /S /JavaScript /JS " + ref(jsStream) + " >>", {}},
              {"JS name", "<< /S /JavaScript /JS /Code >>", {}},
              {"OCG", "<< /S /SetOCGState /State [/OFF " + ref(ocgA) + " " + ref(ocgB) + " /Toggle " +
                          ref(ocgC) + "] >>",
               {}}}},
            {"Chains",
             "",
             {{"Next dict", "<< /S /Named /N /First /Next << /S /URI /URI (u) >> >>", {}},
              {"Next array", "<< /S /Named /N /First /Next [<< /S /Named /N /A >> << /S /Named /N /B >>] >>", {}},
              {"Thread", "<< /S /Thread /D 0 >>", {}}}},
            {"Hostile",
             "",
             {{"Cycle self", ref(self), {}},
              {"Cycle long", ref(x), {}},
              {"No S", "<< /N /NextPage >>", {}},
              {"Missing page", "<< /S /GoTo /D [99 0 R /Fit] >>", {}}}},
        };
        path_ = pdf_.write(folder_, items_);
    }

    // Does not check for a load error; a test that depends on a clean load asserts errorText()
    // itself.
    std::unique_ptr<PdflGeoDoc> open() {
        PdflGeoDocOpts opts;
        opts.path = path_.c_str();
        return std::make_unique<PdflGeoDoc>(opts);
    }

    vt::TempFolder folder_;
    OutlinePdf pdf_;
    std::vector<Item> items_;
    std::string scriptFile_;
    std::string path_;
};

TEST_F(PdflOutline, TitlesAndPagesAgreeWithQpdf) {
    if (!vt::toolAvailable("qpdf"))
        FAIL() << vt::missingTool("qpdf");
    const auto doc = open();
    ASSERT_EQ(doc->errorText(), nullptr);
    ASSERT_NE(doc->bookmarkRoot(), nullptr);

    // qpdf: "depth|title|page from 1" (the page empty when it shows none).
    const vt::CommandResult listed = vt::runCommand(
        "qpdf --json --json-key=outlines " + vt::shellQuoted(path_) +
        " 2>/dev/null | " + vt::systemPython() + " -c 'import json,sys\n"
        "def walk(items, depth):\n"
        "    for i in items:\n"
        "        page = i.get(\"destpageposfrom1\")\n"
        "        print(depth, i[\"title\"], \"\" if page is None else page, sep=\"|\")\n"
        "        walk(i[\"kids\"], depth + 1)\n"
        "walk(json.load(sys.stdin)[\"outlines\"], 0)'");
    // The status is that of the last command in the pipe, the Python script, so it fails when
    // qpdf's output is not the JSON it expects.
    ASSERT_TRUE(listed.ok()) << listed.output;
    std::vector<std::string> expected;
    std::map<std::string, int> expectedPages;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at the last bar takes the page off. "1|GoTo FitR|2" has it at index 11, so the
        // outline line is "1|GoTo FitR", the title is the 9 characters from index 2, and the page
        // is 2.
        const std::size_t last = line.rfind('|');
        expected.push_back(line.substr(0, last));
        // A line without a page ends in the bar; std::stoi would throw on the empty rest.
        if (last + 1 < line.size())
            expectedPages[line.substr(line.find('|') + 1, last - line.find('|') - 1)] = std::stoi(line.substr(last + 1));
    }
    std::vector<std::string> read;
    outlineLines(*doc->bookmarkRoot(), 0, read);
    // Compares depth and order as well as titles, since both lists are depth-first.
    EXPECT_EQ(read, expected);

    std::map<std::string, host::PDBookmark> hostBookmarks;
    collectHostBookmarks(host::pdDocBookmarkRoot(doc->hostDocument()), hostBookmarks);
    // Without any page the loop below would check nothing and still pass.
    ASSERT_FALSE(expectedPages.empty());
    for (const auto& [title, page] : expectedPages) {
        // The caller owns the action that actionFromPdf returns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<geokit::Action> action(acrokit::actionFromPdf(*doc, host::pdBookmarkAction(hostBookmarks[title])));
        const auto* nav = dynamic_cast<const geokit::NavigationAction*>(action.get());
        ASSERT_NE(nav, nullptr) << title;
        // The model counts pages from 0, qpdf from 1.
        EXPECT_EQ(nav->pageNumber() + 1, page) << title;
    }
}

TEST_F(PdflOutline, NamedFitRDestinationAgreesWithPdfinfo) {
    if (!vt::toolAvailable("pdfinfo"))
        FAIL() << vt::missingTool("pdfinfo");
    const vt::CommandResult dests = vt::runCommand("pdfinfo -dests " + vt::shellQuoted(path_));
    ASSERT_TRUE(dests.ok()) << dests.output;
    // "   2 [ FitR   10   20  300  400] "Chapter"": page, left, bottom, right, top.
    const std::size_t at = dests.output.find("\"Chapter\"");
    ASSERT_NE(at, std::string::npos) << dests.output;
    // If the name is on the first line, rfind gives npos, and adding 1 wraps it to 0, the start of
    // the output.
    const std::size_t lineStart = dests.output.rfind('\n', at) + 1;
    std::istringstream line(dests.output.substr(lineStart, at - lineStart));
    int page = 0;
    std::string bracket, fit;
    double left = 0, bottom = 0, right = 0, top = 0;
    // The bracket before "FitR" is a word of its own, while the closing one touches the last
    // number; reading a double stops in front of it.
    line >> page >> bracket >> fit >> left >> bottom >> right >> top;
    ASSERT_EQ(fit, "FitR") << dests.output;

    const auto doc = open();
    std::map<std::string, host::PDBookmark> hostBookmarks;
    collectHostBookmarks(host::pdDocBookmarkRoot(doc->hostDocument()), hostBookmarks);
    std::unique_ptr<geokit::Action> action(
        acrokit::actionFromPdf(*doc, host::pdBookmarkAction(hostBookmarks["GoTo FitR"])));
    const auto* nav = dynamic_cast<const geokit::NavigationAction*>(action.get());
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->pageNumber() + 1, page);
    // pdfinfo lists left, bottom, right, top, but the view holds left, top, right, bottom, so 10
    // 20 300 400 is expected as 10, 400, 300, 20.
    const double view[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(nav->view()[i], view[i]) << i;
}

TEST_F(PdflOutline, ActionsOfEveryTypeAndTheirChains) {
    const auto doc = open();
    ASSERT_EQ(doc->errorText(), nullptr);
    std::map<std::string, host::PDBookmark> hostBookmarks;
    collectHostBookmarks(host::pdDocBookmarkRoot(doc->hostDocument()), hostBookmarks);
    // Goes from the bookmark's own dictionary through /A to /State, an array that mixes names such
    // as /OFF with references to groups.
    const host::CosObj state = host::cosDictGet(
        host::cosDictGet(host::pdBookmarkCosObj(hostBookmarks["OCG"]), "A"), "State");
    // The groups as layers of the document, as the layer loader files them.
    for (std::size_t i = 0; i < host::cosArrayLength(state); ++i) {
        const host::CosObj item = host::cosArrayGet(state, i);
        if (host::cosType(item) == host::CosType::Dict && !acrokit::findLayer(doc->rootLayer(), item))
            doc->rootLayer().addChild(new acrokit::PdflLayer(
                pdflkit::cosValueToString(host::cosDictGet(item, "Name")), true, true, item));
    }

    // Only the /FitR destination fills the view; /XYZ leaves it at zeros. "GoToR" gives its page
    // as a plain number, so the 4 is taken as it is, with no page of this document looked up. In
    // both cycles the link back to an action already in the chain is dropped and the actions
    // before it stay.
    const struct {
        std::string title;
        std::string read;
    } cases[] = {
        {"GoTo FitR", "nav(||1|10,400,300,20|0)"},
        {"GoTo XYZ", "nav(||2|0,0,0,0|0)"},
        {"GoToR", "nav(||4|0,0,0,0|1)"},
        {"Launch", "nav(||-1|0,0,0,0|0)"},
        {"URI", "nav(https://example.org/map||-1|0,0,0,0|0)"},
        {"Named", "nav(|NextPage|-1|0,0,0,0|0)"},
        // The text names an existing file: it stays the script.
        {"JS string", "js(" + scriptFile_ + ")"},
        {"JS stream", "js(var fromStream = 1;)"},
        {"JS name", "js()"},
        {"OCG", "ocg(on:;off:A,B;toggle:C)"},
        {"Next dict", "nav(|First|-1|0,0,0,0|0)[nav(u||-1|0,0,0,0|0)]"},
        {"Next array", "nav(|First|-1|0,0,0,0|0)[nav(|A|-1|0,0,0,0|0) nav(|B|-1|0,0,0,0|0)]"},
        {"Thread", "none"},
        {"Cycle self", "nav(|Self|-1|0,0,0,0|0)"},
        {"Cycle long", "nav(|X|-1|0,0,0,0|0)[nav(|Y|-1|0,0,0,0|0)[nav(|Z|-1|0,0,0,0|0)]]"},
        {"No S", "none"},
        {"Missing page", "nav(||-1|0,0,0,0|0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Must come before the lookup below: operator[] would quietly insert an empty bookmark for
        // a mistyped title, and "none" might then match by accident.
        ASSERT_EQ(hostBookmarks.count(c.title), 1u);
        std::unique_ptr<geokit::Action> action(
            acrokit::actionFromPdf(*doc, host::pdBookmarkAction(hostBookmarks[c.title])));
        EXPECT_EQ(describe(action.get()), c.read);
    }
}

TEST_F(PdflOutline, LoadingLogsUnreadableActionsAndSkipsCycles) {
    // Must exist before the document is opened, since the messages checked here are logged while
    // it loads.
    Messages messages;
    const auto doc = open();
    ASSERT_EQ(doc->errorText(), nullptr);
    EXPECT_EQ(doc->pages().count(), 3u);
    // PDF bookmarks keep their actions in the PDF only.
    std::vector<std::string> titles;
    outlineLines(*doc->bookmarkRoot(), 0, titles);
    // Four headings with 6, 4, 3 and 4 children: 4 + 17 = 21.
    EXPECT_EQ(titles.size(), 21u);

    const std::vector<std::string> lines = messages.lines();
    // Counts whole lines equal to the text, not lines that contain it.
    auto count = [&](const std::string& text) { return std::count(lines.begin(), lines.end(), text); };
    for (const char* title : {"Thread", "No S"}) {
        SCOPED_TRACE(title);
        const auto at = std::find(lines.begin(), lines.end(), std::string("Bookmark: ") + title);
        ASSERT_NE(at, lines.end());
        // Makes sure that two lines precede the bookmark's line before the iterator steps back
        // over them.
        ASSERT_GE(at - lines.begin(), 2);
        // Each unreadable action is logged as two equal lines followed by the bookmark's title,
        // which tells the reader of the log where it belongs.
        EXPECT_EQ(*(at - 1), kUnsupportedType);
        EXPECT_EQ(*(at - 2), kUnsupportedType);
    }
    // Two bookmarks, "Thread" and "No S", with two lines each; a higher count would mean that a
    // supported action was refused.
    EXPECT_EQ(count(kUnsupportedType), 4);
    // One line for each chain that refers back to itself.
    EXPECT_EQ(count(kCycleSkipped), 2);
}

} // namespace
