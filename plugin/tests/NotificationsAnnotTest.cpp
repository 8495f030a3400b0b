// Removing markup annotations through the host's viewer: a markup leaves the
// document's store with the last annotation that shows it, and not while the
// delete-markups command works on the page; inserted pages bring their
// markups into it.
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pn = plotwise::notification;
using plugin_test::NotificationsTest;
using vantorel::libacro::AVDocManager;
using vantorel::twx::TwxStore;
using vantorel::twx::TwxUuid;

// A square annotation on the page whose "PXRW:Info" names the markup.
void addMarkupAnnot(host::PDDoc doc, int pageIndex, const std::string& markupId) {
    const host::CosDoc cos = host::pdDocCosDoc(doc);
    const host::CosObj info = host::cosNewDict(cos, false);
    host::cosDictPut(info, "TWX", host::cosNewString(cos, false, markupId));
    const host::CosObj annot = host::cosNewDict(cos, true);
    host::cosDictPut(annot, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
    host::cosDictPut(annot, "Subtype", host::cosNewName(cos, false, host::atomFromString("Square")));
    host::cosDictPut(annot, "PXRW:Info", info);
    const host::CosObj rect = host::cosNewArray(cos, false);
    for (int v : {10, 10, 50, 40})
        host::cosArrayAppend(rect, host::cosNewInteger(cos, false, v));
    host::cosDictPut(annot, "Rect", rect);
    host::PDPage page = host::pdDocAcquirePage(doc, pageIndex);
    host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(annot));
    host::pdPageRelease(page);
}

class NotificationsAnnotTest : public NotificationsTest {
protected:
    // A two-page map whose store holds one markup, shown on both pages.
    void SetUp() override {
        NotificationsTest::SetUp();
        view_ = host::driver::open(mapPath());
        host::driver::insertPages(view_, 0, mapPath(), 0, 0);
        store_ = static_cast<TwxStore*>(
            AVDocManager::instance().geoDocForAVDoc(view_)->properties().find(pn::kStoreKey));
        ASSERT_NE(store_, nullptr);
        vantorel::twx::Twixie markup(store_, true);
        id_ = store_->provider().getOrCreateCollection("markups")->addCopy(markup, nullptr)->getId();
        for (int page = 0; page < 2; ++page)
            addMarkupAnnot(host::avDocGetPDDoc(view_), page, id_.toText().toStdString());
    }
    bool stored() const { return store_->provider().findTwixie(id_) != nullptr; }
    // Removes the first annotation of the page.
    void removeFirstAnnotOf(int page) {
        host::driver::goToPage(view_, page);
        host::driver::removeAnnot(view_, 0);
    }

    host::AVDoc view_;
    TwxStore* store_ = nullptr;
    TwxUuid id_;
};

TEST_F(NotificationsAnnotTest, AMarkupLeavesTheStoreWithItsLastAnnotation) {
    removeFirstAnnotOf(0);
    EXPECT_TRUE(stored()) << "still shown on page 1";
    removeFirstAnnotOf(1);
    EXPECT_FALSE(stored());
}

TEST_F(NotificationsAnnotTest, PagesOfTheDeleteCommandAreSkipped) {
    vantorel::plugin::ShellServices::instance().pageInDeleteCommand = [](host::PDPage) { return true; };
    removeFirstAnnotOf(0);
    removeFirstAnnotOf(1);
    EXPECT_TRUE(stored());
}

} // namespace

namespace {

TEST_F(NotificationsTest, InsertedPagesBringTheirMarkupsIntoTheStore) {
    // The source: the map with a markup annotation on its page.
    const std::string id = "TWXUUID-6F9619FF-8B86-D011-B42D-00C04FC964FF";
    host::IFileSys& fs = host::defaultFileSys();
    host::Path from = host::pathFromText(fs, mapPath());
    const host::PDDoc source = host::pdDocOpen(from);
    fs.releasePath(from);
    addMarkupAnnot(source, 0, id);
    const std::string sourcePath = folder().pathOf("marked.pdf");
    host::Path to = host::pathFromText(fs, sourcePath);
    host::pdDocSave(source, to);
    fs.releasePath(to);
    host::pdDocClose(source);

    const host::AVDoc view = host::driver::open(mapPath());
    host::driver::insertPages(view, 0, sourcePath, 0, 0);
    auto* document = AVDocManager::instance().geoDocForAVDoc(view);
    auto* store = static_cast<TwxStore*>(document->properties().find(pn::kStoreKey));
    ASSERT_NE(store, nullptr);
    EXPECT_NE(store->provider().findTwixie(TwxUuid::fromText(id)), nullptr);
}

} // namespace
