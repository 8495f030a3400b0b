// Page changes made through the host's viewer keep a cached map's geo pages
// in step: geo page i is always host page i, and a deleted page leaves no
// reference behind in the geo tool's state or the shared cursor record.
#include "geokit/GeoPage.h"
#include "host/PDDoc.h"
#include "libacro/CursorLocation.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/tests/NotificationsFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plugin_test::NotificationsTest;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoPage;
using vantorel::libacro::AVDocManager;

PdflGeoDoc* geoDocOf(host::AVDoc view) { return AVDocManager::instance().geoDocForAVDoc(view); }

// Each geo page's host page is the host page of its index.
void expectHostOrder(host::AVDoc view) {
    PdflGeoDoc* document = geoDocOf(view);
    ASSERT_NE(document, nullptr);
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    ASSERT_EQ(static_cast<int>(document->pageCount()), host::pdDocPageCount(doc));
    for (uint32_t i = 0; i < document->pageCount(); ++i) {
        const auto* page = static_cast<PdflGeoPage*>(document->page(i));
        EXPECT_EQ(host::pdPageNumber(page->hostPage()), static_cast<int>(i)) << "geo page " << i;
    }
}

// The map with copies of its page inserted after page 0 until it has count pages.
host::AVDoc openMapOfPages(int count, const std::string& map) {
    const host::AVDoc view = host::driver::open(map);
    for (int i = 1; i < count; ++i)
        host::driver::insertPages(view, 0, map, 0, 0);
    return view;
}

TEST_F(NotificationsTest, InsertedPagesGetGeoPagesAtTheirIndexes) {
    const host::AVDoc six = openMapOfPages(6, mapPath());
    expectHostOrder(six);
    const std::string sixPath = folder().pathOf("six.pdf");
    host::driver::saveAs(six, sixPath);
    host::driver::close(six);

    const host::AVDoc view = host::driver::open(mapPath());
    host::driver::insertPages(view, 0, sixPath, 3, 5);
    PdflGeoDoc* document = geoDocOf(view);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->pageCount(), 4u);
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(document->page(i)->mapframeCount(), 1u) << "geo page " << i;
    expectHostOrder(view);
}

TEST_F(NotificationsTest, MovedPagesKeepTheGeoPagesInHostOrder) {
    const host::AVDoc view = openMapOfPages(5, mapPath());
    struct Move {
        int after, first, last;
    };
    // Single pages and blocks, toward the end and toward the front.
    const Move moves[] = {{3, 0, 0}, {-1, 4, 4}, {4, 0, 2}, {0, 3, 4}, {-1, 2, 4}, {2, 3, 3}};
    for (const Move& move : moves) {
        SCOPED_TRACE("after " + std::to_string(move.after) + " pages " + std::to_string(move.first) + ".." +
                     std::to_string(move.last));
        host::driver::movePages(view, move.after, move.first, move.last);
        expectHostOrder(view);
    }
}

TEST_F(NotificationsTest, DeletingThePageOfALockedToolPointLeavesNoReferenceToIt) {
    const host::AVDoc view = openMapOfPages(2, mapPath());
    PdflGeoDoc* document = geoDocOf(view);
    ASSERT_NE(document, nullptr);
    vantorel::plugin::GeoToolInfo* tool = toolOf(view);
    ASSERT_NE(tool, nullptr);
    const vantorel::geokit::Mapframe* doomed = &document->page(1)->mapframe(0);
    tool->avDoc = view;
    tool->pageNum = 1;
    tool->marked = 1;
    tool->tracking = 1;
    tool->mapframe = const_cast<vantorel::geokit::Mapframe*>(doomed);
    vantorel::libacro::sharedCursorLocation().mapframe = doomed;

    host::driver::deletePages(view, 1, 1);
    EXPECT_EQ(document->pageCount(), 1u);
    EXPECT_EQ(tool->mapframe, nullptr);
    EXPECT_EQ(tool->marked, 0);
    EXPECT_EQ(vantorel::libacro::sharedCursorLocation().mapframe, nullptr);
    // Drawing reads the tool's state: clean under AddressSanitizer.
    host::driver::draw(view);
    expectHostOrder(view);
}

} // namespace
