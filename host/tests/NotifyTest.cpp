// Notifications: order, changes of the registrations during a broadcast, and
// the notifications that saving, the page-list changes and the annotation
// changes raise, checked against what qpdf reads from the saved file.
#include "PdfFixtures.h"

#include "host/Cos.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "host/tests/NotificationLog.h"
#include "host/tests/RaisedErrors.h"

#include <gtest/gtest.h>
#include <qpdf/JSON.hh>

#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace host;
using namespace hosttest;

namespace {

// Marks the registrations of these tests. It is only compared, never dereferenced here, and
// differs from the owner that NotificationLog uses.
const ExtensionId TestOwner{reinterpret_cast<void*>(0x7e57)};

// A procedure that calls a function, as a registration the test undoes.
class Listener {
public:
    // Registers its own address as the callback's data, so the object must stay where it is until
    // it is unregistered; that is why copying is deleted.
    Listener(NotifySelector selector, std::function<void(const Notification&)> action)
        : selector_(selector), action_(std::move(action)) {
        notifyRegister(selector_, TestOwner, &Listener::call, this);
    }
    // Also runs after unregister() was called, and then finds no registration left to remove.
    ~Listener() { notifyUnregister(selector_, TestOwner, &Listener::call, this); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    static void call(const Notification& n, void* self) { static_cast<Listener*>(self)->action_(n); }
    // For an action that ends its own registration. Destroying the Listener from within its action
    // would destroy the std::function that is still running.
    void unregister() { notifyUnregister(selector_, TestOwner, &Listener::call, this); }

private:
    NotifySelector selector_;
    std::function<void(const Notification&)> action_;
};

// Every notification a document change raises, in the order raised.
class NotifyRecorder : public hosttest::NotificationLog {
public:
    // One log for all nine selectors keeps the order between different kinds, such as
    // PagesInserted before PagesChanged, which separate logs would lose.
    NotifyRecorder()
        : hosttest::NotificationLog({notify::DocWillSave, notify::DocSaved, notify::PagesInserted,
                                     notify::PagesMoved, notify::PagesWillDelete, notify::PagesChanged,
                                     notify::AnnotAdded, notify::AnnotChanged, notify::AnnotRemoved}) {}
};

// A document whose pages carry /HstMark with the given numbers.
std::string markedPdf(const std::string& name, const std::vector<int>& marks) {
    // Page i becomes object 10 + i, clear of the catalog 1 and the page tree 2. The marks {1, 2}
    // give objects 10 and 11, the kids "10 0 R 11 0 R " and a count of 2. The media box stands on
    // the tree node, from which the pages inherit it.
    std::string kids, objects;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::string id = std::to_string(10 + i);
        kids += id + " 0 R ";
        objects += id + " 0 obj << /Type /Page /Parent 2 0 R /HstMark " + std::to_string(marks[i]) + " >> endobj\n";
    }
    return writePdf(name, "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /MediaBox [0 0 200 100] /Count " +
                              std::to_string(marks.size()) + " /Kids [" + kids + "] >> endobj\n" + objects);
}

// The mark travels with the page dictionary, so it identifies a page wherever the page is moved or
// copied to.
int markOf(PDPage page) { return static_cast<int>(cosIntegerValue(cosDictGet(pdPageCosObj(page), "HstMark"))); }

// Reads the current page order from the host, releasing each page as soon as its mark is taken. It
// also runs inside a notification, while a deletion is under way.
std::vector<int> hostMarks(PDDoc doc) {
    std::vector<int> marks;
    for (int i = 0; i < pdDocPageCount(doc); ++i) {
        PDPage page = pdDocAcquirePage(doc, i);
        marks.push_back(markOf(page));
        pdPageRelease(page);
    }
    return marks;
}

// Gives a JSON null when the key is absent or the value is not a dictionary. Lookups can therefore
// be nested without checks in between; a missing step ends as null.
JSON jsonItem(const JSON& dict, const std::string& key) {
    JSON found = JSON::makeNull();
    dict.forEachDictItem([&](const std::string& k, JSON value) {
        if (k == key)
            found = value;
    });
    return found;
}

// The marks of the pages of a file in the order qpdf lists its pages.
std::vector<int> qpdfMarks(const std::string& path) {
    bool ok = false;
    // Asks for the page list and the object table together, because a page entry only names its
    // object and the mark has to be looked up in the table.
    const std::string text = tool("qpdf --json --json-key=pages --json-key=qpdf " + path, ok);
    EXPECT_TRUE(ok) << text;
    const JSON json = JSON::parse(text);
    std::vector<JSON> objectTables;
    jsonItem(json, "qpdf").forEachArrayItem([&](JSON item) { objectTables.push_back(item); });
    std::vector<int> marks;
    // The objects are in the second element of the array. Without it the result is empty, which
    // fails the caller's comparison rather than indexing past the end.
    if (objectTables.size() < 2)
        return marks;
    jsonItem(json, "pages").forEachArrayItem([&](JSON page) {
        std::string ref, mark;
        jsonItem(page, "object").getString(ref);
        // For a page whose object is "10 0 R" this looks up "obj:10 0 R", then its "value", then
        // "/HstMark". The number arrives as text.
        jsonItem(jsonItem(jsonItem(objectTables[1], "obj:" + ref), "value"), "/HstMark").getNumber(mark);
        // A page without a mark counts as -1, so it still holds its place in the order.
        marks.push_back(mark.empty() ? -1 : std::stoi(mark));
    });
    return marks;
}

} // namespace

