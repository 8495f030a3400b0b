// The exported table as another plug-in uses it: acquired from the host by
// name and version, its entries called through the table on a GDAL-made map
// in the viewer. Conversions against cs2cs; the message boxes through a
// recording answerer; the 3-D entries against the fake 3-D table.
#include "plugin/exported/ExportedTable.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/AVPageView.h"
#include "host/Fixed.h"
#include "host/HFT.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/HostTables.h"
#include "plugin/ShellServices.h"
#include "plugin/exported/ScriptMenuItems.h"
#include "plugin/exported/Selectors.h"
#include "plugin/notification/ToolHooks.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/support/MapHalves.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "plugin/tests/ModelRotation.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

namespace plugin = vantorel::plugin;
namespace pn = plotwise::notification;
using vantorel::geokit::Mapframe;
using vantorel::libacro::AVDocManager;

// The procedure types a client casts the entries to.
using NewClientIdProc = std::int32_t (*)(const char*, const char*);
using MapframeAtPointProc = std::int32_t (*)(std::int32_t, host::PDPage, host::FixedPoint);
using PagePointToGeoProc = bool (*)(std::int32_t, double*, host::PDPage, host::FixedPoint);
using PagePointToGeoInMapframeProc = bool (*)(std::int32_t, double*, host::PDPage, std::int32_t, host::FixedPoint);
using MapframeAtPointOnPageProc = std::int32_t (*)(std::int32_t, host::AVDoc, std::int32_t, host::FixedPoint);
using PagePointToGeoOnPageProc = bool (*)(std::int32_t, double*, host::AVDoc, std::int32_t, std::int32_t,
                                          host::FixedPoint);
using GeoToPagePointProc = bool (*)(std::int32_t, host::FixedPoint*, host::AVDoc, std::int32_t, std::int32_t, double,
                                    double);
using GetGeoToolPointProc = bool (*)(std::int32_t, host::AVDoc*, std::int32_t*, std::int32_t*, double*);
using DefaultMapframeIndexProc = std::int32_t (*)(std::int32_t, host::PDPage);
using GetDocumentManagerProc = bool (*)(AVDocManager**);
using ViewAndIdProc = bool (*)(host::AVDoc, std::string);
using SetToolHooksProc = void (*)(pn::ToolHooks::CancelProc, pn::ToolHooks::MouseMoveProc, pn::ToolHooks::ClickProc,
                                  pn::ToolHooks::ClickProc, pn::ToolHooks::KeyDownProc, const void*);
using ResetToolHooksProc = void (*)();
using TranslateToBufferProc = std::int32_t (*)(const char*, char*, std::int32_t);
using SetGeoToolPointProc = bool (*)(std::int32_t, host::AVPageView, host::Fixed, host::Fixed);
using ClearGeoToolPointProc = bool (*)(std::int32_t);
using AddScriptMenuItemProc = bool (*)(std::int32_t, const char*, const char*, host::AVDoc);
using LaunchProc = void (*)();
using GetCommonDirProc = vantorel::toolkit::String* (*)(std::int32_t);

// The host's coordinates are 16.16 fixed point, so a value that is not a whole number of 1/65536
// units changes slightly here. A test that needs a tight tolerance reads the point back with
// fixedToDouble and works from that.
host::FixedPoint pagePoint(double x, double y) { return {host::fixedFromDouble(x), host::fixedFromDouble(y)}; }

// The fixture's map: page (x, y) is UTM 33 N (500000 + 10 x, 5000000 + 10 y).
yanal::Point utmOf(double x, double y) { return yanal::Point(500000 + 10 * x, 5000000 + 10 * y); }

