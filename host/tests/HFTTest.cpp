// Named function tables: servers, providers, entries, removal, and the
// host's "Forms" table.
#include "host/AVApp.h"
#include "host/Error.h"
#include "host/HFT.h"
#include "host/PDDoc.h"
#include "host/Text.h"

#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace host;

namespace {

// What a test server's procedures saw; the provider makes a table of three
// selectors for every version except the ones it is told to refuse.
struct ServerLog {
    std::map<std::uint32_t, int> provided;  // calls by version
    std::vector<std::uint32_t> refused;
    int destroyed = 0;
    HFTServer destroyedServer;
};

// The data pointer is the one given to hftServerNew(), so a test's log has to live as long as its
// server can be asked.
ServerLog* logOf(void* data) { return static_cast<ServerLog*>(data); }

// Counts the request before looking at the refusals, so refused versions show up in the log as
// well.
HFT provideThree(HFTServer server, std::uint32_t version, void* data) {
    ServerLog* log = logOf(data);
    ++log->provided[version];
    for (std::uint32_t refused : log->refused)
        if (refused == version)
            return HFT{};
    return hftNew(server, 3);
}

// Keeps the handle it was given, so that a test can check which server was removed.
void destroyLogged(HFTServer server, void* data) {
    ++logOf(data)->destroyed;
    logOf(data)->destroyedServer = server;
}

int answer7() { return 7; }
int answer42() { return 42; }
// Table entries have one common type, so a procedure is cast on the way in and call() casts it
// back to its real signature before use.
HFTEntry entryOf(int (*proc)()) { return reinterpret_cast<HFTEntry>(proc); }
int call(HFTEntry entry) { return reinterpret_cast<int (*)()>(entry)(); }

// Gives the code of a thrown host Error, or 0 when the call returned normally.
std::int32_t codeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

// Starting the application again removes the servers of the session before, so names registered by
// one test are free in the next.
class HFTTest : public ::testing::Test {
protected:
    void SetUp() override { avAppInitialize(AppConfig{}); }
    // Runs when the test body's locals are already gone. A server still registered by then must
    // not have a destroy procedure that writes to a local log.
    void TearDown() override { avAppInitialize(AppConfig{}); }
};

} // namespace

TEST_F(HFTTest, ProviderIsAskedOncePerVersionAndItsTableKept) {
    ServerLog log;
    log.refused = {9};
    hftServerNew("TEST:A:HFT", provideThree, nullptr, &log);
    const Atom name = atomFromString("TEST:A:HFT");

    const HFT v1 = hftAcquire(name, 1);
    const HFT v2 = hftAcquire(name, 2);
    ASSERT_TRUE(v1);
    ASSERT_TRUE(v2);
    EXPECT_NE(v1, v2);
    // The same version gives back the same table, not an equal new one, so the count below stays
    // at 1.
    EXPECT_EQ(hftAcquire(name, 1), v1);
    EXPECT_EQ(hftAcquire(name, 2), v2);
    EXPECT_EQ(log.provided[1], 1);
    EXPECT_EQ(log.provided[2], 1);

    // A refusal is not kept: the provider is asked again.
    EXPECT_FALSE(hftAcquire(name, 9));
    EXPECT_FALSE(hftAcquire(name, 9));
    EXPECT_EQ(log.provided[9], 2);
}

TEST_F(HFTTest, NamesAndVersionsWithoutAProviderGiveNull) {
    ServerLog log;
    // Registered and removed in one step: the name is known as an atom but nobody serves it any
    // more.
    hftServerDestroy(hftServerNew("TEST:GONE:HFT", provideThree, nullptr, &log));
    const struct {
        std::string name;
        std::uint32_t version;
    } cases[] = {
        {"TEST:NOBODY:HFT", 0},
        {"TEST:GONE:HFT", 0},     // its server was removed
        {"Forms", 0},             // "Forms" serves 0x10002 only
        {"Forms", 0x10001},
        {"forms", FormsTableVersion},  // names are exact
    };
    for (const auto& c : cases)
        EXPECT_FALSE(hftAcquire(atomFromString(c.name), c.version)) << c.name << " " << c.version;
    // A null name is answered with null as well and does not raise.
    EXPECT_FALSE(hftAcquire(Atom{}, 0));
    // The removed server's provider must not have been asked at all, not even to refuse.
    EXPECT_EQ(log.provided.size(), 0u);
}