TEST(Notify, BroadcastsInRegistrationOrderAndSkipsWhatWasUnregistered) {
    std::vector<std::string> calls;
    // Declared before a, whose action captures both by reference, so they exist whenever it runs.
    // Both are empty until later: c is registered below, late during the first broadcast.
    std::unique_ptr<Listener> c, late;
    Listener a(notify::PagesChanged, [&](const Notification&) {
        calls.push_back("a");
        c.reset();  // unregisters one whose turn is still to come
        if (!late)  // registered during the broadcast: only the next one calls it
            late = std::make_unique<Listener>(notify::PagesChanged,
                                              [&](const Notification&) { calls.push_back("late"); });
    });
    Listener other(notify::PagesMoved, [&](const Notification&) { calls.push_back("other selector"); });
    std::unique_ptr<Listener> b;
    // Assigned separately from the declaration because the action refers to b itself. By the time
    // of the first broadcast the pointer is set.
    b = std::make_unique<Listener>(notify::PagesChanged, [&](const Notification&) {
        calls.push_back("b");
        b->unregister();  // itself
        throw Error(errors::Internal);  // stopped there; the others are still told
    });
    c = std::make_unique<Listener>(notify::PagesChanged, [&](const Notification&) { calls.push_back("c"); });
    Listener d(notify::PagesChanged, [&](const Notification&) { calls.push_back("d"); });

    // The registration order is a, b, c, d. In the first broadcast a removes c and adds late, b
    // removes itself and throws, c is skipped and d still runs, giving a, b, d. In the second, b
    // and c are gone and late stands at the end, giving a, d, late. The listener for PagesMoved is
    // not called in either.
    Notification changed;
    changed.selector = notify::PagesChanged;
    notifyBroadcast(changed);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "d"}));
    calls.clear();
    notifyBroadcast(changed);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "d", "late"}));
}

TEST(Notify, SameFourValuesTwiceMakeTwoRegistrationsAndBadOnesAreRefused) {
    int calls = 0;
    // A lambda without captures converts to a plain function pointer, and keeping it in a variable
    // lets the unregistering calls pass the identical value. The counter comes in through the data
    // pointer instead.
    const NotifyProc proc = [](const Notification&, void* count) { ++*static_cast<int*>(count); };
    notifyRegister(notify::AppStarted, TestOwner, proc, &calls);
    notifyRegister(notify::AppStarted, TestOwner, proc, &calls);
    // A default Notification reaches the AppStarted registrations, as the count shows. Two
    // registrations bring it to 2, the one left after the first removal brings it to 3, and with
    // none left it stays there.
    notifyBroadcast(Notification{});
    EXPECT_EQ(calls, 2);
    notifyUnregister(notify::AppStarted, TestOwner, proc, &calls);
    notifyUnregister(notify::AppStarted, ExtensionId{}, proc, &calls);  // another owner: nothing
    notifyBroadcast(Notification{});
    EXPECT_EQ(calls, 3);
    notifyUnregister(notify::AppStarted, TestOwner, proc, &calls);
    notifyBroadcast(Notification{});
    EXPECT_EQ(calls, 3);

    // An unknown selector and a null procedure are both refused at registration, so a broadcast
    // never has to deal with them.
    EXPECT_EQ(raisedCode([&] { notifyRegister(12345, TestOwner, proc, nullptr); }), errors::BadParameter);
    EXPECT_EQ(raisedCode([&] { notifyRegister(notify::AppStarted, TestOwner, nullptr, nullptr); }),
              errors::BadParameter);
}