// SetUp builds the exported table and acquires it through the host by name and version, and tests
// reach the procedures by selector through entry(). The tests also change process-wide state (the
// 3-D table handle, the tool hooks, the shell services, the script menu items), which TearDown
// puts back so that one test does not see what another left.
class ExportedTableTest : public plugin_test::MapViewTest {
protected:
    // The fixture's own SetUp runs first and the table fakes are reset before the exported table
    // is created. A failed ASSERT here makes gtest skip the test body, so tests can rely on table_
    // being acquired; TearDown still runs.
    void SetUp() override {
        MapViewTest::SetUp();
        plugin_test::resetTableFakes();
        ASSERT_TRUE(plugin::createExportedTable());
        table_ = host::hftAcquire(host::atomFromString(plugin::kExportedTableName), plugin::kExportedTableVersion);
        ASSERT_TRUE(table_);
    }
    // The shell services must be cleared here because tests store lambdas in them that capture
    // locals by reference, and those locals are gone once the test body ends. The base class is
    // torn down last, in the reverse of SetUp.
    void TearDown() override {
        plugin::acroInterfaceTable = host::HFT();
        pn::restoreDefaultToolHooks();
        plugin::ShellServices::instance().clear();
        plugin::scriptMenuItems().clear();
        MapViewTest::TearDown();
    }

    // Proc is not deduced, so the caller names it, and it must match the real signature behind the
    // selector. The cast cannot be checked: a wrong type compiles and gives undefined behaviour
    // when called.
    template <typename Proc>
    Proc entry(std::uint32_t selector) const {
        const Proc procedure = reinterpret_cast<Proc>(host::hftGetEntry(table_, selector));
        // ASSERT macros return without a value and so do not compile in a function that returns
        // one. A missing entry is therefore recorded as a failure with its selector, and the null
        // is still returned.
        EXPECT_NE(procedure, nullptr) << "selector " << selector;
        return procedure;
    }

    // Needs an open view whose document has a first page with a map frame; nothing is checked on
    // the way. The tests use the reference only while the view is open.
    static Mapframe& firstMapframe(host::AVDoc view) {
        return AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0);
    }

    // The map frame marked 3-D, with the fake 3-D table acquired.
    Mapframe& threeDMapframe(host::AVDoc view) {
        Mapframe& frame = firstMapframe(view);
        frame.setIs3D(true);
        plugin_test::publishAcroInterfaceFake();
        // The fake must be published before this line, as the acquisition looks the table up by
        // name and version. The handle goes into the plug-in's own global, where the entries under
        // test find it; TearDown empties it again.
        plugin::acroInterfaceTable = host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName),
                                                      plugin::kAcroInterfaceTableVersion);
        EXPECT_TRUE(plugin::acroInterfaceTable);
        return frame;
    }

    // Acquired anew for each test, since gtest builds a fresh fixture object every time.
    host::HFT table_;
};

TEST_F(ExportedTableTest, ClientIdsAreDistinctAndNotZero) {
    const auto newClientId = entry<NewClientIdProc>(1);
    std::set<std::int32_t> ids;
    // The same name and text are passed on each round, so the ids must differ by themselves and
    // not because of their arguments. The set drops repeats: a single id given twice would leave
    // 49 members.
    for (int round = 0; round < 50; ++round)
        ids.insert(newClientId("pinlore", "Pinlore"));
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(ids.count(0), 0u);
}

TEST_F(ExportedTableTest, MapframeAtPointFindsTheSecondFrameInPageOrder) {
    const host::AVDoc view = openMap();
    Mapframe& first = firstMapframe(view);
    // After the split, x = 100 lies in the frame with index 0, x = 450 in the one with index 1,
    // and x = 700 in neither.
    plugin_test::splitIntoHalves(*AVDocManager::instance().geoDocForAVDoc(view)->page(0), first);

    const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
    const auto atPoint = entry<MapframeAtPointProc>(4);
    EXPECT_EQ(atPoint(0, page, pagePoint(100, 200)), 0);
    EXPECT_EQ(atPoint(0, page, pagePoint(450, 200)), 1);
    EXPECT_EQ(atPoint(0, page, pagePoint(700, 200)), -1);
    // An empty page gives the same -1 as a point outside the frames, so a client cannot tell the
    // two apart by the result.
    EXPECT_EQ(atPoint(0, host::PDPage(), pagePoint(100, 200)), -1);
    // Entry 7 finds the page from a view and a page number counted from 0, where entry 4 takes the
    // page itself. The same point must give the same index.
    EXPECT_EQ(entry<MapframeAtPointOnPageProc>(7)(0, view, 0, pagePoint(450, 200)), 1);
    host::driver::close(view);
}