TEST_F(HFTTest, ReplacedEntriesAreWhatEveryHolderReadsNext) {
    ServerLog log;
    hftServerNew("TEST:E:HFT", provideThree, nullptr, &log);
    const HFT held = hftAcquire(atomFromString("TEST:E:HFT"), 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(hftSelectorCount(held), 3u);
    // Fresh entries are null until someone fills them, so a holder has to check an entry before
    // calling it.
    for (std::uint32_t selector = 1; selector <= 3; ++selector)
        EXPECT_EQ(hftGetEntry(held, selector), nullptr) << selector;

    hftReplaceEntry(held, 1, entryOf(answer7), 0);
    hftReplaceEntry(held, 3, entryOf(answer42), 0);
    // A copy of the entry, not a link to the table: it still calls answer42 after selector 3 has
    // been replaced.
    const HFTEntry readBefore = hftGetEntry(held, 3);
    // Replaced through the table acquired again: the earlier holder sees it,
    // the entry it read before stays what it was.
    hftReplaceEntry(hftAcquire(atomFromString("TEST:E:HFT"), 0), 3, entryOf(answer7), 0);
    EXPECT_EQ(call(hftGetEntry(held, 1)), 7);
    EXPECT_EQ(hftGetEntry(held, 2), nullptr);
    EXPECT_EQ(call(hftGetEntry(held, 3)), 7);
    EXPECT_EQ(call(readBefore), 42);
}

TEST_F(HFTTest, SelectorsAreOneBasedAndBadHandlesRaise) {
    // No log is passed, and provideThree would write through the null pointer. This test therefore
    // makes its table with hftNew() and never acquires one by name.
    const HFTServer server = hftServerNew("TEST:B:HFT", provideThree, nullptr, nullptr);
    // Four selectors make 1 to 4 valid. Both ends are used first, so that the refusals of 0 and 5
    // below mark the exact limits.
    const HFT table = hftNew(server, 4);
    hftReplaceEntry(table, 4, entryOf(answer42), 0);
    EXPECT_EQ(call(hftGetEntry(table, 4)), 42);
    hftReplaceEntry(table, 1, entryOf(answer7), 0);
    EXPECT_EQ(call(hftGetEntry(table, 1)), 7);

    // Null handles, selectors out of range and unusable registrations all give BadParameter. The
    // last case is refused because this test's own server already holds the name.
    const struct {
        const char* what;
        std::function<void()> call;
        std::int32_t code;
    } cases[] = {
        {"get 0", [&] { hftGetEntry(table, 0); }, errors::BadParameter},
        {"get 5", [&] { hftGetEntry(table, 5); }, errors::BadParameter},
        {"replace 0", [&] { hftReplaceEntry(table, 0, nullptr, 0); }, errors::BadParameter},
        {"replace 5", [&] { hftReplaceEntry(table, 5, nullptr, 0); }, errors::BadParameter},
        {"null table", [&] { hftGetEntry(HFT{}, 1); }, errors::BadParameter},
        {"null server", [&] { hftNew(HFTServer{}, 1); }, errors::BadParameter},
        {"no selectors", [&] { hftNew(server, 0); }, errors::BadParameter},
        {"empty name", [&] { hftServerNew("", provideThree, nullptr, nullptr); }, errors::BadParameter},
        {"no provider", [&] { hftServerNew("TEST:C:HFT", nullptr, nullptr, nullptr); }, errors::BadParameter},
        {"name served", [&] { hftServerNew("TEST:B:HFT", provideThree, nullptr, nullptr); }, errors::BadParameter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeOf(c.call), c.code) << c.what;
}

TEST_F(HFTTest, RemovedServerRunsItsDestroyProcedureOnceAndTakesItsTables) {
    ServerLog log;
    const HFTServer server = hftServerNew("TEST:D:HFT", provideThree, destroyLogged, &log);
    const HFT acquired = hftAcquire(atomFromString("TEST:D:HFT"), 0);
    ASSERT_TRUE(acquired);

    hftServerDestroy(server);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(log.destroyedServer, server);
    // A handle whose server was removed gives BadObject, unlike a null handle, which gives
    // BadParameter. The table goes with its server although it is still held here.
    EXPECT_EQ(codeOf([&] { hftGetEntry(acquired, 1); }), errors::BadObject);
    EXPECT_EQ(codeOf([&] { hftNew(server, 1); }), errors::BadObject);
    EXPECT_EQ(codeOf([&] { hftServerDestroy(server); }), errors::BadObject);
    // The refused second removal must not have run the destroy procedure again.
    EXPECT_EQ(log.destroyed, 1);
    // Removing the null handle is allowed and does nothing, while a removed server's handle
    // raises.
    hftServerDestroy(HFTServer{});

    // The name is free again, and a new server's tables are asked for afresh.
    ServerLog next;
    const HFTServer again = hftServerNew("TEST:D:HFT", provideThree, destroyLogged, &next);
    // The new server gets a different handle, so the old one cannot come to mean its successor.
    EXPECT_NE(again, server);
    EXPECT_TRUE(hftAcquire(atomFromString("TEST:D:HFT"), 0));
    EXPECT_EQ(next.provided[0], 1);

    // Starting the application again removes every server.
    avAppInitialize(AppConfig{});
    // Restarting runs the destroy procedure of the server still registered; the one removed
    // earlier is not told twice.
    EXPECT_EQ(next.destroyed, 1);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_FALSE(hftAcquire(atomFromString("TEST:D:HFT"), 0));
}

// A call for every document opened in a long session: the record keeps the
// latest calls only.
TEST_F(HFTTest, FormsKeepsARecordOfTheLatestCallsOnly) {
    const HFT forms = hftAcquire(atomFromString(FormsTableName), FormsTableVersion);
    const auto execute = reinterpret_cast<FormsExecuteScriptProc>(hftGetEntry(forms, FormsSelectorExecuteScript));
    ASSERT_NE(execute, nullptr);
    const PDDoc doc = hosttest::openDoc(hosttest::writePagesPdf("forms-many.pdf", 1));
    // Ten more than are kept. The scripts are numbered from 0, so 0 to 9 drop out and the oldest
    // one left is "10".
    const std::size_t calls = FormsScriptCallsKept + 10;
    for (std::size_t i = 0; i < calls; ++i)
        EXPECT_TRUE(execute(doc, std::to_string(i).c_str(), TextObj{}));
    // Stops the test on a wrong size, because front() and back() need a record that is not empty.
    ASSERT_EQ(formsScriptCalls().size(), FormsScriptCallsKept);
    EXPECT_EQ(formsScriptCalls().front().script, std::to_string(calls - FormsScriptCallsKept));
    EXPECT_EQ(formsScriptCalls().back().script, std::to_string(calls - 1));
    pdDocClose(doc);
}

TEST_F(HFTTest, FormsRecordsEveryScriptCallAndAnswersTrue) {
    const HFT forms = hftAcquire(atomFromString(FormsTableName), FormsTableVersion);
    ASSERT_TRUE(forms);
    EXPECT_EQ(hftSelectorCount(forms), 1u);
    EXPECT_EQ(hftAcquire(atomFromString(FormsTableName), FormsTableVersion), forms);
    const auto execute = reinterpret_cast<FormsExecuteScriptProc>(hftGetEntry(forms, FormsSelectorExecuteScript));
    ASSERT_NE(execute, nullptr);

    const PDDoc first = hosttest::openDoc(hosttest::writePagesPdf("forms-1.pdf", 1));
    const PDDoc second = hosttest::openDoc(hosttest::writePagesPdf("forms-2.pdf", 2));
    // Starts with text in it, to show that the call empties the result it is given.
    const TextObj result = textFromUtf8("left over");
    EXPECT_TRUE(execute(first, "this.dirty = false;", result));
    EXPECT_EQ(textUtf8(result), "");
    // Both the script and the result may be null; the call is still recorded and answered with
    // true.
    EXPECT_TRUE(execute(second, nullptr, TextObj{}));
    textDestroy(result);

    // A reference to the host's own record, not a copy.
    const std::vector<FormsScriptCall>& calls = formsScriptCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].document, first);
    EXPECT_TRUE(calls[0].scriptGiven);
    EXPECT_EQ(calls[0].script, "this.dirty = false;");
    EXPECT_EQ(calls[1].document, second);
    // This flag is what tells a null script from an empty one, since both are recorded with an
    // empty text.
    EXPECT_FALSE(calls[1].scriptGiven);
    EXPECT_EQ(calls[1].script, "");

    pdDocClose(second);
    // A closed document and a null one raise different codes, and neither call is added to the
    // record.
    EXPECT_EQ(codeOf([&] { execute(second, "x", TextObj{}); }), errors::DocumentClosed);
    EXPECT_EQ(codeOf([&] { execute(PDDoc{}, "x", TextObj{}); }), errors::BadParameter);
    EXPECT_EQ(formsScriptCalls().size(), 2u);
    pdDocClose(first);

    // A new session forgets the calls and serves a fresh table.
    avAppInitialize(AppConfig{});
    EXPECT_TRUE(formsScriptCalls().empty());
    EXPECT_TRUE(hftAcquire(atomFromString(FormsTableName), FormsTableVersion));
}