// An unloaded plug-in's registrations go by owner, also in the middle of a
// broadcast, and leave other owners' registrations alone.
TEST(Notify, UnregisteringAnOwnerRemovesAllItsRegistrationsOnly) {
    const ExtensionId plugIn{reinterpret_cast<void*>(0x9106)};
    std::vector<std::string> calls;
    // The data of one registration. The host holds a pointer to it, so each Call has to outlive
    // its registration.
    struct Call {
        std::vector<std::string>* calls;
        std::string name;
        ExtensionId unregister;  // removes that owner's registrations when called
    };
    const NotifyProc proc = [](const Notification&, void* data) {
        auto* call = static_cast<Call*>(data);
        // The name is logged before the owner is removed, because the removal may take away the
        // very registration that is being called.
        call->calls->push_back(call->name);
        if (call->unregister)
            notifyUnregisterOwner(call->unregister);
    };
    // Only first removes an owner, namely its own. The other three have an empty id there, which
    // the procedure tests before it unregisters anything.
    Call first{&calls, "plug-in first", plugIn}, kept{&calls, "other owner", {}}, later{&calls, "plug-in later", {}},
        saved{&calls, "plug-in saved", {}};
    notifyRegister(notify::PagesChanged, plugIn, proc, &first);
    notifyRegister(notify::PagesChanged, TestOwner, proc, &kept);
    notifyRegister(notify::PagesChanged, plugIn, proc, &later);
    // A registration for a different selector, to show that removal by owner is not limited to the
    // selector being broadcast.
    notifyRegister(notify::DocSaved, plugIn, proc, &saved);

    Notification changed;
    changed.selector = notify::PagesChanged;
    notifyBroadcast(changed);
    // The first call removed plugIn, so "plug-in later" was skipped although its turn was still to
    // come, while the other owner's was called.
    EXPECT_EQ(calls, (std::vector<std::string>{"plug-in first", "other owner"}));
    calls.clear();
    notifyBroadcast(changed);
    Notification savedNotice;
    savedNotice.selector = notify::DocSaved;
    notifyBroadcast(savedNotice);
    // Two broadcasts, one entry: PagesChanged reaches only the other owner, and DocSaved finds
    // nothing registered by the plug-in.
    EXPECT_EQ(calls, (std::vector<std::string>{"other owner"}));
    // The last registration still points to the local kept, so it must go before the test returns.
    notifyUnregister(notify::PagesChanged, TestOwner, proc, &kept);
}

TEST(Notify, SaveTellsBeforeAndAfterAlsoWhenItFails) {
    PDDoc doc = openDoc(markedPdf("notify-save.pdf", {1, 2}));
    NotifyRecorder recorder;
    // A procedure of the will-save notification still changes what is written.
    Listener stamp(notify::DocWillSave, [](const Notification& n) {
        // The value goes into the catalog, where it can be found in the written file. The listener
        // stays registered, so it runs for the failing saves below as well.
        cosDictPut(cosDocRoot(pdDocCosDoc(n.doc)), "HstStamp", cosNewInteger(pdDocCosDoc(n.doc), false, 7));
    });
    const std::string saved = scratchPath("notify-saved.pdf");
    saveDoc(doc, saved);
    // An ASSERT and not an EXPECT, because the lines after it index the two entries.
    ASSERT_EQ(recorder.selectors(), (std::vector<NotifySelector>{notify::DocWillSave, notify::DocSaved}));
    EXPECT_EQ(recorder.seen[0].doc, doc);
    EXPECT_EQ(recorder.seen[1].doc, doc);
    EXPECT_EQ(recorder.seen[1].error, 0);
    bool ok = false;
    // Object 1 is the catalog that markedPdf wrote; the check relies on the saved file keeping
    // that number.
    EXPECT_NE(tool("qpdf --show-object=1 " + saved, ok).find("/HstStamp 7"), std::string::npos);
    EXPECT_TRUE(ok);

    // Targets that cannot be written: a folder without the owner's write bit
    // (when the user is refused by it: root is not), and a folder that is a file.
    std::vector<std::string> targets;
    const std::string locked = scratchPath("notify-locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // access asks on behalf of the current user, so for root this target is left out and the loop
    // has only the next one.
    if (::access(locked.c_str(), W_OK) != 0)
        targets.push_back(locked + "/out.pdf");
    const std::string plainFile = scratchPath("notify-plain-file");
    writeFile(plainFile, "not a folder");
    // A path that goes through a regular file can't be opened by any user, root included, so at
    // least one target is always tested.
    targets.push_back(plainFile + "/out.pdf");
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        recorder.seen.clear();
        // A failed save raises to its caller and still sends DocSaved with the same error code, so
        // a listener that prepared something at DocWillSave is told how it ended.
        EXPECT_EQ(raisedCode([&] { saveDoc(doc, target); }), errors::DocumentSave);
        ASSERT_EQ(recorder.selectors(), (std::vector<NotifySelector>{notify::DocWillSave, notify::DocSaved}));
        EXPECT_EQ(recorder.seen[1].error, errors::DocumentSave);
        // The failed save has left no file at the target.
        EXPECT_NE(::access(target.c_str(), F_OK), 0);
    }
    ::chmod(locked.c_str(), 0755);
    pdDocClose(doc);
}