TEST_F(ExportedTableTest, DefaultMapframeIndexOfOneFrameIsZero) {
    const host::AVDoc view = openMap();
    const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
    EXPECT_EQ(entry<DefaultMapframeIndexProc>(13)(0, page), 0);
    // Index 0 is a real answer, so failure has to be -1 and not 0.
    EXPECT_EQ(entry<DefaultMapframeIndexProc>(13)(0, host::PDPage()), -1);
    host::driver::close(view);
}

TEST_F(ExportedTableTest, PagePointsConvertToWgs84AsCs2csDoes) {
    const host::AVDoc view = openMap();
    const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
    // Both points are whole numbers of 1/65536 units (387.25 is 25378816 of them), so they survive
    // the change to fixed point.
    for (const yanal::Point& onPage : {yanal::Point(300, 200), yanal::Point(12.5, 387.25)}) {
        const yanal::Point expected = plugin_test::cs2csWgs84OfMapPoint(onPage.x, onPage.y);
        // The page point as the host passes it: 16.16 fixed.
        const host::FixedPoint point = pagePoint(onPage.x, onPage.y);
        // The entry sees the fixed-point value and not the original doubles, so the strict 1e-8
        // comparison uses a reference worked out from that value. The looser 1e-4 check further
        // down compares with the point as it was written.
        const yanal::Point exact = plugin_test::cs2csWgs84OfMapPoint(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
        double geo[3] = {};
        ASSERT_TRUE(entry<PagePointToGeoInMapframeProc>(6)(0, geo, page, 0, point));
        EXPECT_NEAR(geo[0], exact.x, 1e-8);
        EXPECT_NEAR(geo[1], exact.y, 1e-8);
        double onPageGeo[3] = {};
        ASSERT_TRUE(entry<PagePointToGeoOnPageProc>(8)(0, onPageGeo, view, 0, 0, point));
        // Entries 6 and 8 differ in how the page is named, not in the conversion, so the results
        // are compared for exact equality and without a tolerance.
        EXPECT_EQ(onPageGeo[0], geo[0]);
        EXPECT_EQ(onPageGeo[1], geo[1]);
        EXPECT_NEAR(geo[0], expected.x, 1e-4);

        // And back to the page within one 16.16 unit.
        host::FixedPoint back;
        // The coordinates go in as they came out, x (longitude) before y (latitude).
        ASSERT_TRUE(entry<GeoToPagePointProc>(9)(0, &back, view, 0, 0, geo[0], geo[1]));
        EXPECT_LE(std::abs(back.h - point.h), 1);
        EXPECT_LE(std::abs(back.v - point.v), 1);
    }
    // Indexes out of range, and page numbers outside the document.
    double geo[3] = {};
    host::FixedPoint unused;
    // The map has one frame, so 0 is the valid index; 1 is the first past the end and -1 the first
    // below.
    for (const std::int32_t index : {1, -1}) {
        EXPECT_FALSE(entry<PagePointToGeoInMapframeProc>(6)(0, geo, page, index, pagePoint(300, 200))) << index;
        EXPECT_FALSE(entry<GeoToPagePointProc>(9)(0, &unused, view, 0, index, 15.0, 45.0)) << index;
    }
    // Pages count from 0, so the page count itself is the first number past the last page.
    for (const std::int32_t pageNum : {host::pdDocPageCount(host::avDocGetPDDoc(view)), -1}) {
        EXPECT_FALSE(entry<PagePointToGeoOnPageProc>(8)(0, geo, view, pageNum, 0, pagePoint(300, 200)));
        host::FixedPoint back;
        EXPECT_FALSE(entry<GeoToPagePointProc>(9)(0, &back, view, pageNum, 0, 15.0, 45.0));
    }
    host::driver::close(view);
}

TEST_F(ExportedTableTest, PagePointToGeoShowsItsBoxOnEachCall) {
    const host::AVDoc view = openMap();
    const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
    platform::RecordingAnswerer answerer;
    // The answerer is declared before the scope that refers to it, so it is destroyed after it.
    platform::ScopedAnswerer scope(answerer);
    double viaBox[3] = {};
    double direct[3] = {};
    // Two calls are needed to show that the box is not limited to the first conversion.
    for (int call = 0; call < 2; ++call)
        ASSERT_TRUE(entry<PagePointToGeoProc>(5)(0, viaBox, page, pagePoint(300, 200)));
    ASSERT_TRUE(entry<PagePointToGeoInMapframeProc>(6)(0, direct, page, 0, pagePoint(300, 200)));
    EXPECT_EQ(viaBox[0], direct[0]);
    EXPECT_EQ(viaBox[1], direct[1]);
    // Three conversions have run by now but there are two boxes: entry 6 converts without showing
    // one, and gives exactly the same numbers.
    ASSERT_EQ(answerer.boxes().size(), 2u);
    EXPECT_EQ(answerer.boxes()[1].text, "Converting point");
    // Outside the map: no box, false.
    EXPECT_FALSE(entry<PagePointToGeoProc>(5)(0, viaBox, page, pagePoint(700, 200)));
    // The count is unchanged, so the failed call gave up before showing its box.
    EXPECT_EQ(answerer.boxes().size(), 2u);
    host::driver::close(view);
}

TEST_F(ExportedTableTest, DocumentManagerIsTheShellsOwn) {
    AVDocManager* manager = nullptr;
    EXPECT_TRUE(entry<GetDocumentManagerProc>(21)(&manager));
    // The client gets the address of the shell's single manager and not one of its own, so it sees
    // the same open documents and must not delete it.
    EXPECT_EQ(manager, &AVDocManager::instance());
}

// The test below compares its address; it does not depend on the return value.
bool handledMove(host::AVPageView, vantorel::libacro::CursorLocation&, void*) { return true; }

TEST_F(ExportedTableTest, ToolHooksAreInstalledAndReset) {
    static const char tag = 0;
    // The arguments run cancel, mouse move, two click hooks, key down, tag. One procedure is set
    // and the others are null, so a mix-up in the order would show in mouseMove. The tag is
    // static, so its address outlives the test body.
    entry<SetToolHooksProc>(29)(nullptr, &handledMove, nullptr, nullptr, nullptr, &tag);
    EXPECT_EQ(pn::currentToolHooks.mouseMove, &handledMove);
    EXPECT_EQ(pn::currentToolHooks.tag, &tag);
    entry<ResetToolHooksProc>(30)();
    EXPECT_EQ(pn::currentToolHooks.mouseMove, nullptr);
    // Reset brings back the tag of the default hooks, which is compared with the defaults
    // themselves and not assumed to be null.
    EXPECT_EQ(pn::currentToolHooks.tag, pn::defaultToolHooks.tag);
}

// The translation is the message itself here: no catalogue is installed.
TEST_F(ExportedTableTest, TranslationIntoABufferCutsAtAWholeCharacter) {
    const auto translate = entry<TranslateToBufferProc>(32);
    // The size is that of the whole buffer, with the terminating zero counted in.
    struct Case {
        const char* message;
        std::int32_t size;
        const char* written;  // null: the buffer is left alone
    };
    // With size 5 there is room for four bytes and the zero, so "abcdefghij" becomes "abcd"; size
    // 11 just holds its ten bytes. In the accented text the fourth and fifth bytes form one UTF-8
    // character: size 5 would keep only its first byte, so the text ends at "abc", while size 6
    // keeps both bytes and drops the "z".
    const Case cases[] = {
        {"abcdefghij", 5, "abcd"},
        {"abcdefghij", 11, "abcdefghij"},
        {"abc\xC3\xA9z", 5, "abc"},  // 'é' would be split: cut before it
        {"abc\xC3\xA9z", 6, "abc\xC3\xA9"},
        {"abcdefghij", 0, nullptr},
        {"abcdefghij", -3, nullptr},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // The filler makes stray writes visible. The entry is given buffer + 1, so buffer[0] must
        // still hold '#' afterwards.
        std::memset(buffer, '#', sizeof buffer);
        const std::int32_t length = translate(c.message, buffer + 1, c.size);
        EXPECT_EQ(buffer[0], '#') << c.message << " " << c.size;
        // With a size of zero or less there is no room even for the terminating zero, so nothing
        // may be written and the length is 0.
        if (!c.written) {
            EXPECT_EQ(length, 0);
            EXPECT_EQ(buffer[1], '#');
            continue;
        }
        // This also proves the terminating zero: without it the string would run on into the '#'
        // filler and differ.
        EXPECT_EQ(std::string(buffer + 1), c.written);
        // The length returned is in bytes, without the zero, and is that of the cut text and not
        // of the full message.
        EXPECT_EQ(length, static_cast<std::int32_t>(std::strlen(c.written)));
    }
}

TEST_F(ExportedTableTest, CommonFolderIsWorkedOutOnce) {
    vantorel::testing::ScopedEnv env;
    env.set("VANTOREL_COMMON_DIR", "/data/common/first");
    const auto commonDir = entry<GetCommonDirProc>(36);
    vantorel::toolkit::String* first = commonDir(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->toStdString(), "/data/common/first");
    env.set("VANTOREL_COMMON_DIR", "/data/common/second");
    // The same pointer comes back although the variable has changed. The string is shared between
    // callers, so a client must not delete it.
    EXPECT_EQ(commonDir(0), first);
    EXPECT_EQ(first->toStdString(), "/data/common/first");
}

TEST_F(ExportedTableTest, NullViewsAnswerFailureValues) {
    // The 3-D table is there, so only the view stands in the way of 31 and 41.
    plugin_test::publishAcroInterfaceFake();
    plugin::acroInterfaceTable = host::hftAcquire(host::atomFromString(plugin::kAcroInterfaceTableName),
                                                  plugin::kAcroInterfaceTableVersion);
    ASSERT_TRUE(plugin::acroInterfaceTable);
    // This service would answer true, so the false expected from entry 28 below comes from the
    // null view and not from an absent service.
    plugin::ShellServices::instance().geoToolClickAtLastPosition = [](host::AVDoc, const std::string&) {
        return true;
    };
    double geo[3] = {};
    host::FixedPoint point;
    host::AVDoc none;
    std::int32_t pageNum = 0, index = 0;
    // Entries that return an index fail with -1, those that return a bool with false; 31 and 41
    // are the exceptions.
    EXPECT_EQ(entry<MapframeAtPointOnPageProc>(7)(0, host::AVDoc(), 0, pagePoint(1, 1)), -1);
    EXPECT_FALSE(entry<PagePointToGeoOnPageProc>(8)(0, geo, host::AVDoc(), 0, 0, pagePoint(1, 1)));
    EXPECT_FALSE(entry<GeoToPagePointProc>(9)(0, &point, host::AVDoc(), 0, 0, 15, 45));
    EXPECT_FALSE(entry<GetGeoToolPointProc>(10)(0, &none, &pageNum, &index, geo));
    EXPECT_FALSE(entry<ViewAndIdProc>(28)(host::AVDoc(), "frame"));
    // Entries 31 and 41 answer true even without a view, so their result says nothing about work
    // done. The empty call log of the fake table is what shows that they left the 3-D side alone.
    EXPECT_TRUE(entry<ViewAndIdProc>(31)(host::AVDoc(), "frame"));
    EXPECT_TRUE(entry<ViewAndIdProc>(41)(host::AVDoc(), "frame"));
    EXPECT_TRUE(plugin_test::acroInterfaceCalls().empty());
}

TEST_F(ExportedTableTest, NeatlineOfA3dFrameFollowsTheModelPoints) {
    const host::AVDoc view = openMap();
    Mapframe& frame = threeDMapframe(view);
    const std::string id = frame.uuid().text().toStdString();
    // Held by value, as the outline before the call must stay available for comparison after the
    // frame's own may have changed.
    const yanal::Polygon before = frame.neatline();
    const auto fit = entry<ViewAndIdProc>(31);

    // Two zero points: the neatline stays.
    EXPECT_TRUE(fit(view, id));
    // The two recorded calls show that the entry did ask the 3-D table. The neatline stays because
    // of the zero points it got, not because it returned early.
    ASSERT_EQ(plugin_test::acroInterfaceCalls().size(), 2u);
    EXPECT_EQ(frame.neatline().count(), before.count());
    for (size_t corner = 0; corner < before.count(); ++corner) {
        EXPECT_EQ(frame.neatline()[corner].x, before[corner].x);
        EXPECT_EQ(frame.neatline()[corner].y, before[corner].y);
    }

    // By the fixture's scale, (10, 20) becomes (500100, 5000200) and (110, 220) becomes (501100,
    // 5002200).
    plugin_test::setModelPoints({10, 20, 0}, {110, 220, 0});
    EXPECT_TRUE(fit(view, id));
    const yanal::Point low = utmOf(10, 20), high = utmOf(110, 220);
    // The corners start at the high x, high y one and go clockwise. The comparison is corner by
    // corner, so a neatline with the same shape but another start or direction fails.
    const yanal::Point expected[] = {{high.x, high.y}, {high.x, low.y}, {low.x, low.y}, {low.x, high.y}};
    // Must be fatal, because the loop below indexes four corners.
    ASSERT_EQ(frame.neatline().count(), 4u);
    for (size_t corner = 0; corner < 4; ++corner) {
        EXPECT_NEAR(frame.neatline()[corner].x, expected[corner].x, 1e-6) << corner;
        EXPECT_NEAR(frame.neatline()[corner].y, expected[corner].y, 1e-6) << corner;
    }
    host::driver::close(view);
}

TEST_F(ExportedTableTest, InitialViewAnglesRebuildTheModelRotation) {
    const host::AVDoc view = openMap();
    Mapframe& frame = threeDMapframe(view);
    const std::string id = frame.uuid().text().toStdString();
    const auto init = entry<ViewAndIdProc>(41);
    const double angleSets[][3] = {{0.3, -0.7, 1.9}, {-2.5, 0.2, -0.4}, {1.2, 1.1, 3.0}};
    // Each set is turned into a matrix and put into the frame, and entry 41 has to find angles for
    // it. The matrices are compared and not the angles, since different angle triples can describe
    // the same rotation.
    for (const auto& angles : angleSets) {
        // Empties the call log so that the count of one below covers this round alone.
        plugin_test::resetTableFakes();
        double r[3][3];
        plugin_test::rotationOf(angles[0], angles[1], angles[2], r);
        frame.setPageToWorld(plugin_test::modelTransformOf(r));
        EXPECT_TRUE(init(view, id));

        const std::vector<plugin_test::AcroInterfaceCall>& calls = plugin_test::acroInterfaceCalls();
        // Must be fatal, because calls[0] is read next.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].entry, 16u);
        EXPECT_EQ(calls[0].mapframeId, id);
        double rebuilt[3][3];
        plugin_test::rotationOf(calls[0].x, calls[0].y, calls[0].z, rebuilt);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(rebuilt[row][column], r[row][column], 1e-9) << row << column;
    }

    // A frame with an error text is left alone.
    plugin_test::resetTableFakes();
    frame.setErrorText("broken");
    // The answer is true here as well, so only the empty log shows that no angles were passed on.
    EXPECT_TRUE(init(view, id));
    EXPECT_TRUE(plugin_test::acroInterfaceCalls().empty());
    host::driver::close(view);
}

TEST_F(ExportedTableTest, GeoToolPointIsLockedReadBackAndReleased) {
    const host::AVDoc view = openMap();
    vantorel::geokit::GeoDoc* document = AVDocManager::instance().geoDocForAVDoc(view);
    auto* info = new plugin::GeoToolInfo();
    info->active = 1;
    // The document's properties hold the same pointer that the test keeps, so changes made by the
    // entries can be read through info.
    document->properties().put(plugin::kGeoToolInfoKey, info);
    int executed = 0;
    plugin::ShellServices::instance().geoToolExecute = [&executed] { ++executed; };

    // The position goes in as a page view with fixed-point coordinates and comes back from entry
    // 10 as a view, a page number, a frame index and plain doubles.
    EXPECT_TRUE(entry<SetGeoToolPointProc>(11)(0, host::avDocGetPageView(view), host::fixedFromDouble(450),
                                               host::fixedFromDouble(120)));
    // Setting the point runs the tool's execute service exactly once, besides marking the info.
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(info->marked, 1);
    host::AVDoc read = view;
    std::int32_t pageNum = -1, index = -1;
    double point[2] = {};
    ASSERT_TRUE(entry<GetGeoToolPointProc>(10)(0, &read, &pageNum, &index, point));
    EXPECT_EQ(read, view);
    EXPECT_EQ(pageNum, 0);
    EXPECT_EQ(index, 0);
    // Exact comparison is right here: 450 and 120 are whole numbers, which 16.16 holds without
    // loss.
    EXPECT_EQ(point[0], 450);
    EXPECT_EQ(point[1], 120);

    EXPECT_TRUE(entry<ClearGeoToolPointProc>(12)(0));
    EXPECT_EQ(info->marked, 0);
    info->active = 0;
    EXPECT_FALSE(entry<GetGeoToolPointProc>(10)(0, &read, &pageNum, &index, point));

    // The entry is taken out of the properties before the object is deleted, and both happen
    // before the view closes, so the document is never left with a dangling pointer.
    document->properties().remove(plugin::kGeoToolInfoKey);
    delete info;
    host::driver::close(view);
    // With the view closed there is no point left to release, and the entry reports that with
    // false.
    EXPECT_FALSE(entry<ClearGeoToolPointProc>(12)(0));
}

TEST_F(ExportedTableTest, ScriptMenuItemsBelongToTheirDocumentOrToAll) {
    const host::AVDoc view = openMap();
    const auto add = entry<AddScriptMenuItemProc>(14);
    EXPECT_TRUE(add(0, "Mine", "app.alert(1);", view));
    // An empty view makes the item global: it gets no document path and is meant for all
    // documents, whereas "Mine" keeps the path of the document behind its view.
    EXPECT_TRUE(add(0, "Everywhere", "app.alert(2);", host::AVDoc()));
    // This is the process-wide list itself, not a copy. The count of two holds because TearDown
    // clears it after each test.
    const std::vector<plugin::GeoScriptMenuItem>& items = plugin::scriptMenuItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].menuText.toStdString(), "Mine");
    EXPECT_EQ(items[0].script.toStdString(), "app.alert(1);");
    // Only the file name is looked for, so the folder that the fixture's map lies in does not
    // matter.
    EXPECT_NE(items[0].documentPath.toStdString().find("map.pdf"), std::string::npos);
    EXPECT_FALSE(items[0].global);
    EXPECT_TRUE(items[1].documentPath.isEmpty());
    EXPECT_TRUE(items[1].global);
    host::driver::close(view);
}

