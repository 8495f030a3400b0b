#pragma once
// A document with markups for the markup-filter tests: a plain PDF of four
// pages opened in the host's viewer over the shell's notifications
// (plugin_test::NotificationsTest), so that it is cached with a markup
// store; markup annotations ("PXRW:Info"/"TWX"), their popups and plain
// annotations are added through the host's Cos calls, and their markups
// into the document's store with chosen authors, creation stamps and
// revisions. The filter factory observes the GUI hub from the start, so
// the opened document has its controller.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "markuptools/filter/PinloreFilter.h"
#include "plugin/tests/NotificationsFixture.h"

#include <string>
#include <utility>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}

namespace markuptools_test {

// One markup of the store: its author, its creation stamp (ISO text) and
// its revisions in order, each (stamp, user).
struct FixtureMarkup {
    std::string author;
    std::string created;
    std::vector<std::pair<std::string, std::string>> revisions;
};

class FilterDocumentTest : public plugin_test::NotificationsTest {
protected:
    static constexpr int kPages = 4;

    void SetUp() override;
    // The PDF that SetUp opens: by default four plain 600 x 400 pages.
    virtual std::string documentToOpen();

    host::PDDoc document() const { return document_; }
    host::AVDoc view() const { return view_; }
    vantorel::twx::TwxStore& store() const { return *store_; }
    vantorel::orvanta::PinloreFiltering::PinloreFilterController* controller() const;

    // A markup annotation on the page (from 0) whose markup, made in the
    // store, is described by markup; with a popup (added to the page right
    // after it) when asked. The page's needs-save flag is cleared after.
    host::PDAnnot addMarkup(int page, const FixtureMarkup& markup, bool withPopup = false);
    // A markup of the store, described by markup, without any annotation;
    // its id as text.
    std::string addStoreMarkup(const FixtureMarkup& markup);
    // One more markup annotation on the page naming the markup id (so one
    // markup may stand on several pages).
    host::PDAnnot addMarkupAnnotation(int page, const std::string& id);
    // A popup of parent added at the end of the page's annotations (not
    // necessarily right after its parent), linked both ways.
    host::PDAnnot addPopup(int page, host::PDAnnot parent);
    // A markup annotation naming an id the store does not hold.
    host::PDAnnot addUnknownMarkup(int page);
    // A Link annotation.
    host::PDAnnot addLink(int page);
    // A Square annotation carrying a "PXRW:RovUder" entry but no markup
    // record.
    host::PDAnnot addRovUderOnly(int page);
    // A plain Square annotation with the Hidden bit set as asked.
    host::PDAnnot addPlain(int page, bool hidden = false);

    // The annotation's popup dictionary; the null object without one.
    static host::CosObj popupOf(host::PDAnnot annot);
    // The integer "F" of an annotation dictionary (0 when absent).
    static std::int64_t flagsOf(host::CosObj annot);
    static bool hidden(host::PDAnnot annot) { return (flagsOf(host::pdAnnotCosObj(annot)) & 2) != 0; }
    bool needsSave() const { return (host::pdDocFlags(document_) & host::DocNeedsSave) != 0; }

    // The markup id an annotation dictionary names ("PXRW:Info"/"TWX");
    // empty when none.
    static std::string markupIdOf(host::CosObj annot);

protected:
    host::PDAnnot addAnnot(int page, host::CosObj dict);
    host::CosObj newAnnotDict(const char* subtype);

private:

    host::AVDoc view_;
    host::PDDoc document_;
    vantorel::twx::TwxStore* store_ = nullptr;
    int madeIds_ = 0;
};

} // namespace markuptools_test