TEST(Notify, PageChangesTellWhatHappenedAndPagesFollowTheirPages) {
    PDDoc doc = openDoc(markedPdf("notify-pages.pdf", {0, 1, 2, 3, 4}));
    PDDoc source = openDoc(markedPdf("notify-source.pdf", {100, 101, 102}));
    // These two handles are kept through all the steps, to see that a handle follows its page and
    // not a position.
    PDPage one = pdDocAcquirePage(doc, 1);
    PDPage three = pdDocAcquirePage(doc, 3);
    NotifyRecorder recorder;
    // Filled while PagesWillDelete is being broadcast and compared with the order from before the
    // step.
    std::vector<int> marksWhileDeleting;
    Listener beforeDelete(notify::PagesWillDelete,
                          [&](const Notification& n) { marksWhileDeleting = hostMarks(n.doc); });

    // One change with all that is expected of it. The steps work on one document, each starting
    // from the marks the previous one left, so they can't be reordered or removed singly.
    struct Step {
        const char* what;
        std::function<void()> change;
        Notification told;  // the first notification; PagesChanged follows it
        std::vector<int> marks;
        // The positions of the pages originally marked 1 and 3 once the step is done, or -1 when
        // the page is no longer in the document.
        int numberOfOne, numberOfThree;
    };
    // Builds the expected notification. A deletion has neither a target position nor a source, so
    // its steps expect -1 and an empty document there.
    auto note = [&](NotifySelector s, int after, PDDoc from, int first, int last) {
        Notification n;
        n.selector = s, n.doc = doc, n.after = after, n.source = from, n.first = first, n.last = last;
        return n;
    };
    // Pages count from 0, first and last are both included, and -1 as the target means before the
    // first page. All positions are those before the change: moving 3 to 5 behind 0 turns {3, 0,
    // 101, 102, 1, 4, 2} into {3, 102, 1, 4, 0, 101, 2}. When the document inserts its own page,
    // mark 1 occurs twice, at 0 and 3. The handle stays with the original at 3, so deleting 3 and
    // 4 makes its number -1 although the copy remains.
    const std::vector<Step> steps = {
        {"insert two after the first", [&] { pdDocInsertPages(doc, 0, source, 1, 2); },
         note(notify::PagesInserted, 0, source, 1, 2), {0, 101, 102, 1, 2, 3, 4}, 3, 5},
        {"move two to the front", [&] { pdDocMovePages(doc, -1, 4, 5); },
         note(notify::PagesMoved, -1, PDDoc{}, 4, 5), {2, 3, 0, 101, 102, 1, 4}, 5, 1},
        {"move one forward to the end", [&] { pdDocMovePages(doc, 6, 0, 0); },
         note(notify::PagesMoved, 6, PDDoc{}, 0, 0), {3, 0, 101, 102, 1, 4, 2}, 4, 0},
        {"move three backward", [&] { pdDocMovePages(doc, 0, 3, 5); },
         note(notify::PagesMoved, 0, PDDoc{}, 3, 5), {3, 102, 1, 4, 0, 101, 2}, 2, 0},
        {"move all to the front, where they are", [&] { pdDocMovePages(doc, -1, 0, 6); },
         note(notify::PagesMoved, -1, PDDoc{}, 0, 6), {3, 102, 1, 4, 0, 101, 2}, 2, 0},
        {"insert its own page before the first", [&] { pdDocInsertPages(doc, -1, doc, 2, 2); },
         note(notify::PagesInserted, -1, doc, 2, 2), {1, 3, 102, 1, 4, 0, 101, 2}, 3, 1},
        {"delete two", [&] { pdDocDeletePages(doc, 3, 4); },
         note(notify::PagesWillDelete, -1, PDDoc{}, 3, 4), {1, 3, 102, 0, 101, 2}, -1, 1},
        {"delete the first", [&] { pdDocDeletePages(doc, 0, 0); },
         note(notify::PagesWillDelete, -1, PDDoc{}, 0, 0), {3, 102, 0, 101, 2}, -1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<int> before = hostMarks(doc);
        recorder.seen.clear();
        step.change();
        // Exactly two notifications for every step, also for the move that leaves the order as it
        // was.
        ASSERT_EQ(recorder.selectors(), (std::vector<NotifySelector>{step.told.selector, notify::PagesChanged}));
        const Notification& told = recorder.seen[0];
        EXPECT_EQ(told.doc, doc);
        EXPECT_EQ(told.after, step.told.after);
        EXPECT_EQ(told.source, step.told.source);
        EXPECT_EQ(told.first, step.told.first);
        EXPECT_EQ(told.last, step.told.last);
        EXPECT_EQ(recorder.seen[1].doc, doc);
        if (step.told.selector == notify::PagesWillDelete) {
            EXPECT_EQ(marksWhileDeleting, before);  // the pages were still there
        }
        EXPECT_EQ(hostMarks(doc), step.marks);
        EXPECT_EQ(pdPageNumber(one), step.numberOfOne);
        EXPECT_EQ(pdPageNumber(three), step.numberOfThree);
    }
    EXPECT_EQ(markOf(one), 1);  // a deleted page's dictionary stays readable
    // Inserting copied the pages, so the source keeps its own.
    EXPECT_EQ(hostMarks(source), (std::vector<int>{100, 101, 102}));
    EXPECT_TRUE(pdDocFlags(doc) & DocNeedsSave);

    const std::string saved = scratchPath("notify-pages-saved.pdf");
    saveDoc(doc, saved);
    // The same order as after the last step, now read from the file by a separate program.
    EXPECT_EQ(qpdfMarks(saved), (std::vector<int>{3, 102, 0, 101, 2}));
    bool ok = false;
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;

    // Refused changes raise and tell nobody.
    const std::vector<std::pair<std::function<void()>, std::int32_t>> refused = {
        {[&] { pdDocInsertPages(doc, 5, source, 0, 0); }, errors::PageRange},
        {[&] { pdDocInsertPages(doc, -2, source, 0, 0); }, errors::PageRange},
        {[&] { pdDocInsertPages(doc, 0, source, 2, 1); }, errors::PageRange},
        {[&] { pdDocInsertPages(doc, 0, source, 0, 3); }, errors::PageRange},
        {[&] { pdDocInsertPages(doc, 0, PDDoc{}, 0, 0); }, errors::BadParameter},
        {[&] { pdDocMovePages(doc, 2, 1, 3); }, errors::BadParameter},
        {[&] { pdDocMovePages(doc, 0, 4, 5); }, errors::PageRange},
        {[&] { pdDocDeletePages(doc, 0, 4); }, errors::BadParameter},
        {[&] { pdDocDeletePages(doc, -1, 0); }, errors::PageRange},
    };
    // The document has five pages by now and the source three. Hence inserting after 5 or -2, the
    // reversed range 2 to 1 and source page 3 are out of range. Moving 1 to 3 behind 2 is refused
    // because the target lies within the moved pages, and deleting 0 to 4 because no page would
    // remain.
    recorder.seen.clear();
    for (std::size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(raisedCode(refused[i].first), refused[i].second) << "case " << i;
    EXPECT_TRUE(recorder.seen.empty());
    // The refused calls have left the page order untouched.
    EXPECT_EQ(hostMarks(doc), (std::vector<int>{3, 102, 0, 101, 2}));

    // Its page was deleted, but the handle was acquired and is still released like the other.
    pdPageRelease(one);
    pdPageRelease(three);
    pdDocClose(source);
    pdDocClose(doc);
}

TEST(Notify, InsertedPagesOutliveTheirSourceDocument) {
    // The page's content is a separate indirect object, so inserting the page has to bring that
    // object along and not just the page dictionary.
    const std::string sourcePath = writePdf(
        "notify-content-source.pdf",
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /HstMark 9 /Contents 4 0 R >> endobj\n"
        "4 0 obj << /Length 18 >> stream\n0 0 1 rg 5 5 9 9 re\nendstream endobj\n");
    // The page here has no /Contents, so the single stream found in the saved file can only be
    // that of the inserted page.
    PDDoc doc = openDoc(markedPdf("notify-content.pdf", {0}));
    PDDoc source = openDoc(sourcePath);
    pdDocInsertPages(doc, 0, source, 0, 0);
    pdDocClose(source);  // the copied page's content is the document's own now
    const std::string saved = scratchPath("notify-content-saved.pdf");
    saveDoc(doc, saved);
    pdDocClose(doc);
    EXPECT_EQ(qpdfMarks(saved), (std::vector<int>{0, 9}));
    bool ok = false;
    // The content stream qpdf lists for the inserted page, decoded.
    std::vector<std::string> contents;
    const JSON pages = jsonItem(JSON::parse(tool("qpdf --json --json-key=pages " + saved, ok)), "pages");
    pages.forEachArrayItem([&](JSON page) {
        jsonItem(page, "contents").forEachArrayItem([&](JSON ref) {
            std::string text;  // "N 0 R"
            ref.getString(text);
            // Keeps only the object number, for instance "12" out of "12 0 R", as the argument for
            // the next call of qpdf.
            contents.push_back(text.substr(0, text.find(' ')));
        });
    });
    ASSERT_EQ(contents.size(), 1u);
    const std::string content = tool("qpdf --show-object=" + contents[0] + " --filtered-stream-data " + saved, ok);
    EXPECT_TRUE(ok) << content;
    EXPECT_NE(content.find("0 0 1 rg 5 5 9 9 re"), std::string::npos) << content;
}

TEST(Notify, AnnotationChangesTellThePageTheAnnotationAndTheKey) {
    PDDoc doc = openDoc(markedPdf("notify-annots.pdf", {0, 1}));
    PDDoc other = openDoc(markedPdf("notify-annots-other.pdf", {0}));
    const CosDoc cos = pdDocCosDoc(doc);
    // Builds the dictionary through Cos alone and wraps the same object as an annotation, so it is
    // on no page yet. The parameters allow the direct and the foreign objects that the refused
    // cases need.
    auto newAnnot = [](CosDoc in, bool indirect, const char* subtype) {
        CosObj dict = cosNewDict(in, indirect);
        cosDictPut(dict, "Type", cosNewName(in, false, atomFromString("Annot")));
        cosDictPut(dict, "Subtype", cosNewName(in, false, atomFromString(subtype)));
        return PDAnnot{dict.impl};
    };
    PDPage page = pdDocAcquirePage(doc, 1);
    const PDAnnot square = newAnnot(cos, true, "Square");
    const PDAnnot circle = newAnnot(cos, true, "Circle");
    const PDAnnot line = newAnnot(cos, true, "Line");
    NotifyRecorder recorder;

    pdPageAddAnnot(page, AnnotsEnd, square);  // into a page without /Annots
    pdPageAddAnnot(page, AnnotsEnd, circle);
    // -1 puts it before the first, so the page goes from square, circle to line, square, circle.
    // The log keeps the order of the calls, in which line is last.
    pdPageAddAnnot(page, -1, line);
    ASSERT_EQ(pdPageAnnotCount(page), 3);
    EXPECT_EQ(pdPageAnnot(page, 0), line);
    EXPECT_EQ(pdPageAnnot(page, 1), square);
    EXPECT_EQ(pdPageAnnot(page, 2), circle);
    ASSERT_EQ(recorder.selectors(), (std::vector<NotifySelector>(3, notify::AnnotAdded)));
    EXPECT_EQ(recorder.seen[0].page, page);
    EXPECT_EQ(recorder.seen[0].annot, square);
    EXPECT_EQ(recorder.seen[2].annot, line);

    recorder.seen.clear();
    // The log ends up with one entry, so the change through Cos told nobody by itself; the call
    // after it does the telling and names the key.
    cosDictPut(pdAnnotCosObj(circle), "Contents", cosNewString(cos, false, "edited"));
    pdAnnotNotifyDidChange(circle, atomFromString("Contents"));
    ASSERT_EQ(recorder.selectors(), (std::vector<NotifySelector>{notify::AnnotChanged}));
    EXPECT_EQ(recorder.seen[0].annot, circle);
    EXPECT_EQ(recorder.seen[0].key, atomFromString("Contents"));

    recorder.seen.clear();
    // Starts at a value no count can have, so the check below fails if the listener is never
    // called.
    int annotsSeen = -1;
    Atom subtypeSeen;
    Listener reader(notify::AnnotRemoved, [&](const Notification& n) {
        annotsSeen = pdPageAnnotCount(n.page);
        subtypeSeen = pdAnnotSubtype(n.annot);
    });
    // Index 1 of line, square, circle is square. Two remain, and the listener can still read the
    // subtype of the one removed.
    pdPageRemoveAnnot(page, 1);
    ASSERT_EQ(recorder.selectors(), (std::vector<NotifySelector>{notify::AnnotRemoved}));
    EXPECT_EQ(recorder.seen[0].page, page);
    EXPECT_EQ(recorder.seen[0].annot, square);
    EXPECT_EQ(annotsSeen, 2);  // already out of /Annots
    EXPECT_EQ(subtypeSeen, atomFromString("Square"));

    // Refused: raise and tell nobody.
    recorder.seen.clear();
    // The page holds line and circle at this point. square is off the page, so its two cases fail
    // for the position and not because it is already there. Adding circle again is the case of a
    // duplicate, and removing index 2 goes one past the end.
    const std::vector<std::pair<std::function<void()>, std::int32_t>> refused = {
        {[&] { pdPageAddAnnot(page, AnnotsEnd, newAnnot(cos, false, "Square")); }, errors::ObjectDirect},
        {[&] { pdPageAddAnnot(page, AnnotsEnd, newAnnot(pdDocCosDoc(other), true, "Square")); },
         errors::ObjectDocument},
        {[&] { pdPageAddAnnot(page, AnnotsEnd, circle); }, errors::BadParameter},
        {[&] { pdPageAddAnnot(page, 2, square); }, errors::ObjectRange},
        {[&] { pdPageAddAnnot(page, -3, square); }, errors::ObjectRange},
        {[&] { pdPageAddAnnot(page, AnnotsEnd, PDAnnot{}); }, errors::BadObject},
        {[&] { pdPageRemoveAnnot(page, 2); }, errors::ObjectRange},
        {[&] { pdAnnotNotifyDidChange(PDAnnot{}, atomFromString("Rect")); }, errors::BadObject},
    };
    for (std::size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(raisedCode(refused[i].first), refused[i].second) << "case " << i;
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(pdPageAnnotCount(page), 2);

    const std::string saved = scratchPath("notify-annots-saved.pdf");
    saveDoc(doc, saved);
    bool ok = false;
    const std::string check = tool("qpdf --check " + saved, ok);
    EXPECT_TRUE(ok) << check;
    // Looks at the page's own dictionary in the file, by the number its object has in the open
    // document.
    const std::string annots = tool("qpdf --show-object=" + std::to_string(cosObjectNumber(pdPageCosObj(page))) +
                                        " " + saved, ok);
    EXPECT_NE(annots.find("/Annots [ "), std::string::npos) << annots;
    pdPageRelease(page);
    pdDocClose(other);
    pdDocClose(doc);
}

// pdPageAddAnnot refuses an annotation that the page's /Annots holds,
// whether the host put it there or the Cos calls did, and takes one that
// left it either way; the steps run in order on one page.
TEST(Notify, AnAnnotationIsRefusedWhileThePageHoldsItHoweverItCameThere) {
    PDDoc doc = openDoc(markedPdf("notify-members.pdf", {0}));
    const CosDoc cos = pdDocCosDoc(doc);
    PDPage page = pdDocAcquirePage(doc, 0);
    const auto newAnnot = [&] {
        CosObj dict = cosNewDict(cos, true);
        cosDictPut(dict, "Type", cosNewName(cos, false, atomFromString("Annot")));
        cosDictPut(dict, "Subtype", cosNewName(cos, false, atomFromString("Square")));
        return PDAnnot{dict.impl};
    };
    const PDAnnot a = newAnnot(), b = newAnnot(), c = newAnnot();
    // Fetched anew on every call, because the last step puts a different array in its place.
    const auto annots = [&] { return cosDictGet(pdPageCosObj(page), "Annots"); };
    const auto obj = [](PDAnnot annot) { return pdAnnotCosObj(annot); };
    // Whether adding it is refused; when it is not, it is on the page after.
    const auto refused = [&](PDAnnot annot) {
        // This tries the call for real, so an annotation that is not refused has been added
        // afterwards. Only BadParameter counts as a refusal.
        return raisedCode([&] { pdPageAddAnnot(page, AnnotsEnd, annot); }) == errors::BadParameter;
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        // The flag is true where a refusal is expected. The same annotation can be listed twice,
        // first accepted and then refused.
        std::vector<std::pair<PDAnnot, bool>> refusals;  // in order
    };
    // The array after each step and its attempts: [a]; [a, b]; [b], then [b, a]; [a], then [a, b];
    // [c, b], then [c, b, a]; [a], then [a, b, c]; the new array [b], then [b, a]. The accepted
    // attempts are part of the sequence: the removal of index 0 hits b only because a was added
    // again behind it.
    const std::vector<Step> steps = {
        {"added", [&] { pdPageAddAnnot(page, AnnotsEnd, a); }, {{a, true}}},
        {"appended through Cos", [&] { cosArrayAppend(annots(), obj(b)); }, {{b, true}}},
        {"removed through Cos", [&] { cosArrayRemove(annots(), obj(a)); }, {{a, false}, {a, true}}},
        {"removed by the host", [&] { pdPageRemoveAnnot(page, 0); }, {{b, false}}},
        {"replaced through Cos", [&] { cosArrayPut(annots(), 0, obj(c)); }, {{c, true}, {a, false}}},
        {"removed together", [&] { cosArrayRemoveEach(annots(), {obj(c), obj(b)}); }, {{b, false}, {c, false}}},
        {"array replaced", [&] {
             // The new array holds b alone, so a, which was in the old one, must be accepted
             // again.
             const CosObj other = cosNewArray(cos, false);
             cosArrayAppend(other, obj(b));
             cosDictPut(pdPageCosObj(page), "Annots", other);
         },
         {{b, true}, {a, false}}},
    };
    for (const Step& step : steps) {
        step.change();
        for (const auto& [annot, expected] : step.refusals)
            EXPECT_EQ(refused(annot), expected) << step.name;
    }
    // b and a, from the replaced array and the last accepted attempt.
    EXPECT_EQ(pdPageAnnotCount(page), 2);
    pdPageRelease(page);
    pdDocClose(doc);
}

TEST(Notify, CallsOnAClosedDocumentRaiseAndTellNobody) {
    PDDoc doc = openDoc(markedPdf("notify-closed.pdf", {0, 1}));
    PDDoc source = openDoc(markedPdf("notify-closed-source.pdf", {5}));
    PDPage page = pdDocAcquirePage(doc, 0);
    CosObj dict = cosNewDict(pdDocCosDoc(doc), true);
    cosDictPut(dict, "Subtype", cosNewName(pdDocCosDoc(doc), false, atomFromString("Square")));
    const PDAnnot annot{dict.impl};
    // Added while the document is open, so the later calls use an annotation that really was on
    // the page.
    pdPageAddAnnot(page, AnnotsEnd, annot);
    pdPageRelease(page);
    // The variables doc, page and annot keep their values after this and are passed to the calls
    // below, which must recognise that their document is closed.
    pdDocClose(doc);

    // Created after the close, so the earlier addition of the annotation is not in the log.
    NotifyRecorder recorder;
    const std::string target = scratchPath("notify-closed-saved.pdf");
    // The closed document appears as the target and as the source of an insertion, and also
    // indirectly, through its page and its annotation. All eight calls raise the same code.
    const std::vector<std::function<void()>> calls = {
        [&] { saveDoc(doc, target); },
        [&] { pdDocInsertPages(doc, 0, source, 0, 0); },
        [&] { pdDocInsertPages(source, 0, doc, 0, 0); },
        [&] { pdDocMovePages(doc, -1, 1, 1); },
        [&] { pdDocDeletePages(doc, 0, 0); },
        [&] { pdPageAddAnnot(page, AnnotsEnd, annot); },
        [&] { pdPageRemoveAnnot(page, 0); },
        [&] { pdAnnotNotifyDidChange(annot, atomFromString("Rect")); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(raisedCode(calls[i]), errors::DocumentClosed) << "case " << i;
    EXPECT_TRUE(recorder.seen.empty());
    // The open document that took part in two of the calls still has its one page, and the refused
    // save has created no file.
    EXPECT_EQ(pdDocPageCount(source), 1);
    EXPECT_NE(::access(target.c_str(), F_OK), 0);
    pdDocClose(source);
}