TEST_F(ExportedTableTest, CollaborationManagerLaunchTellsWhyItDidNotStart) {
    struct Case {
        bool running;
        const char* installFolder;
        bool launched;
        bool protectedMode;
        std::string box;  // empty: no box
    };
    // The rows follow the order of the decisions. A running client wins even though the folder and
    // launch result are good; then an empty install folder; then the launch itself. The last two
    // rows differ only in protected mode, which picks the message after a failed launch.
    const Case cases[] = {
        {true, "/opt/qmz", true, false, "The Vantorel Collaboration Manager is already running."},
        {false, "", true, false,
         std::string("The Vantorel Collaboration Manager is not installed. Go to ") +
             plugin::kCollaborationManagerDownloadUrl + " to install the product."},
        {false, "/opt/qmz", true, false, ""},
        {false, "/opt/qmz", false, true,
         "You must turn off Adobe Reader Protected Mode to open the Vantorel Collaboration Manager through the "
         "Vantorel Toolbar. You can also open the Vantorel Collaboration Manager from the Start menu."},
        {false, "/opt/qmz", false, false, "Unable to start Vantorel Collaboration Manager"},
    };
    for (const Case& c : cases) {
        plugin::ShellServices& services = plugin::ShellServices::instance();
        // The lambdas refer to the current case, and the next round replaces all four of them.
        services.qmzClientRunning = [&c] { return c.running; };
        services.qmzInstallFolder = [&c] { return vantorel::toolkit::String(c.installFolder); };
        services.qmzLaunch = [&c] { return c.launched; };
        services.readerProtectedMode = [&c] { return c.protectedMode; };
        // A new answerer for each case starts with no boxes, so the counts below need no allowance
        // for earlier rounds.
        platform::RecordingAnswerer answerer;
        platform::ScopedAnswerer scope(answerer);
        entry<LaunchProc>(39)();
        // The entry returns nothing, so for a client that did start, the absence of a box is the
        // only sign.
        if (c.box.empty()) {
            EXPECT_TRUE(answerer.boxes().empty());
            continue;
        }
        ASSERT_EQ(answerer.boxes().size(), 1u) << c.box;
        EXPECT_EQ(answerer.boxes()[0].text, c.box);
        EXPECT_EQ(answerer.boxes()[0].caption, "Vantorel Toolbar");
        EXPECT_EQ(answerer.boxes()[0].icon, platform::BoxIcon::Information);
    }
}

} // namespace
