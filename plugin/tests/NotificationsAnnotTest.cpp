// Removing markup annotations through the host's viewer: a markup leaves the
// document's store with the last annotation that shows it, and not while the
// delete-markups command works on the page.
#include "host/Cos.h"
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
